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
** One non-blocking socket serves the whole program; the idle processing
** polls it for at most one datagram per event.  Without a socket every send
** and every receive does nothing, so the timers run on harmlessly when no
** link is configured.  Socket errors go only to the network terminal
** (PrintNet).
*/
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "catalogue/catalogue.h"
#include "link/link.h"
#include "osd/osd.h"
#include "osd/windows.h"
#include "platform/kit.h"
#include "shell/shell.h"

int Socket;                           /* the channel's socket; 0 or below: none */
static struct sockaddr_in CommClient; /* where datagrams go */
static struct sockaddr_in CommServer; /* local binding; sender of the last datagram */
static char puffer[128];              /* diagnostic line for the network terminal */
int connected;                        /* 1 while the peer's presence arrives */
dword connecttick;                    /* next presence message after this tick */
dword isconnectedtick;                /* next presence due by this tick; 0: none yet */
dword keepalivetick;                  /* next keep-awake message; 0: off */
int waitforrefresh;                   /* 1: ask the peer for its catalogue */
int autoshutdown;                     /* switch the peer off too when the program stops */
dword hideconnecttick;                /* the link status box closes at this tick; 0: off */

#define MESSAGE_MAX 200    /* bytes read of one datagram */
#define PRESENCE_EVERY 500 /* five seconds */
#define PRESENCE_LOST 1000 /* ten seconds without one */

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

int NetworkReceive(char *buffer, int size) {
  if (Socket <= 0 || size <= 0) return 0;
  socklen_t length = sizeof CommServer;
  ssize_t got = recvfrom(Socket, buffer, (size_t)size, 0, (struct sockaddr *)&CommServer, &length);
  if (got < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      TAP_SPrint(puffer, sizeof puffer, "UDP: Failed to receive the data, error = 0x%8.8x\n",
                 (unsigned)errno);
      PrintNet(puffer);
    }
    return 0;
  }
  /* Anyone on the network could send MSG_SHUTDOWN; only the configured peer is
  ** listened to. */
  struct in_addr peer;
  if (inet_pton(AF_INET, ipaddress, &peer) != 1 || CommServer.sin_addr.s_addr != peer.s_addr)
    return 0;
  return (int)got;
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

/* Shows the link status box for a few seconds. */
static void ShowLinkState(int kind) {
  DisplayConnectWindow(kind);
  hideconnecttick = TAP_GetTick() + STATUS_BOX_HOLD;
}

/* Opens "/DataFiles" of the peer's catalogue again at its first line. */
static void ReloadPeerView(void) {
  prevextchecksum = 0;
  strcpy(openfolder, RECORDINGS_FOLDER);
  ReadFileListe(openfolder);
  selecteditem = 0;
  prevflextselected = 0;
}

static void OnPresence(dword now) {
  isconnectedtick = now + PRESENCE_LOST;
  if (connected) return;
  connected = 1;
  if (isActive && filelistisActive == AREA_PEER) {
    ReloadPeerView();
    DisplayWindow(selecteditem);
  } else {
    ShowLinkState(STATUS_CONNECTED);
  }
}

/* The peer wants a fresh catalogue: rebuild it even when nothing changed,
** so that the index is written again, and say so. */
static void OnRefreshRequest(void) {
  folnum = -1;
  fccount = 0;
  prevchecksum = 0;
  strcpy(openfolder, RECORDINGS_FOLDER);
  if (isActive) HideWindow();
  filelistisActive = AREA_RECORDINGS;
  FilesToArray(AREA_RECORDINGS, "");
  selecteditem = prevfldataselected;
  SendText(MSG_REFRESHED);
}

static void OnRefreshed(void) {
  ReloadPeerView();
  HideConnectWindow();
  DisplayWindow(selecteditem);
}

void NetworkReceiveStep(void) {
  char buffer[MESSAGE_MAX + 1];
  int got = NetworkReceive(buffer, MESSAGE_MAX);
  if (got <= 0) return;
  /* The text runs to its first NUL, or to the end of a datagram without
  ** one. */
  buffer[got] = 0;
  dword now = TAP_GetTick();
  if (strcmp(buffer, MSG_PRESENT) == 0)
    OnPresence(now);
  else if (strcmp(buffer, MSG_REFRESH) == 0)
    OnRefreshRequest();
  else if (strcmp(buffer, MSG_REFRESHED) == 0)
    OnRefreshed();
  else if (strcmp(buffer, MSG_KEEPAWAKE) == 0)
    TAP_GenerateEvent(EVT_KEY, RKEY_Activity, RKEY_Activity);
  else if (strcmp(buffer, MSG_SHUTDOWN) == 0)
    Shutdown(SHUTDOWN_STANDBY);
}

void NetworkSendStep(void) {
  dword now = TAP_GetTick();
  if (waitforrefresh == 1) {
    SendText(MSG_REFRESH);
    waitforrefresh = 0;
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

void PresenceLostStep(void) {
  dword now = TAP_GetTick();
  if (!isconnectedtick || now <= isconnectedtick) return;
  connected = 0;
  if (dialog_d_isActive) {
    HideDialogWindow();
    dialog_d_isActive = 0;
  }
  if (isActive && filelistisActive == AREA_PEER) {
    maxfiles = 0;
    selecteditem = 0;
    DisplayWindow(selecteditem);
  }
  DisplayConnectWindow(STATUS_DISCONNECTED);
  isconnectedtick = 0;
  hideconnecttick = now + STATUS_BOX_HOLD;
  keepalivetick = 0;
}

void RequestPeerRefresh(void) {
  waitforrefresh = 1;
  DisplayConnectWindow(STATUS_WAIT);
}

void SendPeerShutdown(void) { SendText(MSG_SHUTDOWN); }
