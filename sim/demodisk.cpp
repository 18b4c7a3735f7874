// The demo disk: recordings with their information and navigation files,
// video files with AVI headers, tagged music with a playlist, and the link
// tools, all deterministic.  Large files are sparse, so the disk costs
// little space.
#include "sim/demodisk.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <vector>

#include "sim/core.h"
#include "sim/player.h"
#include "sim/recinfo.h"

namespace sim::demodisk {

namespace {

using Bytes = std::vector<uint8_t>;

time_t g_folderTime;  // the time every folder of the disk gets

struct Recording {
  const char *path;
  const char *service;
  const char *title;
  const char *shortText;
  const char *extName;  // first item of the extended description
  const char *extText;
  int month, day, hour, minute, minutes;
  int crypt;
  int seconds = 0;  // of the length beyond its minutes
};

// Start times spread over 2026; one locked recording (flag 8), one
// decrypted copy, a few in each encryption state.
const Recording kRecordings[] = {
    {"/DataFiles/Tagesschau.rec", "Das Erste HD", "Tagesschau", "Nachrichten des Tages", "Inhalt",
     "Die wichtigsten Meldungen aus Deutschland und der Welt.", 12, 20, 20, 0, 15, 0},
    {"/DataFiles/Das Wetter.rec", "Das Erste HD", "Das Wetter", "Die Vorhersage f\xfcr morgen",
     "Inhalt",
     "Sonne im S\xfc"
     "den, Regen an der K\xfcste.",
     12, 20, 20, 15, 3, 0},
    {"/DataFiles/heute journal.rec", "ZDF HD", "heute journal", "Nachrichtenmagazin", "Inhalt",
     "Hintergr\xfcnde und Analysen zu den Themen des Tages.", 12, 18, 21, 45, 30, 0},
    {"/DataFiles/Planet Earth.rec", "BBC One", "Planet Earth", "From Pole to Pole", "Synopsis",
     "David Attenborough follows life across the planet's great habitats.", 11, 2, 20, 0, 58, 2},
    {"/DataFiles/Movies/2012/Metropolis.rec", "arte HD", "Metropolis",
     "Stummfilm von Fritz Lang (1927)", "Inhalt",
     "In der Zukunftsstadt Metropolis leben die Arbeiter tief unter der Erde.", 9, 14, 20, 15, 148,
     0},
    {"/DataFiles/Movies/2012/Nosferatu (DEC).rec", "arte HD", "Nosferatu",
     "Eine Symphonie des Grauens", "Regie", "Friedrich Wilhelm Murnau", 10, 31, 23, 30, 94, 0},
    {"/DataFiles/Movies/The Third Man.rec", "BBC Four", "The Third Man", "Film noir classic (1949)",
     "Cast", "Joseph Cotten, Alida Valli, Orson Welles", 6, 7, 22, 10, 104, 1},
    {"/DataFiles/Movies/Der Himmel \xfc"
     "ber Berlin.rec",
     "3sat HD",
     "Der Himmel \xfc"
     "ber Berlin",
     "Spielfilm von Wim Wenders", "Inhalt",
     "Zwei Engel wachen \xfc"
     "ber das geteilte Berlin.",
     3, 21, 20, 15, 122, 3},
    {"/DataFiles/Serien/Tatort/Tatort - Im Schmerz geboren.rec", "Das Erste HD", "Tatort",
     "Im Schmerz geboren", "Darsteller", "Ulrich Tukur, Ulrich Matthes", 4, 12, 20, 15, 89, 0},
    {"/DataFiles/Serien/Tatort/Tatort - Das Haus am Ende der Stra\xdf"
     "e.rec",
     "Das Erste HD", "Tatort",
     "Das Haus am Ende der Stra\xdf"
     "e",
     "Darsteller", "Axel Prahl, Jan Josef Liefers", 5, 3, 20, 15, 88, 0},
    {"/DataFiles/Kinder/Die Sendung mit der Maus.rec", "KiKA", "Die Sendung mit der Maus",
     "Lach- und Sachgeschichten", "Inhalt", "Heute: Wie kommt das Loch in den K\xe4se?", 8, 9, 9,
     30, 30, 0},
    {"/DataFiles/Late Night Thriller.rec", "ProSieben HD", "Late Night Thriller",
     "Nicht f\xfcr Kinder", "FSK", "ab 18 Jahren", 7, 19, 23, 55, 97, 8},
    // Two clips of a few seconds and megabytes, which the peer receiver
    // buffers and downloads over the link in a second.
    {"/DataFiles/Clips/Tagesschau in 100 Sekunden.rec", "Das Erste HD",
     "Tagesschau in 100 Sekunden",
     "Nachrichten im \xdc"
     "berblick",
     "Inhalt", "Die Meldungen des Nachmittags in K\xfcrze.", 12, 21, 17, 0, 0, 0, 8},
    {"/DataFiles/Clips/Sandmann.rec", "rbb HD", "Sandmann", "Gute-Nacht-Geschichte", "Inhalt",
     "Der Sandmann besucht Pittiplatsch und Schnatterinchen.", 12, 21, 18, 50, 0, 0, 4},
};

struct Video {
  const char *path;
  uint32_t width, height;
  const char *handler;      // the video stream's handler code
  const char *compression;  // the video format's compression code
  long long size;
  int month, day;
};

const Video kVideos[] = {
    {"/MediaFiles/Film1.avi", 720, 576, "divx", "DX50", 734003200LL, 2, 14},
    {"/MediaFiles/Film2.avi", 720, 576, "divx", "DX50", 700448768LL, 2, 14},
    {"/MediaFiles/Big Buck Bunny.avi", 1280, 720, "xvid", "XVID", 276134946LL, 5, 30},
    {"/MediaFiles/Urlaub/Ostsee 2025.avi", 640, 480, "mjpg", "MJPG", 157286400LL, 9, 1},
};

struct Song {
  const char *path;
  const char *title, *artist, *album, *year, *genre;
  int seconds;
};

const Song kSongs[] = {
    {"/MP3Files/Night Train.mp3", "Night Train", "The Lanterns", "Midnight Lines", "2019", "Jazz",
     262},
    {"/MP3Files/Morning Coffee.mp3", "Morning Coffee", "The Lanterns", "Midnight Lines", "2019",
     "Jazz", 198},
    {"/MP3Files/Klassik/Mondscheinsonate.mp3", "Mondscheinsonate", "Clara Hoffmann", "Sonaten",
     "2011", "Klassik", 384},
    {"/MP3Files/Klassik/Kleine Nachtmusik.mp3", "Eine kleine Nachtmusik", "Kammerorchester Linz",
     "Serenaden", "2008", "Klassik", 341},
};

// Lines of the playlist, relative to /MP3Files; the last names a file
// that is not on the disk.
const char kPlaylist[] =
    "#EXTM3U\r\n"
    "#EXTINF:262,The Lanterns - Night Train\r\n"
    "Night Train.mp3\r\n"
    "Klassik\\Mondscheinsonate.mp3\r\n"
    "Morning Coffee.mp3\r\n"
    "Verschollen.mp3\r\n";

bool folders(const std::string &dir, const std::string &path) {
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
  for (size_t i = 1; i <= path.size(); i++) {
    if (i == path.size() || path[i] == '/') {
      std::string f = dir + path.substr(0, i);
      if (::mkdir(f.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

// Writes head at the start of the file and makes it size bytes long,
// leaving the rest as a hole.
bool writeFile(const std::string &file, const Bytes &head, long long size, time_t mtime) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = head.empty() || ::write(fd, head.data(), head.size()) == (ssize_t)head.size();
  ok = ok && ::ftruncate(fd, size < (long long)head.size() ? (off_t)head.size() : (off_t)size) == 0;
  ok = ::close(fd) == 0 && ok;
  struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
  return ok && ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}

time_t localTime(int month, int day, int hour, int minute) {
  struct tm t = {};
  t.tm_year = 2026 - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = -1;
  return mktime(&t);
}

uint32_t hash(const std::string &s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// The receiver's own picture of a recording: a landscape of two colours
// taken from the name, different for every file.
std::vector<uint32_t> receiverPicture(const std::string &name) {
  uint32_t h = hash(name);
  int r0 = 40 + (h & 0x7F), g0 = 40 + ((h >> 8) & 0x7F), b0 = 60 + ((h >> 16) & 0x7F);
  int horizon = 60 + (h >> 24) % 50;
  std::vector<uint32_t> px(kInfPictureW * kInfPictureH);
  for (int y = 0; y < kInfPictureH; y++) {
    for (int x = 0; x < kInfPictureW; x++) {
      int k = y < horizon ? 255 - y : 128 + (y - horizon);
      int r = r0 * k / 255, g = g0 * k / 255, b = b0 * k / 255;
      if (y >= horizon) std::swap(r, g);
      // A sun or moon, placed by the name.
      int cx = 30 + (h >> 4) % 136, cy = horizon / 2, dx = x - cx, dy = y - cy;
      if (dx * dx + dy * dy < 144) r = g = 240, b = 200;
      px[y * kInfPictureW + x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
  }
  return px;
}

void put32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// The first bytes of an AVI file: RIFF header, main header with the frame
// size, and the video stream header and format with their codes.
Bytes aviHeader(const Video &v) {
  Bytes b(512, 0);
  std::memcpy(&b[0], "RIFF", 4);
  put32(b, 4, (uint32_t)(v.size - 8));
  std::memcpy(&b[8], "AVI LIST", 8);
  put32(b, 16, 4 + 8 + 56 + 8 + 4 + 8 + 56 + 8 + 40);
  std::memcpy(&b[20], "hdrlavih", 8);
  put32(b, 28, 56);
  put32(b, 32, 40000);                       // microseconds per frame: 25 frames a second
  put32(b, 48, (uint32_t)(v.size / 40000));  // frames, roughly
  put32(b, 56, 1);                           // one stream
  put32(b, 64, v.width);
  put32(b, 68, v.height);
  std::memcpy(&b[88], "LIST", 4);
  put32(b, 92, 4 + 8 + 56 + 8 + 40);
  std::memcpy(&b[96], "strlstrh", 8);
  put32(b, 104, 56);
  std::memcpy(&b[108], "vids", 4);
  std::memcpy(&b[112], v.handler, 4);
  std::memcpy(&b[164], "strf", 4);
  put32(b, 168, 40);
  put32(b, 172, 40);
  put32(b, 176, v.width);
  put32(b, 180, v.height);
  b[184] = 1;   // planes
  b[186] = 24;  // bits per pixel
  // The compression code; for DivX ("DX50") its third and fourth
  // characters are the version.
  std::memcpy(&b[188], v.compression, 4);
  return b;
}

void frame(Bytes &b, const char *id, const std::string &text) {
  uint32_t size = (uint32_t)text.size() + 1;
  const uint8_t h[10] = {(uint8_t)id[0],
                         (uint8_t)id[1],
                         (uint8_t)id[2],
                         (uint8_t)id[3],
                         (uint8_t)(size >> 24),
                         (uint8_t)(size >> 16),
                         (uint8_t)(size >> 8),
                         (uint8_t)size,
                         0,
                         0};
  b.insert(b.end(), h, h + 10);
  b.push_back(0);  // ISO-8859-1
  b.insert(b.end(), text.begin(), text.end());
}

// An ID3v2.3 tag with the five text frames, padded to 32 kB, then a first
// audio frame header.
Bytes mp3Header(const Song &s) {
  Bytes frames;
  frame(frames, "TIT2", s.title);
  frame(frames, "TPE1", s.artist);
  frame(frames, "TALB", s.album);
  frame(frames, "TYER", s.year);
  frame(frames, "TCON", s.genre);
  const uint32_t tagSize = 32768 - 10;
  frames.resize(tagSize, 0);
  const uint8_t header[10] = {'I',
                              'D',
                              '3',
                              3,
                              0,
                              0,
                              (uint8_t)((tagSize >> 21) & 0x7F),
                              (uint8_t)((tagSize >> 14) & 0x7F),
                              (uint8_t)((tagSize >> 7) & 0x7F),
                              (uint8_t)(tagSize & 0x7F)};
  Bytes b;
  b.reserve(sizeof header + frames.size() + 4);
  b.insert(b.end(), header, header + sizeof header);
  b.insert(b.end(), frames.begin(), frames.end());
  const uint8_t audio[4] = {0xFF, 0xFB, 0x90, 0x64};  // MPEG-1 layer III, 128 kbit/s
  b.insert(b.end(), audio, audio + 4);
  return b;
}

const char kBusybox[] =
    "#!/bin/sh\n"
    "# The receiver's busybox, called as \"busybox APPLET ...\" or through a link\n"
    "# named after the applet (/bin/tcpsvd, /bin/ftpd).  The applets are handed\n"
    "# on to the PC's own tools (the sandbox keeps those of the receiver's names\n"
    "# in /opt/host/bin); its FTP daemon is vsftpd, serving the folder given\n"
    "# anonymously on the connection that tcpsvd hands it.\n"
    "tool=${0##*/}\n"
    "if [ \"$tool\" = busybox ]; then tool=$1; shift; fi\n"
    "case \"$tool\" in\n"
    "  tcpsvd) exec /opt/host/bin/tcpsvd \"$@\" ;;\n"
    "  ftpd)\n"
    "    root=/\n"
    "    for a in \"$@\"; do case \"$a\" in -*) ;; *) root=$a ;; esac; done\n"
    "    conf=/tmp/ftpd.conf; empty=/tmp/ftpd.empty\n"
    "    : > \"$conf\"; mkdir -p \"$empty\"\n"
    "    # vsftpd changes its root into the served folder, so that nothing above\n"
    "    # it can be reached, and refuses a root it could write to: the folder\n"
    "    # (and the empty one of its unprivileged process) is mounted read-only\n"
    "    # in a mount namespace of the daemon's own.\n"
    "    exec /usr/bin/unshare -m /bin/sh -c \\\n"
    "      'for f in \"$1\" \"$2\"; do\n"
    "         /usr/bin/mount --bind \"$f\" \"$f\" && /usr/bin/mount -o remount,bind,ro \"$f\" || "
    "exit 1\n"
    "       done; shift 2; exec \"$@\"' ftpd \"$root\" \"$empty\" \\\n"
    "      /usr/sbin/vsftpd \"$conf\" -olisten=NO -olisten_ipv6=NO -oanonymous_enable=YES \\\n"
    "      -olocal_enable=NO -ono_anon_password=YES -oanon_root=\"$root\" \\\n"
    "      -oftp_username=root -onopriv_user=root -osecure_chroot_dir=\"$empty\" \\\n"
    "      -ocheck_shell=NO -oseccomp_sandbox=NO ;;\n"
    "  *) exec busybox \"$tool\" \"$@\" ;;\n"
    "esac\n";

const char kWget[] =
    "#!/bin/sh\n"
    "# The receiver's wget, handed on to GNU wget (not to busybox's, which the\n"
    "# sandbox finds first and which lacks --timeout).\n"
    "exec /usr/bin/wget \"$@\"\n";

// Gives a file the modification time mtime, so that the disk is the same
// whatever second it was written in.
bool setTime(const std::string &file, time_t mtime) {
  struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
  return ::utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
}

}  // namespace

bool writeLinkTools(const std::string &dir, std::string &error) {
  if (!folders(dir, PROGRAM_FOLDER)) {
    error = "cannot write " + dir + PROGRAM_FOLDER + ": " + std::strerror(errno);
    return false;
  }
  for (auto tool : {std::make_pair(kBusyboxTool, kBusybox), std::make_pair(kWgetTool, kWget)}) {
    Bytes text(tool.second, tool.second + std::strlen(tool.second));
    if (!writeFile(dir + tool.first, text, 0, localTime(1, 1, 0, 0)) ||
        ::chmod((dir + tool.first).c_str(), 0755) != 0) {
      error = "cannot write " + dir + tool.first + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool refreshLinkTools(const std::string &dir) {
  const std::string file = dir + kBusyboxTool;
  // The first two lines every version of it has had.
  const char *const mark = "#!/bin/sh\n# The receiver's busybox, called as";
  std::string text;
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 65536) text.append(buf, (size_t)n);
  ::close(fd);
  if (text.rfind(mark, 0) != 0 || text == kBusybox) return true;
  Bytes current(kBusybox, kBusybox + std::strlen(kBusybox));
  return writeFile(file, current, 0, localTime(1, 1, 0, 0)) && ::chmod(file.c_str(), 0755) == 0;
}

void refreshLinkToolsOrWarn(const std::string &dir) {
  if (!refreshLinkTools(dir))
    std::cerr << "kinolane-sim: cannot bring " << dir << kBusyboxTool << " up to date\n";
}

bool write(const std::string &dir, std::string &error) {
  auto fail = [&](const std::string &what) {
    error = "cannot write " + dir + what + ": " + std::strerror(errno);
    return false;
  };
  for (const char *f : kDiskFolders)
    if (!folders(dir, f)) return fail(f);
  for (const Recording &r : kRecordings) {
    std::string path = r.path;
    if (!folders(dir, path.substr(0, path.rfind('/')))) return fail(path);
    RecInfoFile inf;
    inf.service = r.service;
    inf.title = r.title;
    inf.shortText = r.shortText;
    inf.extended = {{r.extName, r.extText}};
    inf.start = localTime(r.month, r.day, r.hour, r.minute);
    inf.minutes = r.minutes;
    inf.seconds = r.seconds;
    inf.crypt = r.crypt;
    inf.picture = receiverPicture(path);
    // As many blocks as the recording player plays in its minutes (one a
    // tick, about 7 Mbit/s of transport stream), so that a recording plays
    // as long as its information file says.
    const int seconds = r.minutes * 60 + r.seconds;
    long long blocks = (long long)seconds * kTicksPerSecond;
    time_t end = inf.start + seconds;
    if (!writeFile(dir + path, {}, blocks * player::kBlockBytes, end)) return fail(path);
    if (!writeRecInfo(dir + path + ".inf", inf) || !setTime(dir + path + ".inf", end))
      return fail(path + ".inf");
    if (!writeFile(dir + path + ".nav", {}, blocks / 25 * 24, end)) return fail(path + ".nav");
  }
  for (const Video &v : kVideos) {
    std::string path = v.path;
    if (!folders(dir, path.substr(0, path.rfind('/')))) return fail(path);
    if (!writeFile(dir + path, aviHeader(v), v.size, localTime(v.month, v.day, 19, 0)))
      return fail(path);
  }
  // A Matroska file: only its magic number, the rest a hole.
  if (!writeFile(dir + "/MediaFiles/Sintel.mkv", {0x1A, 0x45, 0xDF, 0xA3}, 629145600LL,
                 localTime(6, 21, 18, 0)))
    return fail("/MediaFiles/Sintel.mkv");
  for (const Song &s : kSongs) {
    std::string path = s.path;
    if (!folders(dir, path.substr(0, path.rfind('/')))) return fail(path);
    if (!writeFile(dir + path, mp3Header(s), (long long)s.seconds * 16000, localTime(1, 10, 12, 0)))
      return fail(path);
  }
  Bytes m3u(kPlaylist, kPlaylist + sizeof kPlaylist - 1);
  if (!writeFile(dir + "/MP3Files/Favoriten.m3u", m3u, 0, localTime(1, 11, 12, 0)))
    return fail("/MP3Files/Favoriten.m3u");
  if (!writeLinkTools(dir, error)) return false;
  // The folders' times would otherwise be those of the writing; they are
  // set last, since writing into a folder changes its time.
  const time_t folderTime = localTime(1, 1, 0, 0);
  int (*stamp)(const char *, const struct stat *, int,
               struct FTW *) = [](const char *path, const struct stat *, int type, struct FTW *) {
    if (type != FTW_DP) return 0;
    struct timespec times[2] = {{g_folderTime, 0}, {g_folderTime, 0}};
    return ::utimensat(AT_FDCWD, path, times, 0) == 0 ? 0 : -1;
  };
  g_folderTime = folderTime;
  if (::nftw(dir.c_str(), stamp, 16, FTW_DEPTH | FTW_PHYS) != 0) return fail("");
  return true;
}

}  // namespace sim::demodisk
