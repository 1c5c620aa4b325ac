// SPDX-License-Identifier: GPL-3.0-or-later
// hiscs_file.h -- the hall-of-fame table and its file.
//
// Each mode keeps its 100 best games in a file of its own; the one table in
// memory holds the current mode's.  The mode operations set the path, the
// heading and the default table and call hiscs_open; the hall-of-fame
// screens re-read the file with hiscs_read and store every change with
// hiscs_save.
#pragma once

#include <cstdint>

// One slot, 200 bytes, the same in memory and (descrambled) in the file.
// The first 92 bytes are the older record, which the reader still accepts.
// Text fields end with a zero byte; what follows it is random filler.
struct HiscRecord {
  uint32_t score;  // compared as signed
  int32_t when;    // seconds since 1970
  uint16_t wave;
  char name[31];
  char note[51];
  char userid[31];
  char spare[77];
};

constexpr int16_t HISCS_SLOTS = 100;

// The table on the far heap, slot 0 the best; null until the first open.
extern HiscRecord* hiscs;

extern const char* hiscs_path;     // this mode's file; "fp.dat" when empty
extern const char* hiscs_table;    // this mode's word for its kept game recordings ("" none)
extern const char* hiscs_heading;  // shown above the table
extern int32_t hiscs_def_start;    // default table: the best score,
extern int32_t hiscs_def_step;     //   the step down per place,
extern int32_t hiscs_def_min;      //   and the lowest score
extern uint32_t hiscs_games;       // games recorded in this file
extern uint32_t hiscs_avg;         // mean score of the 100 slots
extern int16_t hiscs_loaded;
extern int16_t hiscs_show_wave;
// Why the last save failed, as the player reads it ("Not saved: fpc.dat:
// Permission denied"), "" after one that worked; and how many saves have
// failed in this run.  Standard error gets the same line at each failure.
extern char hiscs_save_error[80];
extern uint32_t hiscs_save_failures;

void hiscs_open();
void hiscs_read();
void hiscs_save();
void hiscs_average();
// Scrambles or descrambles one record in place; the same call does both.
void hiscs_scramble(HiscRecord* rec);
// Stores text in a field of size bytes: terminated, cut if it is too long,
// the rest of the field random filler.  Never writes past size bytes.
void hiscs_putfield(char* field, const char* text, uint16_t size);

// Forgets the table and the flags, as at start-up (the far heap the table
// lived on is the machine's, and goes with it).
void hiscs_state_reset();
