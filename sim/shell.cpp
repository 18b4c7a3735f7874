// The receiver's shell: system() and the sandbox it runs commands in.
//
// The plug-in's only way into the receiver's shell is system().  This file
// defines system() for the whole simulator; the simulator exports its
// symbols, so the plug-in's call lands here instead of in the C library.
// Every command line is run by busybox sh inside a sandbox that belongs to
// this receiver:
//
//   * a mount namespace whose root is a private tmpfs holding /mnt/hd (the
//     receiver's disk folder, bound), /proc of the sandbox, a small /dev, a
//     private /tmp and /root, and an overlay over each of the host's system
//     folders (/usr, /etc, /var, ...) whose upper layer lives in that same
//     tmpfs, so that "ln -s /bin/busybox /bin/ftpd" or "rm /bin/x" changes
//     only the sandbox;
//   * a process namespace, so that ps, kill and killall see only the
//     receiver's own processes;
//   * when the simulator does not run as root (or root may not create
//     namespaces), a user namespace that maps the user to root, so that the
//     same mounts are allowed.
//
// The sandbox is made on the first command by an init process (process 1
// of the new process namespace) that builds the mounts, then reaps the
// orphans that background commands leave behind and ends when the
// simulator goes away.  Each command runs in a fresh helper process that
// joins the namespaces with setns() and forks "sh -c COMMAND" inside them;
// system() waits for that shell only, so commands started with "&" go on
// running under the sandbox's init until shutdown().
//
// Every process forked here may be the child of a multithreaded program, so
// between fork and exec it calls only system calls, on data prepared before
// the fork (the Plan below).  When no sandbox can be made, commands are
// refused with -1 and a note; they are never run on the host.
#include "sim/shell.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/tap.h"
#include "sim/core.h"
#include "sim/disk.h"
#include "sim/fdio.h"

extern char **environ;

namespace sim::shell {

namespace {

// Where the busybox applets are linked inside the sandbox; first on PATH.
const char kAppletDir[] = "/opt/busybox/bin";

const char *const kEnvironment[] = {
    "PATH=/opt/busybox/bin:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin",
    "HOME=/root",
    "USER=root",
    "LOGNAME=root",
    "SHELL=/bin/sh",
    "PWD=/",
    nullptr};

// The host folders that the sandbox sees through an overlay of its own (or,
// where the host has a symbolic link such as /bin -> usr/bin, the same link).
const char *const kSystemFolders[] = {"bin",   "sbin",  "usr",    "etc", "lib",
                                      "lib32", "lib64", "libx32", "var"};

// The tools that the receiver's plug-in links into /bin itself at the
// start of its FTP service.  Where the host has programs of these names in
// its system folders, the sandbox takes them out there (the links are then
// made as on the receiver, without "File exists") and offers them in
// kHostToolDir, where the demo disk's busybox hands the applets on to them.
const char *const kReceiverLinks[] = {"tcpsvd", "ftpd"};
const char kHostToolDir[] = "/opt/host/bin";

// Device nodes bound into the sandbox's /dev when the host has them.
const char *const kDevices[] = {"null", "zero", "full", "random", "urandom", "tty"};

// The receiver's ps: its busybox lists processes with the number
// right-aligned in the first five columns and the command line from column
// 38 on, which is what the plug-in's process search relies on.  Debian's
// busybox ps prints fewer columns, so the sandbox has this one first on
// PATH.  It shows itself as "ps"; the helpers it forks are gone before
// the list is read.
const char kPsScript[] = R"(#!/opt/busybox/bin/sh
# ps: the processes of this receiver, one a line:
# PID (five columns, right-aligned) USER VSZ STAT TIME COMMAND (column 38 on).
self=$$
lastuid= user=
user_of() {
  [ "$1" = "$lastuid" ] && return
  lastuid=$1 user=$1
  while IFS=: read -r name _ id _; do
    [ "$id" = "$1" ] && { user=$name; return; }
  done < /etc/passwd
}
printf '%5s %-8s %8s %-4s %-8s %s\n' PID USER VSZ STAT TIME COMMAND
cd /proc || exit 1
for p in $(ls -d [0-9]* | sort -n); do
  { read -r stat < "$p/stat"; } 2>/dev/null || continue
  comm=${stat#*\(}
  comm=${comm%\)*}
  set -- ${stat##*\) }
  state=$1 t=$(( (${12} + ${13}) / 100 )) vsz=$(( ${21} / 1024 ))
  unit=
  for u in m g t; do
    [ $vsz -lt 100000 ] && break
    vsz=$((vsz / 1024)) unit=$u
  done
  s=$((t % 60))
  [ $s -lt 10 ] && s=0$s
  uid=0
  while read -r key value _; do
    [ "$key" = Uid: ] && { uid=$value; break; }
  done 2>/dev/null < "$p/status"
  user_of "$uid"
  if [ "$p" = "$self" ]; then
    cmd=ps
  else
    cmd=$(tr '\0' ' ' 2>/dev/null < "$p/cmdline")
    cmd=${cmd%"${cmd##*[! ]}"}
    [ -n "$cmd" ] || cmd="[$comm]"
  fi
  printf '%5s %-8.8s %8s %-4.4s %-8s %s\n' "$p" "$user" "$vsz$unit" "$state" "$((t / 60)):$s" "$cmd"
done
)";

// One step of the sandbox's construction, carried out by its init process.
struct Op {
  enum Kind { WriteProc, Mkdir, Symlink, Touch, WriteFile, Mount, Remove } kind;
  std::string path;    // the file, folder or mount point
  std::string source;  // link target, file text, or mount source
  std::string fstype, data;
  unsigned long flags = 0;
  mode_t mode = 0;
  bool optional = false;  // a failure is ignored (a device node the host lacks)
};

// Everything the init process needs, prepared before the fork.
struct Plan {
  std::vector<Op> ops;
  std::string root;         // the future "/", a folder inside the tmpfs
  char *argArea = nullptr;  // the program's argument strings, renamed "init"
  size_t argLength = 0;
};

// A result handed from the init process to the simulator: the index of the
// step that failed (-1: the sandbox is ready) and its errno.
struct Report {
  int32_t step;
  int32_t error;
};

// Names the step of a plan for an error message.
std::string describe(const Op &op) {
  switch (op.kind) {
    case Op::WriteProc:
      return "writing " + op.path;
    case Op::Mkdir:
      return "creating folder " + op.path;
    case Op::Symlink:
      return "creating link " + op.path;
    case Op::Touch:
    case Op::WriteFile:
      return "creating file " + op.path;
    case Op::Mount:
      return "mounting " + (op.fstype.empty() ? op.source : op.fstype) + " on " + op.path;
    case Op::Remove:
      return "removing " + op.path;
  }
  return op.path;
}

struct Sandbox {
  pid_t init = -1;  // the sandbox's process 1, as this process sees it
  pid_t owner = 0;  // the process that made it (forked children leave it alone)
  bool userns = false;
  // Its root does not own the host's system folders: a user namespace of
  // its own, or the simulator's root is that of a namespace a user made.
  bool unprivileged = false;
  bool groupsDenied = false;  // setgroups is refused in the sandbox's user namespace
  int lifeline = -1;          // write end; the init ends when it closes
  int nsUser = -1, nsMnt = -1, nsPid = -1;
  std::string tmp;      // host folder the sandbox's tmpfs is mounted on
  std::string disk;     // host folder seen as /mnt/hd
  std::string busybox;  // busybox's path, the same inside and outside
};

std::mutex g_mutex;  // guards g_box and g_failure; commands run one at a time
// The shell's log (logTo): the commands write into a pipe, and a thread of
// the simulator copies it into the file, so that a limit a command sets
// for the files it writes (the plug-in's "ulimit -f 1") does not hold for
// its output.  The copy reads and writes under g_logMutex only.
int g_log = -1;      // the pipe's end the commands write to, -1: the simulator's own output
int g_logRead = -1;  // the other end, read by the copying thread
std::mutex g_logMutex;
void flushLog();
Sandbox g_box;
std::string g_failure;   // why no sandbox can be made; commands are refused until shutdown()
bool g_refused = false;  // an injected refusal of every command
bool g_held = false;     // system() records commands without running them
bool g_atexit = false;

// fork() without the C library's fork handlers, optionally into new
// namespaces.  The child must keep to system calls until it execs or exits.
pid_t rawFork(unsigned long flags) {
  return static_cast<pid_t>(::syscall(SYS_clone, flags | SIGCHLD, nullptr, nullptr, nullptr, 0));
}

std::string errorText(int err) { return std::strerror(err); }

// Restores every signal to its default action and unblocks them all, as a
// freshly started process has them.  Async-signal-safe.
void defaultSignals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = SIG_DFL;
  for (int s = 1; s < NSIG; s++) ::sigaction(s, &sa, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Closes every descriptor from 3 on except keepA and keepB.
void closeOthers(int keepA, int keepB) {
  int lo = keepA < keepB ? keepA : keepB, hi = keepA < keepB ? keepB : keepA;
  unsigned ranges[3][2] = {
      {3, unsigned(lo) - 1}, {unsigned(lo) + 1, unsigned(hi) - 1}, {unsigned(hi) + 1, UINT_MAX}};
  for (auto &r : ranges) {
    if (r[0] > r[1] || r[0] < 3) continue;
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, r[0], r[1], 0) == 0) continue;
#endif
    for (unsigned fd = r[0]; fd <= r[1] && fd < 65536; fd++) ::close(int(fd));
  }
}

// Carries out one step; 0 or the errno of the failure.  Async-signal-safe.
int perform(const Op &op) {
  int r = 0;
  switch (op.kind) {
    case Op::WriteProc: {
      int fd = ::open(op.path.c_str(), O_WRONLY);
      if (fd < 0) return errno;
      r = writeAll(fd, op.source.data(), op.source.size()) ? 0 : (errno ? errno : EIO);
      ::close(fd);
      return r;
    }
    case Op::Mkdir:
      if (::mkdir(op.path.c_str(), op.mode) != 0 && errno != EEXIST) return errno;
      return 0;
    case Op::Symlink:
      return ::symlink(op.source.c_str(), op.path.c_str()) == 0 ? 0 : errno;
    case Op::Touch:
    case Op::WriteFile: {
      int fd = ::open(op.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, op.mode);
      if (fd < 0) return errno;
      r = writeAll(fd, op.source.data(), op.source.size()) ? 0 : (errno ? errno : EIO);
      ::close(fd);
      return r;
    }
    case Op::Remove:
      return ::unlink(op.path.c_str()) == 0 ? 0 : errno;
    case Op::Mount:
      return ::mount(op.source.empty() ? nullptr : op.source.c_str(), op.path.c_str(),
                     op.fstype.empty() ? nullptr : op.fstype.c_str(), op.flags,
                     op.data.empty() ? nullptr : op.data.c_str()) == 0
                 ? 0
                 : errno;
  }
  return EINVAL;
}

// Inside a user namespace that maps only the user, the supplementary
// groups cannot be changed (setgroups is denied so that the group map could
// be written: in the sandbox's own user namespace, or in one the simulator
// was started in), yet daemons that drop to a session user, vsftpd among them,
// give up when setgroups fails.  For the sandbox's processes the call
// succeeds without changing anything: the groups were the user's own
// before.  Installed by each command's helper; inherited by everything the
// command starts.  Async-signal-safe.
void acceptSetgroups() {
#if defined(__x86_64__)
  const uint32_t arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  const uint32_t arch = AUDIT_ARCH_AARCH64;
#elif defined(__i386__)
  const uint32_t arch = AUDIT_ARCH_I386;
#elif defined(__mips__) && _MIPS_SIM == _ABIO32 && defined(__MIPSEL__)
  const uint32_t arch = AUDIT_ARCH_MIPSEL;
#else
  const uint32_t arch = 0;  // no filter known for this machine
#endif
  if (arch == 0) return;
  struct sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 0, 3),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_setgroups, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  struct sock_fprog prog = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  // Without the right to install filters in the current user namespace,
  // only a process that gains no privileges by exec may.
  if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog, 0, 0) != 0 && errno == EACCES &&
      ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0)
    ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &prog, 0, 0);
}

void onChild(int) {}

// The sandbox's process 1: builds the mounts of the plan, makes the new
// root its "/", reports, then reaps orphans until the lifeline closes.
[[noreturn]] void initMain(const Plan &plan, int report, int lifeline) {
  defaultSignals();
  ::umask(0);
  int devnull = ::open("/dev/null", O_RDWR);
  if (devnull >= 0) {
    for (int fd = 0; fd < 3; fd++) ::dup2(devnull, fd);
    if (devnull > 2) ::close(devnull);
  }
  closeOthers(report, lifeline);
  // In the sandbox's process list the init shows as "init", not as the
  // command line of the program that started it.
  if (plan.argArea) {
    std::memset(plan.argArea, 0, plan.argLength);
    std::memcpy(plan.argArea, "init", plan.argLength < 5 ? plan.argLength : 5);
  }
  ::prctl(PR_SET_NAME, "init", 0, 0, 0);
  // A program that changed its user (dropped root) is not dumpable, which
  // makes its /proc/self files root's; the user namespace's maps must be
  // written by this process itself.
  ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);

  Report rep = {-1, 0};
  for (size_t i = 0; i < plan.ops.size(); i++) {
    int err = perform(plan.ops[i]);
    if (err && !plan.ops[i].optional) {
      rep = {int32_t(i), err};
      break;
    }
  }
  if (rep.step < 0) {
    // Make the prepared folder the root: pivot_root where the host's root
    // allows it, else move the folder over "/" and change root into it.
    const char *root = plan.root.c_str();
    if (::chdir(root) != 0) {
      rep = {int32_t(plan.ops.size()), errno};
    } else if (::syscall(SYS_pivot_root, ".", ".") == 0) {
      ::umount2(".", MNT_DETACH);
    } else if (::mount(root, "/", nullptr, MS_MOVE, nullptr) != 0 || ::chroot(".") != 0) {
      rep = {int32_t(plan.ops.size()), errno};
    }
    if (::chdir("/") != 0 && rep.step < 0) rep = {int32_t(plan.ops.size()), errno};
  }
  writeAll(report, &rep, sizeof rep);
  if (rep.step >= 0) ::_exit(1);
  ::close(report);

  sigset_t chld, none;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigemptyset(&none);
  ::sigprocmask(SIG_BLOCK, &chld, nullptr);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = onChild;
  sa.sa_flags = SA_NOCLDSTOP;
  ::sigaction(SIGCHLD, &sa, nullptr);
  for (;;) {
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    struct pollfd p = {lifeline, POLLIN, 0};
    // SIGCHLD is let through only while waiting here, so no exit is missed
    // between the reaping above and the wait.
    if (::ppoll(&p, 1, nullptr, &none) > 0) ::_exit(0);
  }
}

Op mkdirOp(const std::string &path, mode_t mode) {
  Op op{Op::Mkdir, path, "", "", ""};
  op.mode = mode;
  return op;
}

Op symlinkOp(const std::string &target, const std::string &path) {
  return Op{Op::Symlink, path, target, "", ""};
}

Op fileOp(Op::Kind kind, const std::string &path, const std::string &text, mode_t mode) {
  Op op{kind, path, text, "", ""};
  op.mode = mode;
  return op;
}

Op mountOp(const std::string &source, const std::string &path, const std::string &fstype,
           unsigned long flags, const std::string &data) {
  Op op{Op::Mount, path, source, fstype, data};
  op.flags = flags;
  return op;
}

bool isDir(const std::string &path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The sandbox's mounts, in order.  tmp is the (empty) host folder the
// sandbox's tmpfs goes on; inside it, upper/ and work/ hold the overlays'
// layers and root/ becomes "/".
Plan makePlan(const Sandbox &box, const std::vector<std::string> &applets) {
  Plan plan;
  std::vector<Op> &ops = plan.ops;
  const std::string &t = box.tmp;
  const std::string root = t + "/root";
  plan.root = root;

  if (box.userns) {
    ops.push_back(fileOp(Op::WriteProc, "/proc/self/setgroups", "deny", 0));
    ops.push_back(fileOp(Op::WriteProc, "/proc/self/uid_map",
                         "0 " + std::to_string(::geteuid()) + " 1\n", 0));
    ops.push_back(fileOp(Op::WriteProc, "/proc/self/gid_map",
                         "0 " + std::to_string(::getegid()) + " 1\n", 0));
  }
  // Nothing mounted from here on may propagate back to the host.
  ops.push_back(mountOp("", "/", "", MS_REC | MS_PRIVATE, ""));
  ops.push_back(mountOp("kinolane", t, "tmpfs", MS_NOSUID, "mode=0755,size=512m"));
  for (const char *d : {"/root", "/upper", "/work"}) ops.push_back(mkdirOp(t + d, 0755));
  // pivot_root needs the new root to be a mount point of its own.
  ops.push_back(mountOp(root, root, "", MS_BIND, ""));

  for (const char *name : kSystemFolders) {
    std::string host = std::string("/") + name;
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      char target[PATH_MAX];
      ssize_t n = ::readlink(host.c_str(), target, sizeof target - 1);
      if (n <= 0) continue;
      ops.push_back(symlinkOp(std::string(target, size_t(n)), root + host));
      continue;
    }
    if (!S_ISDIR(st.st_mode)) continue;
    std::string upper = t + "/upper" + host, work = t + "/work" + host;
    ops.push_back(mkdirOp(upper, st.st_mode & 07777));
    ops.push_back(mkdirOp(work, 0700));
    ops.push_back(mkdirOp(root + host, 0755));
    if (box.unprivileged) {
      // Inside a user namespace the host's root-owned folders cannot be
      // written.  A folder that already exists in the upper layer lends
      // its owner (the sandbox's root) to the merged folder, so each
      // folder one level down is made there in advance: /usr/bin, /etc/...
      // then take new links and files, and deletions become whiteouts.
      if (DIR *dir = ::opendir(host.c_str())) {
        while (struct dirent *e = ::readdir(dir)) {
          std::string sub = host + "/" + e->d_name;
          if (e->d_name[0] == '.' || !isDir(sub)) continue;
          struct stat ss;
          if (::stat(sub.c_str(), &ss) == 0)
            ops.push_back(mkdirOp(t + "/upper" + sub, ss.st_mode & 07777));
        }
        ::closedir(dir);
      }
    }
    ops.push_back(mountOp("overlay", root + host, "overlay", 0,
                          "lowerdir=" + host + ",upperdir=" + upper + ",workdir=" + work +
                              (box.unprivileged ? ",userxattr" : "")));
  }

  ops.push_back(mkdirOp(root + "/tmp", 01777));
  // The host's /var/tmp is as private as its /tmp: the sandbox gets an
  // empty one of its own.
  if (isDir("/var") && isDir("/var/tmp")) {
    ops.push_back(mkdirOp(t + "/vartmp", 01777));
    ops.push_back(mountOp(t + "/vartmp", root + "/var/tmp", "", MS_BIND, ""));
  }
  ops.push_back(mkdirOp(root + "/root", 0700));
  ops.push_back(mkdirOp(root + "/run", 0755));
  ops.push_back(mkdirOp(root + "/mnt", 0755));
  ops.push_back(mkdirOp(root + DISK_PREFIX, 0755));
  ops.push_back(mountOp(box.disk, root + DISK_PREFIX, "", MS_BIND | MS_REC, ""));

  ops.push_back(mkdirOp(root + "/dev", 0755));
  ops.push_back(mkdirOp(root + "/dev/shm", 01777));
  for (const char *d : kDevices) {
    std::string host = std::string("/dev/") + d;
    if (::access(host.c_str(), F_OK) != 0) continue;
    Op node = fileOp(Op::Touch, root + host, "", 0666);
    node.optional = true;
    ops.push_back(node);
    Op bind = mountOp(host, root + host, "", MS_BIND, "");
    bind.optional = true;
    ops.push_back(bind);
  }
  ops.push_back(symlinkOp("/proc/self/fd", root + "/dev/fd"));
  ops.push_back(symlinkOp("/proc/self/fd/0", root + "/dev/stdin"));
  ops.push_back(symlinkOp("/proc/self/fd/1", root + "/dev/stdout"));
  ops.push_back(symlinkOp("/proc/self/fd/2", root + "/dev/stderr"));

  // The process list of the sandbox's own process namespace.
  ops.push_back(mkdirOp(root + "/proc", 0555));
  ops.push_back(mountOp("proc", root + "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, ""));

  ops.push_back(mkdirOp(root + "/opt", 0755));
  ops.push_back(mkdirOp(root + "/opt/host", 0755));
  ops.push_back(mkdirOp(root + kHostToolDir, 0755));
  for (const char *name : kReceiverLinks) {
    bool offered = false;
    for (const char *folder : {"/bin/", "/sbin/", "/usr/bin/", "/usr/sbin/"}) {
      std::string host = folder + std::string(name);
      char real[PATH_MAX];
      struct stat st;
      if (::lstat(host.c_str(), &st) != 0) continue;
      if (!offered && ::realpath(host.c_str(), real)) {
        std::string copy = root + kHostToolDir + "/" + name;
        ops.push_back(fileOp(Op::Touch, copy, "", 0755));
        ops.push_back(mountOp(real, copy, "", MS_BIND, ""));
        offered = true;
      }
      // Where /bin is a link to usr/bin the same file is met twice.
      Op remove{Op::Remove, root + host, "", "", ""};
      remove.optional = true;
      ops.push_back(remove);
    }
  }
  ops.push_back(mkdirOp(root + "/opt/busybox", 0755));
  ops.push_back(mkdirOp(root + kAppletDir, 0755));
  for (const std::string &a : applets)
    if (a != "ps") ops.push_back(symlinkOp(box.busybox, root + kAppletDir + "/" + a));
  ops.push_back(fileOp(Op::WriteFile, root + kAppletDir + "/ps", kPsScript, 0755));
  return plan;
}

// The program's argument strings as /proc/self/cmdline shows them, so that
// the init can overwrite them; none when they cannot be found.
void findArgArea(Plan &plan) {
  int fd = ::open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  std::string cmdline;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) cmdline.append(buf, size_t(n));
  ::close(fd);
  char *area = program_invocation_name;
  if (!area || cmdline.empty() || std::strcmp(area, cmdline.c_str()) != 0) return;
  // The strings must still be contiguous as the kernel laid them out.
  if (std::memcmp(area, cmdline.data(), cmdline.size()) != 0) return;
  plan.argArea = area;
  plan.argLength = cmdline.size();
}

std::string findBusybox() {
  for (const char *p : {"/usr/bin/busybox", "/bin/busybox", "/usr/sbin/busybox", "/sbin/busybox"})
    if (::access(p, X_OK) == 0) return p;
  return "";
}

// The applet names busybox was built with ("busybox --list").
std::vector<std::string> listApplets(const std::string &busybox) {
  std::vector<std::string> names;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return names;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  const char *argv[] = {busybox.c_str(), "--list", nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, busybox.c_str(), &fa, nullptr, const_cast<char **>(argv), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  ssize_t n;
  while (rc == 0 && (n = ::read(fds[0], buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buf, size_t(n));
  }
  ::close(fds[0]);
  if (rc == 0) ::waitpid(pid, nullptr, 0);
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    std::string name = out.substr(start, end - start);
    if (!name.empty() && name.find('/') == std::string::npos) names.push_back(name);
    start = end + 1;
  }
  return names;
}

void closeFd(int &fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A close-on-exec pipe whose ends are above the standard descriptors, so
// that a child may point 0, 1 and 2 elsewhere without losing them.
bool makePipe(int fds[2]) {
  int raw[2];
  if (::pipe2(raw, O_CLOEXEC) != 0) return false;
  for (int i = 0; i < 2; i++) {
    fds[i] = raw[i] > 2 ? raw[i] : ::fcntl(raw[i], F_DUPFD_CLOEXEC, 3);
    if (fds[i] != raw[i]) ::close(raw[i]);
  }
  if (fds[0] >= 0 && fds[1] >= 0) return true;
  closeFd(fds[0]);
  closeFd(fds[1]);
  return false;
}

// Ends the sandbox's init (the kernel then kills every process of its
// process namespace), waits for it and removes the host folder.
void stopLocked() {
  if (g_box.init > 0) {
    ::kill(g_box.init, SIGKILL);
    while (::waitpid(g_box.init, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  closeFd(g_box.lifeline);
  closeFd(g_box.nsUser);
  closeFd(g_box.nsMnt);
  closeFd(g_box.nsPid);
  if (!g_box.tmp.empty()) ::rmdir(g_box.tmp.c_str());
  g_box = Sandbox();
}

// Starts the init in new namespaces and waits for its report; on failure
// everything is undone and the reason returned.
bool launch(Sandbox &box, const std::vector<std::string> &applets, std::string &reason) {
  Plan plan = makePlan(box, applets);
  findArgArea(plan);
  int report[2], life[2];
  if (!makePipe(report)) {
    reason = "pipe: " + errorText(errno);
    return false;
  }
  if (!makePipe(life)) {
    reason = "pipe: " + errorText(errno);
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  unsigned long flags = CLONE_NEWNS | CLONE_NEWPID | (box.userns ? CLONE_NEWUSER : 0);
  pid_t pid = rawFork(flags);
  if (pid == 0) initMain(plan, report[1], life[0]);
  int err = errno;
  ::close(report[1]);
  ::close(life[0]);
  if (pid < 0) {
    ::close(report[0]);
    ::close(life[1]);
    reason = std::string("cannot create ") + (box.userns ? "a user namespace" : "namespaces") +
             ": " + errorText(err);
    if (box.userns && (err == EPERM || err == ENOSPC || err == EUSERS || err == EACCES))
      reason += " (unprivileged user namespaces are disabled here)";
    return false;
  }
  Report rep = {int32_t(plan.ops.size()) + 1, EIO};
  struct pollfd p = {report[0], POLLIN, 0};
  bool got = ::poll(&p, 1, 10000) > 0 && readAll(report[0], &rep, sizeof rep);
  ::close(report[0]);
  if (got && rep.step < 0) {
    box.init = pid;
    box.lifeline = life[1];
    // Its own user namespace, or one the simulator was started in, may
    // refuse setgroups ("deny" in the setgroups file).
    if (int fd =
            ::open(("/proc/" + std::to_string(pid) + "/setgroups").c_str(), O_RDONLY | O_CLOEXEC);
        fd >= 0) {
      char word[8] = {0};
      box.groupsDenied =
          ::read(fd, word, sizeof word - 1) >= 4 && std::strncmp(word, "deny", 4) == 0;
      ::close(fd);
    }
    std::string ns = "/proc/" + std::to_string(pid) + "/ns/";
    if (box.userns) box.nsUser = ::open((ns + "user").c_str(), O_RDONLY | O_CLOEXEC);
    box.nsMnt = ::open((ns + "mnt").c_str(), O_RDONLY | O_CLOEXEC);
    box.nsPid = ::open((ns + "pid").c_str(), O_RDONLY | O_CLOEXEC);
    if (box.nsMnt >= 0 && box.nsPid >= 0 && (!box.userns || box.nsUser >= 0)) {
      // The sandbox no longer needs the host folder once its root is in
      // place; removed now, nothing is left behind even if the simulator
      // is killed.
      if (::rmdir(box.tmp.c_str()) == 0) box.tmp.clear();
      return true;
    }
    reason = "cannot open the sandbox's namespaces: " + errorText(errno);
  } else if (!got) {
    reason = "the sandbox's init ended while setting up";
  } else if (size_t(rep.step) < plan.ops.size()) {
    reason = describe(plan.ops[size_t(rep.step)]) + ": " + errorText(rep.error);
  } else {
    reason = "changing root to " + plan.root + ": " + errorText(rep.error);
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  ::close(life[1]);
  closeFd(box.nsUser);
  closeFd(box.nsMnt);
  closeFd(box.nsPid);
  return false;
}

void atExit() { shutdown(); }

// True when this process's user namespace is the system's own, where root
// owns the host's system folders.  Root of a namespace an ordinary user
// made (as for two linked receivers without root) does not: its sandbox
// needs the same layers as an ordinary user's, and keeps the rights over
// the network namespace that such a root may have made with it.
bool inInitialUserNamespace() {
  int fd = ::open("/proc/self/uid_map", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char map[64] = {0};
  ssize_t n = ::read(fd, map, sizeof map - 1);
  ::close(fd);
  unsigned long inside = 1, outside = 1, count = 0;
  return n > 0 && std::sscanf(map, "%lu %lu %lu", &inside, &outside, &count) == 3 && inside == 0 &&
         outside == 0 && count == 4294967295UL;
}

// Makes the sandbox for the current disk; false with the reason when it
// cannot be made.  A reason that will not go away by itself (no busybox,
// no namespaces) is kept in g_failure.
bool startLocked(std::string &reason) {
  Sandbox box;
  box.owner = ::getpid();
  box.busybox = findBusybox();
  if (box.busybox.empty()) {
    reason = g_failure = "busybox not found (Debian package busybox)";
    return false;
  }
  char real[PATH_MAX];
  if (!::realpath(rx().diskRoot.c_str(), real) || !isDir(real)) {
    reason = "disk folder " + rx().diskRoot + " not found";
    return false;
  }
  box.disk = real;
  std::vector<std::string> applets = listApplets(box.busybox);
  if (applets.empty()) {
    reason = g_failure = box.busybox + " --list gave no applets";
    return false;
  }
  // The sandbox's overlays name folders below this one in their mount
  // options, where ',' and ':' are separators.
  const char *base = std::getenv("TMPDIR");
  std::string dir = base && *base ? base : "/tmp";
  if (dir.find_first_of(",:\\") != std::string::npos) dir = "/tmp";
  std::string tmpl = dir + "/kinolane-shell-XXXXXX";
  if (!::mkdtemp(tmpl.data())) {
    reason = "cannot create a folder in " + dir + ": " + errorText(errno);
    return false;
  }
  box.tmp = tmpl;

  std::string reasons;
  for (bool userns : {false, true}) {
    if (!userns && ::geteuid() != 0) continue;
    box.userns = userns;
    box.unprivileged = userns || !inInitialUserNamespace();
    std::string why;
    if (launch(box, applets, why)) {
      g_box = box;
      if (!g_atexit) std::atexit(atExit);
      g_atexit = true;
      return true;
    }
    reasons += (reasons.empty() ? "" : "; ") + why;
  }
  ::rmdir(box.tmp.c_str());
  reason = g_failure = reasons;
  return false;
}

// The sandbox for the receiver's current disk, made or remade as needed;
// false with the reason when there is none.
bool ensureLocked(std::string &reason) {
  if (g_box.init > 0) {
    int st;
    char real[PATH_MAX];
    bool sameDisk = ::realpath(rx().diskRoot.c_str(), real) && g_box.disk == real;
    if (::waitpid(g_box.init, &st, WNOHANG) == g_box.init) {
      note("shell: the sandbox ended by itself; starting a new one");
      g_box.init = -1;
      stopLocked();
    } else if (!sameDisk) {
      stopLocked();  // a new receiver (reset to another disk) gets a new sandbox
    } else {
      return true;
    }
  }
  if (!g_failure.empty()) {
    reason = g_failure;
    return false;
  }
  return startLocked(reason);
}

// Runs one command in the sandbox: a helper joins its namespaces and forks
// the shell, waits for it and hands back its raw wait status.
int runLocked(const std::string &command) {
  std::vector<char *> argv = {const_cast<char *>("sh"), const_cast<char *>("-c"),
                              const_cast<char *>(command.c_str()), nullptr};
  char *const *envp = const_cast<char *const *>(kEnvironment);
  const char *busybox = g_box.busybox.c_str();
  int fds[2];
  if (!makePipe(fds)) {
    note("shell: pipe: " + errorText(errno));
    return -1;
  }
  pid_t self = ::getpid();
  pid_t helper = rawFork(0);
  if (helper == 0) {
    ::close(fds[0]);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (::getppid() != self) ::_exit(1);
    defaultSignals();
    int32_t result[2] = {0, 0};  // {1, wait status} or {0, errno}
    if ((g_box.nsUser >= 0 && ::setns(g_box.nsUser, CLONE_NEWUSER) != 0) ||
        ::setns(g_box.nsMnt, CLONE_NEWNS) != 0 || ::setns(g_box.nsPid, CLONE_NEWPID) != 0) {
      result[1] = errno;
      writeAll(fds[1], result, sizeof result);
      ::_exit(1);
    }
    if (g_box.groupsDenied) acceptSetgroups();
    pid_t sh = rawFork(0);
    if (sh == 0) {
      if (g_log >= 0) {
        ::dup2(g_log, 1);
        ::dup2(g_log, 2);
      }
      ::execve(busybox, argv.data(), envp);
      ::_exit(127);
    }
    if (sh < 0) {
      result[1] = errno;
    } else {
      int st = 0;
      while (::waitpid(sh, &st, 0) < 0 && errno == EINTR) {
      }
      result[0] = 1;
      result[1] = st;
    }
    writeAll(fds[1], result, sizeof result);
    ::_exit(0);
  }
  int err = errno;
  ::close(fds[1]);
  if (helper < 0) {
    ::close(fds[0]);
    note("shell: cannot start a process: " + errorText(err));
    return -1;
  }
  int32_t result[2] = {0, EIO};
  bool got = readAll(fds[0], result, sizeof result);
  ::close(fds[0]);
  while (::waitpid(helper, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (got && result[0] == 1) return result[1];
  note("shell: cannot run a command in the sandbox: " + errorText(got ? result[1] : EIO));
  return -1;
}

}  // namespace

int run(const std::string &command) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_refused) {
    note("shell: command refused (injected failure)");
    return -1;
  }
  std::string reason;
  if (!ensureLocked(reason)) {
    note("shell: command refused, no sandbox: " + reason);
    return -1;
  }
  return runLocked(command);
}

namespace {

// The processes whose parent is pid, read from the host's /proc.  The
// sandbox's init adopts what background commands leave behind, so its
// children are exactly the sandbox's processes still running.
int childrenOf(pid_t pid) {
  int n = 0;
  DIR *proc = ::opendir("/proc");
  if (!proc) return 0;
  while (struct dirent *e = ::readdir(proc)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::string stat = "/proc/" + std::string(e->d_name) + "/stat";
    int fd = ::open(stat.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buf[512];
    ssize_t len = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (len <= 0) continue;
    buf[len] = 0;
    // "pid (name) state ppid ...": the name may hold anything but ends at
    // the last ")".
    const char *close = std::strrchr(buf, ')');
    char state;
    int ppid;
    if (close && std::sscanf(close + 1, " %c %d", &state, &ppid) == 2 && ppid == pid) n++;
  }
  ::closedir(proc);
  return n;
}

}  // namespace

bool settle(double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    pid_t init;
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      init = g_box.owner == ::getpid() ? g_box.init : -1;
      if (init <= 0 || childrenOf(init) == 0) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void shutdown() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_failure.clear();
  g_refused = false;
  g_held = false;
  if (g_box.owner != ::getpid()) return;  // a forked child does not own the sandbox
  stopLocked();
  flushLog();  // what the ended commands wrote is in the log
}

namespace {

// Copies what the commands write into the pipe from to the file to, until
// every writer has closed it.
void copyLog(int from, int to) {
  char buf[4096];
  for (;;) {
    pollfd p{from, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    std::lock_guard<std::mutex> lock(g_logMutex);
    ssize_t n = ::read(from, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    writeAll(to, buf, (size_t)n);
  }
  ::close(from);
  ::close(to);
}

// Waits until the copy has written everything that is in the pipe.
void flushLog() {
  if (g_logRead < 0) return;
  for (;;) {
    int left = 0;
    {
      std::lock_guard<std::mutex> lock(g_logMutex);
      if (::ioctl(g_logRead, FIONREAD, &left) != 0) return;
    }
    if (left == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

bool logTo(const std::string &path, std::string &error) {
  int file = -1, fds[2] = {-1, -1};
  if (!path.empty()) {
    file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file < 0) {
      error = "cannot open " + path + ": " + errorText(errno);
      return false;
    }
    if (!makePipe(fds)) {
      error = "pipe: " + errorText(errno);
      ::close(file);
      return false;
    }
  }
  std::lock_guard<std::mutex> lock(g_mutex);
  flushLog();
  if (g_log >= 0) ::close(g_log);  // the copy of the old log ends with its last writer
  g_log = fds[1];
  g_logRead = fds[0];
  if (file >= 0) std::thread(copyLog, fds[0], file).detach();
  return true;
}

void refuseCommands(bool refuse) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_refused = refuse;
}

void holdCommands(bool hold) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_held = hold;
}

// Whether system() holds its commands back.
static bool held() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_held;
}

}  // namespace sim::shell

// The C library's system() for everything in the simulator, the plug-in
// included: the command line is recorded for the status and run in the
// receiver's sandbox.  system(NULL) answers whether a shell is available.
extern "C" int system(const char *command) {
  if (!command) {
    // A refused command is the only way to learn that no sandbox can be
    // made; an empty command line costs nothing.
    return sim::shell::run(":") == 0 ? 1 : 0;
  }
  sim::rx().shellCommands.push_back(command);
  if (sim::shell::held()) return 0;
  sim::disk::changed();
  return sim::shell::run(command);
}
