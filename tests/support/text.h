// SPDX-License-Identifier: GPL-3.0-or-later
// text.h -- a machine with the modules under the text console and the
// console itself at their start-up state, drawing on VGA memory, and ways
// to read back what it drew.
#pragma once

#include <string>

#include "graphics/screen.h"
#include "support/module_test.h"
#include "text/console.h"
#include "text/fonts.h"

// The n characters of the selected built-in font drawn in colour ink from
// pixel (x, y) of a 320x200 screen, one cell apart; '?' where a cell shows
// no glyph.
inline std::string screen_text(const uint8_t* screen, int x, int y, int n, uint8_t ink) {
  std::string s;
  for (int i = 0; i < n; i++) {
    char found = '?';
    for (int code = vgaprn.first_code; code < vgaprn.first_code + vgaprn.glyph_count && found == '?'; code++) {
      const char* art = vgaprn.artfont[10 + code - vgaprn.first_code];
      bool same = true;
      for (int r = 0; r < vgaprn.cell_h && same; r++)
        for (int c = 0; c < vgaprn.cell_w && same; c++) {
          int px = x + i * vgaprn.cell_w + c, py = y + r;
          bool inked = px >= 0 && px < 320 && py >= 0 && py < 200 && screen[py * 320 + px] == ink;
          same = (art[r * vgaprn.cell_w + c] == ART_INK) == inked;
        }
      if (same) found = char(code);
    }
    s += found;
  }
  return s;
}

class TextTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    screen_reset();
    vgaprn_reset();
  }

  uint8_t px(int x, int y) const { return vga()[y * 320 + x]; }

  // The w x h pixels at (x, y), a row a line: '.' for colour 0, hex digits
  // for 1..15, '#' for anything higher.
  std::string picture(int x, int y, int w, int h) const {
    std::string s;
    for (int r = 0; r < h; r++) {
      for (int c = 0; c < w; c++) {
        uint8_t v = px(x + c, y + r);
        s += v == 0 ? '.' : v < 16 ? "0123456789abcdef"[v] : '#';
      }
      s += '\n';
    }
    return s;
  }

  // The n characters of the selected built-in font drawn in colour ink
  // from pixel (x, y), one cell apart; '?' where a cell shows no glyph.
  std::string text_at(int x, int y, int n, uint8_t ink) const { return screen_text(vga(), x, y, n, ink); }

  // A glyph of the selected built-in font as picture() shows it drawn in
  // colour ink on colour paper (both 0..15).
  static std::string glyph_picture(int code, uint8_t ink, uint8_t paper = 0) {
    const char* art = vgaprn.artfont[10 + code - vgaprn.first_code];
    const char* digit = "0123456789abcdef";
    std::string s;
    for (int r = 0; r < vgaprn.cell_h; r++) {
      for (int c = 0; c < vgaprn.cell_w; c++) {
        uint8_t v = art[r * vgaprn.cell_w + c] == ART_INK ? ink : paper;
        s += v == 0 ? '.' : digit[v];
      }
      s += '\n';
    }
    return s;
  }
};
