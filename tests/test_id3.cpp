// The music tags: one frame taken from the 30000-byte block (sizes, text
// encodings, frames at the block's end), the whole tag of a file, and the
// tag texts as the information readers give them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/media.h"
#include "support/receiver.h"

namespace {

// A frame: identifier, 32-bit big-endian size (only its lowest byte
// counts), two flag bytes, the encoding byte and the text.
std::string frame(const std::string &id, const std::string &text, int size = -1,
                  char encoding = 0) {
  if (size < 0) size = (int)text.size() + 1;
  return id + std::string("\0\0\0", 3) + (char)size + std::string("\0\0", 2) + encoding + text;
}

std::string block(const std::string &frames, size_t at = 10) {
  std::string b(30000, '\0');
  b.replace(at, frames.size(), frames);
  return b.substr(0, 30000);
}

TEST(Mp3Tag, OneFrameFromTheBlock) {
  const std::string utf16(
      "\xFF\xFE"
      "H\0i\0",
      6);
  const struct {
    std::string data, text;
    int found;
  } cases[] = {
      {block(frame("TIT2", "Hello Wrld", 11)), "Hello Wrld", 1},
      // The size counts the encoding byte: S - 1 bytes of text.
      {block(frame("TIT2", "Hello World", 6)), "Hello", 1},
      // UTF-16 keeps its ASCII letters; the byte-order mark and Latin-1
      // letters go.
      {block(frame("TIT2", utf16, 7, 1)), "Hi", 1},
      {block(frame("TIT2", "Caf\xE9", 5)), "Caf", 1},
      {block(frame("TIT2", "Long", 200)), "", 1},
      {block(frame("TPE1", "Someone")), "(kept)", 0},
      // A frame whose text runs past the block's end keeps what is inside.
      {block(frame("TIT2", "Abcdef", 40), 30000 - 14), "Abc", 1},
      {block("TIT2", 30000 - 4), "", 1},
  };
  for (const auto &c : cases) {
    // The block as the reader holds it: exactly 30000 bytes, nothing after.
    std::vector<byte> data(c.data.begin(), c.data.end());
    char text[INFO_TEXT_SIZE] = "(kept)";
    EXPECT_EQ(ReadMP3Tag(data.data(), "TIT2", text), c.found) << c.text;
    EXPECT_EQ(std::string(text), c.text);
  }
}

using Id3 = kltest::ReceiverTest;

TEST_F(Id3, TheFiveTextsOfAFileLongerThan30000Bytes) {
  std::string tag = "ID3\x03" + std::string(6, '\0') + frame("TIT2", "Night Train") +
                    frame("TPE1", "The Lanterns") + frame("TALB", "Midnight Lines") +
                    frame("TYER", "2019") + frame("TCON", "Jazz");
  ASSERT_TRUE(kltest::writeFile(disk / "MP3Files/a.mp3", tag + std::string(30000, 'x')));
  ASSERT_TRUE(kltest::writeFile(disk / "MP3Files/b.mp3", block(tag, 0)));
  char t[5][INFO_TEXT_SIZE];
  int d = 0;
  EXPECT_EQ(ReadID3Tag("/MP3Files", "a.mp3", t[0], t[1], t[2], t[3], t[4]), 1);
  EXPECT_STREQ(t[0], "Night Train");
  EXPECT_STREQ(t[4], "Jazz");
  // The information readers show them in the order title, artist, album,
  // year, genre.
  EXPECT_EQ(ReadInfo("/MP3Files", "a.mp3", t[0], t[1], t[2], t[3], t[4], &d), 0);
  const char *want[5] = {"Night Train", "The Lanterns", "Midnight Lines", "2019", "Jazz"};
  for (int i = 0; i < 5; i++) EXPECT_STREQ(t[i], want[i]);
  // Exactly 30000 bytes and missing files have no texts.
  EXPECT_EQ(ReadID3Tag("/MP3Files", "b.mp3", t[0], t[1], t[2], t[3], t[4]), 0);
  EXPECT_STREQ(t[0], "");
  EXPECT_EQ(ReadID3Tag("/MP3Files", "none.mp3", t[0], t[1], t[2], t[3], t[4]), 0);
}

}  // namespace
