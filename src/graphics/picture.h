// SPDX-License-Identifier: GPL-3.0-or-later
// picture.h -- full-screen pictures in LCR files.
//
// A 10-byte header (magic "LCR" for the compressed form, width, height),
// the 768-byte palette, then either a table of line offsets and one LZSS
// stream per line, or (any other magic) the raw pixels.  One picture is
// open at a time; any rectangle of it decodes into memory.
#pragma once

#include <cstdint>

#include "graphics/shape.h"

// Forgets the open picture without freeing its buffers or closing its
// file: the machine has just been started afresh.
void rixfile_reset();
// Returns 0; a missing file ends the program.
int16_t rixfile_open(const char* name);
void rixfile_palette(uint8_t* pal);
// Writes the w x h rectangle at (x, y) row after row with no gaps.  Rows
// below the picture and columns right of it come out as 0.
void rixfile_decode(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t* dst);
void rixfile_getshape(uint16_t x, uint16_t y, uint16_t w, uint16_t h, vgashap* dst);
int16_t rixfile_getpixel(uint16_t x, uint16_t y);
void rixfile_close();
