// SPDX-License-Identifier: GPL-3.0-or-later
// mode.cpp -- the two rule sets, Classic and Extended.
#include "game/mode.h"

#include "game/config.h"
#include "halloffame/hiscs_file.h"

uint8_t& mode_extended = cfg_record.game_mode;

// Any nonzero mode byte counts as Extended, so toggling from a stored 2 gives Classic, and each
// setter writes back exactly 0 or 1.
void mode_set_classic() {
  mode_extended = 0;
  hiscs_def_start = 10000;
  hiscs_def_step = 2000;
  hiscs_def_min = 100;
  hiscs_path = "fpc.dat";
  hiscs_table = "classic";
  hiscs_heading = "*** Classic Fizzpop! Hall Of Fame ***";
  hiscs_open();
}

void mode_set_extended() {
  mode_extended = 1;
  hiscs_def_start = 5000;
  hiscs_def_step = 1000;
  hiscs_def_min = 100;
  hiscs_path = "fp.dat";
  hiscs_table = "extended";
  hiscs_heading = "*** Extended Fizzpop! Hall Of Fame ***";
  hiscs_open();
}

void mode_toggle() {
  if (mode_extended)
    mode_set_classic();
  else
    mode_set_extended();
}

// The flag is tested the same way: start-up passes the stored byte, and a nonzero value of any
// size selects Extended.
void mode_select(int16_t flag) {
  if (flag)
    mode_set_extended();
  else
    mode_set_classic();
}
