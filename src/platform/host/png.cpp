// SPDX-License-Identifier: GPL-3.0-or-later
// png.cpp -- the PNG writer for screen shots of both hosts.
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/host/render.h"

namespace {

// Writes a PNG file whose header and rows `body` writes.  libpng reports
// errors by longjmp: body must hold nothing that needs destroying.
template <class Body>
bool png_file(const std::string& path, Body body) {
  // Returns false if the file cannot be opened, if libpng cannot create its structs, or if libpng
  // longjmps back to the setjmp on an error; in each case the structs are freed and the file
  // closed. On success, the result depends on fclose.
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  body(png, info);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(fp) == 0;
}

}  // namespace

bool png_write(const std::string& path, const uint32_t* rgb, int w, int h) {
  // The row buffer is built before the setjmp in png_file, so a longjmp out of body skips no
  // destructor.
  std::vector<uint8_t> row(size_t(w) * 3);
  return png_file(path, [&](png_structp png, png_infop info) {
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        // Splits 0x00RRGGBB into its red, green and blue bytes.
        uint32_t c = rgb[y * w + x];
        row[x * 3] = uint8_t(c >> 16);
        row[x * 3 + 1] = uint8_t(c >> 8);
        row[x * 3 + 2] = uint8_t(c);
      }
      png_write_row(png, row.data());
    }
  });
}

bool png_write_indexed(const std::string& path, const uint8_t* pixels, int w, int h, const uint32_t* palette,
                       int colours) {
  // Only the first `colours` entries, at most 256, are filled and handed to png_set_PLTE.
  png_color entries[256];
  for (int i = 0; i < colours && i < 256; i++)
    entries[i] = png_color{uint8_t(palette[i] >> 16), uint8_t(palette[i] >> 8), uint8_t(palette[i])};
  return png_file(path, [&](png_structp png, png_infop info) {
    // 16 colours fit in 4 bits a pixel.
    int depth = colours <= 16 ? 4 : 8;
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, entries, colours);
    png_write_info(png, info);
    // Packing lets each row be given as one byte per pixel while it is written as two pixels per
    // byte.
    if (depth < 8) png_set_packing(png);
    for (int y = 0; y < h; y++) png_write_row(png, pixels + size_t(y) * size_t(w));
  });
}

// Scales the picture to SHOT_W x SHOT_H through the identity palette `same`, so scale_rect copies
// palette indices one byte each and the PNG carries the real palette. A 640x400 text picture
// scales by 2.5 x 3, so the ScaleMap alternates its column widths.
bool picture_shot_write(const std::string& path, const IndexedPicture& pic) {
  ScaleMap map;
  scale_map(&map, pic.w, pic.h, SHOT_W, SHOT_H);
  uint32_t same[256];
  for (int i = 0; i < 256; i++) same[i] = uint32_t(i);
  std::vector<uint8_t> big(size_t(SHOT_W) * SHOT_H);
  scale_rect(map, pic.pixels.data(), same, 1, big.data(), SHOT_W, PixelRect{0, 0, pic.w, pic.h});
  return png_write_indexed(path, big.data(), SHOT_W, SHOT_H, pic.palette, pic.colours);
}
