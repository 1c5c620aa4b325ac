// SPDX-License-Identifier: GPL-3.0-or-later
// pictures.cpp -- full-screen pictures: PNG to the compressed LCR form.
//
// Layout: "LCR", 0, width, height, 0 (10 bytes); the palette as 6-bit DAC
// values; the table of height + 1 line offsets; each line as its own LZSS
// stream.
#include <cstdio>

#include "graphics/lzss.h"
#include "mkdata.h"

namespace {

// Each name is looked for as pictures/NAME.png and written as NAME.lcr; a missing one is skipped.
const char* const kPictures[] = {"zemo", "fptitle", "fpplay"};
constexpr int kWidth = 320, kHeight = 200;

std::vector<uint8_t> encode_lcr(const IndexedImage& img) {
  std::vector<uint8_t> out = {'L', 'C', 'R', 0};
  put_word(out, static_cast<uint16_t>(img.width));
  put_word(out, static_cast<uint16_t>(img.height));
  put_word(out, 0);
  // 8-bit components become 6-bit DAC values by dropping the low two bits: 255 becomes 63.
  for (uint8_t c : img.palette) out.push_back(c >> 2);

  const size_t table_at = out.size();
  out.resize(table_at + (img.height + 1) * 4);
  // For a 320-pixel line this scratch buffer holds 362 bytes.
  std::vector<uint8_t> packed(img.width + img.width / 8 + 2);
  // Table entries are little-endian 32-bit offsets from the start of the file.
  auto set_entry = [&](int i, uint32_t v) {
    for (int k = 0; k < 4; k++) out[table_at + i * 4 + k] = static_cast<uint8_t>(v >> (8 * k));
  };
  for (int y = 0; y < img.height; y++) {
    set_entry(y, static_cast<uint32_t>(out.size()));
    uint32_t n = 0;
    lzss_pack(img.pixels.data() + static_cast<size_t>(y) * img.width, img.width, packed.data(),
              packed.size(), &n);
    out.insert(out.end(), packed.begin(), packed.begin() + n);
  }
  // The extra last entry is the end of the data, so line y's length is entry y+1 minus entry y.
  set_entry(img.height, static_cast<uint32_t>(out.size()));
  return out;
}

}  // namespace

bool build_pictures(const std::string& assets, const std::string& out) {
  for (const char* name : kPictures) {
    const std::string src = assets + "/pictures/" + name + ".png";
    if (!file_exists(src)) continue;
    IndexedImage img;
    if (!png_read_indexed(src, &img)) return false;
    // Only 320 by 200 pictures are accepted; any other size stops the build.
    if (img.width != kWidth || img.height != kHeight) {
      std::fprintf(stderr, "mkdata: %s: must be %dx%d, is %dx%d\n", src.c_str(), kWidth, kHeight,
                   img.width, img.height);
      return false;
    }
    if (!write_file(out + "/" + name + ".lcr", encode_lcr(img))) return false;
  }
  return true;
}
