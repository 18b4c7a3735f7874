// The firmware's players and recording slots (sim/player.cpp): the
// recording player (mode 2, one 9024-byte block per tick), the music player
// (mode 5, 16 bytes per millisecond) and the media player (mode 6, 125 bytes
// per millisecond), the live recording (mode 4), and slots that write
// growing recordings of the current service.
#pragma once

#include <string>

#include "platform/tap.h"

namespace sim::player {

constexpr unsigned kBlockBytes = 9024;

void reset();

// The firmware's record of the playing file, as TAP_Hdd_GetPlayInfo hands it
// out.
TYPE_File *playingFile();

// Starts a file (absolute disk path) with the player of mode 2, 5 or 6;
// false when the file does not exist.
bool start(const std::string &diskPath, int mode);

// Starts a file as the firmware's own file list would: .rec, and .mpg under
// /DataFiles, with the recording player; .mp3 with the music player; other
// files with the media player.
bool startFromFileList(const std::string &diskPath);

void stop();
void pause();
void resume();

// Starts recording slot `slot` into diskPath for minutes; false when the
// slot does not exist, is busy or the file cannot be made.
bool record(int slot, const std::string &diskPath, int minutes, std::string &error);
bool recordStop(int slot);

// Tuner for the next channel start (the kit's TunerSet).
void setTuner(int tuner);

// The firmware acts on a key the plug-in handed back.
void firmwareKey(unsigned key);

// Standby (Receiver::shutdownCode): switching off ends the playback and
// the firmware's file list; recordings go on.
void switchOff(uint32_t code);
void switchOn();

// The firmware's own file list (state 6).
void openFileList();
void closeFileList();

}  // namespace sim::player
