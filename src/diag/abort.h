// SPDX-License-Identifier: GPL-3.0-or-later
// abort.h -- the one way out of the program.
//
// A module that meets a condition it cannot handle leaves a clue and calls
// ab_exit with an abort code, both at once through ab_fail or ab_nomem; the
// title screen's exit and a confirmed exit popup call ab_exit with AB_QUIT.
// None of them returns.
#pragma once

#include <cstdint>

enum : int16_t {
  AB_NONE = 0,
  AB_NOINIT = 5,
  AB_NOMEM = 10,
  AB_NOMOUSE = 15,
  AB_QUIT = 20,
  AB_NOFILE = 30,
  AB_NOMATCH = 31,
  AB_FILEERR = 40,
  AB_SCRNERR = 50,
  AB_LBMERR = 100,
  AB_GENERIC = 105,
  AB_SVCS_BADOP = 111,
  AB_SVCS_INVAL = 112,
  AB_SVCS_MISC = 113,
  AB_AIL = 120,
  AB_EMS = 130,
  AB_DB = 140,
  AB_VESA = 150,
  AB_LOGOFF = 255,
};

// Clue text (null = none) and clue number (0 = none), printed by ab_exit.
extern const char* clue_text;
extern uint32_t clue_num;

// clue_text := a copy of text (text itself when the copy cannot be made).
void ab_clue(const char* text);
// clue_num := n widened with its sign.
void ab_clue_num(int16_t n);

[[noreturn]] void ab_exit(int16_t code);

// A module's fatal exit: ab_clue with clue, then ab_exit with code.
[[noreturn]] void ab_fail(int16_t code, const char* clue);
// The same for a block that could not be allocated (AB_NOMEM); the clue
// names the block.
[[noreturn]] void ab_nomem(const char* clue);

// The goodbye screen of a normal exit; waits for the player.
void exit_screen();

// The program was asked to stop (its window closed, a signal, the end of a
// test script): ends as a confirmed exit does, without waiting on the
// goodbye screen.  Every exit hook runs and the status is 0; a request
// that comes while an exit is already under way finishes that exit.
[[noreturn]] void ab_close();

// No clue text, no clue number.
void ab_reset();
