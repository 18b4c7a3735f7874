// The MP3 screensaver: the simple screen with its lines and logo, the
// extended screen whose title and artist fade in and out at random places,
// and its end, which gives the firmware its displays back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/assets.h"
#include "assets/images.h"
#include "media/media.h"
#include "osd/osd.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/osd.h"
#include "support/receiver.h"
#include "support/screen.h"

namespace {

void idleFor(uint32_t ticks) {
  for (uint32_t i = 0; i < ticks; i++) {
    sim::advanceClock(1);
    IdleEvent(0);
  }
}

// The texts on the screensaver, with their places.
std::vector<sim::osd::TextInfo> saverTexts() { return sim::osd::texts(); }

// The screensaver lasts while a play-all list runs; this one waits long
// before its next step.
class Screensaver : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    ReceiverTest::SetUp();
    playlisttick = sim::rx().tick + 1000000;
  }
};

TEST_F(Screensaver, SimpleShowsTheTagLinesAndTheLogo) {
  mp3screensaver = 1;
  StartMP3Screensaver("Night Train", "The Lanterns", "Midnight Lines");
  EXPECT_EQ(mp3isActive, 1);
  EXPECT_EQ(mp3update, 2);
  EXPECT_EQ(kltest::textAt(50, 50), "Night Train");
  EXPECT_EQ(kltest::textAt(50, 100), "The Lanterns");
  EXPECT_EQ(kltest::textAt(50, 150), "Midnight Lines");
  std::vector<uint32_t> s = sim::osd::compose();
  EXPECT_TRUE(kltest::showsImage(s, _kllogoGd, 493, 486));
  // The firmware's playback bar and service status are hidden meanwhile.
  EXPECT_EQ(sim::rx().osdCtrl & 0xFF00FF00u, 0u);
  HideMP3Screensaver();
  EXPECT_EQ(mp3isActive, 0);
  EXPECT_TRUE(sim::osd::regions().empty());
  EXPECT_EQ(sim::rx().osdCtrl, 0x01010101u);
}

TEST_F(Screensaver, ExtendedFadesTitleThenArtistAtRandomPlaces) {
  mp3screensaver = 2;
  StartMP3Screensaver("Night Train", "The Lanterns", "Midnight Lines");
  EXPECT_EQ(mp3update, 0);
  // A dark screen without logo and without text for ten seconds.
  std::vector<uint32_t> s = sim::osd::compose();
  EXPECT_TRUE(kltest::filled(s, 0, 0, 720, 576, 0xff040404));
  idleFor(1000);
  EXPECT_TRUE(saverTexts().empty());

  // The title fades in at y 260 from grey 6 up to 230, then out to 4.
  idleFor(1);
  ASSERT_EQ(saverTexts().size(), 1u);
  EXPECT_EQ(saverTexts()[0].text, "Night Train");
  EXPECT_EQ(saverTexts()[0].y, 260);
  int x = saverTexts()[0].x;
  EXPECT_GE(x, 20);
  EXPECT_LT(x, 20 + 680 - (int)FM_GetStringWidth("Night Train", &Title_30B));
  idleFor(112 + 113 - 1);
  EXPECT_EQ(saverTexts()[0].x, x);  // the place stays while the text fades
  // Five seconds of darkness, then the artist somewhere else.
  idleFor(1);
  idleFor(500);
  idleFor(1);
  ASSERT_FALSE(saverTexts().empty());
  const sim::osd::TextInfo artist = saverTexts().back();
  EXPECT_EQ(artist.text, "The Lanterns");
  EXPECT_GE(artist.y, 20);
  EXPECT_LE(artist.y, 500);
  // It ends at the first idle event after the list ended.
  playlisttick = 0;
  idleFor(1);
  EXPECT_EQ(mp3isActive, 0);
  EXPECT_EQ(scrsavertick, 0u);
}

TEST_F(Screensaver, AWideTitleStandsAtTwentyAndIsCut) {
  mp3screensaver = 2;
  std::string wide(80, 'W');
  StartMP3Screensaver(wide.c_str(), "", "");
  idleFor(1001);
  ASSERT_EQ(saverTexts().size(), 1u);
  EXPECT_EQ(saverTexts()[0].x, 20);
  const std::string shown = saverTexts()[0].text;
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
}

}  // namespace
