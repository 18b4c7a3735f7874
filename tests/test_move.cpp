// Moving a file with the move key, driven through the loaded plug-in as the
// firmware would: the first press on a file line, the second on a folder or
// parent line, the unique name and the side files in the target, names
// that mean something to a shell, and the move box of a move that takes
// time, with its bar and its end.  The mv commands run in the receiver's
// shell sandbox; a move to another file system copies for real.
#include <errno.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media/media.h"
#include "platform/keys.h"
#include "platform/kit.h"
#include "shell/shell.h"
#include "sim/core.h"
#include "sim/osd.h"
#include "sim/recinfo.h"
#include "sim/runtime.h"
#include "sim/script.h"
#include "sim/shell.h"
#include "support/receiver.h"
#include "support/remote.h"
#include "support/tmpdir.h"

namespace {

using kltest::keys;
using kltest::listShown;
using kltest::moveBoxShown;
using kltest::openList;
using kltest::playing;
using kltest::shows;
using kltest::smallWindowShown;
using kltest::ticks;

constexpr uint32_t kBarColour = 0xffd8720f;

class Move : public kltest::ReceiverTest {
 protected:
  void TearDown() override {
    sim::runtime::unload();
    if (!mounted.empty()) ::umount2(mounted.c_str(), MNT_DETACH);
  }

  // Starts the plug-in with the list sorted by name.
  void start() {
    OptionsFile o = kltest::firstStartOptions();
    o.sortbydate = 0;
    startWith(o);
  }

  void file(const std::string &diskPath, const std::string &text) {
    ASSERT_TRUE(kltest::writeFile(disk / diskPath.substr(1), text)) << diskPath;
  }
  void folder(const std::string &diskPath) { ::mkdir((disk / diskPath.substr(1)).c_str(), 0755); }

  // Opens the list window and goes on to the folder view of area (1
  // recordings, 2 media files).
  static void openArea(int area) {
    openList();
    for (int i = 0; i < area; i++) sim::runtime::pressKey(RKEY_NextList);
  }

  // Width of the move box's bar on the screen now.
  static int barWidth() {
    std::vector<uint32_t> screen = sim::osd::compose();
    int w = 0;
    while (w < 160 && screen[(size_t)(40 + 21) * 720 + 470 + 20 + w] == kBarColour) w++;
    return w;
  }

  // Lets virtual time run, a second at a time, while the shell works in
  // real time, until the move box has gone; false when it never does.
  static bool waitForMoveEnd() {
    for (int i = 0; i < 600; i++) {
      if (!moveBoxShown() && listShown()) return true;
      ticks(100);
      ::usleep(10000);
    }
    return false;
  }

  // The shell commands that ran a move job.
  static std::vector<std::string> moves() {
    std::vector<std::string> out;
    for (const std::string &c : sim::rx().shellCommands)
      if (c.find(" mv \"$s\" \"$t\"") != std::string::npos) out.push_back(c);
    return out;
  }

  std::string mounted;            // a file system of the test's own mounted on the disk
  std::vector<std::string> seen;  // move box texts seen at any tick, TAP_Delay's too
};

TEST_F(Move, RecordingIntoAFolderHoldingItsNameGetsTheNextFreeNameWithItsSideFiles) {
  folder("/DataFiles");
  folder("/DataFiles/Archive");
  for (const char *name : {"A.rec", "Z.rec"}) {
    file(std::string("/DataFiles/") + name, "");
    ASSERT_EQ(::truncate((disk / (std::string("DataFiles/") + name)).c_str(), 9024LL * 100), 0);
  }
  file("/DataFiles/Film.rec", "new film");
  file("/DataFiles/Film.rec.inf", "new inf");
  file("/DataFiles/Film.rec.nav", "new nav");
  file("/DataFiles/Archive/Film.rec", "old film");
  file("/DataFiles/Archive/Film.rec.inf", "old inf");
  start();
  openArea(1);
  // Lines: Archive, A.rec, Film.rec, Z.rec.  The first press picks the
  // file and offers the folders from the first line, the second moves it.
  keys({RKEY_Down, RKEY_Down, RKEY_Move, RKEY_Move});
  // Within one disk the move is done at once: no move box.
  EXPECT_FALSE(moveBoxShown());
  ASSERT_TRUE(waitForMoveEnd());

  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Archive/Film-2.rec"), "new film");
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Archive/Film-2.rec.inf"), "new inf");
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Archive/Film-2.rec.nav"), "new nav");
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Archive/Film.rec"), "old film");
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Archive/Film.rec.inf"), "old inf");
  for (const char *gone : {"Film.rec", "Film.rec.inf", "Film.rec.nav"})
    EXPECT_FALSE(exists(disk / (std::string("DataFiles/") + gone))) << gone;
  // One job: the side files reach the target first (linked on one disk),
  // the recording follows, and only then do the side files leave; a
  // failure while the recording is still there removes what reached the
  // target.  Its end is marked for the plug-in.  On one disk it runs
  // before the shell returns, to another in the background.
  EXPECT_EQ(
      moves(),
      std::vector<std::string>{
          "{ s='/mnt/hd/DataFiles/Film.rec'; t='/mnt/hd/DataFiles/Archive/Film-2.rec'; "
          "a='/mnt/hd/DataFiles/Film.rec.inf'; b='/mnt/hd/DataFiles/Archive/Film-2.rec.inf'; "
          "c='/mnt/hd/DataFiles/Film.rec.nav'; d='/mnt/hd/DataFiles/Archive/Film-2.rec.nav'; "
          "job() { { ln \"$a\" \"$b\" || cp -p \"$a\" \"$b\"; } && "
          "{ ln \"$c\" \"$d\" || cp -p \"$c\" \"$d\"; } && "
          "mv \"$s\" \"$t\" && rm -f \"$a\" \"$c\" || "
          "{ [ -e \"$s\" ] && rm -f \"$t\" \"$b\" \"$d\"; }; "
          "true > '/mnt/hd/ProgramFiles/Settings/Kinolane/move.end'; }; "
          "if ln \"$s\" \"$t\"; then rm -f \"$t\"; job; else job & fi; } > /dev/null 2>&1; :"});

  // The source folder is shown again with the moved file's line selected,
  // which now holds the file after it.
  EXPECT_TRUE(listShown());
  keys({RKEY_Ok});
  ticks(3);
  EXPECT_EQ(playing(), "/DataFiles/Z.rec");
}

TEST_F(Move, MediaFileMovesAloneAndItsOwnFolderIsNoTarget) {
  folder("/MediaFiles");
  folder("/MediaFiles/Sub");
  file("/MediaFiles/Clip.avi", "clip");
  file("/MediaFiles/Clip.avi.inf", "not a side file of a media file");
  start();
  openArea(2);
  // Lines: Sub, Clip.avi.  In move mode OK opens Sub, whose parent line is
  // the folder the file is in: the move key there does nothing.
  keys({RKEY_Down, RKEY_Move, RKEY_Ok, RKEY_Move});
  EXPECT_TRUE(moves().empty());
  EXPECT_TRUE(exists(disk / "MediaFiles/Clip.avi"));
  EXPECT_TRUE(listShown());
  // Still choosing: Exit leaves the move mode first, then closes.
  keys({RKEY_Exit});
  ticks(101);
  EXPECT_TRUE(listShown());

  // Anew, into Sub: only the media file goes.
  keys({RKEY_Ok, RKEY_Down, RKEY_Move, RKEY_Move});
  ASSERT_TRUE(waitForMoveEnd());
  EXPECT_EQ(kltest::readFile(disk / "MediaFiles/Sub/Clip.avi"), "clip");
  EXPECT_FALSE(exists(disk / "MediaFiles/Clip.avi"));
  EXPECT_TRUE(exists(disk / "MediaFiles/Clip.avi.inf"));
  EXPECT_EQ(moves(), std::vector<std::string>{
                         "{ s='/mnt/hd/MediaFiles/Clip.avi'; t='/mnt/hd/MediaFiles/Sub/Clip.avi'; "
                         "job() { mv \"$s\" \"$t\" || { [ -e \"$s\" ] && rm -f \"$t\"; }; "
                         "true > '/mnt/hd/ProgramFiles/Settings/Kinolane/move.end'; }; "
                         "if ln \"$s\" \"$t\"; then rm -f \"$t\"; job; else job & fi; } "
                         "> /dev/null 2>&1; :"});
}

TEST_F(Move, NamesThatMeanSomethingToAShellMoveAsTheyAreAndRunNothing) {
  // No name can hold "/": the commands it would run reach the disk root
  // through "cd".
  const std::string name =
      "It's \"x\"; cd mnt; cd hd; touch semi; $(cd mnt;cd hd;touch sub) `touch tick` \\ end.rec";
  folder("/DataFiles");
  folder("/DataFiles/Archive");
  file("/DataFiles/" + name, "film");
  file("/DataFiles/" + name + ".inf", "inf");
  file("/DataFiles/" + name + ".nav", "nav");
  start();
  openArea(1);
  keys({RKEY_Down, RKEY_Move, RKEY_Move});
  ASSERT_TRUE(waitForMoveEnd());

  EXPECT_EQ(kltest::readFile(disk / ("DataFiles/Archive/" + name)), "film");
  EXPECT_EQ(kltest::readFile(disk / ("DataFiles/Archive/" + name + ".inf")), "inf");
  EXPECT_EQ(kltest::readFile(disk / ("DataFiles/Archive/" + name + ".nav")), "nav");
  EXPECT_FALSE(exists(disk / ("DataFiles/" + name)));
  for (const char *marker : {"semi", "sub", "tick"}) {
    EXPECT_FALSE(exists(disk / marker)) << marker;
    EXPECT_FALSE(exists(disk / (std::string("DataFiles/") + marker))) << marker;
  }
  ASSERT_EQ(moves().size(), 1u);
  EXPECT_EQ(moves()[0].rfind("{ s='/mnt/hd/DataFiles/It'\\''s \"x\"; cd mnt; cd hd; touch semi; "
                             "$(cd mnt;cd hd;touch sub) `touch tick` \\ end.rec'; "
                             "t='/mnt/hd/DataFiles/Archive/It'\\''s \"x\"; cd mnt; cd hd; touch "
                             "semi; $(cd mnt;cd hd;touch sub) `touch tick` \\ end.rec'; ",
                             0),
            0u)
      << moves()[0];
}

// The bar and the end of a move that takes its time: the shell holds the
// move job back while the test grows the target file itself, then runs it.
TEST_F(Move, BoxShowsTheTargetsShareOnceASecondAndFinishesWhenTheSourceHasGone) {
  folder("/DataFiles");
  folder("/DataFiles/Archive");
  file("/DataFiles/Film.rec", std::string(1000, 'f'));
  start();
  sim::shell::holdCommands(true);
  sim::onTick([this] {
    for (const char *t : {"File will be moved", "Finished"})
      if (moveBoxShown() && shows(t) && (seen.empty() || seen.back() != t)) seen.push_back(t);
  });
  openArea(1);
  keys({RKEY_Down, RKEY_Move, RKEY_Move});
  ASSERT_TRUE(moveBoxShown());
  EXPECT_FALSE(listShown());
  EXPECT_TRUE(shows("File will be moved"));
  EXPECT_EQ(barWidth(), 0);

  const struct {
    int targetSize;  // -1: no target file
    int bar;
  } steps[] = {{-1, 0}, {0, 0}, {500, 81}, {10, 3}, {990, 160}};
  for (const auto &s : steps) {
    if (s.targetSize >= 0) file("/DataFiles/Archive/Film.rec", std::string(s.targetSize, 'f'));
    ticks(101);
    EXPECT_TRUE(moveBoxShown()) << s.targetSize;
    EXPECT_EQ(barWidth(), s.bar) << s.targetSize;
  }
  // Until the job has ended the box stays at its last share.
  ticks(500);
  EXPECT_EQ(barWidth(), 160);

  sim::shell::holdCommands(false);
  ASSERT_EQ(moves().size(), 1u);
  ASSERT_EQ(sim::shell::run(moves()[0]), 0);
  ASSERT_TRUE(sim::shell::settle(10));
  ASSERT_TRUE(waitForMoveEnd());
  EXPECT_EQ(seen, (std::vector<std::string>{"File will be moved", "Finished"}));
  EXPECT_TRUE(listShown());
  EXPECT_EQ(kltest::readFile(disk / "DataFiles/Archive/Film.rec"), std::string(1000, 'f'));
  EXPECT_FALSE(exists(disk / "DataFiles/Film.rec"));
}

// Enters a mount namespace of this test's own, so that a file system
// mounted on the disk is seen by this process and the shell sandbox it
// starts, and by nothing else.  Empty, or the reason why not.
std::string privateMounts() {
  if (::geteuid() != 0) {
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return std::string("no user namespace: ") + std::strerror(errno);
    kltest::writeFile("/proc/self/setgroups", "deny");
    if (!kltest::writeFile("/proc/self/uid_map",
                           std::to_string(uid) + " " + std::to_string(uid) + " 1\n") ||
        !kltest::writeFile("/proc/self/gid_map",
                           std::to_string(gid) + " " + std::to_string(gid) + " 1\n"))
      return "cannot map the user";
  } else if (::unshare(CLONE_NEWNS) != 0) {
    return std::string("no mount namespace: ") + std::strerror(errno);
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("cannot make the mounts private: ") + std::strerror(errno);
  return "";
}

TEST_F(Move, MoveToAnotherFileSystemShowsTheBoxUntilTheCopyHasEnded) {
  std::string why = privateMounts();
  if (!why.empty()) GTEST_SKIP() << why;
  folder("/DataFiles");
  folder("/DataFiles/Archive");
  std::string archive = disk / "DataFiles/Archive";
  ASSERT_EQ(::mount("archive", archive.c_str(), "tmpfs", 0, "size=1g"), 0) << std::strerror(errno);
  mounted = archive;

  // Large enough that copying takes a good part of a second; sparse, so
  // that it costs no space where it is.
  const off_t size = 9024LL * 60000;
  file("/DataFiles/Film.rec", "");
  ASSERT_EQ(::truncate((disk / "DataFiles/Film.rec").c_str(), size), 0);
  file("/DataFiles/Film.rec.inf", "inf");
  start();
  sim::onTick([this] {
    if (seen.empty() && moveBoxShown() && shows("Finished")) seen.push_back("Finished");
  });
  openArea(1);
  keys({RKEY_Down, RKEY_Move, RKEY_Move});
  EXPECT_TRUE(moveBoxShown());
  EXPECT_FALSE(listShown());
  EXPECT_TRUE(shows("File will be moved"));

  // The bar never shrinks while the copy grows.
  int bar = 0;
  for (int i = 0; i < 600 && moveBoxShown(); i++) {
    ticks(100);
    if (moveBoxShown() && !shows("Finished")) {
      EXPECT_GE(barWidth(), bar);
      bar = barWidth();
    }
    ::usleep(20000);
  }
  EXPECT_FALSE(moveBoxShown());
  EXPECT_EQ(seen, std::vector<std::string>{"Finished"});
  EXPECT_TRUE(listShown());
  struct stat st;
  ASSERT_EQ(::stat((archive + "/Film.rec").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size);
  EXPECT_EQ(kltest::readFile(archive + "/Film.rec.inf"), "inf");
  EXPECT_FALSE(exists(disk / "DataFiles/Film.rec"));
}

// A move that cannot reach its target: a folder that is a nearly full
// file system of its own, with no room for the locked recording or not
// even for its information file, or a shell that cannot start the move.
// The failure is on the message line, the move box has gone, nothing is
// left in the target, and the recording keeps its side files and still
// asks for the PIN.
TEST_F(Move, AMoveThatFailsIsShownAndTheRecordingKeepsItsLock) {
  const std::string name = "Late Night Thriller.rec";
  const struct {
    const char *why;
    const char *room;  // the target's file system; nullptr: the shell refuses
    const char *lang, *message;
  } cases[] = {
      {"no room for the recording", "size=512k", "en", "Move of 'Late Night Thriller.rec' failed"},
      {"no room for its information file", "size=64k", "de",
       "Verschieben von 'Late Night Thriller.rec' fehlgeschlagen"},
      {"the shell cannot start the move", nullptr, "en",
       "Move of 'Late Night Thriller.rec' failed"},
  };
  std::string why = privateMounts();
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string recording(2 << 20, 'r');
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    sim::Options o;
    o.lang = c.lang;
    boot(o);
    folder("/DataFiles");
    folder("/DataFiles/Archive");
    const std::string archive = disk / "DataFiles/Archive";
    if (c.room) {
      ASSERT_EQ(::mount("archive", archive.c_str(), "tmpfs", 0, c.room), 0) << std::strerror(errno);
      mounted = archive;
    }
    file("/DataFiles/" + name, recording);
    sim::RecInfoFile inf;
    inf.title = "Late Night Thriller";
    inf.crypt = 8;
    ASSERT_TRUE(sim::writeRecInfo(disk / ("DataFiles/" + name + ".inf"), inf));
    const std::string infBytes = kltest::readFile(disk / ("DataFiles/" + name + ".inf"));
    file("/DataFiles/" + name + ".nav", "nav");
    start();
    if (!c.room) sim::shell::refuseCommands(true);
    openArea(1);
    keys({RKEY_Down, RKEY_Move, RKEY_Move});  // lines: Archive, the recording
    EXPECT_TRUE(waitForMoveEnd());
    EXPECT_TRUE(shows(c.message));
    EXPECT_EQ(kltest::readFile(disk / ("DataFiles/" + name)), recording);
    EXPECT_EQ(kltest::readFile(disk / ("DataFiles/" + name + ".inf")), infBytes);
    EXPECT_EQ(kltest::readFile(disk / ("DataFiles/" + name + ".nav")), "nav");
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::directory_iterator(archive))
      left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{});
    // The source folder is shown on the recording, which is still locked.
    keys({RKEY_Ok});
    ticks(3);
    EXPECT_TRUE(smallWindowShown());
    EXPECT_TRUE(shows(c.lang == std::string("de") ? "PIN Code erforderlich" : "PIN Code required"));
    EXPECT_EQ(playing(), "");
    keys({RKEY_Exit});
    EXPECT_FALSE(smallWindowShown());

    sim::shell::refuseCommands(false);
    sim::runtime::unload();
    if (!mounted.empty()) ::umount2(mounted.c_str(), MNT_DETACH);
    mounted.clear();
    std::filesystem::remove_all(disk / "DataFiles");
  }
}

// HDD_BGMove called directly: the names a recording's side files get when
// the recording has an index or is marked deleted, and the folder it
// leaves as it was.
class BGMove : public kltest::ReceiverTest {
 protected:
  void TearDown() override { sim::shell::shutdown(); }
};

TEST_F(BGMove, SideFilesFollowTheNewNameWithItsIndexAndDeletedMark) {
  const struct {
    const char *name;
    std::vector<std::string> sources, taken, targets;  // taken: already in the target
  } cases[] = {
      {"Film-2.rec",
       {"Film-2.rec", "Film-2.rec.inf", "Film-2.rec.nav"},
       {"Film-2.rec"},
       {"Film-3.rec", "Film-3.rec.inf", "Film-3.rec.nav"}},
      {"Film.rec.del",
       {"Film.rec.del", "Film.rec.inf.del", "Film.rec.nav.del"},
       {},
       {"Film.rec.del", "Film.rec.inf.del", "Film.rec.nav.del"}},
      {"Film.rec.del",
       {"Film.rec.del", "Film.rec.inf.del", "Film.rec.nav.del"},
       {"Film.rec.del"},
       {"Film-2.rec.del", "Film-2.rec.inf.del", "Film-2.rec.nav.del"}},
      {"News.mpg", {"News.mpg", "News.mpg.inf"}, {}, {"News.mpg", "News.mpg.inf"}},
  };
  for (const auto &c : cases) {
    kltest::TempDir fresh;
    sim::Options opt;
    opt.disk = fresh.path();
    sim::reset(opt);
    for (const char *f : {"DataFiles", "DataFiles/Archive", "MediaFiles"})
      ::mkdir((fresh / f).c_str(), 0755);
    for (const std::string &f : c.sources)
      ASSERT_TRUE(kltest::writeFile(fresh / ("DataFiles/" + f), f));
    for (const std::string &f : c.taken)
      ASSERT_TRUE(kltest::writeFile(fresh / ("DataFiles/Archive/" + f), "taken"));
    ASSERT_EQ(HDD_ChangeDir("/MediaFiles"), 1);

    ASSERT_EQ(HDD_BGMove(c.name, "/DataFiles", "/DataFiles/Archive"), 1) << c.name;
    char cwd[KIT_PATH_SIZE];
    HDD_TAP_GetCurrentDir(cwd);
    EXPECT_STREQ(cwd, "/MediaFiles") << c.name;
    // The target's name is chosen when the move starts: the job names it.
    ASSERT_FALSE(sim::rx().shellCommands.empty()) << c.name;
    EXPECT_NE(sim::rx().shellCommands.back().find("/DataFiles/Archive/" + c.targets[0] + "'"),
              std::string::npos)
        << sim::rx().shellCommands.back();
    ASSERT_TRUE(sim::shell::settle(10)) << c.name;  // the move job has ended
    for (size_t i = 0; i < c.sources.size(); i++) {
      EXPECT_FALSE(exists(fresh / ("DataFiles/" + c.sources[i]))) << c.sources[i];
      EXPECT_EQ(kltest::readFile(fresh / ("DataFiles/Archive/" + c.targets[i])), c.sources[i])
          << c.targets[i];
    }
    for (const std::string &f : c.taken)
      EXPECT_EQ(kltest::readFile(fresh / ("DataFiles/Archive/" + f)), "taken") << f;
    sim::shell::shutdown();
  }
}

TEST_F(BGMove, MissingFileOrFolderRunsNothing) {
  ::mkdir((disk / "DataFiles").c_str(), 0755);
  ASSERT_TRUE(kltest::writeFile(disk / "DataFiles/Film.rec", "x"));
  EXPECT_EQ(HDD_BGMove("Gone.rec", "/DataFiles", "/MediaFiles"), 0);
  EXPECT_EQ(HDD_BGMove("Film.rec", "/DataFiles/None", "/MediaFiles"), 0);
  // A target folder that cannot be entered: no name there can be made sure of.
  EXPECT_EQ(HDD_BGMove("Film.rec", "/DataFiles", "/MediaFiles/None"), 0);
  EXPECT_TRUE(sim::rx().shellCommands.empty());
  EXPECT_TRUE(exists(disk / "DataFiles/Film.rec"));
}

}  // namespace
