/*
** The quick-start list file "Kinolane.lst".
**
** Only the entry points that start-up and exit call live here so far; they
** are filled in with the quick-start list.  Until then start-up prepares no
** list and nothing is ever stored.
*/
#include "catalogue/catalogue.h"

void InitListe(void) {}

void WriteListe(int inode, int64_t size, int resumeBlock, int totalBlocks, int playMode) {
  (void)inode;
  (void)size;
  (void)resumeBlock;
  (void)totalBlocks;
  (void)playMode;
}
