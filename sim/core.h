// The simulated receiver's shared state.
//
// One Receiver exists per process (rx()); every module of the simulator
// (disk, OSD, shell, player, script runner, web remote) reads and changes
// it on the one event thread, as the firmware's own modules would.  The
// plug-in never sees it: it reaches the receiver only through the platform
// functions that the modules define (platform/tap.h, platform/kit.h).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/tap.h"

namespace sim {

// The firmware's clock: TAP_GetTick counts hundredths of a second, and the
// event loop sends one idle event per tick.
constexpr uint32_t kTicksPerSecond = 100;

// The receiver's own folders on its disk (platform/tap.h); reset() makes
// them.
constexpr const char *kDiskFolders[] = {RECORDINGS_FOLDER, MEDIA_FOLDER, MUSIC_FOLDER,
                                        PROGRAM_FOLDER};

// The size of the demo disk, as a receiver's 320 GB disk, when it is not
// given (--disk-size): the free space the receiver shows is then that of
// its own disk, not of the PC's.
constexpr int64_t kDemoDiskSize = int64_t(320) << 30;

// The command line's options; the defaults are those of a plain start.
struct Options {
  std::string disk = "demo-disk";
  std::string tap;  // empty: kinolane.so beside the simulator
  std::string lang = "en";
  std::string model = "PC-Receiver";
  int slots = 2;
  int pin = 1234;
  long failAlloc = 0;    // the N-th and every later plug-in allocation fails
  long failIo = 0;       // the N-th and every later plug-in disk operation fails
  int64_t diskSize = 0;  // bytes of file data the disk holds; 0: the host's disk
  long powerLoss = 0;    // the power fails inside the N-th plug-in write
};

struct SentEvent {
  uint32_t id, event, p1, p2;
};

struct Event {
  uint16_t event;
  uint32_t p1, p2;
};

struct Service {
  int svcType;
  int svcNum;
  std::string name;
};

// A recording slot of the firmware.
struct Slot {
  bool recording = false;
  std::string path;  // absolute disk path of the file being written
  int plannedMinutes = 0;
  uint32_t startTick = 0;
  int svcType = 0, svcNum = 0;
  int tuner = 0;
  uint64_t bytesPerTick = 0;
};

// What the firmware's player does.
struct Playback {
  int mode = 0;   // 0 nothing, 2 recording, 4 live recording, 5 music, 6 media
  int trick = 0;  // 4 paused
  uint32_t current = 0;
  uint32_t total = 0;
  std::string path;  // absolute disk path, "" when nothing plays
  // Units the position moves per tick; 0 is the player's own pace (one
  // block, 10 ms).  A recording of a higher bit rate moves more blocks.
  uint32_t rate = 0;
  // After a start or a jump the decoder shows no picture before this tick.
  uint32_t pictureTick = 0;
};

struct Receiver {
  Options opt;
  std::string diskRoot;  // host folder that is the disk ("/", /mnt/hd)
  uint32_t tick = 0;
  std::map<int, int> sysvars;
  uint32_t state = STATE_Normal, subState = SUBSTATE_Normal;
  std::vector<Service> services;
  size_t channel = 0;  // index into services
  Playback play;
  std::vector<Slot> slots;
  uint32_t osdCtrl = 0x01010101;  // firmware OSD elements shown
  uint32_t decoderDelay = 30;     // ticks from a start or jump to the first picture
  int normalDepth = 0;            // TAP_ExitNormal minus TAP_EnterNormal
  bool resident = false;
  bool exitRequested = false;
  bool keyTranslate = false;
  // The code the receiver was switched off with (the kit's Shutdown, or
  // SHUTDOWN_STANDBY for the power key); 0 while it is on.  Switched off it
  // is in standby: the screen is black, the plug-in gets no events, and
  // only the power key does something: it switches the receiver on again.
  uint32_t shutdownCode = 0;
  std::deque<Event> injected;  // events from TAP_GenerateEvent, not yet delivered

  // Histories for the status JSON.
  std::vector<uint32_t> keysToFirmware;
  std::vector<uint32_t> injectedKeys;
  std::vector<SentEvent> sentEvents;
  std::vector<std::string> shellCommands;
  std::vector<std::string> messages;
  std::vector<std::string> log;  // the simulator's own log (PrintNet, notes)

  // Plug-in memory accounting.
  long allocCount = 0;
  long liveBlocks = 0;
  // Plug-in disk operations and writes so far (sim/faults.h).
  long ioCount = 0;
  long writeCount = 0;
  long liveBytes = 0;  // usable bytes of the live blocks
  long peakBytes = 0;  // most liveBytes so far; a caller may set it back
};

Receiver &rx();

// The value of the language's system variable (SYSVAR_OsdLan) for "en" or
// "de" of --lang and of the script's lang: 2 for German, 0 for English.
int languageValue(const std::string &lang);

// Resets the receiver to a fresh state with these options (disk folder
// created with its standard folders).  Tests call it first.
void reset(const Options &opt);

// Advances virtual time by ticks without delivering events (TAP_Delay and
// the script's wait both end up here, the latter with idle events).
void advanceClock(uint32_t ticks);

// Memory handed to the plug-in (TAP_MemAlloc, SaveBox, captures).  Counts
// requests for --fail-alloc; returns nullptr when the request fails.
void *pluginAlloc(size_t n);
void pluginFree(void *p);

// The simulator's log: PrintNet output and notes of the firmware side.
void note(const std::string &line);

// Maps a path on the disk ("/DataFiles/a.rec") to the host path.
std::string hostPath(const std::string &diskPath);

// Hooks run once per tick by advanceClock (player, recording slots).
void onTick(std::function<void()> fn);

}  // namespace sim
