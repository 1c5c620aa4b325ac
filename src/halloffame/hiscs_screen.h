// SPDX-License-Identifier: GPL-3.0-or-later
// hiscs_screen.h -- the hall-of-fame screens: the table and its browse
// loop, the congratulations with the name entry, the quarters screen, and
// the printout.
//
// Everything goes through hiscs_screen with a one-character command:
//   '('  show the table (and, called from outside, browse it)
//   '2'  record the game handed over in hiscs_last_score / hiscs_last_wave
//   '<'  congratulations and name entry (run by '2')
//   'F'  browse loop (run by '(')
//   'P'  print the table;  'Q'  print it with the extra column
// Called by the main loop after each game ('2', then '('), by the title
// screen and by F2 during play ('(').  The screens draw on vga_target,
// which the callers keep on VGA memory, and leave the screen as they found
// it.  The keyboard handler is removed; callers put it back if they need it.
#pragma once

#include <cstdint>

// The last game, set by the main loop before '2' and '('.
extern int32_t hiscs_last_score;
extern uint16_t hiscs_last_wave;

// What a player who enters no name is called.
constexpr int16_t HISCS_DEFNAMES = 11;
extern const char* const hiscs_defnames[HISCS_DEFNAMES];

// Runs a command; the answer is 0 and nobody needs it.
int16_t hiscs_screen(int16_t cmd);

// The player's identity from the environment, or "<No ID>".
const char* hiscs_userid_default();

// Back to the state at program start (top of the table, columns, maker
// keys unread, no last game).
void hiscs_screen_reset();
