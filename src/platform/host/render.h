// SPDX-License-Identifier: GPL-3.0-or-later
// render.h -- what the hosts share to draw the screen: its pixels and the
// machine's font, the paletted picture a window keeps up to date cell by
// cell, scaled with our own nearest-neighbour scaler, the rectangles that
// changed, and screen shots as PNG files.
//
// Used by the hosts (render.cpp, scale.cpp, png.cpp and font8x16.cpp beside
// it); nothing here knows SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host.h"

// Renders a frame to 0x00RRGGBB pixels: 320x200 for mode 13h, 640x400 for
// text (8x16 cells).
void frame_to_rgb(const HostFrame& f, std::vector<uint32_t>* out, int* w, int* h);
// Writes pixels as a PNG file; false on failure.
bool png_write(const std::string& path, const uint32_t* rgb, int w, int h);
// Writes palette indices as a paletted PNG file with `colours` entries of
// 0x00RRGGBB; false on failure.
bool png_write_indexed(const std::string& path, const uint8_t* pixels, int w, int h, const uint32_t* palette,
                       int colours);
// The machine's 8x16 font, 16 bytes per character of code page 437.
const uint8_t* font8x16();

// The screen in palette indices: 320x200 through the DAC's 256 colours in
// mode 13h, 640x400 through the 16 text colours in text mode.
struct IndexedPicture {
  bool text = false;
  int w = 0, h = 0;
  std::vector<uint8_t> pixels;
  uint32_t palette[256] = {};  // 0x00RRGGBB
  int colours = 0;             // entries in use: 256 or 16
};

// Brings pic up to date with f: only the cells that f flags as changed, or
// the whole screen when `all` is set, f flags none, or pic shows the other
// mode.  The palette is always taken.
void picture_update(IndexedPicture* pic, const HostFrame& f, bool all);

// A rectangle of a picture or window, in pixels (or cells), x and y its
// top left corner.
struct PixelRect {
  int x, y, w, h;
};

// The changed cells of a cols x rows map as rectangles that cover exactly
// those cells, without overlap: runs along each row, and runs of the same
// span on the rows below merged into one.
void changed_rects(const uint8_t* changed, int cols, int rows, std::vector<PixelRect>* out);

// Where a src_w x src_h picture lands when scaled to w x h by nearest
// neighbour: source column s covers columns col[s] up to col[s + 1], the
// same for rows.  Each source pixel is w / src_w or one more pixel wide,
// the wider ones spread evenly; a whole-number ratio (1600x1200 from
// 320x200: 5 by 6) gives every pixel the same size.  Output pixel d shows
// source pixel d * src_w / w, rounded down, as the mouse mapping assumes.
struct ScaleMap {
  int src_w = 0, src_h = 0, w = 0, h = 0;
  std::vector<int> col, row;
};
void scale_map(ScaleMap* m, int src_w, int src_h, int w, int h);

// Palette lookup and scaling in one pass: the source rectangle r of
// `src` (src_w bytes a row) is drawn into `dst` (the scaled picture's top
// left corner, `pitch` bytes a row) as pixels of `bytes` bytes (1 to 4)
// whose values are pal[index].  Returns where it went, in output pixels.
PixelRect scale_rect(const ScaleMap& m, const uint8_t* src, const uint32_t* pal, int bytes, uint8_t* dst,
                     ptrdiff_t pitch, const PixelRect& r);

// A screen shot (Ctrl+F5 in the window and on the page): the picture as a
// paletted PNG of SHOT_W x SHOT_H, each pixel of mode 13h 5 wide and 6
// tall, scaled as the window shows it.  False when it cannot be written.
constexpr int SHOT_W = 1600, SHOT_H = 1200;
bool picture_shot_write(const std::string& path, const IndexedPicture& pic);
