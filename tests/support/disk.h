// The simulated disk as a test arranges it: the order in which folder
// listings return their names.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "sim/disk.h"

namespace kltest {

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
