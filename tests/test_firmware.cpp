// The firmware's system side: symbols by name, the media player reached
// through them, receiver facts, memory, events to other plug-ins.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/firmware.h"
#include "platform/kit.h"
#include "platform/tap.h"
#include "sim/core.h"
#include "support/receiver.h"
#include "support/tmpdir.h"

namespace {

using Firmware = kltest::ReceiverTest;

TEST_F(Firmware, SymbolsByName) {
  for (const char *name : {SYM_Appl_StartPlaybackMedia, SYM_ApplHdd_SelectFolder,
                           SYM_ApplHdd_SetWorkFolder, SYM_ApplHdd_SaveWorkFolder,
                           SYM_ApplHdd_RestoreWorkFolder, SYM_hddDivxFolder, SYM_tapSysOsdCtrl})
    EXPECT_NE(TryResolve(name), nullptr) << name;
  // The lookup wants the exact registered name: this spelling is not one of them and gives null,
  // as a null name does.
  EXPECT_EQ(TryResolve("_Z23Appl_StartPlaybackMediaPKc"), nullptr);
  EXPECT_EQ(TryResolve(nullptr), nullptr);

  // The symbol is the address of the control word itself, so the change made by the call below is
  // seen through this pointer; volatile makes each read go to memory again.
  auto *ctrl = static_cast<volatile dword *>(TryResolve(SYM_tapSysOsdCtrl));
  EXPECT_EQ(*ctrl & 0x100, 0x100u);
  TAP_SysOsdControl(SYSOSD_PVRINFO, 0);
  EXPECT_EQ(*ctrl & 0x100, 0u);
  // Switching one element off clears its own bit 0x100 and must leave these other bits of the
  // shared word set.
  EXPECT_EQ(*ctrl & 0x01010001, 0x01010001u);
}

// The sequence by which a plug-in starts the firmware's media player.
TEST_F(Firmware, MediaPlayerThroughItsRoutines) {
  ASSERT_TRUE(kltest::writeFile(disk / "MediaFiles/Film1.avi", std::string(125000, 'x')));
  auto save = (ApplHdd_SaveWorkFolder_t)TryResolve(SYM_ApplHdd_SaveWorkFolder);
  auto restore = (ApplHdd_RestoreWorkFolder_t)TryResolve(SYM_ApplHdd_RestoreWorkFolder);
  auto select = (ApplHdd_SelectFolder_t)TryResolve(SYM_ApplHdd_SelectFolder);
  auto setWork = (ApplHdd_SetWorkFolder_t)TryResolve(SYM_ApplHdd_SetWorkFolder);
  auto start = (Appl_StartPlaybackMedia_t)TryResolve(SYM_Appl_StartPlaybackMedia);
  auto divx = (byte **)TryResolve(SYM_hddDivxFolder);

  // The zeroed record does not start with the magic word, so select refuses it with a nonzero
  // result; zero means success for select and for start.
  byte record[FOLDER_RECORD_SIZE] = {};
  EXPECT_NE(select(record, "mnt/hd/MediaFiles"), 0u) << "a record without its magic word";
  dword magic = FOLDER_RECORD_MAGIC;
  std::memcpy(record, &magic, 4);
  // Saved before setWork changes the work folder, so that restore can put the old one back whether
  // or not the start succeeds.
  save();
  ASSERT_EQ(select(record, "mnt/hd/MediaFiles"), 0u);
  setWork(record);
  // divx is the address of a pointer: one dereference gives the buffer that takes the whole
  // record. It must be filled before start, which gets a bare file name.
  std::memcpy(*divx, record, FOLDER_RECORD_SIZE);
  EXPECT_EQ(start("Film1.avi", 0, true, false), 0u);
  restore();
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_MEDIA);
  EXPECT_EQ(sim::rx().play.path, "/MediaFiles/Film1.avi");
  EXPECT_EQ(sim::rx().play.total, 1000u);  // 125 bytes a millisecond

  // Without this reset the mode would still be PLAYMODE_MEDIA from the film above, and the check
  // after the failed start would prove nothing.
  sim::rx().play = sim::Playback();
  save();
  ASSERT_EQ(select(record, "mnt/hd/MediaFiles"), 0u);
  setWork(record);
  EXPECT_NE(start("Missing.avi", 0, true, false), 0u);
  restore();
  EXPECT_EQ(sim::rx().play.mode, PLAYMODE_NONE);
}

TEST_F(Firmware, ReceiverFacts) {
  sim::Options opt;
  opt.model = "CRP-2401CI+";
  opt.slots = 4;
  opt.pin = 4711;
  boot(opt);
  EXPECT_STREQ(GetToppyString(GetSysID()), "CRP-2401CI+");
  EXPECT_EQ(HDD_NumberOfRECSlots(), 4);
  EXPECT_EQ(GetEEPROMPin(), 4711);
  int type = -1, num = -1;
  ASSERT_TRUE(TAP_Channel_GetCurrent(&type, &num));
  TYPE_TapChInfo info;
  ASSERT_TRUE(TAP_Channel_GetInfo(type, num, &info));
  EXPECT_GT(std::strlen(info.chName), 0u);
  EXPECT_TRUE(TAP_Channel_Start(1, SVC_TYPE_Tv, 1));
  ASSERT_TRUE(TAP_Channel_GetCurrent(&type, &num));
  EXPECT_EQ(num, 1);
  EXPECT_FALSE(TAP_Channel_Start(1, SVC_TYPE_Tv, 999));
}

TEST_F(Firmware, MemoryFailsFromTheNthRequestOn) {
  sim::Options opt;
  // Requests 1 and 2 succeed; the third and the fourth fail whatever their size, even for a single
  // byte.
  opt.failAlloc = 3;
  boot(opt);
  void *a = TAP_MemAlloc(10), *b = TAP_MemAlloc(10);
  EXPECT_NE(a, nullptr);
  EXPECT_NE(b, nullptr);
  EXPECT_EQ(TAP_MemAlloc(10), nullptr);
  EXPECT_EQ(TAP_MemAlloc(1), nullptr);
  TAP_MemFree(a);
  TAP_MemFree(b);
  EXPECT_EQ(sim::rx().liveBlocks, 0);
}

TEST_F(Firmware, EventsAndTime) {
  EXPECT_EQ(HDD_TAP_SendEvent(0x80000107, 0, 0x802, 1, 0), 0);
  ASSERT_EQ(sim::rx().sentEvents.size(), 1u);
  EXPECT_EQ(sim::rx().sentEvents[0].id, 0x80000107u);
  EXPECT_EQ(sim::rx().sentEvents[0].event, 0x802u);
  EXPECT_EQ(sim::rx().sentEvents[0].p1, 1u);

  // A delay is virtual time: the clock and the player move on.
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/a.rec", std::string(9024 * 200, 'x')));
  ASSERT_TRUE(HDD_ChangeDir("/DataFiles"));
  ASSERT_TRUE(TAP_Hdd_PlayTs("a.rec"));
  dword t0 = TAP_GetTick();
  TAP_Delay(50);
  EXPECT_EQ(TAP_GetTick(), t0 + 50);
  TYPE_PlayInfo pi;
  ASSERT_TRUE(TAP_Hdd_GetPlayInfo(&pi));
  EXPECT_EQ(pi.playMode, PLAYMODE_PLAYING);
  // 50 ticks moved the player 50 blocks, one block a tick; the total is the file's size divided by
  // 9024 bytes.
  EXPECT_EQ(pi.currentBlock, 50u);
  EXPECT_EQ(pi.totalBlock, 200u);
  ASSERT_NE(pi.file, nullptr);
  // A recording's record names its information file.
  EXPECT_STREQ(pi.file->name, "a.rec.inf");
  char path[KIT_PATH_SIZE];
  ASSERT_TRUE(HDD_GetAbsolutePathByTypeFile(pi.file, path));
  EXPECT_STREQ(path, "/mnt/hd/DataFiles/a.rec.inf");

  char buf[8];
  // The full text abcdef-42 has 9 characters, but 8 bytes hold 7 and the terminating null. The
  // result is the 7 stored, not the 9 that snprintf would report.
  EXPECT_EQ(TAP_SPrint(buf, sizeof buf, "%s-%d", "abcdef", 42), 7);
  EXPECT_STREQ(buf, "abcdef-");
}

}  // namespace
