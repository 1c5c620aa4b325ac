// SPDX-License-Identifier: GPL-3.0-or-later
// render.cpp -- turns what the machine shows into pixels, for both hosts.
#include <algorithm>
#include <cstring>

#include "platform/host/render.h"

namespace {

// The 16 text colours of the colour adapter.
const uint32_t text_colours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Widens a 6-bit DAC value to 8 bits by copying its top two bits into the low two: 63 gives 252 |
// 3 = 255, 32 gives 128 | 2 = 130, and 0 stays 0.
uint32_t dac_rgb(const uint8_t* e) {
  auto c = [](uint8_t v) { return uint32_t(((v & 63) << 2) | ((v & 63) >> 4)); };
  return c(e[0]) << 16 | c(e[1]) << 8 | c(e[2]);
}

// One character cell of the text screen, in colour numbers, into a
// 640-pixel-wide picture.
void text_cell(const HostFrame& f, int col, int row, uint8_t* out) {
  // The cell's top left is pixel (col * 8, row * 16) of the picture; fg and bg are indices into
  // text_colours.
  const uint8_t* font = font8x16();
  uint8_t ch = f.cells[(row * 80 + col) * 2];
  uint8_t attr = f.cells[(row * 80 + col) * 2 + 1];
  // XOR with 0x77 swaps the three colour bits of foreground and background while leaving the
  // intensity and blink bits alone: 0x07 becomes 0x70.
  if (col == f.mouse_col && row == f.mouse_row) attr ^= 0x77;  // the driver's pointer
  uint8_t fg = attr & 15;
  // With blinking enabled, bit 7 is the blink bit, so the background gets three bits; without it,
  // all four bits give the bright backgrounds.
  uint8_t bg = (attr >> 4) & (f.blink_enabled ? 7 : 15);
  // In the hidden phase, a blinking character is drawn in its background colour.
  if (f.blink_enabled && (attr & 0x80) && !f.blink_visible) fg = bg;
  bool cursor = f.cursor_visible && col == f.cursor_col && row == f.cursor_row;
  for (int y = 0; y < 16; y++) {
    uint8_t bits = font[ch * 16 + y];
    // The cursor's scan lines count in an 8-line cell.
    if (cursor && y / 2 >= f.cursor_start && y / 2 <= f.cursor_end) bits = 0xFF;
    uint8_t* p = out + (row * 16 + y) * 640 + col * 8;
    for (int x = 0; x < 8; x++) p[x] = (bits & (0x80 >> x)) ? fg : bg;
  }
}

}  // namespace

// A mode change or an empty picture forces a full redraw, since the resized pixels hold nothing
// valid. The changed map is indexed row * cols + col, cols being 80 in text mode and 20 in mode
// 13h.
void picture_update(IndexedPicture* pic, const HostFrame& f, bool all) {
  if (pic->text != f.text || pic->pixels.empty()) all = true;
  pic->text = f.text;
  pic->w = f.text ? 640 : 320;
  pic->h = f.text ? 400 : 200;
  pic->pixels.resize(size_t(pic->w) * pic->h);
  const uint8_t* changed = all ? nullptr : f.changed;
  const int cols = cell_cols(f.text);
  if (f.text) {
    pic->colours = 16;
    std::copy(text_colours, text_colours + 16, pic->palette);
    for (int row = 0; row < CELL_ROWS; row++)
      for (int col = 0; col < cols; col++)
        if (!changed || changed[row * cols + col]) text_cell(f, col, row, pic->pixels.data());
    return;
  }
  pic->colours = 256;
  for (int i = 0; i < 256; i++) pic->palette[i] = dac_rgb(f.dac + i * 3);
  if (!changed) {
    // 64000 bytes is the whole 320x200 screen.
    std::memcpy(pic->pixels.data(), f.pixels, 64000);
    return;
  }
  for (int row = 0; row < CELL_ROWS; row++)
    for (int col = 0; col < cols; col++) {
      if (!changed[row * cols + col]) continue;
      // A mode 13h cell is 16 pixels wide and 8 rows tall, copied one row at a time.
      for (int y = row * 8; y < row * 8 + 8; y++)
        std::memcpy(&pic->pixels[y * 320 + col * 16], f.pixels + y * 320 + col * 16, 16);
    }
}

// A fresh picture, fully drawn, is mapped through its palette one pixel at a time.
void frame_to_rgb(const HostFrame& f, std::vector<uint32_t>* out, int* w, int* h) {
  IndexedPicture pic;
  picture_update(&pic, f, true);
  *w = pic.w;
  *h = pic.h;
  out->resize(pic.pixels.size());
  for (size_t i = 0; i < pic.pixels.size(); i++) (*out)[i] = pic.palette[pic.pixels[i]];
}
