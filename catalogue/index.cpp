/*
** The recording index: the catalogue of "/DataFiles" that the peer
** receiver fetches.
**
** Only the refresh timer lives here so far; the walk comes with the index.
*/
#include "catalogue/catalogue.h"

dword keepupdated; /* tick of the next catalogue walk; 0 while none is due */
dword prevchecksum; /* checksum of the index last published; 0: none yet */
