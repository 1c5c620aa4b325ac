// SPDX-License-Identifier: GPL-3.0-or-later
// png_read.cpp -- indexed PNG input for the data builder.
#include <png.h>

#include <cstdio>
#include <memory>

#include "mkdata.h"

namespace {

// Releases the libpng read and info structs when it leaves scope, including on the error return
// after the longjmp.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

bool fail(const std::string& path, const char* why) {
  std::fprintf(stderr, "mkdata: %s: %s\n", path.c_str(), why);
  return false;
}

}  // namespace

bool png_read_indexed(const std::string& path, IndexedImage* image) {
  // The file is closed on every return; it is declared before the reader, so it outlives it.
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return fail(path, "cannot read");
  uint8_t sig[8];
  if (std::fread(sig, 1, 8, file.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0)
    return fail(path, "not a PNG file");

  PngReader r;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!r.png) return fail(path, "out of memory");
  r.info = png_create_info_struct(r.png);
  if (!r.info) return fail(path, "out of memory");
  // Later libpng errors longjmp back here, so every libpng call below may return through this
  // line.
  if (setjmp(png_jmpbuf(r.png))) return fail(path, "damaged PNG file");

  png_init_io(r.png, file.get());
  // The eight signature bytes were already read by hand, and this tells libpng to skip them.
  png_set_sig_bytes(r.png, 8);
  png_read_info(r.png, r.info);
  if (png_get_color_type(r.png, r.info) != PNG_COLOR_TYPE_PALETTE)
    return fail(path, "not an indexed (palette) PNG");
  png_set_packing(r.png);  // 1, 2 and 4-bit indices to one byte each
  png_read_update_info(r.png, r.info);

  const int width = static_cast<int>(png_get_image_width(r.png, r.info));
  const int height = static_cast<int>(png_get_image_height(r.png, r.info));
  // The 32767 cap keeps the sizes in int and in the 16-bit words the builders write.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
    return fail(path, "picture size out of range");
  // After packing each row must be one byte per pixel; anything else is refused rather than
  // misread.
  if (png_get_rowbytes(r.png, r.info) != static_cast<size_t>(width))
    return fail(path, "unexpected pixel layout");
  png_colorp colours = nullptr;
  int count = 0;
  png_get_PLTE(r.png, r.info, &colours, &count);

  image->width = width;
  image->height = height;
  // The palette is always 768 bytes; entries past the file's colour count stay black.
  image->palette.assign(768, 0);
  for (int i = 0; i < count && i < 256; i++) {
    image->palette[i * 3 + 0] = colours[i].red;
    image->palette[i * 3 + 1] = colours[i].green;
    image->palette[i * 3 + 2] = colours[i].blue;
  }
  image->pixels.assign(static_cast<size_t>(width) * height, 0);
  std::vector<png_bytep> rows(height);
  // Row pointers aim straight into pixels, so libpng decodes into the image without a copy.
  for (int y = 0; y < height; y++) rows[y] = image->pixels.data() + static_cast<size_t>(y) * width;
  png_read_image(r.png, rows.data());
  png_read_end(r.png, nullptr);
  return true;
}
