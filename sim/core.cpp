// The receiver's shared state, its clock and the plug-in's memory.
#include "sim/core.h"

#include <malloc.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/tap.h"
#include "sim/disk.h"
#include "sim/firmware.h"
#include "sim/osd.h"
#include "sim/player.h"

namespace sim {

namespace {
Receiver g_rx;
// reset() leaves this list alone, so a hook registered twice runs twice per tick.
std::vector<std::function<void()>> g_tickHooks;

void makeFolder(const std::string &path) { ::mkdir(path.c_str(), 0755); }
}  // namespace

Receiver &rx() { return g_rx; }

int languageValue(const std::string &lang) { return lang == "de" ? 2 : 0; }

void reset(const Options &opt) {
  g_rx = Receiver();
  g_rx.opt = opt;
  // Disk paths bring their own leading slash, so "demo/" becomes "demo"; a lone "/" stays.
  g_rx.diskRoot = opt.disk;
  while (g_rx.diskRoot.size() > 1 && g_rx.diskRoot.back() == '/') g_rx.diskRoot.pop_back();
  makeFolder(g_rx.diskRoot);
  for (const char *f : kDiskFolders) makeFolder(g_rx.diskRoot + f);
  g_rx.sysvars = {{SYSVAR_Vol, 30},
                  {SYSVAR_OsdLan, languageValue(opt.lang)},
                  {SYSVAR_OsdAlpha, 60},
                  {SYSVAR_IBoxPos, 0}};
  g_rx.services = {{0, 1, "Das Erste HD"}, {0, 2, "ZDF HD"},  {0, 3, "arte HD"},
                   {0, 4, "3sat HD"},      {0, 5, "BBC One"}, {1, 1, "Radio Classic"}};
  g_rx.channel = 2;
  // Any slot count other than 4 gives two slots.
  g_rx.slots.assign(opt.slots == 4 ? 4 : 2, Slot());
  // The modules reset last, when the new options and disk root are already in place.
  disk::reset();
  osd::reset();
  firmware::reset();
  player::reset();
}

void onTick(std::function<void()> fn) { g_tickHooks.push_back(std::move(fn)); }

void advanceClock(uint32_t ticks) {
  for (uint32_t i = 0; i < ticks; i++) {
    g_rx.tick++;
    // Hooks see the tick already advanced. None may call onTick() here: growing the list would
    // invalidate this loop.
    for (auto &fn : g_tickHooks) fn();
  }
}

void *pluginAlloc(size_t n) {
  g_rx.allocCount++;
  // The count includes the current request: with failAlloc 3, two requests succeed and the third
  // and later ones return null.
  if (g_rx.opt.failAlloc > 0 && g_rx.allocCount >= g_rx.opt.failAlloc) return nullptr;
  void *p = std::malloc(n ? n : 1);
  if (!p) return p;
  g_rx.liveBlocks++;
  // Counted in usable bytes, not n, because pluginFree() gets only the pointer and must subtract
  // the same amount.
  g_rx.liveBytes += static_cast<long>(malloc_usable_size(p));
  if (g_rx.liveBytes > g_rx.peakBytes) g_rx.peakBytes = g_rx.liveBytes;
  return p;
}

void pluginFree(void *p) {
  if (!p) return;
  g_rx.liveBlocks--;
  g_rx.liveBytes -= static_cast<long>(malloc_usable_size(p));
  std::free(p);
}

void note(const std::string &line) {
  g_rx.log.push_back(line);
  if (std::getenv("KINOLANE_SIM_VERBOSE")) std::fprintf(stderr, "sim: %s\n", line.c_str());
}

std::string hostPath(const std::string &diskPath) {
  // A relative name is taken from the disk root, not the current folder.
  if (diskPath.empty() || diskPath[0] != '/') return g_rx.diskRoot + "/" + diskPath;
  return g_rx.diskRoot + diskPath;
}

}  // namespace sim
