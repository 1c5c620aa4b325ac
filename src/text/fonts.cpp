// SPDX-License-Identifier: GPL-3.0-or-later
// fonts.cpp -- choosing a font and freeing a loaded one; the pieces that the
// built-in fonts (fonts_builtin.cpp) and the two font files (fonts_fnt.cpp,
// fonts_vtf.cpp) share.
#include "text/fonts.h"

#include <cstdlib>

#include "graphics/shape.h"
#include "platform/dos.h"
#include "text/console.h"
#include "text/fonts_glyph.h"

int16_t font_decimal(const char* s) { return int16_t(std::strtol(s, nullptr, 10)); }

// The 4 is the shape block's header beside w*h pixel bytes: a 255x256 glyph needs 65284 bytes and
// fits, while 256x256 needs 65540 and does not.
bool font_glyph_fits(int16_t w, int16_t h) { return w >= 0 && h >= 0 && int32_t(w) * h + 4 <= 0xFFFF; }

vgashap* font_glyph_new(int16_t w, int16_t h) {
  // farcalloc zero-fills, so every pixel starts as 0, which the font readers rely on when a
  // glyph's data ends early.
  auto* g = static_cast<vgashap*>(farcalloc(1, uint32_t(w) * uint32_t(h) + 4));
  if (g) {
    g->width = w;
    g->height = h;
  }
  return g;
}

void font_select(int16_t cell_w, int16_t cell_h, int16_t first, int16_t count, int16_t upper) {
  vgaprn.cell_w = cell_w;
  vgaprn.cell_h = cell_h;
  vgaprn.first_code = first;
  vgaprn.glyph_count = count;
  vgaprn.upper = upper;
  vgaprn.fg = 15;
  vgaprn.bg = 0;
  vgaprn.shade = 8;
  vgaprn.rand_lo = 7;
  vgaprn.rand_hi = 8;
  vgaprn.opaque = 0;
}

void vgaprn_font_free(ShapeFont* font) {
  // A font that was never loaded is left alone, and a second free does nothing because loaded is
  // cleared below.
  if (!font || !font->loaded) return;
  if (font->shapes) {
    for (int16_t i = 0; i < font->count; i++) farfree(font->shapes[i]);
    farfree(font->shapes);
    font->shapes = nullptr;
  }
  font->loaded = 0;
}

void vgaprn_fontsel(ShapeFont* font, const char* name) {
  if (!font) return;
  // Loading comes first so that font_select copies the width, height and codes read from the file.
  if (!font->loaded) vgaprn_font_load(font, name);
  vgaprn.font_kind = 2;
  vgaprn.fontp = font;
  vgaprn.artfont = nullptr;
  font_select(font->width, font->height, font->first, font->count, font->upper);
}
