// The catalogue's sort against the exchange sort it replaces: the same
// order, equal keys included, for random catalogues in both modes, for a
// catalogue sorted again as it came (the kept order), and without working
// memory.
#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "sim/core.h"
#include "support/receiver.h"

namespace {

class SortArrayTest : public kltest::ReceiverTest {};

// The exchange sort as the views always did it: each position against
// every later one, swapped when the later one is smaller (by name) or not
// larger (by date).
std::vector<FileEntry> exchangeSorted(std::vector<FileEntry> r, int mode) {
  for (size_t i = 0; i + 1 < r.size(); i++)
    for (size_t j = i + 1; j < r.size(); j++) {
      bool swap = mode == 1 ? r[i].dateKey >= r[j].dateKey : strcasecmp(r[i].name, r[j].name) > 0;
      if (swap) std::swap(r[i], r[j]);
    }
  return r;
}

// n records whose names and date keys come from few values, so that most
// keys are shared; the inode tells the records apart.
std::vector<FileEntry> randomCatalogue(std::mt19937 &rng, int n, int distinct) {
  static const char *const names[] = {"a",    "A",     "b",     "B",  "Film", "film",
                                      "FILM", "z.rec", "Z.REC", "ab", "aB",   "Ab"};
  std::uniform_int_distribution<int> pick(0, distinct - 1);
  std::vector<FileEntry> r(n);
  for (int i = 0; i < n; i++) {
    std::memset(&r[i], 0, sizeof r[i]);
    int k = pick(rng);
    std::snprintf(r[i].name, sizeof r[i].name, "%s%d", names[k % 12], k / 12);
    r[i].dateKey = (uint32_t)pick(rng) * 0x10000001u;  // 0 up to above 2^31
    r[i].inode = i + 1;
  }
  return r;
}

void load(const std::vector<FileEntry> &r) {
  fccount = (int)r.size();
  if (!r.empty()) std::memcpy(FileinList, r.data(), r.size() * sizeof(FileEntry));
}

std::vector<int> inodes(const std::vector<FileEntry> &r) {
  std::vector<int> v;
  for (const FileEntry &e : r) v.push_back(e.inode);
  return v;
}

std::vector<int> catalogueInodes() {
  return inodes(std::vector<FileEntry>(FileinList, FileinList + fccount));
}

TEST_F(SortArrayTest, GivesTheExchangeSortsOrderForRandomCatalogues) {
  std::mt19937 rng(20261224);
  struct Case {
    int n, distinct;
  } cases[] = {
      {2, 1}, {3, 2}, {5, 2}, {9, 3}, {40, 2}, {64, 5}, {200, 3}, {300, 12}, {700, 24}, {1500, 7},
  };
  for (const Case &c : cases)
    for (int round = 0; round < 6; round++) {
      std::vector<FileEntry> r = randomCatalogue(rng, c.n, c.distinct);
      for (int mode : {0, 1}) {
        std::vector<int> want = inodes(exchangeSorted(r, mode));
        // The second sort of the same records uses the order kept from the
        // first.
        for (int again = 0; again < 2; again++) {
          load(r);
          SortArray(mode);
          ASSERT_EQ(catalogueInodes(), want) << "n " << c.n << " distinct " << c.distinct
                                             << " mode " << mode << " sort " << again + 1;
        }
      }
    }
}

TEST_F(SortArrayTest, AKeptOrderIsNotUsedForOtherKeys) {
  std::mt19937 rng(7);
  std::vector<FileEntry> r = randomCatalogue(rng, 50, 6);
  load(r);
  SortArray(0);
  // Same count, one name changed, and the same records by date.
  std::vector<FileEntry> changed = r;
  std::snprintf(changed[17].name, sizeof changed[17].name, "%s", "0 first");
  struct Case {
    const std::vector<FileEntry> *records;
    int mode;
  } cases[] = {{&changed, 0}, {&r, 1}, {&changed, 1}};
  for (const Case &c : cases) {
    load(*c.records);
    SortArray(c.mode);
    EXPECT_EQ(catalogueInodes(), inodes(exchangeSorted(*c.records, c.mode))) << "mode " << c.mode;
  }
}

TEST_F(SortArrayTest, WithoutMemoryTheOrderIsTheSame) {
  sim::Options opt;
  opt.failAlloc = 1;
  boot(opt);
  std::mt19937 rng(11);
  for (int mode : {0, 1}) {
    std::vector<FileEntry> r = randomCatalogue(rng, 120, 4);
    load(r);
    SortArray(mode);
    EXPECT_EQ(catalogueInodes(), inodes(exchangeSorted(r, mode))) << "mode " << mode;
  }
}

}  // namespace
