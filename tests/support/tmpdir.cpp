/*
 * Gives tests temporary folders, whole-file reads and writes, and child programs. A program run to
 * its end gets its input from a file in a temporary folder of its own, and its output is read back
 * from files there once it has exited. One started in the background hands its output to the
 * caller through a pipe instead. Both ways fork and share the same exec step.
 */
#include "support/tmpdir.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kltest {

bool makeReadOnly(const std::string &path, bool on) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  // Root passes permission checks whatever the mode bits say, so for root the immutable flag does
  // the blocking. Others get mode bits, and a folder keeps its search bits: 0555 when on, 0755
  // when off.
  if (::geteuid() != 0) {
    const mode_t x = S_ISDIR(st.st_mode) ? 0111 : 0;
    return ::chmod(path.c_str(), (on ? 0444 : 0644) | x) == 0;
  }
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return ok;
}

TempDir::TempDir() {
  const char *base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kltest-XXXXXX";
  char *p = ::mkdtemp(tmpl.data());
  // An empty path marks a failed creation, and the destructor then removes nothing.
  path_ = p ? p : "";
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

bool writeFile(const std::string &path, const std::string &text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  return bool(f);
}

std::string readFile(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

namespace {

// Replaces the child process by the program, under the emulator when the
// simulator was built for another machine.
[[noreturn]] void execProgram(const std::vector<std::string> &argv) {
  std::vector<std::string> all = argv;
#if defined(KINOLANE_EMULATOR) && defined(KINOLANE_SIM)
  // A simulator built for another machine runs under the emulator.
  std::istringstream emulator(KINOLANE_EMULATOR);
  // Splits at white space, so "emu -L root" puts three arguments before the program.
  std::vector<std::string> prefix{std::istream_iterator<std::string>(emulator), {}};
  if (!prefix.empty() && !all.empty() && all[0] == KINOLANE_SIM)
    all.insert(all.begin(), prefix.begin(), prefix.end());
#endif
  // These pointers refer into all, so they are taken only after the prefix is inserted.
  std::vector<char *> args;
  for (const std::string &a : all) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  ::execv(args[0], args.data());
  ::_exit(127);
}

}  // namespace

RunResult runProgram(const std::vector<std::string> &argv, const std::string &input) {
  return runProgramIn("", argv, input);
}

RunResult runProgramIn(const std::string &dir, const std::vector<std::string> &argv,
                       const std::string &input) {
  TempDir io;
  std::string in = io / "in", out = io / "out", err = io / "err";
  writeFile(in, input);
  pid_t pid = ::fork();
  if (pid == 0) {
    // Opened before the chdir, so that a relative TMPDIR still leads to these files.
    int fi = ::open(in.c_str(), O_RDONLY);
    int fo = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int fe = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fi, 0);
    ::dup2(fo, 1);
    ::dup2(fe, 2);
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(127);
    execProgram(argv);
  }
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  RunResult r;
  // A program ended by a signal gives -1; 127 can also mean that the chdir or exec failed.
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  r.out = readFile(out);
  r.err = readFile(err);
  return r;
}

pid_t startProgram(const std::vector<std::string> &argv, int *output) {
  int p[2];
  // Close-on-exec drops both pipe ends in the program, while the copies dup2 makes on 1 and 2 stay
  // open.
  if (::pipe2(p, O_CLOEXEC) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(p[1], 1);
    ::dup2(p[1], 2);
    execProgram(argv);
  }
  ::close(p[1]);
  if (pid < 0) {
    ::close(p[0]);
    return -1;
  }
  *output = p[0];
  // The caller now owns the read end and has to wait for the child.
  return pid;
}

}  // namespace kltest
