// Scenario scripts in virtual time: one command a line (SIMULATOR.md).
//
// The command table and the key names here are the only ones: the web
// remote (sim/web.h) runs the commands its table entry allows, presses keys
// by the same names and lists them for its page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "sim/core.h"

namespace sim::script {

// The activation key's second code (its plain code with RKEY_SHORT_PRESS or
// RKEY_LONG_PRESS) follows its plain code after these many ticks: the
// short-press code soon, the long-press code after one second.
constexpr uint32_t kShortPressTicks = 5;
constexpr uint32_t kLongPressTicks = kTicksPerSecond;

// How a key name presses: one code, or the activation key's plain code
// followed by its short-press or long-press code (WhiteShort, WhiteLong).
enum class Press { Plain, Short, Long };

// Key code of a key name ("OK", "White", "0x10025"); false when unknown.
// The activation key's codes depend on the receiver model; for WhiteShort
// and WhiteLong the code is the plain one and `press` says what follows.
bool keyCode(const std::string &name, uint32_t &code);
bool keyCode(const std::string &name, uint32_t &code, Press &press);

// The code that follows a short or long press's plain code, and the ticks
// between the two.  Only for Press::Short and Press::Long.
uint32_t followUpCode(uint32_t code, Press press);
uint32_t followUpTicks(Press press);

// A key name that presses one code, with that code on this model.
struct NamedKey {
  const char *name;
  uint32_t code;
};

// Every named key that presses one code (the digits, the remote's keys,
// White), in the order of the key table.
std::vector<NamedKey> namedKeys();

// The words of a script line, split at white space.  A word that begins
// with a double quote runs to the next one, white space and all, and loses
// both quotes; inside it \" is a quote and \\ a backslash.  A quote inside
// an unquoted word is an ordinary character.  false with the reason when a
// quoted word is not closed, or its closing quote is not followed by white
// space or the end of the line.
bool words(const std::string &line, std::vector<std::string> &w, std::string &error);
// The same, with whatever could be split when the line is wrong.
std::vector<std::string> words(const std::string &line);

// A script command.  `run` gets the line's words (w[0] is the command's
// name, its arguments counted already) and returns false with the reason
// in `error`; it sets `ended` when the script ends with it.
struct Command {
  const char *name;
  size_t minArgs, maxArgs;  // arguments after the name
  bool web;                 // the web remote's POST /command may run it
  bool (*run)(const std::vector<std::string> &w, std::string &error, bool &ended);
  const char *usage;    // the command with its arguments, for --help
  const char *summary;  // what it does, for --help
};

// Every key name, in the order of the key table, separated by spaces.
std::string keyNames();

// The answer to a key name that is none: "unknown key: NAME" and the names
// there are.
std::string unknownKey(const std::string &name);

// The lines of --help that list every script command and every key name.
std::string help();

// The command of that name; nullptr when there is none.
const Command *command(const std::string &name);

// Runs one script line other than a blank or comment line.  false with a
// reason when the line is wrong or cannot be carried out.  Sets `ended`
// after `exit`.
bool runLine(const std::string &line, std::string &error, bool &ended);

// Runs a whole script; returns the exit status of the simulator (0 when it
// ran to its end, 2 for an error, reported on stderr as FILE:LINE: reason).
int run(std::istream &in, const std::string &name);

}  // namespace sim::script
