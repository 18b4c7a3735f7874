// The readers of the recordings' information files and of other media
// files: the panel texts (service, title and short description split by the
// title length, duration and date in both languages), the extended
// description with its line breaks, the cached start time, the AVI header
// texts, the encryption flag and the text replacement they use.  Each test
// writes the few bytes it needs into a temporary disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/assets.h"
#include "media/media.h"
#include "shell/shell.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Stores the low byte first and drops anything above 16 bits. Nothing checks the range, so at + 1
// must lie inside the vector.
void put16(Bytes &b, size_t at, unsigned v) {
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}

// Low byte first, like put16: 0x12345678 is stored as 78 56 34 12.
void put32(Bytes &b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; k++) b[at + k] = (v >> (8 * k)) & 0xFF;
}

// Copies no terminating NUL; a text ends only where the bytes after it are already zero. The
// caller must leave enough room in b.
void putText(Bytes &b, size_t at, const std::string &s) { std::memcpy(&b[at], s.data(), s.size()); }

// An information file of size bytes: started 24/12/2012 20:15, 90 minutes
// 5 seconds, service "Das Erste", title "Tatort" and short description
// "Krimi".
Bytes infoFile(size_t size = 4096) {
  // The zero fill ends the texts put in below and leaves every field that is not set at 0.
  Bytes b(size, 0);
  // The minute comes before the hour. With the day number in the next two bytes, these four bytes
  // form the start time that ReadFileTime returns as one number.
  b[8] = 15;
  b[9] = 20;
  put16(b, 10, TAP_MakeMjd(2012, 12, 24));
  put16(b, 12, 90);
  b[14] = 5;
  putText(b, 42, "Das Erste");
  // Title and short description follow each other at 87 without a separator, so only this length,
  // 6 for "Tatort", tells where the title ends.
  b[85] = 6;
  putText(b, 87, "TatortKrimi");
  return b;
}

// The extended description: the strings in order, each followed by a NUL,
// with its length field at the final NUL.
void putExtended(Bytes &b, const std::vector<std::string> &items) {
  // The length leaves out the last NUL: "Solo" takes 5 bytes and is stored as length 4, while
  // "Cast", "A. Actor", "Year", "1999" take 24 and give 23. The strings start at 368, so b must be
  // large enough to hold them.
  std::string ext;
  for (const std::string &s : items) ext += s + '\0';
  putText(b, 368, ext);
  put16(b, 362, ext.size() - 1);
}

// The five texts in the order of ReadInfo's parameters: service, title, short description,
// duration, date. The -1 in d stays visible when ReadInfo does not set the minutes.
struct Panel {
  std::string t[5];
  int d = -1;
  int result = -1;
};

class RecInfo : public kltest::ReceiverTest {
 protected:
  void SetUp() override {
    boot();
    lang = 0;
    folder("DataFiles");
  }

  // The result of mkdir is ignored; a folder that could not be made shows up when write fails.
  // Parents must be made first, DataFiles before DataFiles/Sport.
  void folder(const std::string &path) const { ::mkdir((disk / path).c_str(), 0755); }

  // A failed assertion here leaves only this function, and the calling test goes on. Building the
  // string from iterators keeps the zero bytes of the file.
  void write(const std::string &path, const Bytes &b) const {
    ASSERT_TRUE(kltest::writeFile(disk / path, std::string(b.begin(), b.end())));
  }

  static Panel info(const char *folder, const char *name) {
    char t[5][INFO_TEXT_SIZE];
    std::memset(t, 'x', sizeof t);  // every text must be emptied
    Panel p;
    p.result = ReadInfo(folder, name, t[0], t[1], t[2], t[3], t[4], &p.d);
    // The copy runs up to the first NUL, so ReadInfo has to terminate each of the five texts, also
    // when it fails.
    for (int i = 0; i < 5; i++) p.t[i] = t[i];
    return p;
  }

  struct Ext {
    std::string service, title, description, duration, date, text;
    int result;
  };

  // The buffers are static and shared by all calls, so they are filled with 'x' again each time
  // and the texts are copied out before returning. No text of an earlier call can pass for a new
  // one.
  static Ext ext(const char *folder, const char *name) {
    static char t[5][INFO_TEXT_SIZE], e[EXTINFO_TEXT_SIZE];
    std::memset(t, 'x', sizeof t);
    std::memset(e, 'x', sizeof e);
    Ext r;
    r.result = ReadExtInfo(folder, name, t[0], t[1], t[2], t[3], t[4], e);
    r.service = t[0];
    r.title = t[1];
    r.description = t[2];
    r.duration = t[3];
    r.date = t[4];
    r.text = e;
    return r;
  }
};

TEST_F(RecInfo, RecordingPanelTexts) {
  write("DataFiles/Film.rec.inf", infoFile(512));
  Panel p = info("/DataFiles", "Film.rec");
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.t[0], "Das Erste");
  EXPECT_EQ(p.t[1], "Tatort");
  EXPECT_EQ(p.t[2], "Krimi");
  EXPECT_EQ(p.t[3], "(90 Min. 05 Sec.)");
  EXPECT_EQ(p.t[4], "24/12/2012 20:15");
  EXPECT_EQ(p.d, 90);
}

// The length is a signed byte that counts markers too. In the last case the 7 bytes "Tat", 0x05,
// "ort" belong to the title, which shows as the six letters "Tatort". A length beyond the text,
// such as 127, puts all of it into the title.
TEST_F(RecInfo, TitleAndShortTextSplitByTitleLength) {
  struct Case {
    int length;
    std::string text, title, description;
  } cases[] = {
      {0, "TatortKrimi", "", "TatortKrimi"},
      {6, "TatortKrimi", "Tatort", "Krimi"},
      {127, "TatortKrimi", "TatortKrimi", ""},
      {128, "TatortKrimi", "", "TatortKrimi"},  // negative: no title
      {255, "TatortKrimi", "", "TatortKrimi"},
      {7, "Tat\x05ortKri\x05mi", "Tatort", "Krimi"},  // markers dropped, not counted out
  };
  for (const Case &c : cases) {
    Bytes b = infoFile(512);
    std::memset(&b[87], 0, 256);
    b[85] = (uint8_t)c.length;
    putText(b, 87, c.text);
    write("DataFiles/Film.rec.inf", b);
    Panel p = info("/DataFiles", "Film.rec");
    EXPECT_EQ(p.t[1], c.title) << c.length;
    EXPECT_EQ(p.t[2], c.description) << c.length;
  }
}

// With title length 0 the whole 256-byte field goes to the short description. It has no NUL, so
// the result must be cut to the buffer size, and the 'b' right behind the field must not appear.
TEST_F(RecInfo, ProgrammeTextWithoutNulStaysInItsBuffers) {
  Bytes b = infoFile(512);
  b[85] = 0;
  std::memset(&b[87], 'a', 256);
  b[87 + 256] = 'b';  // beyond the programme text
  write("DataFiles/Film.rec.inf", b);
  Panel p = info("/DataFiles", "Film.rec");
  EXPECT_EQ(p.t[2], std::string(INFO_TEXT_SIZE - 1, 'a'));
}

TEST_F(RecInfo, ServiceNameOfFullFieldIsTerminated) {
  Bytes b = infoFile(512);
  // The service field covers 24 bytes, 42 to 65. "more" lands from 66 on and must not be taken as
  // part of the name.
  putText(b, 42, std::string(24, 'S') + "more");
  write("DataFiles/Film.rec.inf", b);
  EXPECT_EQ(info("/DataFiles", "Film.rec").t[0], std::string(24, 'S'));
}

// Seconds are shown with two digits and left out when 0. Minutes are not turned into hours, so 600
// stays 600, and the number is also returned by itself in d.
TEST_F(RecInfo, DurationInBothLanguages) {
  struct Case {
    int language, minutes, seconds;
    const char *text;
  } cases[] = {
      {0, 45, 0, "(45 Min.)"}, {0, 45, 7, "(45 Min. 07 Sec.)"},    {2, 45, 7, "(45 Min. 07 Sek.)"},
      {2, 0, 0, "(0 Min.)"},   {0, 600, 59, "(600 Min. 59 Sec.)"},
  };
  for (const Case &c : cases) {
    Bytes b = infoFile(512);
    put16(b, 12, c.minutes);
    b[14] = (uint8_t)c.seconds;
    write("DataFiles/Film.rec.inf", b);
    lang = c.language;
    Panel p = info("/DataFiles", "Film.rec");
    EXPECT_EQ(p.t[3], c.text);
    EXPECT_EQ(p.d, c.minutes);
  }
}

TEST_F(RecInfo, ShortOrMissingInformationFile) {
  // Shorter than the 512 bytes asked for: the service stays empty, the
  // fields that were read still show.
  write("DataFiles/Short.rec.inf", infoFile(100));
  // 100 bytes still hold the start time at 8 to 11, the title length at 85 and the text at 87 to
  // 97, which is why title and date appear.
  Panel p = info("/DataFiles", "Short.rec");
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.t[0], "");
  EXPECT_EQ(p.t[1], "Tatort");
  EXPECT_EQ(p.t[4], "24/12/2012 20:15");

  write("DataFiles/Tiny.rec.inf", Bytes(3, 0));
  EXPECT_EQ(info("/DataFiles", "Tiny.rec").t[0], "");

  // Without a file the texts are emptied, but the minutes are left untouched, so d keeps the -1
  // from Panel.
  p = info("/DataFiles", "Missing.rec");
  EXPECT_EQ(p.result, 0);
  for (const std::string &t : p.t) EXPECT_EQ(t, "");
  EXPECT_EQ(p.d, -1);
}

// The folder matters as well as the name: Film.mpg shows its file type in /MediaFiles, but below
// /DataFiles it is read as a recording through its .inf file. Result 0 does not mean empty texts,
// since media files and playlists return it too.
TEST_F(RecInfo, MediaFilesAndPlaylists) {
  folder("MediaFiles");
  folder("MP3Files");
  folder("DataFiles/Sport");
  write("MediaFiles/Film.mpg", Bytes(10, 0));
  write("MediaFiles/README", Bytes(10, 0));
  write("MP3Files/Mix.m3u", Bytes(10, 0));
  write("MP3Files/Song.mp3", Bytes(10, 0));
  write("DataFiles/Sport/Film.mpg.inf", infoFile(512));

  struct Case {
    const char *folder, *name;
    int result;
    std::string t1, t2;
  } cases[] = {
      {"/MediaFiles", "Film.mpg", 0, "Mediafile", "Filetype: MPG"},
      {"/MediaFiles", "Gone.mkv", 0, "Mediafile", "Filetype: MKV"},  // missing
      {"/MediaFiles", "README", 0, "Mediafile", "Filetype: EADME"},
      {"/MediaFiles", "film.Rec", 0, "Mediafile", "Filetype: REC"},  // case counts
      {"/MP3Files", "Mix.m3u", 0, "Playlist", ""},
      {"/MP3Files", "Song.mp3", 0, "", ""},
      {"/DataFiles/Sport", "Film.mpg", 1, "Das Erste", "Tatort"},
  };
  for (const Case &c : cases) {
    Panel p = info(c.folder, c.name);
    EXPECT_EQ(p.result, c.result) << c.name;
    EXPECT_EQ(p.t[0], c.t1) << c.name;
    EXPECT_EQ(p.t[1], c.t2) << c.name;
  }
  lang = 2;
  EXPECT_EQ(info("/MediaFiles", "Film.mpg").t[1], "Dateityp: MPG");
  EXPECT_EQ(info("/MP3Files", "Mix.m3u").t[0], "Playliste");
}

// The numbers behind some cases are width * 100 / height, which selects the aspect ratio: 600 x
// 400 gives 150 and is still 4:3, 604 x 400 gives 151 and is 16:9. The version at 190 is shown for
// "divx", where "50" becomes 5.0, but not for "DX50".
TEST_F(RecInfo, AviHeaderTexts) {
  folder("MediaFiles");
  struct Case {
    uint32_t w, h;
    const char *codec, *version;
    std::string t2, t3;
  } cases[] = {
      {720, 576, "xvid", "", "Filetype: XVID", "Resolution: 720 x 576 Pixel (4:3)"},
      {720, 400, "divx", "50", "Filetype: DIVX 5.0", "Resolution: 720 x 400 Pixel (16:9)"},
      {720, 384, "DX50", "50", "Filetype: DX50", "Resolution: 720 x 384 Pixel (1.85:1)"},
      {720, 304, "h264", "", "Filetype: H264", "Resolution: 720 x 304 Pixel (2.35:1)"},
      {576, 576, "mjpg", "", "Filetype: MJPG", "Resolution: 576 x 576 Pixel (1:1)"},
      {600, 500, "mjpg", "", "Filetype: MJPG", "Resolution: 600 x 500 Pixel (4:3)"},     // 120
      {600, 400, "mjpg", "", "Filetype: MJPG", "Resolution: 600 x 400 Pixel (4:3)"},     // 150
      {604, 400, "mjpg", "", "Filetype: MJPG", "Resolution: 604 x 400 Pixel (16:9)"},    // 151
      {800, 400, "mjpg", "", "Filetype: MJPG", "Resolution: 800 x 400 Pixel (2.35:1)"},  // 200
      {720, 0, "xvid", "", "Filetype: XVID", ""},  // no height: no picture size
  };
  for (const Case &c : cases) {
    Bytes b(256, 0);
    put32(b, 64, c.w);
    put32(b, 68, c.h);
    putText(b, 112, c.codec);
    if (c.version[0]) putText(b, 190, c.version);
    write("MediaFiles/Clip.avi", b);
    Panel p = info("/MediaFiles", "Clip.avi");
    EXPECT_EQ(p.result, 0);
    EXPECT_EQ(p.t[0], "Mediafile");
    EXPECT_EQ(p.t[1], c.t2) << c.w << "x" << c.h;
    EXPECT_EQ(p.t[2], c.t3) << c.w << "x" << c.h;
  }

  // A header shorter than 256 bytes is not read: only the type shows.
  Bytes b(200, 0);
  // Width and height lie inside the 200 bytes, so the empty resolution text shows that a short
  // header is rejected as a whole, not used in part.
  put32(b, 64, 720);
  put32(b, 68, 576);
  write("MediaFiles/Cut.AVI", b);
  Panel p = info("/MediaFiles", "Cut.AVI");
  EXPECT_EQ(p.t[1], "Filetype: AVI");
  EXPECT_EQ(p.t[2], "");
}

// Strings alternate between name and value: ": " joins a pair, and a line break with a space
// starts the next one. Breaks inside a value, '\n' or 0x8A, are indented the same way, 0x05
// markers vanish, and a name without a value gets no colon.
TEST_F(RecInfo, ExtendedDescriptionLines) {
  struct Case {
    std::vector<std::string> items;
    std::string text;
  } cases[] = {
      {{"Cast", "A. Actor", "Year", "1999"}, "Cast: A. Actor\n Year: 1999"},
      {{"Plot",
        "One\ntwo\x8a"
        "three"},
       "Plot: One\n two\n three"},
      {{"Ca\x05st", "\x05X"}, "Cast: X"},
      {{"Solo"}, "Solo"},
  };
  for (const Case &c : cases) {
    Bytes b = infoFile();
    putExtended(b, c.items);
    write("DataFiles/Film.rec.inf", b);
    Ext e = ext("/DataFiles", "Film.rec");
    EXPECT_EQ(e.result, 1);
    EXPECT_EQ(e.text, c.text);
  }
  // The file of the last case is still on the disk; its other fields are the same in every case.
  Ext e = ext("/DataFiles", "Film.rec");
  EXPECT_EQ(e.service, "Das Erste");
  EXPECT_EQ(e.title, "Tatort");
  EXPECT_EQ(e.description, "Krimi");
  EXPECT_EQ(e.duration, "(90 Min. 05 Sec.)");
  EXPECT_EQ(e.date, "24/12/2012 20:15");
}

TEST_F(RecInfo, ExtendedDescriptionBeyondWhatIsReadIsCut) {
  // A length of 65535 and 3700 bytes of line breaks, which double when
  // indented: the text stays inside the bytes read and its buffer.
  Bytes b = infoFile(8192);
  std::memset(&b[368], '\n', 3700);
  // The rest of the file is filled too, so no NUL after 368 can end the text early.
  std::memset(&b[368 + 3700], 'z', 8192 - 368 - 3700);
  put16(b, 362, 0xFFFF);
  write("DataFiles/Film.rec.inf", b);
  Ext e = ext("/DataFiles", "Film.rec");
  EXPECT_EQ(e.result, 1);
  ASSERT_EQ(e.text.size(), (size_t)EXTINFO_TEXT_SIZE - 1);
  EXPECT_EQ(e.text.substr(0, 4), "\n \n ");
}

TEST_F(RecInfo, ExtendedInformationOnlyForRecordings) {
  folder("MediaFiles");
  write("MediaFiles/Film.mpg.inf", infoFile());
  // The .inf file exists and has full size, so the 0 comes from the kind of file and not from a
  // failed read.
  Ext e = ext("/MediaFiles", "Film.mpg");
  EXPECT_EQ(e.result, 0);
  EXPECT_EQ(e.service + e.title + e.description + e.duration + e.date + e.text, "");
  EXPECT_EQ(ext("/DataFiles", "Missing.rec").result, 0);
}

TEST_F(RecInfo, FileTimeIsCachedByInodeAndSize) {
  Bytes b = infoFile(512);
  write("DataFiles/Film.rec.inf", b);
  const dword expected = 15u | (20u << 8) | ((dword)TAP_MakeMjd(2012, 12, 24) << 16);
  EXPECT_EQ(ReadFileTime("/DataFiles", "Film.rec", 7, 1000), expected);

  // The file is gone: the same recording is answered from the cache, one of
  // another size or inode is looked for on the disk.
  ASSERT_EQ(::unlink((disk / "DataFiles/Film.rec.inf").c_str()), 0);
  EXPECT_EQ(ReadFileTime("/DataFiles", "Film.rec", 7, 1000), expected);
  EXPECT_EQ(ReadFileTime("/DataFiles", "Film.rec", 7, 1001), 0u);
  EXPECT_EQ(ReadFileTime("/DataFiles", "Film.rec", 8, 1000), 0u);
  // Those that were not found took no place in the cache: with a file of
  // another time there, they read it, and the first keeps its own.
  Bytes other(12, 0);
  put32(other, 8, 0x12345678);
  write("DataFiles/Film.rec.inf", other);
  EXPECT_EQ(ReadFileTime("/DataFiles", "Film.rec", 7, 1001), 0x12345678u);
  EXPECT_EQ(ReadFileTime("/DataFiles", "Film.rec", 8, 1000), 0x12345678u);
  EXPECT_EQ(ReadFileTime("/DataFiles", "Film.rec", 7, 1000), expected);
}

// The start-time cache filled to its last record by reads of
// "/DataFiles/Film.rec.inf": record i stands for a recording that differs
// from the others only in inode or only in size (so that many share hash
// neighbourhoods) and started at 0x1000 + i.  The information file is gone
// afterwards.
struct CachedTime {
  dword inode;
  int64_t size;
};
CachedTime cachedTime(int i) {
  return i % 2 ? CachedTime{(dword)(i / 2), 4096} : CachedTime{77, 100000 + i};
}

TEST_F(RecInfo, FileTimeCacheAnswersEveryRecordingOfAFullTable) {
  write("DataFiles/Film.rec.inf", Bytes(12, 0));
  // The start time is changed in place: a file cut and written again would
  // be flushed to the device each time.
  int fd = ::open((disk / "DataFiles/Film.rec.inf").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < FILEDATE_MAX; i++) {
    Bytes start(4, 0);
    put32(start, 0, 0x1000 + (dword)i);
    ASSERT_EQ(::pwrite(fd, start.data(), 4, 8), 4);
    const CachedTime t = cachedTime(i);
    ASSERT_EQ(ReadFileTime("/DataFiles", "Film.rec", t.inode, t.size), 0x1000 + (dword)i) << i;
  }
  ::close(fd);
  ASSERT_EQ(::unlink((disk / "DataFiles/Film.rec.inf").c_str()), 0);
  for (int record : {0, 1, 4243, FILEDATE_MAX - 2, FILEDATE_MAX - 1}) {
    const CachedTime t = cachedTime(record);
    EXPECT_EQ(ReadFileTime("/DataFiles", "Gone.rec", t.inode, t.size), 0x1000 + (dword)record)
        << "record " << record;
  }
  EXPECT_EQ(ReadFileTime("/DataFiles", "Gone.rec", 78, 5000), 0u);  // never read
}

TEST_F(RecInfo, ShortFileTimeIsNotCached) {
  write("DataFiles/Film.rec.inf", Bytes(11, 1));
  EXPECT_EQ(ReadFileTime("/DataFiles", "Film.rec", 7, 1000), 0u);
  Bytes b(12, 0);
  put32(b, 8, 0x12345678);
  write("DataFiles/Film.rec.inf", b);
  EXPECT_EQ(ReadFileTime("/DataFiles", "Film.rec", 7, 1000), 0x12345678u);
}

TEST_F(RecInfo, FullFileTimeTableStillAnswers) {
  Bytes full(12, 0);
  put32(full, 8, 0x55);
  write("DataFiles/Full.rec.inf", full);
  for (int i = 0; i < FILEDATE_MAX; i++) {
    const CachedTime t = cachedTime(i);
    ASSERT_EQ(ReadFileTime("/DataFiles", "Full.rec", t.inode, t.size), 0x55u) << i;
  }
  Bytes b(12, 0);
  put32(b, 8, 0xABCD);
  write("DataFiles/Film.rec.inf", b);
  EXPECT_EQ(ReadFileTime("/DataFiles", "Film.rec", 7, 1000), 0xABCDu);
  // Not cached: without the file it is not known.
  ASSERT_EQ(::unlink((disk / "DataFiles/Film.rec.inf").c_str()), 0);
  EXPECT_EQ(ReadFileTime("/DataFiles", "Film.rec", 7, 1000), 0u);
  // The table keeps what it holds.
  ASSERT_EQ(::unlink((disk / "DataFiles/Full.rec.inf").c_str()), 0);
  const CachedTime last = cachedTime(FILEDATE_MAX - 1);
  EXPECT_EQ(ReadFileTime("/DataFiles", "Gone.rec", last.inode, last.size), 0x55u);
}

// The flag byte is read as signed: 0x90 is -112, which becomes 0xFF90 as a word. Values below 0x80
// stay as they are.
TEST_F(RecInfo, CryptFlagIsSignExtended) {
  struct Case {
    uint8_t flag;
    word result;
  } cases[] = {{0, 0}, {3, 3}, {8, 8}, {0x90, 0xFF90}};
  for (const Case &c : cases) {
    Bytes b = infoFile(512);
    b[16] = c.flag;
    write("DataFiles/Film.rec.inf", b);
    EXPECT_EQ(ReadCrypt("/DataFiles", "Film.rec"), c.result) << (int)c.flag;
  }
}

using StrReplace = kltest::ReceiverTest;

// strReplace changes the text in place, so the buffer must have room for a longer result. It
// returns 1 for any number of replacements, even when the text ends up equal, as in "aaa" with
// "aa" for "aa": the match is taken from the left and the last "a" remains. An empty pattern
// matches nothing.
TEST_F(StrReplace, Cases) {
  struct Case {
    const char *text, *pattern, *replacement, *result;
    int replaced;
  } cases[] = {
      {"a\nb\nc", "\n", "\n ", "a\n b\n c", 1},
      {"\n\n", "\n", "\n ", "\n \n ", 1},
      {"aaaa", "aa", "b", "bb", 1},
      {"aaa", "aa", "aa", "aaa", 1},
      {"abcabc", "bc", "", "aa", 1},
      {"xyz", "yz", "YZ!", "xYZ!", 1},
      {"abc", "d", "e", "abc", 0},
      {"", "a", "b", "", 0},
      {"abc", "", "b", "abc", 0},
      {"aa", "a", "aa", "aaaa", 1},  // the inserted text is not searched again
  };
  for (const Case &c : cases) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s", c.text);
    EXPECT_EQ(strReplace(buf, c.pattern, c.replacement), c.replaced) << c.text;
    EXPECT_STREQ(buf, c.result) << c.text;
  }
  char buf[8] = "abc";
  // A null pointer for any of the three arguments gives 0 and leaves the text unchanged.
  EXPECT_EQ(strReplace(0, "a", "b"), 0);
  EXPECT_EQ(strReplace(buf, 0, "b"), 0);
  EXPECT_EQ(strReplace(buf, "a", 0), 0);
  EXPECT_STREQ(buf, "abc");
}

TEST_F(StrReplace, LongerResultWithoutMemoryLeavesTextAlone) {
  sim::Options opt;
  opt.failAlloc = 1;
  boot(opt);
  char buf[16] = "a-b-c";
  // The text must be left whole, not with only the first "-" replaced.
  EXPECT_EQ(strReplace(buf, "-", "--"), 0);
  EXPECT_STREQ(buf, "a-b-c");
  EXPECT_EQ(strReplace(buf, "-", "+"), 1);  // needs no memory
  EXPECT_STREQ(buf, "a+b+c");
}

}  // namespace
