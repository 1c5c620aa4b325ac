// SPDX-License-Identifier: GPL-3.0-or-later
// screen.h -- the 320x200x256 screen, the drawing target and the palette.
//
// Everything that draws outside the display driver writes through
// vga_target: text, popups, raw blits, the mouse cursor, a picture decoded
// straight to the screen.  Palettes are 256 entries of red, green, blue with
// 6-bit components, as the DAC takes them.
#pragma once

#include <cstdint>

extern const int16_t vga_pitch;   // bytes per line, 320
extern const int16_t vga_height;  // lines, 200

// The visible screen (VGA memory at A000:0000) and the current target.
extern uint8_t* const vga_visible;
extern uint8_t* vga_target;

// Forgets the palette stack and points the target at VGA memory, as at
// start-up: the machine has just been started afresh.
void screen_reset();

// vga_target := the display driver's back buffer (null if it has none yet).
void vga_target_buffer();
// vga_target := VGA memory.
void vga_target_screen();

using Palette = uint8_t[768];

// The VGA BIOS default palette of mode 13h, entries 248..255 black and entry
// 254 a dark olive (25, 25, 8).
extern const Palette& pal_default;

// Through the video BIOS, no retrace wait.  Callers pass count 256, first 0.
void pal_set(const uint8_t* pal, int16_t count, int16_t first);
void pal_get(uint8_t* pal, int16_t count, int16_t first);
// Through the DAC ports, each 128-entry half at the start of a retrace.
void pal_write(const uint8_t* pal);
// Fades the DAC from one palette to another: from twice, steps - 1 blends,
// then to.  tickwait 1 also waits for a BIOS tick after each step.
void pal_fade(const uint8_t* from, const uint8_t* to, int16_t steps, int16_t tickwait);
// Writes from + num * (to - from) / den with pal_write.
void pal_blend(const uint8_t* from, const uint8_t* to, int16_t num, int16_t den);
// 8-bit components to 6-bit, in place.
void pal_to6bit(uint8_t* pal);
// Copies DAC entries 0..127 over 128..255.
void pal_mirror();
// op 1 pushes the DAC palette (five deep), op 2 pops it back.
void pal_stack(int16_t op);
