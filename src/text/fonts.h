// SPDX-License-Identifier: GPL-3.0-or-later
// fonts.h -- the console's fonts: two built in, others loaded from files.
//
// A built-in font (ArtFont) is an array of strings: 0 the preparation mark
// ("I" once converted), 1..4 cell width, cell height, first code and glyph
// count in decimal, 5 flags ("U": fold to upper case), 6 the name, 7..9
// unused, then one string of art per glyph: width x height characters, row
// by row, '*' ink, '.' shade, ' ' blank.  The first selection converts the
// art in place to the values ART_INK, ART_SHADE and ART_BLANK.
//
// A loaded font (ShapeFont) holds a shape per character code, drawn through
// colour_map (text/console.h).  Two file forms:
//   name.fnt + name.gsk + name.gso, in the folder VTXFONTS names (else ".");
//   name.vtf, in the current folder or along the folder list in VTXFONTS.
// A missing file or no memory ends the program through ab_exit.
#pragma once

#include <cstdint>

struct vgashap;

using ArtFont = char*[];

enum : uint8_t { ART_BLANK = 0, ART_INK = 1, ART_SHADE = 2 };

// "TRS-80 Model 100", 6x8, and "Vic-20", 8x8 (the default); codes 32..127.
extern ArtFont font_trs80;
extern ArtFont font_vic20;

struct ShapeFont {
  uint8_t loaded;    // 1 once loaded
  int16_t width;     // cell width: advance of fixed-pitch text
  int16_t height;    // cell height: line spacing
  int16_t count;     // glyph slots
  int16_t first;     // code of slot 0
  int16_t upper;     // fold text to upper case
  vgashap** shapes;  // count glyphs, null where there is none
};

// Prepares (once) and selects a built-in font; null is ignored.
void vgaprn_artfont(ArtFont font);
// Prepares both built-in fonts, leaving font_vic20 selected.
void vgaprn_fonts_init();

// Loads name.fnt with its glyph pair, unless font is loaded already.
void vgaprn_font_load(ShapeFont* font, const char* name);
// Loads name.vtf, replacing what font held.
void loadvtf(ShapeFont* font, const char* name);
// Frees a loaded font's glyphs.
void vgaprn_font_free(ShapeFont* font);
// Selects a loaded font, loading name.fnt first if it is not loaded.
void vgaprn_fontsel(ShapeFont* font, const char* name);
