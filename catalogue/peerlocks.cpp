/*
** The lock flags learned of the peer's recordings.
**
** The peer's catalogue carries no lock flag, so the link learns the flag
** of a peer's recording from its information file and keeps it here; the
** folder views of the peer's catalogue and the peer's items of the
** quick-start list take their lock marks from this table.  It holds the
** latest flags of up to PEER_LOCKS recordings, each named by inode and
** size as the peer's catalogue names it; a new one takes the place of the
** oldest.
*/
#include "catalogue/catalogue.h"

/* A lock flag learned from the information file of a peer's recording. */
typedef struct {
  int inode;    /* the recording, as the peer's catalogue names it */
  int64_t size; /* with its inode */
  word flag;    /* its encryption and lock flag */
  int known;    /* 1 when the slot holds one */
} PeerLock;

#define PEER_LOCKS 256 /* flags kept; the oldest gives way */

static PeerLock peerlocks[PEER_LOCKS]; /* the lock flags learned, for the peer's list */
static int peerlocknext;               /* the slot the next new flag takes */

/* The lock flag learned for the peer's recording of this inode and size;
** 0 when none was. */
static PeerLock *FindPeerLock(int inode, int64_t size) {
  for (int i = 0; i < PEER_LOCKS; i++)
    if (peerlocks[i].known && peerlocks[i].inode == inode && peerlocks[i].size == size)
      return &peerlocks[i];
  return 0;
}

void KeepPeerLock(int inode, int64_t size, word flag) {
  PeerLock *slot = FindPeerLock(inode, size);
  if (!slot) {
    slot = &peerlocks[peerlocknext];
    peerlocknext = (peerlocknext + 1) % PEER_LOCKS;
  }
  slot->inode = inode;
  slot->size = size;
  slot->flag = flag;
  slot->known = 1;
}

int KnownPeerLock(int inode, int64_t size, word *crypt) {
  const PeerLock *known = FindPeerLock(inode, size);
  if (known) *crypt = known->flag;
  return known != 0;
}
