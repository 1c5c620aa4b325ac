// SPDX-License-Identifier: GPL-3.0-or-later
// config.h -- the settings record and its file.
//
// One fixed 698-byte record, divided into tagged chunks, lives in memory for
// the whole run and is written to the settings file at every exit.  The
// game uses three of its values; their owners read and write them in place:
// the audio menu the audio flags, the A/B/C keys the mouse sensitivity, the
// mode operations the game mode.  Everything else is kept as read.
//
// Called by the start-up (cfg_setname, cfg_initonce, cfg_check_mouse); the
// exit hooks run cfg_save.
#pragma once

#include <cstdint>

// A chunk header: four tag letters and a 16-bit size.  The size counts the
// header too, except in the first chunk, where it is the whole record's.
struct CfgChunk {
  char tag[4];
  uint16_t size;
};

// The record as it is held in memory and stored in the file, byte for byte
// (little-endian words, every word on an even offset).
struct CfgRecord {
  CfgChunk vcfg;  // "VCFG", 698
  CfgChunk vdeo;  // "VDEO", 12
  uint8_t video[6];
  CfgChunk soun;         // "SOUN", 16
  uint16_t audio_flags;  // bit 0 effects on, bit 1 music off, bit 2 speaker
  uint8_t sound_rest[8];
  CfgChunk key1;  // "KEY1", 18
  uint16_t keys1[6];
  CfgChunk key2;  // "KEY2", 18
  uint16_t keys2[6];
  CfgChunk mous;  // "MOUS", 22
  uint8_t mouse_head[4];
  int16_t mouse_sens;  // 0, 1 or 2
  uint8_t mouse_rest[10];
  CfgChunk dirs;  // "DIRS", 406
  uint8_t dirs_data[400];
  CfgChunk flag;      // "FLAG", 134
  uint8_t game_mode;  // 0 Classic, anything else Extended
  uint8_t flag_rest[119];
  uint16_t flag_a;  // default 1
  uint16_t flag_b;  // default 0
  uint8_t flag_tail[4];
  CfgChunk joys;  // "JOYS", 66
  uint8_t joy_data[60];
};

constexpr uint16_t CFG_SIZE = 698;

extern CfgRecord cfg_record;

void cfg_setname(const char* name);
void cfg_initonce();
void cfg_reset();
void cfg_stamp();
void cfg_defaults();
void cfg_load();
void cfg_save();

// The start-up's check of the stored mouse sensitivity: anything but 0, 1
// or 2 becomes 0.
void cfg_check_mouse();

// Back to the state before start-up: the file name "config.ini", no exit
// hook added yet (the at-exit list is the machine's, and goes with it).
void cfg_state_reset();
