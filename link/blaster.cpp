/*
** The infrared power command for a peer that is switched off and so cannot
** hear the link: a network infrared transmitter (the blaster) is sent one
** 9-byte datagram on port 1414 and presses the peer's power key.  The one
** socket of the program is lent for it and then opened again as the link
** channel.
*/
#include "link/link.h"
#include "osd/osd.h"
#include "osd/windows.h"

static dword blastertick; /* when the command is sent; 0: none pending */

#define BLASTER_PORT 1414
#define BLASTER_DELAY 200 /* two seconds after the key */

/* The two code bytes of the receivers' five remote-control codes. */
static const byte remoteCodes[BLASTER_REMOTES][2] = {
    {0x40, 0x2C}, {0x92, 0x00}, {0x92, 0x99}, {0x04, 0xFB}, {0x0A, 0x80}};

int BlasterOnOffCommand(const char *address, int remoteCode) {
  byte code = (byte)remoteCode;
  char buffer[9] = {0x02, 0x01, 0x15, 0x00, 0, 0, 0x50, (char)0xAF, 0x03};
  if (code >= 1 && code <= BLASTER_REMOTES) {
    buffer[4] = (char)remoteCodes[code - 1][0];
    buffer[5] = (char)remoteCodes[code - 1][1];
  }
  NetworkClose();
  NetworkOpen(address, BLASTER_PORT);
  NetworkSend(buffer, sizeof buffer);
  NetworkClose();
  return NetworkOpen(ipaddress, LINK_PORT);
}

void RequestPeerPower(void) {
  if (!ipaddress[0] || !blasteripaddress[0]) return;
  dword now = TAP_GetTick();
  blastertick = now + BLASTER_DELAY;
  DisplayConnectWindowAWhile(STATUS_BLASTER, now);
}

void BlasterStep(dword now) {
  if (blastertick && now > blastertick) {
    BlasterOnOffCommand(blasteripaddress, blasterremote);
    blastertick = 0;
  }
}
