// SPDX-License-Identifier: GPL-3.0-or-later
// console.h -- text on the graphics screen.
//
// Prints with bitmap fonts into vga_target (320x200, a byte a pixel).
// Callers place every line themselves: set vgaprn.cur_x / cur_y (pixels) or
// use vgaprn_setcursor, set fg and opaque, then vgaprn_printf.  There is no
// wrapping or scrolling; whatever falls off the screen is not drawn.  A
// dialog brackets its work with vgaprn_push ... vgaprn_pop.
//
// Control bytes inside printed text, each followed by its argument byte(s):
//   1 c  foreground colour      2 c  background colour
//   3 f  opaque flag            4 col row  cursor to a cell (from 0)
//   5..8 x  argument ignored
// A colour of 0 cannot be printed this way (0 ends the string).
// Byte 8 (backspace) steps back one cell; 10 and 13 each start a new line.
//
// Fonts are chosen with vgaprn_artfont / vgaprn_fontsel (text/fonts.h).
#pragma once

#include <cstdint>

struct ShapeFont;

// Renders one character at the cursor; returns how far the cursor moved.
using vgaprn_putc_fn = int16_t (*)(int16_t c);

struct VgaprnState {
  int16_t cur_x, cur_y;      // top-left of the next glyph cell, pixels
  int16_t fg;                // foreground colour; -1: random per character
  int16_t bg;                // background colour of opaque mode
  int16_t shade;             // shade pixels of built-in fonts, transparent mode
  int16_t rand_lo, rand_hi;  // range of the random colour
  uint8_t opaque;            // 0: only set pixels are written; else whole cells
  uint8_t proportional;      // loaded fonts: advance by each glyph's width
  int16_t font_kind;         // 1: built-in font, 2: loaded font
  char** artfont;            // the built-in font (kind 1), else null
  ShapeFont* fontp;          // the loaded font (kind 2), else null
  int16_t cell_w, cell_h;    // cell size of the selected font
  int16_t first_code;        // code of the first glyph
  int16_t glyph_count;       // number of glyphs
  int16_t upper;             // fold text to upper case
  int16_t scale_x, scale_y;  // pixel scale of built-in fonts
  vgaprn_putc_fn putc_hook;  // what the string printer calls per byte
  int16_t pending;           // control code awaiting its argument (9: the row of 4)
  int16_t last_char;         // last byte of the string printer
};

extern VgaprnState vgaprn;

// Loaded-font pixel values 0..15 are written as colour_map[value].
extern uint8_t colour_map[16];

// The state of a fresh start: no font, cursor at 0,0, empty state stack,
// the identity colour map.
void vgaprn_reset();

int16_t vgaprn_putc(int16_t c);
void vgaprn_puts(const char* s);
// Formats (standard printf conversions) into 256 bytes, cut to fit, and
// prints the result.
void vgaprn_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Cursor to a cell counted from 1 (0 counts as 1).
void vgaprn_setcursor(int16_t col, int16_t row);
// Visible characters of s: control bytes 1..4 and their arguments don't count.
int16_t vgaprn_strlen(const char* s);
// Prints s centred on the cursor's x.
void vgaprn_center(const char* s);
// Fills the whole target with colour c, in ten blocks that let the idle
// hooks run; cursor to 0,0 and bg := c.
void vgaprn_cls(int16_t c);
// h rows of w characters c, from cell col,row (counted from 1).
void vgaprn_fillcells(int16_t col, int16_t row, int16_t w, int16_t h, int16_t c);

// Saves / restores the state (font, cursor, scale, colours, modes and the
// renderer), five deep.  A push beyond five and a pop of nothing are ignored.
void vgaprn_push();
void vgaprn_pop();

// Built-in fonts are drawn scaled: each font pixel a sx x sy block (at least 1).
void vgaprn_scale(int16_t sx, int16_t sy);
// Chooses the renderer; null means vgaprn_putc.
void vgaprn_set_putc(vgaprn_putc_fn fn);
// Renders each glyph over a black copy one pixel right and down.
int16_t vgaprn_shadow_putc(int16_t c);
void vgaprn_shadow_on();
void vgaprn_shadow_off();
