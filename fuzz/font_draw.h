// SPDX-License-Identifier: GPL-3.0-or-later
// font_draw.h -- what the font targets do with a loaded font: every code
// printed across the display driver's back buffer (a far block, so a
// glyph drawn outside it is caught), fixed and proportional, opaque and
// not, and at the buffer's edges.
#pragma once

#include "graphics/display.h"
#include "graphics/screen.h"
#include "text/console.h"
#include "text/fonts.h"

inline void font_draw_all(ShapeFont* font) {
  vdr_ensure();
  vga_target_buffer();
  vgaprn_fontsel(font, nullptr);
  char all[256];
  for (int i = 0; i < 255; i++) all[i] = char(i + 1);
  all[255] = 0;
  const int16_t at[][2] = {{0, 0}, {150, 90}, {316, 196}, {-20, -20}, {310, 0}};
  for (uint8_t prop = 0; prop < 2; prop++) {
    vgaprn.proportional = prop;
    vgaprn.opaque = uint8_t(1 - prop);
    for (auto& p : at) {
      vgaprn.cur_x = p[0];
      vgaprn.cur_y = p[1];
      for (int c = 1; c < 256; c++) vgaprn_putc(int16_t(c));
      vgaprn.cur_x = p[0];
      vgaprn.cur_y = p[1];
      vgaprn_puts(all);
    }
  }
  vgaprn_strlen(all);
  vga_target_screen();
}
