// The demo disk: recordings, films and music a user can explore at once.
#pragma once

#include <string>

#include "platform/tap.h"

namespace sim::demodisk {

// The link tools on the disk.
constexpr const char *kBusyboxTool = PROGRAM_FOLDER "/busybox";
constexpr const char *kWgetTool = PROGRAM_FOLDER "/wget";

// Writes the demo content into the folder dir (created when missing);
// false with a reason when it cannot.  The same disk every time.
bool write(const std::string &dir, std::string &error);
// Writes only the link tools /ProgramFiles/busybox and /ProgramFiles/wget,
// which hand the receiver's tool names on to the PC's own tools.
bool writeLinkTools(const std::string &dir, std::string &error);
// Brings an earlier version of the simulator's own /ProgramFiles/busybox on
// the disk dir up to this one, so that a disk written before keeps a
// working FTP service; a busybox of anyone else is left alone.  True when
// the file is now current (or was not the simulator's).
bool refreshLinkTools(const std::string &dir);
// refreshLinkTools(), and a line on standard error when it fails: the disk
// serves all the same, only its FTP service may not.
void refreshLinkToolsOrWarn(const std::string &dir);

}  // namespace sim::demodisk
