/*
** The UDP message channel to the peer receiver.
**
** Two receivers that run the program and know each other's address talk
** through short texts in UDP datagrams on port 60: "1" says "I am here"
** every five seconds, "2" asks the peer to rebuild and publish its
** catalogue, "3" answers that it did, "4" keeps the peer awake while one of
** its recordings plays here, and "999" switches it off.  The channel has no
** connection: the peer counts as connected while its "1" keeps arriving
** within ten seconds.
**
** One non-blocking socket serves the whole program; each idle event takes
** every datagram that waits, so that a flood from anyone on the network
** cannot push the peer's messages out, and reports once each kind of
** message the peer sent; the shell decides what the windows do about
** it.  Anyone can send with the peer's address, so no message may cost
** much whatever the rate: a refresh request (the shell walks the
** catalogue) and a "refreshed" (the shell reloads the peer's) are
** reported at most once per five seconds (a later one waits its turn),
** and "refreshed" counts only while the peer's catalogue is shown or a
** refresh was asked for.  Without a
** socket every send and every receive does nothing, so the timers run on
** harmlessly when no link is configured.  Socket errors go only to the
** network terminal (PrintNet).
*/
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "catalogue/catalogue.h"
#include "link/link.h"
#include "media/media.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "platform/kit.h"

static int Socket;                    /* the channel's socket; 0 or below: none */
static struct sockaddr_in CommClient; /* where datagrams go */
static struct sockaddr_in CommServer; /* local binding; sender of the last datagram */
static char puffer[128];              /* diagnostic line for the network terminal */
int connected;                        /* 1 while the peer's presence arrives */
static dword connecttick;             /* next presence message after this tick */
static dword isconnectedtick;         /* next presence due by this tick; 0: none yet */
dword keepalivetick;                  /* next keep-awake message; 0: off */
static int waitforrefresh;            /* 1: ask the peer for its catalogue */
int autoshutdown;                     /* switch the peer off too when the program stops */

static int refreshasked;     /* 1 from our refresh request until a "refreshed" is acted on */
static int refreshwanted;    /* 1 while a refresh request of the peer waits for its walk */
static int reloadwanted;     /* 1 while a "refreshed" of the peer waits for its reload */
static dword nextwalktick;   /* no walk for the peer before this tick */
static dword nextreloadtick; /* no reload of the peer's catalogue before this tick */

#define MESSAGE_MAX 200    /* bytes read of one datagram */
#define PRESENCE_EVERY 500 /* five seconds */
#define PRESENCE_LOST 1000 /* ten seconds without one */
#define REFRESH_GAP 500    /* five seconds between walks, or reloads, for the peer's messages */
/* Datagrams taken at most in one idle event: more than the socket's
** buffer holds, so that everything that waited when the event began is
** taken, yet a flood that arrives faster than it is read cannot hold the
** event. */
#define DATAGRAMS_PER_EVENT 1024

int NetworkOpen(const char *address, int port) {
  Socket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  if (Socket <= 0) {
    PrintNet("UDP: Failed to create socket\n");
    return 0;
  }
  memset(&CommClient, 0, sizeof CommClient);
  CommClient.sin_family = AF_INET;
  CommClient.sin_port = htons((unsigned short)port);
  if (inet_pton(AF_INET, address, &CommClient.sin_addr) != 1) CommClient.sin_addr.s_addr = 0;
  memset(&CommServer, 0, sizeof CommServer);
  CommServer.sin_family = AF_INET;
  CommServer.sin_port = htons((unsigned short)port);
  CommServer.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(Socket, (struct sockaddr *)&CommServer, sizeof CommServer) != 0) {
    /* The socket stays open: it can still send. */
    PrintNet("UDP: Failed to bind the server socket\n");
    return 0;
  }
  return 1;
}

int NetworkClose(void) {
  if (Socket <= 0) return 0;
  PrintNet("UDP: Closing connection\n");
  close(Socket);
  Socket = 0;
  return 1;
}

/* Takes one waiting datagram of at most size bytes: its length, or -1 when
** none waits (or on an error, which is reported).  fromPeer says whether
** the configured peer sent it. */
static int TakeDatagram(char *buffer, int size, int *fromPeer) {
  *fromPeer = 0;
  if (Socket <= 0 || size <= 0) return -1;
  socklen_t length = sizeof CommServer;
  ssize_t got = recvfrom(Socket, buffer, (size_t)size, 0, (struct sockaddr *)&CommServer, &length);
  if (got < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      TAP_SPrint(puffer, sizeof puffer, "UDP: Failed to receive the data, error = 0x%8.8x\n",
                 (unsigned)errno);
      PrintNet(puffer);
    }
    return -1;
  }
  /* Anyone on the network could send MSG_SHUTDOWN; only the configured peer is
  ** listened to. */
  struct in_addr peer;
  *fromPeer =
      inet_pton(AF_INET, ipaddress, &peer) == 1 && CommServer.sin_addr.s_addr == peer.s_addr;
  return (int)got;
}

int NetworkReceive(char *buffer, int size) {
  int fromPeer;
  int got = TakeDatagram(buffer, size, &fromPeer);
  return got > 0 && fromPeer ? got : 0;
}

int NetworkSend(const char *data, int length) {
  if (Socket <= 0) return 0;
  ssize_t sent =
      sendto(Socket, data, (size_t)length, 0, (struct sockaddr *)&CommClient, sizeof CommClient);
  if (sent != length) {
    PrintNet("UDP: Failed to send the data\n");
    return 0;
  }
  return 1;
}

/* Sends a message text with its NUL. */
static void SendText(const char *text) { NetworkSend(text, (int)strlen(text) + 1); }

/* A presence message at tick now: the peer counts as there for ten more
** seconds.  1 when one that was lost is connected again only now. */
static int OnPresence(dword now) {
  isconnectedtick = now + PRESENCE_LOST;
  if (connected) return 0;
  connected = 1;
  NotePeerConnected(connected);
  return 1;
}

/* The kinds of message taken in one idle event. */
#define GOT_PRESENT 1
#define GOT_REFRESH 2
#define GOT_REFRESHED 4
#define GOT_KEEPAWAKE 8
#define GOT_SHUTDOWN 16

/* Takes every waiting datagram and returns the kinds of message the peer
** sent among them. */
static int TakeMessages(void) {
  static const struct {
    const char *text;
    int kind;
  } kinds[] = {{MSG_PRESENT, GOT_PRESENT},
               {MSG_REFRESH, GOT_REFRESH},
               {MSG_REFRESHED, GOT_REFRESHED},
               {MSG_KEEPAWAKE, GOT_KEEPAWAKE},
               {MSG_SHUTDOWN, GOT_SHUTDOWN}};
  char buffer[MESSAGE_MAX + 1];
  int got, fromPeer, seen = 0;
  for (int n = 0;
       n < DATAGRAMS_PER_EVENT && (got = TakeDatagram(buffer, MESSAGE_MAX, &fromPeer)) >= 0; n++) {
    if (!fromPeer || got == 0) continue;
    /* The text runs to its first NUL, or to the end of a datagram without
    ** one. */
    buffer[got] = 0;
    for (size_t k = 0; k < sizeof kinds / sizeof kinds[0]; k++)
      if (strcmp(buffer, kinds[k].text) == 0) seen |= kinds[k].kind;
  }
  return seen;
}

int NetworkReceiveStep(int peerShown) {
  int seen = TakeMessages();
  if (!seen && !refreshwanted && !reloadwanted) return 0; /* most idle events */
  int happened = 0;
  dword now = TAP_GetTick();
  if ((seen & GOT_PRESENT) && OnPresence(now)) happened |= LINK_PEER_CAME;
  if (seen & GOT_REFRESH) refreshwanted = 1;
  /* A "refreshed" counts while the peer's catalogue is shown or after our
  ** own request; otherwise it would open the list window over whatever
  ** the user watches. */
  if ((seen & GOT_REFRESHED) && (refreshasked || peerShown)) reloadwanted = 1;
  if (refreshwanted && now >= nextwalktick) {
    refreshwanted = 0;
    nextwalktick = now + REFRESH_GAP;
    happened |= LINK_WALK_ASKED;
    /* The walk leaves the peer's catalogue for the recordings. */
    peerShown = 0;
  }
  if (reloadwanted && now >= nextreloadtick) {
    reloadwanted = 0;
    /* The list window may have closed while it waited. */
    if (refreshasked || peerShown) {
      refreshasked = 0;
      nextreloadtick = now + REFRESH_GAP;
      happened |= LINK_PEER_REFRESHED;
    }
  }
  if (seen & GOT_KEEPAWAKE) happened |= LINK_KEEP_AWAKE;
  if (seen & GOT_SHUTDOWN) happened |= LINK_SWITCH_OFF;
  return happened;
}

void AnswerPeerRefresh(void) { SendText(MSG_REFRESHED); }

void NetworkSendStep(void) {
  dword now = TAP_GetTick();
  if (waitforrefresh == 1) {
    SendText(MSG_REFRESH);
    waitforrefresh = 0;
    refreshasked = 1;
  }
  if (now > connecttick) {
    SendText(MSG_PRESENT);
    connecttick = now + PRESENCE_EVERY;
  }
  if (keepalivetick && now > keepalivetick) {
    SendText(MSG_KEEPAWAKE);
    keepalivetick = now + KEEPALIVE_EVERY;
  }
}

int PresenceLostStep(void) {
  dword now = TAP_GetTick();
  if (!isconnectedtick || now <= isconnectedtick) return 0;
  connected = 0;
  NotePeerConnected(connected);
  isconnectedtick = 0;
  keepalivetick = 0;
  return 1;
}

void RequestPeerRefresh(void) {
  waitforrefresh = 1;
  DisplayConnectWindow(STATUS_WAIT);
}

void SendPeerShutdown(void) { SendText(MSG_SHUTDOWN); }
