/*
** The link status box: one line in the upper right corner that reports
** what the link to the second receiver just did (connected, disconnected,
** the running downloads, finished, please wait, the infrared command).  The
** event handler shows it and the idle processing closes it a few seconds
** later through hideconnecttick.
**
** The link notes here the count of its running downloads (NoteDownloads),
** and in the catalogue whether the peer is connected (NotePeerConnected):
** the box, the list window's footer and the information panel draw from
** those, so that drawing never reaches into the link.
*/
#include <stddef.h>

#include "assets/assets.h"
#include "osd/osd.h"
#include "osd/windows.h"

int connectisActive; /* 1 while the link status box is shown */

#define CONNECT_X 520
#define CONNECT_Y 40
#define CONNECT_W 150
#define CONNECT_H 30

int peerdownloads;            /* downloads from the peer running, as the link last counted */
static dword hideconnecttick; /* the box closes at this tick; 0: off */

void NoteDownloads(int running) { peerdownloads = running; }

void DisplayConnectWindow(int kind) {
  char text[TEXT_SIZE];
  int fit = FIT_CUT;
  text[0] = 0;
  switch (kind) {
    case STATUS_CONNECTED:
      TAP_SPrint(text, sizeof text, "%s", translations[TEXT_CONNECTED][lang]);
      break;
    case STATUS_DISCONNECTED:
      TAP_SPrint(text, sizeof text, "%s", translations[TEXT_DISCONNECTED][lang]);
      break;
    case STATUS_DOWNLOADS:
      TAP_SPrint(text, sizeof text, "%s: %d", translations[TEXT_ACTIVE_DOWNLOADS][lang],
                 peerdownloads);
      fit = FIT_DOTS;
      break;
    case STATUS_FINISHED:
      TAP_SPrint(text, sizeof text, "%s", translations[TEXT_FINISHED][lang]);
      break;
    case STATUS_WAIT:
      TAP_SPrint(text, sizeof text, "%s", translations[TEXT_PLEASE_WAIT][lang]);
      break;
    case STATUS_BLASTER:
      TAP_SPrint(text, sizeof text, "%s", translations[TEXT_SEND_BLASTER][lang]);
      break;
    default:
      break;
  }

  /* Redrawn in place while shown, so the list pixels are saved once. */
  if (!connectisActive) connectregion = OpenRegion(CONNECT_X, CONNECT_Y, CONNECT_W, CONNECT_H);
  TAP_Osd_Draw3dBoxFill(connectregion, 0, 0, CONNECT_W, CONNECT_H, COLOR_Edge, COLOR_Edge,
                        COLOR_TitleFill);
  if (text[0])
    FMA_PutString(connectregion, 0, 5 + textoffset, CONNECT_W, text, COLOR_Body, 0, &Arial_10B, fit,
                  ALIGN_CENTER);
  connectisActive = 1;
  TAP_Osd_Sync();
}

void HideConnectWindow(void) {
  if (connectisActive != 1) return;
  CloseRegion(connectregion, CONNECT_X, CONNECT_Y, CONNECT_W, CONNECT_H);
  connectregion = 0;
  TAP_Osd_Sync();
  connectisActive = 0;
  hideconnecttick = 0;
}

void DisplayConnectWindowAWhile(int kind, dword from) {
  DisplayConnectWindow(kind);
  hideconnecttick = from + STATUS_BOX_HOLD;
}

void ConnectWindowTimer(dword now) {
  if (hideconnecttick && now > hideconnecttick) {
    HideConnectWindow();
    hideconnecttick = 0;
  }
}
