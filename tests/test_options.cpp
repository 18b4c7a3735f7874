// The user options and their file "Kinolane.ini", the language choice and
// the activation key codes by receiver model.  The options code is compiled
// into this test so that the options other files read can be set and read
// directly; the quick-start list's length only through QuickStartLength.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/keys.h"
#include "platform/kit.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace {

// Fixture for the tests of the options file, which run LoadOptions and SaveOptions against real
// bytes on a simulated disk. SetUp starts the receiver before it makes the settings folder, and
// each test then plants a file or leaves it out, calls the options code, and compares both the
// option globals and the bytes left on disk. The tests after these need no options file: they set
// the receiver's model or menu language first and then call the function that reads it.
class OptionsFileTest : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    makeSettings();
  }
  std::string ini() { return settings() + "/Kinolane.ini"; }
};

TEST_F(OptionsFileTest, MissingFileIsWrittenWithTheInitialValues) {
  EXPECT_EQ(LoadOptions(), 0);
  std::string expected(512, '\0');
  const char initial[] = {1, 2, 1, 1, 1, 3, 1, 1, 1, 0, 0, 0, 2, 1, 0};
  // Overwrites the first 15 bytes in place, so the length stays 512 and offsets 15 to 511 stay
  // zero.
  expected.replace(0, sizeof initial, initial, sizeof initial);
  EXPECT_EQ(kltest::readFile(ini()), expected);
  EXPECT_EQ(QuickStartLength(), 20);  // showfiles 1
  EXPECT_EQ(mp3screensaver, 2);
}

TEST_F(OptionsFileTest, EachOffsetFeedsItsOptionAsASignedByte) {
  // A distinct value at each offset 0..14 shows the mapping; 0xFF is -1
  // and 0x80 the most negative byte; the reserved bytes are ignored.
  std::string file(512, '\x55');
  const unsigned char bytes[15] = {0xFF, 3, 0x10, 0x80, 0x11, 2,    0x12, 0x13,
                                   0x14, 1, 4,    0x15, 0x16, 0x17, 0x7F};
  // The loop stops at offset 14, so offsets 15 to 511 keep 0x55 as the reserved bytes.
  for (int i = 0; i < 15; i++) file[i] = (char)bytes[i];
  ASSERT_TRUE(kltest::writeFile(ini(), file));

  ASSERT_EQ(LoadOptions(), 1);
  // The table copies the options as it is built, so it must come after LoadOptions; built earlier
  // it would hold the values from before the load.
  const struct {
    const char *name;
    int value, expected;
  } cases[] = {
      {"showfiles -1: a list of 0 lines", QuickStartLength(), 0},
      {"deletedialog", deletedialog, 3},
      {"forcepause", forcepause, 16},
      {"klactivate", klactivate, -128},
      {"klplayactivate", klplayactivate, 17},
      {"playprogress", playprogress, 2},
      {"deleteprogress", deleteprogress, 18},
      {"style", style, 19},
      {"domedia", domedia, 20},
      {"storeshortplayed", storeshortplayed, 1},
      {"showpreplayed", showpreplayed, 4},
      {"activelist", activelist, 21},
      {"mp3screensaver", mp3screensaver, 22},
      {"sortbydate", sortbydate, 23},
      {"dataonend", dataonend, 127},
  };
  for (const auto &c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  // Reading never writes: the reserved bytes are still there.
  EXPECT_EQ(kltest::readFile(ini()), file);
}

TEST_F(OptionsFileTest, ShortFileLeavesTheInitialValuesAndIsNotRewritten) {
  // 100 bytes cover all 15 option offsets, yet the file is refused for being shorter than 512. Had
  // it been used, deletedialog would be 4 instead of 2.
  const std::string file(100, '\x04');
  ASSERT_TRUE(kltest::writeFile(ini(), file));
  EXPECT_EQ(LoadOptions(), 0);
  EXPECT_EQ(QuickStartLength(), 20);  // showfiles 1
  EXPECT_EQ(deletedialog, 2);
  EXPECT_EQ(kltest::readFile(ini()), file);
}

TEST_F(OptionsFileTest, SaveStoresTheLowByteAndClearsTheRest) {
  // The nonzero fill makes any old byte that survives the save show up in the checks from offset
  // 15 on.
  ASSERT_TRUE(kltest::writeFile(ini(), std::string(512, '\x33')));
  // 0x1FF does not fit a byte: only 0xFF is stored, which loads back as -1, not 511.
  forcepause = 0x1FF;
  deletedialog = -2;
  sortbydate = 0;
  dataonend = 1;
  ASSERT_EQ(SaveOptions(), 1);
  std::string file = kltest::readFile(ini());
  ASSERT_EQ(file.size(), 512u);
  EXPECT_EQ((unsigned char)file[0], 1);  // showfiles as it was
  EXPECT_EQ((unsigned char)file[1], 0xFE);
  EXPECT_EQ((unsigned char)file[2], 0xFF);
  EXPECT_EQ(file[13], 0);
  EXPECT_EQ(file[14], 1);
  EXPECT_EQ(file.substr(15), std::string(497, '\0'));

  // Clears both options so that the values checked next can only have come from the file.
  forcepause = deletedialog = 0;
  ASSERT_EQ(LoadOptions(), 1);
  EXPECT_EQ(forcepause, -1);
  EXPECT_EQ(deletedialog, -2);
}

TEST_F(OptionsFileTest, WithoutTheSettingsFolderNothingIsWrittenAnywhere) {
  ::rmdir(settings().c_str());
  // Gives the bare file name below a known folder to be looked up in, apart from the root and the
  // missing settings folder.
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  EXPECT_EQ(LoadOptions(), 0);
  EXPECT_EQ(SaveOptions(), 0);
  EXPECT_FALSE(TAP_Hdd_Exist("Kinolane.ini"));
  EXPECT_FALSE(TAP_Hdd_Exist("/Kinolane.ini"));
  EXPECT_FALSE(TAP_Hdd_Exist("/ProgramFiles/Settings/Kinolane.ini"));
  EXPECT_EQ(QuickStartLength(), 20);  // showfiles 1
}

TEST(ActivationKeys, FollowTheReceiverModel) {
  // Only the exact model name with its capitals and final plus selects the CIPlus key; the
  // lower-case spelling, the name without the plus and an empty model get the ordinary one.
  const struct {
    const char *model;
    dword norm, shortPress, longPress;
  } cases[] = {
      {"CRP-2401CI+", RKEY_White_CIPlus, RKEY_White_CIPlus | RKEY_SHORT_PRESS,
       RKEY_White_CIPlus | RKEY_LONG_PRESS},
      {"PC-Receiver", RKEY_White, RKEY_White | RKEY_SHORT_PRESS, RKEY_White | RKEY_LONG_PRESS},
      {"CRP-2401CI", RKEY_White, RKEY_White | RKEY_SHORT_PRESS, RKEY_White | RKEY_LONG_PRESS},
      {"crp-2401ci+", RKEY_White, RKEY_White | RKEY_SHORT_PRESS, RKEY_White | RKEY_LONG_PRESS},
      {"", RKEY_White, RKEY_White | RKEY_SHORT_PRESS, RKEY_White | RKEY_LONG_PRESS},
  };
  kltest::TempDir disk;
  for (const auto &c : cases) {
    sim::Options opt;
    opt.disk = disk.path();
    opt.model = c.model;
    // The model has to be in place before SetActivationKeys runs, so each case resets the
    // simulator first.
    sim::reset(opt);
    SetActivationKeys();
    EXPECT_EQ(RKEY_Norm_White, c.norm) << c.model;
    EXPECT_EQ(RKEY_Short_White, c.shortPress) << c.model;
    EXPECT_EQ(RKEY_Long_White, c.longPress) << c.model;
  }
}

TEST(Language, GermanOnlyForMenuLanguageTwo) {
  kltest::TempDir disk;
  sim::Options opt;
  opt.disk = disk.path();
  sim::reset(opt);
  // 258 is 0x102, whose low byte is 2; expecting 0 shows that the whole number is compared.
  const struct { int sysvar, lang; } cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 0}, {-2, 0}, {258, 0}};
  for (const auto &c : cases) {
    // 7 is no expected result, so a ReadLanguage that left lang untouched would fail every case.
    lang = 7;
    TAP_SetSystemVar(SYSVAR_OsdLan, c.sysvar);
    ReadLanguage();
    EXPECT_EQ(lang, c.lang) << c.sysvar;
  }
}

}  // namespace
