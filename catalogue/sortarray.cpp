/*
** The sort of the catalogue FileinList, by name or by date.
**
** The order is the one of an exchange sort: for every position i, every
** later record j that compares below (by name) or not above (by date) the
** record at i changes places with it.  That sort is not stable, and the
** order it leaves records with equal keys in is part of what the views
** show, so SortArray builds exactly that permutation, without the quadratic
** number of comparisons and record moves:
**
**   Pass i carries the smallest record seen so far along the positions
**   behind i and drops the one it holds wherever it picks up a smaller
**   one.  Look at one group G of equal keys and the records below them
**   (L); the ones above only move among themselves or out of the way.
**   By date, a leading run of G is picked up one after the other and
**   dropped in order, so G keeps its order until its turn comes; then
**   every pass takes the last of G to the front: G ends up reversed.  By
**   name, a pass that outputs an L record picks up the first record of G
**   only when no L comes before it, and drops it where the first L after
**   it was.  With G cut into runs by the L records of the original order:
**   R starts as run 0, and for every L record R is rotated left by one
**   and the next run appended.  G is output in the order of R.
**
** The runs are found with the positions of the smaller keys counted in a
** binary indexed tree, so the whole sort takes n log n comparisons plus
** the rotations of the groups of equal names, and every record moves once.
**
** The permutation of the last sort is kept together with a hash of the
** keys it was made for: the peer's catalogue is loaded again for every
** folder of it that is shown, and its order is taken from there while its
** keys are the same.
*/
#include <string.h>
#include <strings.h>

#include "catalogue/catalogue.h"
#include "platform/tap.h"

/* The permutation of the last sort: record sortOrder[k] of its input went
** to position k.  Valid for sortCount records of mode sortMode with keys of
** hash sortHash; sortCount 0: none kept. */
static word sortOrder[FILELIST_MAX];
static int sortCount;
static int sortMode;
static uint64_t sortHash;

/* The record being moved by a permutation or the exchange sort. */
static FileEntry sortSwap;

static_assert(FILELIST_MAX <= 65535, "record indexes fit a word");

/* The exchange sort itself, for when no working memory can be had. */
static void ExchangeSort(int mode) {
  for (int i = 0; i < fccount - 1; i++) {
    for (int j = i + 1; j < fccount; j++) {
      int swap = mode == 1 ? FileinList[i].dateKey >= FileinList[j].dateKey
                           : strcasecmp(FileinList[i].name, FileinList[j].name) > 0;
      if (!swap) continue;
      sortSwap = FileinList[i];
      FileinList[i] = FileinList[j];
      FileinList[j] = sortSwap;
    }
  }
}

/* Sign of the comparison of records a and b of FileinList in mode. */
static int CompareKeys(int a, int b, int mode) {
  if (mode == 1) {
    dword x = FileinList[a].dateKey, y = FileinList[b].dateKey;
    return x < y ? -1 : x > y;
  }
  return strcasecmp(FileinList[a].name, FileinList[b].name);
}

/* A hash of the keys of the first n records in mode: what the permutation
** depends on. */
static uint64_t KeyHash(int n, int mode) {
  uint64_t h = 0xcbf29ce484222325ull ^ (uint64_t)mode;
  for (int i = 0; i < n; i++) {
    const FileEntry *r = &FileinList[i];
    if (mode == 1) {
      h = (h ^ r->dateKey) * 0x100000001b3ull;
      continue;
    }
    for (const char *c = r->name; *c; c++) h = (h ^ (byte)*c) * 0x100000001b3ull;
    h = (h ^ 0x100) * 0x100000001b3ull; /* the end of a name */
  }
  return h;
}

/* Sorts the indexes order[0..n-1] stably by key, with tmp as room for n
** more. */
static void MergeSort(word *order, word *tmp, int n, int mode) {
  for (int width = 1; width < n; width *= 2) {
    for (int lo = 0; lo < n; lo += 2 * width) {
      int mid = lo + width < n ? lo + width : n;
      int hi = lo + 2 * width < n ? lo + 2 * width : n;
      int a = lo, b = mid, k = lo;
      while (a < mid && b < hi)
        tmp[k++] = CompareKeys(order[b], order[a], mode) < 0 ? order[b++] : order[a++];
      while (a < mid) tmp[k++] = order[a++];
      while (b < hi) tmp[k++] = order[b++];
    }
    memcpy(order, tmp, (size_t)n * sizeof *order);
  }
}

/* Rotates the first n entries of q left by e places. */
static void RotateLeft(word *q, int n, int e) {
  if (n < 2 || (e %= n) == 0) return;
  for (int a = 0, b = e - 1; a < b; a++, b--) {
    word t = q[a];
    q[a] = q[b];
    q[b] = t;
  }
  for (int a = e, b = n - 1; a < b; a++, b--) {
    word t = q[a];
    q[a] = q[b];
    q[b] = t;
  }
  for (int a = 0, b = n - 1; a < b; a++, b--) {
    word t = q[a];
    q[a] = q[b];
    q[b] = t;
  }
}

/* The order by name of one group of equal keys, members[0..g-1] in the
** order of their positions, below which smaller keys lie; run[k] is the
** number of smaller keys before members[k].  Writes the group's order to
** queue. */
static void OrderGroup(const word *members, const word *run, int g, int smaller, word *queue) {
  int len = 0, steps = 0;
  for (int k = 0; k < g; k++) {
    if (run[k] > steps) {
      RotateLeft(queue, len, run[k] - steps);
      steps = run[k];
    }
    queue[len++] = members[k];
  }
  RotateLeft(queue, len, smaller - steps);
}

/* Moves the records so that record perm[k] of the old order is at k;
** perm is used up. */
static void ApplyPermutation(word *perm, int n) {
  for (int i = 0; i < n; i++) {
    if (perm[i] == i) continue;
    sortSwap = FileinList[i];
    int j = i;
    while (perm[j] != i) {
      int next = perm[j];
      FileinList[j] = FileinList[next];
      perm[j] = (word)j;
      j = next;
    }
    FileinList[j] = sortSwap;
    perm[j] = (word)j;
  }
}

#define SORT_WORK_WORDS 4 /* words of working memory per record */

/* Builds the permutation of the exchange sort of the first n records into
** order, with room for SORT_WORK_WORDS * n words in work. */
static void BuildOrder(word *order, word *work, int n, int mode) {
  word *tmp = work, *tree = work + n, *run = work + 2 * n, *queue = work + 3 * n;
  for (int i = 0; i < n; i++) order[i] = (word)i;
  MergeSort(order, tmp, n, mode);
  memset(tree, 0, (size_t)n * sizeof *tree);

  for (int start = 0, end; start < n; start = end) {
    end = start + 1;
    while (end < n && CompareKeys(order[start], order[end], mode) == 0) end++;
    int g = end - start;
    if (g == 1) {
    } else if (mode == 1) {
      for (int a = start, b = end - 1; a < b; a++, b--) {
        word t = order[a];
        order[a] = order[b];
        order[b] = t;
      }
    } else {
      /* The smaller keys before each member: a prefix count in the tree
      ** of the positions of every key below this group. */
      for (int k = 0; k < g; k++) {
        int c = 0;
        for (int p = order[start + k]; p > 0; p -= p & -p) c += tree[p - 1];
        run[k] = (word)c;
      }
      OrderGroup(order + start, run, g, start, queue);
      memcpy(order + start, queue, (size_t)g * sizeof *order);
    }
    /* Members are added to the tree only after the group is done: they are
    ** not below each other. */
    for (int k = start; k < end; k++)
      for (int q = order[k] + 1; q <= n; q += q & -q) tree[q - 1]++;
  }
}

void SortArray(int mode) {
  if (mode != 0 && mode != 1) return;
  int n = fccount;
  if (n < 2) return;
  word *work = (word *)TAP_MemAlloc((dword)(SORT_WORK_WORDS * n * sizeof(word)));
  if (!work) {
    sortCount = 0;
    ExchangeSort(mode);
    return;
  }
  uint64_t hash = KeyHash(n, mode);
  if (!(sortCount == n && sortMode == mode && sortHash == hash)) {
    BuildOrder(sortOrder, work, n, mode);
    sortCount = n;
    sortMode = mode;
    sortHash = hash;
  }
  memcpy(work, sortOrder, (size_t)n * sizeof *work);
  ApplyPermutation(work, n);
  TAP_MemFree(work);
}
