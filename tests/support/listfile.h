// Test fixtures for the quick-start list file "Kinolane.lst": records of
// real files on the test's disk, and the file written or read whole.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "support/tmpdir.h"

namespace kltest {

// The record of the file at diskPath ("/DataFiles/Film.rec") of the disk
// in the host folder diskRoot, with the file's inode and size; an empty
// record when the file does not exist.
inline ListEntry listRecord(const std::string &diskRoot, const std::string &diskPath, int kind,
                            int resumeBlock, int totalBlocks) {
  ListEntry e;
  std::memset(&e, 0, sizeof e);
  struct stat st;
  if (::stat((diskRoot + diskPath).c_str(), &st) != 0) return e;
  e.inode = (int)(dword)st.st_ino;
  e.size = st.st_size;
  e.resumeBlock = resumeBlock;
  e.totalBlocks = totalBlocks;
  e.kind = kind;
  std::snprintf(e.dateText, sizeof e.dateText, "03/01/2013 21:45");
  size_t slash = diskPath.rfind('/');
  std::snprintf(e.fileName, sizeof e.fileName, "%s", diskPath.substr(slash + 1).c_str());
  std::snprintf(e.folder, sizeof e.folder, "%s", diskPath.substr(0, slash).c_str());
  return e;
}

// Writes the records as the list file of the settings folder (a host
// path), the rest of its 100 records empty.
inline bool writeListFile(const std::string &settingsDir, const std::vector<ListEntry> &records) {
  std::string image(LIST_FILE_SIZE, '\0');
  if (!records.empty())
    std::memcpy(&image[0], records.data(),
                std::min<size_t>(records.size(), LIST_RECORDS) * sizeof(ListEntry));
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
