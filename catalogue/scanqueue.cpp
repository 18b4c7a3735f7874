/*
** The work list of breadth-first folder walks.
**
** A walk puts its first folder into the queue, then visits the path at the
** read cursor, appends the sub-folders it finds behind the write cursor and
** moves on, until the read cursor meets the closing empty string.  Visited
** paths are never taken out, so the buffer only grows; it is doubled when a
** path would not fit and released when the walk ends.  New memory is always
** zeroed, so the bytes behind the last path already read as the closing
** empty string.
*/
#include <assert.h>
#include <limits.h>
#include <string.h>

#include "catalogue/catalogue.h"

#define QUEUE_FIRST_SIZE 1024

int Increase(char **start, int *capacity, char **readCursor, char **writeCursor) {
  if (!start || !capacity) return 0;
  if (*capacity == 0) {
    char *buffer = (char *)TAP_MemAlloc(QUEUE_FIRST_SIZE);
    if (!buffer) return 0;
    TAP_MemSet(buffer, 0, QUEUE_FIRST_SIZE);
    *start = buffer;
    *capacity = QUEUE_FIRST_SIZE;
    return 1;
  }
  /* A capacity that cannot be doubled has no buffer behind it to grow. */
  if (!*start || *capacity < 0 || *capacity > INT_MAX / 2) return 0;

  int grown = *capacity * 2;
  char *buffer = (char *)TAP_MemAlloc((dword)grown);
  if (!buffer) return 0;
  TAP_MemSet(buffer, 0, (dword)grown);
  TAP_MemCpy(buffer, *start, (dword)*capacity);
  if (readCursor && *readCursor) *readCursor = buffer + (*readCursor - *start);
  if (writeCursor && *writeCursor) *writeCursor = buffer + (*writeCursor - *start);
  TAP_MemFree(*start);
  *start = buffer;
  *capacity = grown;
  return 1;
}

int ScanQueueFits(const FolderScanQueue *q, int length) {
  int used = q->write ? (int)(q->write - q->start) : 0;
  return q->start && length >= 0 && used + length + 2 <= q->capacity;
}

void ScanQueuePush(FolderScanQueue *q, const char *path) {
  if (!q->write) q->write = q->start;
  if (!q->read) q->read = q->start;
  size_t length = strlen(path);
  assert(ScanQueueFits(q, (int)length));
  memcpy(q->write, path, length + 1);
  q->write += length + 1;
}

int ScanQueueTake(FolderScanQueue *q, char *path, int size) {
  while (q->read && *q->read) {
    size_t length = strlen(q->read);
    const char *next = q->read;
    q->read += length + 1;
    if ((int)length < size) {
      memcpy(path, next, length + 1);
      return 1;
    }
  }
  return 0;
}

void ScanQueueRelease(FolderScanQueue *q) {
  if (q->start) TAP_MemFree(q->start);
  q->start = q->read = q->write = 0;
  q->capacity = 0;
}
