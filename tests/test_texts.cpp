// Text drawing through FMA_PutString, the conversion of UTF-8 texts to the
// fonts' code page, the text tables, the string helpers, the fix of
// captured pixels and the query of the firmware's OSD elements.  The text
// code and the tables are compiled into this test so that they can be
// called directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/assets.h"
#include "osd/osd.h"
#include "sim/core.h"
#include "sim/kit/fm.h"
#include "sim/osd.h"
#include "support/tmpdir.h"

namespace {

class Texts : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::Options opt;
    opt.disk = disk.path();
    sim::reset(opt);
  }
  kltest::TempDir disk;
};

TEST(UTFtoANSI, ConvertsOnlyTextsThatAreWholeUTF8) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"plain name.rec", "plain name.rec"},
      {"", ""},
      // ISO-8859-1 already: a lone high byte.
      {"Datei l\xf6schen?", "Datei l\xf6schen?"},
      // Two-byte sequences become their ISO-8859-1 character.
      {"M\xc3\xa4"
       "dchen \xc3\x9f.rec",
       "M\xe4"
       "dchen \xdf.rec"},
      {"\xc2\xa0\xc3\xbf", "\xa0\xff"},
      // Plain runs before a sequence, which may start inside, at or
      // across the boundary of four bytes.
      {"Film \xc3\xa4rger", "Film \xe4rger"},
      {"abcd\xc3\xa4", "abcd\xe4"},
      {"abc\xc3\xa4", "abc\xe4"},
      {"Oberfl\xe4"
       "che",
       "Oberfl\xe4"
       "che"},
      // One valid pair and one lone byte: the text is left as it is.
      {"\xc3\xa4 caf\xe9", "\xc3\xa4 caf\xe9"},
      {"caf\xe9 \xc3\xa4", "caf\xe9 \xc3\xa4"},
      // Broken sequences: a missing or wrong continuation, a lone
      // continuation byte, a lead byte beyond 0xF7.
      {"ab\xc3", "ab\xc3"},
      {"\xc3(x", "\xc3(x"},
      {"\xe2\x82x", "\xe2\x82x"},
      {"\xa4x", "\xa4x"},
      {"\xf8\x88\x80\x80\x80", "\xf8\x88\x80\x80\x80"},
      // Three- and four-byte sequences have no ISO-8859-1 character.
      {"5 \xe2\x82\xac", "5 ?"},
      {"\xf0\x9f\x98\x80!", "?!"},
      {"\xc3\xa4\xe2\x82\xac", "\xe4?"},
  };
  for (const auto &c : cases) EXPECT_EQ(std::string(UTFtoANSI(c.in)), c.out) << c.in;
  EXPECT_EQ(UTFtoANSI(nullptr), nullptr);
}

TEST(UTFtoANSI, LongTextsAreCutAndTheCallersTextStays) {
  std::string longText(1500, 'a');
  const std::string copy = longText;
  EXPECT_EQ(std::string(UTFtoANSI(longText.c_str())), std::string(1023, 'a'));
  EXPECT_EQ(longText, copy);

  // A pair that the cut splits is no sequence: nothing is converted.
  std::string split = "\xc3\xa4" + std::string(1020, 'b') + "\xc3\xa4";
  ASSERT_EQ(split.size(), 1024u);
  std::string expected = split.substr(0, 1023);
  EXPECT_EQ(std::string(UTFtoANSI(split.c_str())), expected);
}

TEST(TextTables, EveryTextIsISO88591WithTheGermanColumnSecond) {
  EXPECT_EQ(sizeof translations / sizeof translations[0], 69u);
  EXPECT_EQ(sizeof menuoptions / sizeof menuoptions[0], 15u);  // the 15th only with a peer
  auto check = [](const char(*table)[TEXT_COLUMNS][TEXT_SIZE], int rows, const char *name) {
    for (int r = 0; r < rows; r++) {
      EXPECT_STRNE(table[r][0], "") << name << " " << r;
      EXPECT_STREQ(table[r][1], "") << name << " " << r;
      EXPECT_STRNE(table[r][2], "") << name << " " << r;
      // The conversion passes every table text through unchanged.
      for (int c : {0, 2}) EXPECT_STREQ(UTFtoANSI(table[r][c]), table[r][c]) << name << " " << r;
    }
  };
  check(translations, TRANSLATION_ROWS, "translations");
  check(menuoptions, MENUOPTION_ROWS, "menuoptions");

  const struct {
    const char *text, *expected;
  } cases[] = {
      {translations[0][0], "Playlist"},
      {translations[6][2], "Datei l\xf6schen?"},
      {translations[10][2],
       "Taste Halten / Dr\xfc"
       "cken"},
      {translations[28][2], "Aufgenommene Sendungen"},
      {translations[30][2],
       "\xfc"
       "bergeordneter Ordner"},
      {translations[31][2], "Aufgenommene Sendung"},
      {translations[42][2], "Playliste"},
      {translations[50][2], "Keine zus\xe4tzlichen Informationen vorhanden."},
      {translations[64][0], "Free"},
      {translations[64][2], "Frei"},
      {menuoptions[0][0], "Maximum number of entries"},
      {menuoptions[3][2],
       "Aktive Liste beim \xd6"
       "ffnen"},
      {menuoptions[13][0], "Cursor at end of list"},
      {menuoptions[13][2], "Cursor an Listenende setzen"},
  };
  for (const auto &c : cases) EXPECT_STREQ(c.text, c.expected);
  EXPECT_STREQ(translations[28][0], translations[31][0]);
  EXPECT_STREQ(translations[0][0], translations[42][0]);
}

TEST_F(Texts, FMA_PutStringDrawsTheConvertedText) {
  const struct {
    const char *text, *shown;  // shown: as the OSD reads it, in UTF-8
  } cases[] = {
      {"Datei l\xf6schen?", "Datei löschen?"},
      {"M\xc3\xa4"
       "dchen.rec",
       "Mädchen.rec"},
      {"\xc3\xa4 caf\xe9", "Ã¤ café"},
  };
  word rgn = TAP_Osd_Create(0, 0, 720, 200, 0, 2);
  ASSERT_NE(rgn, 0);
  int y = 0;
  for (const auto &c : cases) {
    FMA_PutString(rgn, 10, y, 700, c.text, COLOR_Text, 0, &FirmwareFont_Medium, 0, 0);
    y += 30;
  }
  std::vector<sim::osd::TextInfo> texts = sim::osd::texts();
  ASSERT_EQ(texts.size(), 3u);
  for (size_t i = 0; i < texts.size(); i++) EXPECT_EQ(texts[i].text, cases[i].shown);
}

TEST_F(Texts, FMA_PutStringDrawsNothingWithoutTextOrRoom) {
  word rgn = TAP_Osd_Create(0, 0, 720, 100, 0, 2);
  FMA_PutString(rgn, 10, 0, 700, "", COLOR_Text, 0xff101010, &FirmwareFont_Medium, 0, 0);
  FMA_PutString(rgn, 10, 0, 700, nullptr, COLOR_Text, 0xff101010, &FirmwareFont_Medium, 0, 0);
  FMA_PutString(rgn, 300, 0, 300, "Text", COLOR_Text, 0xff101010, &FirmwareFont_Medium, 0, 0);
  FMA_PutString(rgn, 400, 0, 300, "Text", COLOR_Text, 0xff101010, &FirmwareFont_Medium, 0, 0);
  EXPECT_TRUE(sim::osd::texts().empty());
  // Not even the back colour was filled.
  sim::osd::Surface s;
  ASSERT_TRUE(sim::osd::surface(rgn, &s));
  for (int i = 0; i < s.w * s.h; i++) ASSERT_EQ(s.px[i], 0u) << i;
}

TEST(StringHelpers, UpperCasingMovesTwentySevenBytes) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"abc{z}", "ABC[Z}"},
      {"film.rec", "FILM.REC"},
      {"`@~|\x7f", "`@~|\x7f"},
      {"\xe4\xf6\xfc x", "\xe4\xf6\xfc X"},
      {"", ""},
  };
  for (const auto &c : cases) {
    std::string s = c.in;
    TMS_StrtoUpper(s.data());
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST(StringHelpers, PrefixAndSuffixAreByteExact) {
  const struct {
    const char *text, *part;
    int ends, starts;
  } cases[] = {
      {"Film.rec", ".rec", 1, 0},
      {"Film.rec", ".REC", 0, 0},
      {"rec", ".rec", 0, 0},
      {"Film.rec", "", 1, 1},
      {"", "", 1, 1},
      {"", "a", 0, 0},
      {"Film.rec", "Film", 0, 1},
      {"Film.rec", "Film.rec", 1, 1},
      {"/DataFiles/x", "/DataFiles", 0, 1},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(TMS_StrEndsWith(c.text, c.part), c.ends) << c.text << " / " << c.part;
    EXPECT_EQ(TMS_StrStartsWith(c.text, c.part), c.starts) << c.text << " / " << c.part;
  }
}

TEST(FixBlackPixelBug, OnlyNearBlackPixelsChange) {
  const struct {
    dword in, out;
  } cases[] = {
      {0xff030201, 0xff040404}, {0xff040000, 0xff040000}, {0xff000400, 0xff000400},
      {0xff000004, 0xff000004}, {0x00000000, 0xff040404}, {0x80030303, 0xff040404},
      {0xff101010, 0xff101010}, {0xffffffff, 0xffffffff},
  };
  std::vector<dword> px;
  for (const auto &c : cases) px.push_back(c.in);
  // Two rows of four: every pixel of the picture is looked at.
  FixBlackPixelBug(px.data(), 4, 2);
  for (size_t i = 0; i < px.size(); i++) EXPECT_EQ(px[i], cases[i].out) << std::hex << cases[i].in;
}

TEST_F(Texts, FirmwareOsdElementsFollowTheirControlBits) {
  sim::rx().osdCtrl = 0x01000100;  // playback bar and service status shown
  const int shown[] = {0, 1, 0, 1};
  for (int e = 0; e < 4; e++) EXPECT_EQ(TAP_GetSysOsdControl(e), shown[e]) << e;
  EXPECT_EQ(TAP_GetSysOsdControl(4), 0);
  EXPECT_EQ(TAP_GetSysOsdControl(-1), 0);

  // The firmware hides an element: the kept address sees it.
  TAP_SysOsdControl(SYSOSD_PVRINFO, 0);
  EXPECT_EQ(TAP_GetSysOsdControl(SYSOSD_PVRINFO), 0);
  sim::rx().osdCtrl = 0x00000001;
  EXPECT_EQ(TAP_GetSysOsdControl(SYSOSD_INFOBOX), 1);
}

}  // namespace
