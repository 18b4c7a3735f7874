/*
** The network link between two receivers that both run the program.  Its
** settings ("Duplink.ini") are in the base (base/linksettings.cpp).
**
** The link's idle steps report what happened (LINK_... results) and the
** shell decides what the windows do about it; the catalogue is handed
** what the link fetched.
**
** Files: link/udp.cpp (the UDP message channel), link/remote.cpp
** (the FTP service and the transfers from the peer), link/blaster.cpp (the
** infrared power command).
*/
#ifndef KINOLANE_LINK_LINK_H
#define KINOLANE_LINK_LINK_H

#include "base/base.h"
#include "platform/tap.h"

#define LINK_PORT 60          /* the peer's FTP service and UDP channel */
#define KEEPALIVE_EVERY 60000 /* ticks between presence messages to the peer */

/* ---- UDP message channel (udp.cpp) -------------------------------------- */

/* The channel's messages, each sent as a text with its terminating NUL. */
#define MSG_PRESENT "1"    /* "I am here", every five seconds */
#define MSG_REFRESH "2"    /* asks the peer to rebuild and publish its catalogue */
#define MSG_REFRESHED "3"  /* the answer: the catalogue is published */
#define MSG_KEEPAWAKE "4"  /* one of the peer's recordings plays here */
#define MSG_SHUTDOWN "999" /* switches the peer off */

extern int connected;       /* 1 while the peer's presence messages arrive */
extern dword keepalivetick; /* next keep-awake message; 0: off */
extern int autoshutdown;    /* 1: switch the peer off too when the program stops */

/* Creates the non-blocking UDP socket of the channel, sending to address
** (dotted decimal) and port and bound to port on every local address.  1 on
** success; a failed bind leaves the socket open for sending and gives 0. */
int NetworkOpen(const char *address, int port);

/* Closes the channel; 1 when one was open. */
int NetworkClose(void);

/* Takes one waiting datagram of at most size bytes without blocking and
** returns its length; 0 without a socket, when nothing waits, on errors and
** for datagrams from anyone but the configured peer. */
int NetworkReceive(char *buffer, int size);

/* Sends length bytes to the peer; 1 when all were sent, 0 without a socket
** or on failure. */
int NetworkSend(const char *data, int length);

/* What the link's first idle step reports, as bits. */
#define LINK_PEER_CAME 1      /* the peer's presence is back: it counts as connected */
#define LINK_WALK_ASKED 2     /* the peer asks for our catalogue: walk it, then AnswerPeerRefresh */
#define LINK_PEER_REFRESHED 4 /* the peer published a fresh catalogue: show it again */
#define LINK_KEEP_AWAKE 8     /* one of our recordings plays at the peer: stay awake */
#define LINK_SWITCH_OFF 16    /* the peer asks this receiver to switch off */

/* The link's first idle step: takes every waiting datagram and reports the
** messages of the peer among them (LINK_... bits), each kind once.
** peerShown is 1 while the list window shows the peer's catalogue.  A
** refresh request is reported (LINK_WALK_ASKED) and a "refreshed"
** (LINK_PEER_REFRESHED) at most once every five seconds; a later one is
** reported when its turn comes.  A "refreshed" counts only while the
** peer's catalogue is shown or after our own request; the walk the shell
** makes for LINK_WALK_ASKED leaves the peer's catalogue, so a "refreshed"
** due in the same step counts only after our own request. */
int NetworkReceiveStep(int peerShown);

/* Tells the peer that our catalogue is published again: the answer to
** LINK_WALK_ASKED once the walk is done. */
void AnswerPeerRefresh(void);

/* The link's second idle step: the pending refresh request, the presence
** message every five seconds and the keep-awake message every ten
** minutes. */
void NetworkSendStep(void);

/* The link's idle step for a peer silent for ten seconds: it counts as
** lost (connected 0, noted in the catalogue: NotePeerConnected) and the
** keep-awake messages stop.  1 when it was lost in this step: the shell then closes the
** shutdown question, empties the peer's catalogue view and shows
** "Disconnected". */
int PresenceLostStep(void);

/* The refresh key in the peer's catalogue: asks the peer for a fresh
** catalogue at the next idle event and shows "Please wait...". */
void RequestPeerRefresh(void);

/* Asks the peer to switch itself off. */
void SendPeerShutdown(void);

/* ---- Infrared power command (blaster.cpp) ------------------------------- */

/* Sends the blaster at address the 9-byte power command of remote code
** 1..5 (bytes 4 and 5 zero for any other) on port 1414, then opens the link
** channel to ipaddress again; returns the result of that opening. */
int BlasterOnOffCommand(const char *address, int remoteCode);

/* The power key in the peer's catalogue while the peer is not connected:
** with a peer and a blaster configured, the command follows two seconds
** later and the status box says so. */
void RequestPeerPower(void);

/* The blaster's idle step: sends the command that RequestPeerPower asked
** for once the tick count now has passed its time. */
void BlasterStep(dword now);

/* ---- FTP service and transfers (remote.cpp) ----------------------------- */

extern int process;     /* process number of the running buffer download; 0: none */
extern int lprocessnum; /* downloads into "/DataFiles/Incoming" running */

/* Starts the selected recording e of the peer's catalogue: fetches it into
** the buffer folder behind the buffering notice; BufferCheck plays it once
** enough has arrived.  The lock flag of the information file fetched first
** goes into e->cryptFlag and is kept for the peer's list (KeepPeerLock);
** when it says locked while e->cryptFlag did not (no PIN was asked for
** this start), nothing is fetched further, the buffer goes and the PIN
** prompt opens.
** 1 when the buffering began (the caller then expects the playback from
** the buffer folder); 0 otherwise. */
int StartExternalPlayback(struct ListLine *e);

/* The lock flag of the peer's recording e, learned from its information
** file, fetched from the peer now, into e->cryptFlag and kept for the
** peer's list.  An information file that cannot be fetched counts as
** locked while a PIN is configured (devicepin not 0).  Other lines keep
** their flag.  Returns e->cryptFlag.  The flag learned is kept in the
** catalogue's table (KeepPeerLock). */
word LearnPeerLock(struct ListLine *e);

/* While the quick-start list shows the peer's items (PeerListWanted),
** fetches the peer's list file "Kinolane.lst" into the External folder,
** at most once a minute (the copy held serves in between), limited to the
** list file's size and to the fetch deadline.  A fetch that fails removes
** the copy.  1 when a copy is held; 0, nothing fetched, while the peer's
** items are not wanted. */
int FetchPeerList(void);

/* The peer's recording that plays from the buffer, as the line it was
** started from gave it (inode, size, name, the peer's folder); its inode
** is 0 when none plays or it was not started from a line. */
extern struct ListEntry externalitem;

/* Puts externalitem, the peer's recording that played from the buffer,
** on top of the quick-start list with the block where it stopped
** (WritePeerListe). */
void RememberPeerItem(int resumeBlock, int totalBlocks);

/* Starts the link at program start: the FTP service, the UDP channel and the
** removal of stale catalogue files. */
void StartLink(void);

/* Ends the buffer download and removes the buffer folder. */
void Killit(void);

/* Removes the buffer folder "/DataFiles/Duplink" with the files in it; a
** folder inside, which the link never makes, keeps it there. */
void RemoveBuffer(void);

/* Fetches the peer's catalogue checksum into the External folder and, when
** it changed or no catalogue is there, the catalogue itself.  0, with a
** message, after a failed transfer. */
int TMSGet(const char *address);

/* Makes the next TMSGet fetch the peer's catalogue itself, whatever its
** checksum says. */
void ForgetPeerCatalogue(void);

/* Fetches the side files of the peer's recording folder/name into the
** buffer folder and starts the background fetch of the recording; finds
** that download in the process list.  *lock is the flag a PIN was asked
** for (LOCKED_CRYPTFLAG or more: the PIN was given) and receives the flag
** of the information file once it has arrived; a recording it says is
** locked is fetched only when the PIN was given.  1 when started,
** CONNECT_LOCKED when held back by its lock (the side files then go), 0
** on failure. */
int TMSConnect(const char *address, const char *folder, const char *name, word *lock);

#define CONNECT_LOCKED 2 /* TMSConnect: the recording is locked and no PIN was given */

/* Fetches the peer's recording folder/name with its side files into
** "/DataFiles/Incoming" under a name free there, the recording in the
** background, and counts the running downloads.  The recording arrives
** under a partial name (PARTIAL_SUFFIX appended) and gets its own name
** from DownloadMonitor only when it has size bytes, the size the peer's
** catalogue gives; otherwise it goes, with its side files, and the message
** line says so.  1 when started. */
int Download(const char *address, const char *folder, const char *name, int64_t size);

#define PARTIAL_SUFFIX ".part" /* appended to the name of a download while it arrives */

/* Removes what downloads that never ended left in "/DataFiles/Incoming"
** (the program stopped while they ran): every partial file with the side
** files of its name.  Only files are deleted, never a folder. */
void RemoveUnfinishedDownloads(void);
#define DOWNLOADS_MAX 16 /* downloads into "/DataFiles/Incoming" watched at once */

extern int pendingdownloads; /* downloads whose recording has not got its name yet */

extern dword extdownloadtick;     /* next count of the running downloads */
extern dword downloadtick;        /* next buffer check, then the watchdog's grace time */
extern int startexternalplayback; /* 1 while a peer recording is buffered before it plays */

/* The idle step that counts the running downloads every five seconds and
** reports the count in the peer's view or in the status box; downloads
** that ended get their names, or are removed when they came short. */
void DownloadMonitor(void);

/* The idle step that starts a buffered peer recording once buffersize MB
** of it (or the whole file) have arrived, and shows the buffering notice
** until then. */
void BufferCheck(void);

/* The idle step that ends a buffer download nobody plays from any more:
** once its grace time has passed and no buffer check is pending, unless a
** recording plays from the buffer folder (bufferPlays 1). */
void BufferWatchdog(int bufferPlays);

#endif
