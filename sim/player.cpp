// The firmware's players, its own file list and the recording slots.
//
// Positions move once per tick: the recording player one block, the music
// and media players 10 ms, unless a playback's rate says otherwise (a
// recording of a higher bit rate).  Totals come from the file size and
// follow a file that grows (a recording in progress); the size is kept and
// read again only when it may have changed, so that a tick costs no system
// call while nothing writes to the disk.  A playback that
// reaches its total ends by itself, unless its file is still being
// recorded.  After a start or a jump the decoder needs decoderDelay ticks
// before it shows a picture; screen captures fail until then.
#include "sim/player.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/keys.h"
#include "platform/kit.h"
#include "platform/tap.h"
#include "sim/core.h"
#include "sim/disk.h"
#include "sim/faults.h"
#include "sim/firmware.h"
#include "sim/recinfo.h"

using sim::rx;

namespace sim::player {

namespace {
int g_tuner = 0;
TYPE_File g_playFile;
std::vector<std::string> g_fileList;  // the firmware's file list, disk paths
size_t g_fileListPos = 0;
bool g_hooked = false;

int64_t fileSize(const std::string &diskPath) {
  struct stat st;
  if (diskPath.empty() || ::stat(sim::hostPath(diskPath).c_str(), &st) != 0) return -1;
  return st.st_size;
}

bool endsWith(const std::string &s, const std::string &suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

uint32_t totalOf(int mode, int64_t size) {
  if (size < 0) return 0;
  if (mode == PLAYMODE_PLAYING || mode == PLAYMODE_RECPLAY) return (uint32_t)(size / kBlockBytes);
  if (mode == PLAYMODE_MP3) return (uint32_t)(size / 16);
  return (uint32_t)(size / 125);
}

bool beingRecorded(const std::string &diskPath) {
  for (const Slot &s : rx().slots)
    if (s.recording && s.path == diskPath) return true;
  return false;
}

void tickSlots() {
  for (Slot &s : rx().slots) {
    if (!s.recording) continue;
    // Opened anew through the disk's confinement each tick: the file may
    // have been moved, deleted or replaced by a link since.
    const int fd = disk::openFile(s.path, O_WRONLY);
    if (fd >= 0) {
      struct stat st;
      // Recordings grow sparsely, so a long one costs no disk space.
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
          ::ftruncate(fd, st.st_size + (off_t)s.bytesPerTick) != 0) {
        // A full disk: the recording stops growing, as it would on the receiver.
      }
      ::close(fd);
    }
    // The planned minutes over, the slot stops, as the firmware's timer does.
    if (s.plannedMinutes > 0 &&
        rx().tick - s.startTick >= (uint32_t)s.plannedMinutes * 60 * kTicksPerSecond)
      s.recording = false;
  }
}

// The size of the playing file as last looked at: of g_watchPath, when the
// disk's change count was g_watchChanges; -1 when unknown.
std::string g_watchPath;
int64_t g_watchSize = -1;
uint64_t g_watchChanges = 0;

// The size of the playing file, -1 when it is gone.  The file is looked at
// again only when its size may have changed since: the disk was changed
// through the platform or may change by itself, a slot records into the
// file, or the position reaches the end that the known size gives (a file
// that grew must not end early, one that went must end).
int64_t playingSize(const Playback &p, uint32_t step) {
  if (p.path != g_watchPath || g_watchSize < 0 || g_watchChanges != disk::changes() ||
      disk::changesByItself() || beingRecorded(p.path) ||
      (uint64_t)p.current + step >= totalOf(p.mode, g_watchSize)) {
    g_watchPath = p.path;
    g_watchSize = fileSize(p.path);
    g_watchChanges = disk::changes();
  }
  return g_watchSize;
}

void tickPlayer() {
  Playback &p = rx().play;
  if (p.mode == PLAYMODE_NONE) return;
  uint32_t step = p.trick == TRICKMODE_PAUSE                                   ? 0
                  : p.rate                                                     ? p.rate
                  : (p.mode == PLAYMODE_PLAYING || p.mode == PLAYMODE_RECPLAY) ? 1
                                                                               : 10;
  int64_t size = playingSize(p, step);
  if (size < 0) {  // the file was deleted under the player
    stop();
    return;
  }
  p.total = totalOf(p.mode, size);
  if (p.trick == TRICKMODE_PAUSE) return;
  p.current += step;
  if (p.current >= p.total) {
    p.current = p.total;
    if (!beingRecorded(p.path)) stop();
  }
}

// Why record() cannot create a file of the disk, from errno.
std::string refusal(const std::string &diskPath) {
  if (errno == EEXIST) return "record: " + diskPath + " exists";
  if (errno == EXDEV) return "record: " + diskPath + " leads outside the disk";
  return "record: cannot create " + diskPath + ": " + std::strerror(errno);
}

void hook() {
  if (g_hooked) return;
  g_hooked = true;
  sim::onTick([] {
    tickSlots();
    tickPlayer();
  });
}
}  // namespace

TYPE_File *playingFile() {
  // For a recording the firmware's record names its information file.
  const Playback &p = rx().play;
  sim::disk::fillPlayingFile(
      &g_playFile, p.mode == PLAYMODE_PLAYING && !p.path.empty() ? p.path + ".inf" : p.path);
  return &g_playFile;
}

void reset() {
  hook();
  g_tuner = 0;
  g_watchPath.clear();
  g_watchSize = -1;
  std::memset(&g_playFile, 0, sizeof g_playFile);
  g_fileList.clear();
  g_fileListPos = 0;
}

bool start(const std::string &diskPath, int mode) {
  hook();
  int64_t size = fileSize(diskPath);
  if (size < 0) return false;
  struct stat st;
  if (::stat(sim::hostPath(diskPath).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  Playback &p = rx().play;
  p.mode = mode;
  p.trick = TRICKMODE_NORMAL;
  p.current = 0;
  p.total = totalOf(mode, size);
  p.path = diskPath;
  p.rate = 0;
  p.pictureTick = rx().tick + rx().decoderDelay;
  g_watchPath = diskPath;
  g_watchSize = size;
  g_watchChanges = disk::changes();
  sim::note("play " + diskPath + " mode " + std::to_string(mode));
  return true;
}

bool startFromFileList(const std::string &diskPath) {
  int mode = PLAYMODE_MEDIA;
  if (endsWith(diskPath, ".rec") ||
      (endsWith(diskPath, ".mpg") && diskPath.rfind(RECORDINGS_FOLDER "/", 0) == 0))
    mode = PLAYMODE_PLAYING;
  else if (endsWith(diskPath, ".mp3"))
    mode = PLAYMODE_MP3;
  return start(diskPath, mode);
}

void stop() {
  if (rx().play.mode != PLAYMODE_NONE) sim::note("stop " + rx().play.path);
  rx().play = Playback();
}

void pause() {
  if (rx().play.mode != PLAYMODE_NONE) rx().play.trick = TRICKMODE_PAUSE;
}

void resume() {
  if (rx().play.mode != PLAYMODE_NONE) rx().play.trick = TRICKMODE_NORMAL;
}

bool record(int slot, const std::string &diskPath, int minutes, std::string &error) {
  hook();
  if (slot < 0 || slot >= (int)rx().slots.size()) {
    error = "no recording slot " + std::to_string(slot);
    return false;
  }
  Slot &s = rx().slots[slot];
  if (s.recording) {
    error = "slot " + std::to_string(slot) + " is already recording";
    return false;
  }
  // A recording and its information file are new files of the disk: a
  // name that exists, or one whose link leads elsewhere, is left alone.
  const std::string infPath = diskPath + ".inf";
  int fd = disk::openFile(diskPath, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0) {
    error = refusal(diskPath);
    return false;
  }
  ::close(fd);
  fd = disk::openFile(infPath, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0) {
    error = refusal(infPath);
    disk::removeFile(diskPath);
    return false;
  }
  const Service &svc = rx().services[rx().channel];
  RecInfoFile inf;
  inf.service = svc.name;
  std::string base = diskPath.substr(diskPath.rfind('/') + 1);
  inf.title = base.substr(0, base.rfind('.'));
  inf.start = sim::firmware::now();
  inf.minutes = minutes;
  writeRecInfo(fd, inf);
  ::close(fd);
  s = Slot();
  s.recording = true;
  s.path = diskPath;
  s.plannedMinutes = minutes;
  s.startTick = rx().tick;
  s.svcType = svc.svcType;
  s.svcNum = svc.svcNum;
  s.tuner = slot % 2;
  s.bytesPerTick = kBlockBytes;
  return true;
}

bool recordStop(int slot) {
  if (slot < 0 || slot >= (int)rx().slots.size() || !rx().slots[slot].recording) return false;
  rx().slots[slot].recording = false;
  return true;
}

void setTuner(int tuner) { g_tuner = tuner; }

void switchOff(uint32_t code) {
  stop();
  if (rx().state == STATE_FileList) closeFileList();
  rx().shutdownCode = code ? code : SHUTDOWN_STANDBY;
  sim::note("receiver switched off (" + std::to_string(code) + ")");
}

void switchOn() {
  rx().shutdownCode = 0;
  sim::note("receiver switched on");
}

void openFileList() {
  rx().state = STATE_FileList;
  rx().subState = 0;
  // The firmware lists the recordings of /DataFiles in name order.
  g_fileList.clear();
  std::string save = sim::disk::cwd();
  TYPE_FolderEntry e;
  sim::faults::Firmware own;
  if (HDD_ChangeDir(RECORDINGS_FOLDER)) {
    for (dword n = TAP_Hdd_FindFirst(&e, "rec|mpg"); n; n = TAP_Hdd_FindNext(&e))
      if (e.attr == ATTR_NORMAL)
        g_fileList.push_back(std::string(RECORDINGS_FOLDER) + "/" + e.name);
  }
  HDD_ChangeDir(save.c_str());
  g_fileListPos = 0;
}

void closeFileList() {
  rx().state = STATE_Normal;
  rx().subState = SUBSTATE_Normal;
}

void firmwareKey(unsigned key) {
  bool inList = rx().state == STATE_FileList;
  switch (key) {
    case RKEY_Stop:
      stop();
      break;
    case RKEY_Pause:
      pause();
      break;
    case RKEY_Play:
      resume();
      break;
    case RKEY_Archive:
      if (!inList) openFileList();
      break;
    case RKEY_Power:
      switchOff(SHUTDOWN_STANDBY);
      break;
    case RKEY_Exit:
      if (inList) closeFileList();
      break;
    case RKEY_Up:
      if (inList && g_fileListPos > 0) g_fileListPos--;
      break;
    case RKEY_Down:
      if (inList && g_fileListPos + 1 < g_fileList.size()) g_fileListPos++;
      break;
    case RKEY_Ok:
      if (inList && g_fileListPos < g_fileList.size()) {
        startFromFileList(g_fileList[g_fileListPos]);
        closeFileList();
      }
      break;
    default:
      break;
  }
}

}  // namespace sim::player

extern "C" {

int TAP_Hdd_PlayTs(const char *name) {
  std::string p = name ? sim::disk::resolve(name) : "";
  return !p.empty() && sim::player::start(p, PLAYMODE_PLAYING);
}

int TAP_Hdd_PlayMp3(const char *name) {
  std::string p = name ? sim::disk::resolve(name) : "";
  return !p.empty() && sim::player::start(p, PLAYMODE_MP3);
}

int TAP_Hdd_GetPlayInfo(TYPE_PlayInfo *info) {
  if (!info) return 0;
  const sim::Playback &p = rx().play;
  std::memset(info, 0, sizeof *info);
  info->playMode = (byte)p.mode;
  info->trickMode = (byte)p.trick;
  info->currentBlock = p.current;
  info->totalBlock = p.total;
  if (p.mode != PLAYMODE_NONE) {
    info->duration = (p.mode == PLAYMODE_PLAYING || p.mode == PLAYMODE_RECPLAY)
                         ? p.total / sim::kTicksPerSecond
                         : p.total / 1000;
    info->file = sim::player::playingFile();
  }
  return 1;
}

int TAP_Hdd_ChangePlaybackPos(dword block) {
  sim::Playback &p = rx().play;
  if (p.mode != PLAYMODE_NONE) {
    p.current = std::min(block, p.total);
    p.pictureTick = rx().tick + rx().decoderDelay;
    return 1;
  }
  // With nothing playing, a slot recording the current service plays that
  // recording time-shifted.
  const sim::Service &svc = rx().services[rx().channel];
  for (const sim::Slot &s : rx().slots) {
    if (s.recording && s.svcType == svc.svcType && s.svcNum == svc.svcNum) {
      if (!sim::player::start(s.path, PLAYMODE_RECPLAY)) return 0;
      p.current = std::min(block, p.total);
      return 1;
    }
  }
  return 0;
}

int TAP_Hdd_GetRecInfo(byte slot, TYPE_RecInfo *info) {
  if (!info || slot >= rx().slots.size()) return 0;
  const sim::Slot &s = rx().slots[slot];
  std::memset(info, 0, sizeof *info);
  if (!s.recording) return 1;
  info->recType = RECTYPE_NORMAL;
  info->tuner = (byte)s.tuner;
  info->svcType = (byte)s.svcType;
  info->svcNum = (word)s.svcNum;
  info->duration = (word)s.plannedMinutes;
  info->handle = 1 + slot;
  time_t start = sim::firmware::now() - (rx().tick - s.startTick) / sim::kTicksPerSecond;
  struct tm lt;
  localtime_r(&start, &lt);
  info->startTime =
      TAP_MakeMjd(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) << 16 | lt.tm_hour << 8 | lt.tm_min;
  time_t end = start + s.plannedMinutes * 60;
  localtime_r(&end, &lt);
  info->endTime =
      TAP_MakeMjd(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) << 16 | lt.tm_hour << 8 | lt.tm_min;
  info->recordedSec = (rx().tick - s.startTick) / sim::kTicksPerSecond;
  std::string base = s.path.substr(s.path.rfind('/') + 1);
  std::snprintf(info->fileName, sizeof info->fileName, "%s", base.c_str());
  return 1;
}

}  // extern "C"
