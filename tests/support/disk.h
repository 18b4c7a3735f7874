// The simulated disk as a test arranges it: files and folders at disk
// paths, and the order in which folder listings return their names.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sim/core.h"
#include "sim/disk.h"
#include "support/tmpdir.h"

namespace kltest {

// A file of size bytes at a disk path ("/DataFiles/a.rec"), with its
// folders.  It is sparse: a recording of many blocks takes no room.
inline void makeFile(const std::string &diskPath, int64_t size = 10) {
  std::string host = sim::hostPath(diskPath);
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  ASSERT_TRUE(writeFile(host, ""));
  ASSERT_EQ(::truncate(host.c_str(), size), 0);
}

// A folder at a disk path, with its parents.
inline void makeFolder(const std::string &diskPath) {
  std::filesystem::create_directories(sim::hostPath(diskPath));
}

// Makes folder listings return names in the order given; the others after
// them, by name.  sim::disk::setOrder({}) restores the disk's own order.
inline void listInOrder(const std::vector<std::string> &names) {
  std::map<std::string, int> rank;
  for (size_t i = 0; i < names.size(); i++) rank[names[i]] = (int)i;
  sim::disk::setOrder([rank](const std::string &a, const std::string &b) {
    int ra = rank.count(a) ? rank.at(a) : 1000, rb = rank.count(b) ? rank.at(b) : 1000;
    return ra < rb || (ra == rb && a < b);
  });
}

}  // namespace kltest
