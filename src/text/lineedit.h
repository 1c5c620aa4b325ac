// SPDX-License-Identifier: GPL-3.0-or-later
// lineedit.h -- the blinking-cell wait and the one-line editor.
//
// Both draw with the text console at its cursor, in its fg and bg, on
// whatever vga_target is, and leave fg, bg, opaque and colour_map as they
// found them (proportional is left at 0).
#pragma once

#include <cstdint>

using lineedit_test_fn = int16_t (*)();

// Editor flags.
enum : uint16_t {
  GETS_LETTERS = 0x0001,
  GETS_DIGITS = 0x0002,
  GETS_OTHERS = 0x0004,  // other printable characters, the space among them
  GETS_SPACE = 0x0008,
  GETS_UPPER = 0x0100,
  GETS_LOWER = 0x0200,   // after GETS_UPPER, so both give lower case
  GETS_PASSWORD = 0x0400,
  GETS_FULL_ENDS = 0x0800,
  GETS_AT_END = 0x1000,
  GETS_REPLACE = 0x2000,
  GETS_OVERWRITE = 0x4000,
};

// Shows ch at the cursor, inverted for inv_ticks ticks and normal for
// norm_ticks in turn (normal for the first tick), until test returns
// nonzero; returns that value, with the cell left drawn normally.
int16_t vgaprn_blinkwait(int16_t ch, int16_t inv_ticks, int16_t norm_ticks, lineedit_test_fn test);

// Edits buf in a field of len characters (at most 59) at the cursor.  buf
// must hold len + 2 bytes.  Null functions mean key_waiting, key_get and
// key_waiting.  Returns 13 (Enter, and F1..F10, Up, Down, PgUp, PgDn), 27
// (Esc), or with GETS_FULL_ENDS the character typed into a full field.
int16_t vgaprn_gets(char* buf, int16_t len, uint16_t flags, lineedit_test_fn avail,
                    lineedit_test_fn getkey, lineedit_test_fn blinktest);
