// Test fixtures: temporary folders and running programs.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kltest {

// A fresh temporary folder, removed with everything in it when the object
// goes out of scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Makes a file or folder unwritable even for root (the immutable flag) or,
// for any other user, by its mode; on = false undoes it.  False when
// neither is possible here.
bool makeReadOnly(const std::string &path, bool on);

// Writes text to a file; false on failure.
bool writeFile(const std::string &path, const std::string &text);
std::string readFile(const std::string &path);

struct RunResult {
  int status;  // exit status, or -1 when the program did not exit normally
  std::string out, err;
};

// Runs a program with arguments (no shell) and collects its output.
RunResult runProgram(const std::vector<std::string> &argv, const std::string &input = "");
// The same in the folder dir ("" the current one).
RunResult runProgramIn(const std::string &dir, const std::vector<std::string> &argv,
                       const std::string &input = "");

// Starts a program as runProgram does and returns at once: its standard
// output and error go into one pipe, whose reading end *output receives.
// The pid, or -1.
pid_t startProgram(const std::vector<std::string> &argv, int *output);

}  // namespace kltest
