// The receiver's shell: system() of the plug-in runs a busybox-compatible sh
// in a sandbox of that receiver (its own mount and process namespaces, the
// disk at /mnt/hd, a writable layer of its own over the system folders).
#pragma once

#include <string>

namespace sim::shell {

// Runs a command line in the sandbox, starting the sandbox on first use;
// returns the exit status as system() does, -1 when the sandbox cannot be
// made (the reason goes to the simulator's log).
int run(const std::string &command);

// Waits in real time until no process of the sandbox is left but its
// init, that is until every command started in the background has ended,
// or until seconds have passed.  True when none is left (or there is no
// sandbox); commands may run meanwhile from other threads.
bool settle(double seconds);

// Ends every process of the sandbox and removes its layer; a refusal
// injected with refuseCommands ends with it.
void shutdown();

// Sends the output of every later command (standard output and error,
// background commands too) to the end of the file path, created when
// missing, instead of the simulator's own; "" goes back to the simulator's.
// false with the reason when the file cannot be opened.
bool logTo(const std::string &path, std::string &error);

// Injected failure: while refuse is true every command is refused as if no
// sandbox could be made (run and system() give -1, nothing runs); system()
// still records the command line.
void refuseCommands(bool refuse);

// Injected delay: while hold is true, system() records each command line
// and gives 0 without running it, as for a command started in the
// background that has not got going yet; a test runs it later with run().
void holdCommands(bool hold);

}  // namespace sim::shell
