/*
** The remote control's key codes, as the firmware reports them to a
** plug-in's event handler after the kit's key translation.
**
** These are facts of the receiver: the plug-in routes by them, the
** simulated receiver names them for its scripts and its web remote, and the
** tests press them.  The activation key (the white key) has another code
** on the CI+ model; a press the firmware tells apart as short or long
** carries one of the two press flags above the code.
*/
#ifndef KINOLANE_PLATFORM_KEYS_H
#define KINOLANE_PLATFORM_KEYS_H

#define RKEY_0 0x10000 /* the digits follow up to 0x10009 */
#define RKEY_Mute 0x1000C
#define RKEY_Left 0x1000F
#define RKEY_VolDown 0x10048
#define RKEY_Right 0x10015
#define RKEY_VolUp 0x10047
#define RKEY_Up 0x10012
#define RKEY_ChUp 0x10045
#define RKEY_Down 0x1001D
#define RKEY_ChDown 0x10046
#define RKEY_Info 0x10014
#define RKEY_Exit 0x10017
#define RKEY_Pause 0x1001A
#define RKEY_Menu 0x1001C
#define RKEY_Ok 0x1001E
#define RKEY_Reset 0x10024
#define RKEY_Move 0x10025
#define RKEY_Blue 0x10026
#define RKEY_PrevList 0x10038
#define RKEY_Play 0x10039
#define RKEY_NextList 0x1003A
#define RKEY_Stop 0x1003C
#define RKEY_Mark 0x1003D
#define RKEY_Sort 0x1003F
#define RKEY_Sat 0x10040
#define RKEY_PlPrev 0x10041
#define RKEY_Archive 0x10042
#define RKEY_PlNext 0x10043

/* The remote's power key: the firmware switches the receiver to standby
** and back on with it. */
#define RKEY_Power 0x1000A

/* Injected while a peer plays one of this receiver's recordings, so that
** the firmware sees a user; what the code means to the firmware is its own. */
#define RKEY_Activity 0x1001F

#define RKEY_White 0x10049         /* the activation key on every other model */
#define RKEY_White_CIPlus 0x1003E  /* the activation key on the CI+ model */
#define CIPLUS_MODEL "CRP-2401CI+" /* the model name of the CI+ receiver */

#define RKEY_SHORT_PRESS 0x1000000 /* flag of a press reported as short */
#define RKEY_LONG_PRESS 0x2000000  /* flag of a press reported as long */

#endif
