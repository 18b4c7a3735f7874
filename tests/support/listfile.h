// Test fixtures for the quick-start list file "Kinolane.lst": records of
// real files on the test's disk, and the file written or read whole.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "support/tmpdir.h"

namespace kltest {

// Makes window line e show record r as the window shows a record: its
// fields and name, its own copy of the date text and folder.  Line 0
// starts the texts of the window's lines afresh.
inline ListLine &showRecord(ListLine &e, const ListEntry &r) {
  if (&e == &NewLastFiles[0]) ClearLineTexts();
  std::memset(&e, 0, sizeof e);
  e.peer = (uint8_t)IsPeerLine(&r);
  e.inode = r.inode;
  e.size = r.size;
  e.resumeBlock = r.resumeBlock;
  e.totalBlocks = r.totalBlocks;
  e.kind = r.kind;
  std::memcpy(e.fileName, r.fileName, sizeof e.fileName);
  e.dateIndex = AddLineDate(r.dateText);
  e.folderIndex = AddLineFolder(r.folder);
  e.cryptFlag = r.cryptFlag;
  return e;
}

// The record of a file of this inode and size named name in folder (a
// disk path), stopped at resumeBlock of totalBlocks.
inline ListEntry listRecord(int inode, int64_t size, const std::string &folder,
                            const std::string &name, int kind, int resumeBlock, int totalBlocks) {
  ListEntry e;
  std::memset(&e, 0, sizeof e);
  e.inode = inode;
  e.size = size;
  e.resumeBlock = resumeBlock;
  e.totalBlocks = totalBlocks;
  e.kind = kind;
  std::snprintf(e.dateText, sizeof e.dateText, "03/01/2013 21:45");
  std::snprintf(e.fileName, sizeof e.fileName, "%s", name.c_str());
  std::snprintf(e.folder, sizeof e.folder, "%s", folder.c_str());
  return e;
}

// The record of the file at diskPath ("/DataFiles/Film.rec") of the disk
// in the host folder diskRoot, with the file's inode and size; an empty
// record when the file does not exist.
inline ListEntry listRecord(const std::string &diskRoot, const std::string &diskPath, int kind,
                            int resumeBlock, int totalBlocks) {
  struct stat st;
  if (::stat((diskRoot + diskPath).c_str(), &st) != 0) {
    ListEntry e;
    std::memset(&e, 0, sizeof e);
    return e;
  }
  size_t slash = diskPath.rfind('/');
  return listRecord((int)(dword)st.st_ino, st.st_size, diskPath.substr(0, slash),
                    diskPath.substr(slash + 1), kind, resumeBlock, totalBlocks);
}

// Writes the records as the list file of the settings folder (a host
// path), the rest of its 100 records empty; cut to bytes when given.
inline bool writeListFile(const std::string &settingsDir, const std::vector<ListEntry> &records,
                          size_t bytes = LIST_FILE_SIZE) {
  std::string image(LIST_FILE_SIZE, '\0');
  if (!records.empty())
    std::memcpy(&image[0], records.data(),
                std::min<size_t>(records.size(), LIST_RECORDS) * sizeof(ListEntry));
  image.resize(bytes);
  return writeFile(settingsDir + "/" LIST_FILE, image);
}

// The 100 records of the list file; empty records for what it lacks.
inline std::vector<ListEntry> readListFile(const std::string &settingsDir) {
  std::string image = readFile(settingsDir + "/" LIST_FILE);
  std::vector<ListEntry> r(LIST_RECORDS);
  std::memset(r.data(), 0, LIST_FILE_SIZE);
  std::memcpy(r.data(), image.data(), std::min<size_t>(image.size(), LIST_FILE_SIZE));
  return r;
}

}  // namespace kltest
