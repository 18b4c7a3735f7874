// The receiver's disk: a host folder seen by the plug-in as "/" and by the
// shell as /mnt/hd.  Defines the TAP_Hdd_ file operations and the kit's
// folder, name, CRC and settings-file routines (platform/tap.h, kit.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/tap.h"

namespace sim::disk {

// Closes every open file and makes "/" the current folder.
void reset();

// The current folder as the plug-in sees it, starting with "/".
std::string cwd();

// Disk path ("/DataFiles/a.rec") of a name relative to the current folder
// (a name starting with "/" starts at the disk root, "" is the current
// folder); "" when the name would leave the disk: ".." above "/", or a
// symbolic link on the way whose target lies outside the disk folder.
std::string resolve(const std::string &name);

// Disk path of a name as resolve() gives it, from the name alone: "" only
// when ".." would climb above "/".  Whether it leaves the disk by a link is
// for the operation that uses it to find out.
std::string normal(const std::string &name);

// Inode and size of the regular file at a lexically normal disk path (links
// followed while they stay inside the disk); false for anything else.  A
// file of the latest listing is answered from what the listing saw, as long
// as the tick and the disk are unchanged since.
bool fileSizeAndInode(const std::string &diskPath, uint64_t *inode, int64_t *size);

// fileSizeAndInode of name in folder dir (null or "": the current folder),
// the two normalised together as one path.
bool fileSizeAndInode(const char *dir, const char *name, uint64_t *inode, int64_t *size);

// The receiver's shell ran a command: the disk may have been changed other
// than through the TAP_Hdd_ operations, so what the latest listing saw no
// longer holds, and from now on it may change at any moment (a command
// started with "&" goes on running).
void changed();

// A count that grows with every change of the disk made through the
// TAP_Hdd_ operations or announced by changed().
uint64_t changes();

// Whether the disk may change at any moment by itself: true once the shell
// ran a command.  Until then only the TAP_Hdd_ operations, the simulator's
// own recordings and programs outside the receiver change it.
bool changesByItself();

// Makes an existing folder of the disk the current folder: a disk path, or a
// name relative to the current folder as for resolve(); false, and the
// folder unchanged, when it is no folder of the disk.
bool setCwd(const std::string &diskPath);

// Creates the regular file at a host path, or empties the one there, and
// returns its descriptor for writing; -1 when it cannot be made or
// something else has the name (a folder, a FIFO, a device), without
// waiting on a FIFO.
int createRegular(const std::string &host);

// The whole length in bytes of a file opened with TAP_Hdd_Fopen, of which
// TAP_Hdd_Flen gives the low 32 bits; 0 for any other record.
int64_t length(const TYPE_File *file);

// Disk path of a file opened with TAP_Hdd_Fopen or filled by
// fillPlayingFile; "" for any other record.
std::string pathOf(const TYPE_File *file);

// Fills *f as the firmware's record of the playing file: the bare name, and a
// handle that pathOf (and so HDD_GetAbsolutePathByTypeFile) maps back to
// diskPath.  The handle refers to one record kept here, so only the file
// filled last is known.  An empty diskPath clears *f.
void fillPlayingFile(TYPE_File *f, const std::string &diskPath);

// Opens a disk path for the firmware's own files (a recording and its
// information file), confined as every name of the plug-in is: no symbolic
// link on the way or at the end may lead out of the disk folder.  With
// O_CREAT | O_EXCL a name that exists, a link included, is never opened.
// The descriptor, or -1 with errno: EEXIST for a name that exists, EXDEV
// for one that leads outside the disk, else as open(2) sets it.
int openFile(const std::string &diskPath, int flags, mode_t mode = 0644);

// Removes a file the firmware made with openFile, by the same confined
// way; false when it cannot.
bool removeFile(const std::string &diskPath);

// Whether paths are opened beneath the disk folder with openat2 (the
// default, where the kernel has it) or by the component walk that kernels
// without it take; a test can choose the walk.
void useOpenat2(bool use);

// The order in which folder listings return their entries; by default the
// byte order of the names.  A test can impose another; an empty function
// restores the default.  The extensions of a TAP_Hdd_FindFirst filter are
// compared without regard to case ("rec" lists "Film.REC").
using Order = std::function<bool(const std::string &, const std::string &)>;
void setOrder(Order order);

}  // namespace sim::disk
