// SPDX-License-Identifier: GPL-3.0-or-later
// fonts_glyph.h -- what the files of the font module share: the
// selection of a font's cells and the glyphs the font files are read into.
// Not for other modules (they use text/fonts.h).
#pragma once

#include <cstddef>
#include <cstdint>

struct vgashap;

// Room for a font file's name and folder.
constexpr size_t FONT_NAME_BUF = 260;

// A decimal number as the run-time's strtol reads it, kept to 16 bits.
int16_t font_decimal(const char* s);
// A glyph is a shape block, which must stay below 64 KB.
bool font_glyph_fits(int16_t w, int16_t h);
// A zero-filled glyph, or null when there is no memory for it.
vgashap* font_glyph_new(int16_t w, int16_t h);
// Makes the console's cells those of the font; every selection puts the
// colours and the fill mode back to their defaults.
void font_select(int16_t cell_w, int16_t cell_h, int16_t first, int16_t count, int16_t upper);
