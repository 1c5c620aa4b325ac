// SPDX-License-Identifier: GPL-3.0-or-later
// LCR pictures: both forms, rectangles, the line cache, the fatal messages
// and damaged files.
#include "graphics/picture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "diag/abort.h"
#include "support/graphics.h"
#include "graphics/lzss.h"
#include "platform/dos.h"

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

Bytes pack_line(const uint8_t* p, size_t n) {
  Bytes out(n + n / 8 + 2);
  uint32_t got = 0;
  lzss_pack(p, n, out.data(), out.size(), &got);
  out.resize(got);
  return out;
}

// A picture file: compressed lines are given as ready streams so a test
// can damage them.
Bytes lcr_file(int w, int h, const std::vector<Bytes>& lines, const Bytes& pal) {
  Bytes b = {'L', 'C', 'R', 0};
  put16(b, w);
  put16(b, h);
  put16(b, 0);
  b.insert(b.end(), pal.begin(), pal.end());
  uint32_t at = static_cast<uint32_t>(b.size() + (h + 1) * 4);
  for (int y = 0; y <= h; y++) {
    put16(b, at);
    put16(b, at >> 16);
    if (y < h) at += static_cast<uint32_t>(lines[y].size());
  }
  for (const Bytes& l : lines) b.insert(b.end(), l.begin(), l.end());
  return b;
}

Bytes raw_file(int w, int h, const Bytes& pixels, const Bytes& pal) {
  Bytes b = {'P', 'I', 'X', 0};
  put16(b, w);
  put16(b, h);
  put16(b, 0);
  b.insert(b.end(), pal.begin(), pal.end());
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

Bytes pattern(int w, int h) {
  Bytes p(w * h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p[y * w + x] = static_cast<uint8_t>((x / 7) * 3 + y + (x == y ? 100 : 0));
  return p;
}

Bytes palette() {
  Bytes pal(768);
  for (int i = 0; i < 768; i++) pal[i] = static_cast<uint8_t>(i % 64);
  return pal;
}

class Pictures : public GfxTest {
 protected:
  // Writes both forms of a w x h picture and returns their paths.
  std::pair<std::string, std::string> both(int w, int h) {
    Bytes px = pattern(w, h);
    std::vector<Bytes> lines;
    for (int y = 0; y < h; y++) lines.push_back(pack_line(&px[y * w], w));
    std::string c = dir() + "/packed.lcr", r = dir() + "/raw.lcr";
    write_bytes(c, lcr_file(w, h, lines, palette()));
    write_bytes(r, raw_file(w, h, px, palette()));
    return {c, r};
  }
  void TearDown() override {
    rixfile_close();
    GfxTest::TearDown();
  }
};

TEST_F(Pictures, BothFormsDecodeAWholeScreen) {
  auto [packed, raw] = both(320, 200);
  const Bytes expect = pattern(320, 200);
  for (const std::string& path : {packed, raw}) {
    EXPECT_EQ(rixfile_open(path.c_str()), 0);
    Bytes pal(768, 0xAA);
    rixfile_palette(pal.data());
    EXPECT_EQ(pal, palette());
    Bytes screen(64000 + 1, 0xCD);
    rixfile_decode(0, 0, 320, 200, screen.data());
    EXPECT_EQ(screen.back(), 0xCD) << path;  // exactly 64000 bytes written
    screen.pop_back();
    EXPECT_EQ(screen, expect) << path;
    EXPECT_EQ(rixfile_getpixel(17, 17), expect[17 * 320 + 17]);
    EXPECT_EQ(rixfile_getpixel(300, 5), expect[5 * 320 + 300]);

    Bytes shape(4 + 6);
    vgashap* v = reinterpret_cast<vgashap*>(shape.data());
    rixfile_getshape(100, 150, 3, 2, v);
    EXPECT_EQ(v->width, 3);
    EXPECT_EQ(v->height, 2);
    EXPECT_EQ(v->pixels[4], expect[151 * 320 + 101]);
    rixfile_close();
  }
}

TEST_F(Pictures, RectanglesPastThePictureReadAsZero) {
  auto [packed, raw] = both(8, 4);
  const Bytes px = pattern(8, 4);
  for (const std::string& path : {packed, raw}) {
    rixfile_open(path.c_str());
    Bytes out(6 * 3, 0xCD);
    rixfile_decode(5, 2, 6, 3, out.data());  // three columns and one row outside
    Bytes expect = {px[21], px[22], px[23], 0, 0, 0, px[29], px[30], px[31], 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(out, expect) << path;
    EXPECT_EQ(rixfile_getpixel(8, 0), 0);
    EXPECT_EQ(rixfile_getpixel(0, 4), 0);
    rixfile_close();
  }
}

TEST_F(Pictures, WithoutAnOpenPictureNothingHappens) {
  Bytes pal(768, 0xAA);
  rixfile_palette(pal.data());
  EXPECT_EQ(pal, Bytes(768, 0xAA));
  rixfile_close();
  Exit e = run_to_exit([&] { rixfile_open((dir() + "/nosuch.lcr").c_str()); });
  EXPECT_EQ(e.status, AB_NOFILE);
  EXPECT_EQ(e.clue, "rixfile: " + dir() + "/nosuch.lcr");
}

TEST_F(Pictures, ALineIsDecodedOnceAndAllocationFailuresNameTheBlock) {
  auto [packed, raw] = both(320, 200);
  rixfile_open(packed.c_str());
  Bytes row(320);
  rixfile_decode(0, 3, 320, 1, row.data());
  // Packed while there is memory: the coder takes its own from the far heap.
  const Bytes px = pattern(320, 200);
  const uint32_t len4 = static_cast<uint32_t>(pack_line(&px[4 * 320], 320).size());
  exhaust_far_memory();
  // The cached line needs no new block...
  rixfile_decode(10, 3, 20, 1, row.data());
  EXPECT_EQ(row[0], px[3 * 320 + 10]);
  // ...any other line does.
  Exit e = run_to_exit([&] { rixfile_decode(0, 4, 320, 1, row.data()); });
  EXPECT_EQ(e.status, AB_NOMEM);
  EXPECT_EQ(e.clue, "rixfile: input");
  EXPECT_EQ(e.num, len4);
  e = run_to_exit([&] { rixfile_getpixel(0, 5); });
  EXPECT_EQ(e.clue, "rixfile: getpixel");
  rixfile_close();
  exhaust_far_memory();  // what closing gave back
  e = run_to_exit([&] { rixfile_open(packed.c_str()); });
  EXPECT_EQ(e.status, AB_NOMEM);
  EXPECT_EQ(e.clue, "rixfile: llutable/oneline");
}

TEST_F(Pictures, DamagedLinesGiveWrongPixelsOnly) {
  const int w = 16;
  Bytes ones(w, 1), twos(w, 2);
  Bytes longline(40, 9);
  std::vector<Bytes> lines = {
      pack_line(Bytes(5, 7).data(), 5),       // short first line: the rest is 0
      pack_line(longline.data(), 40),          // too long: cut at the width
      pack_line(Bytes(3, 4).data(), 3),        // short: the rest from the line before
      pack_line(twos.data(), w),
  };
  std::string path = dir() + "/damaged.lcr";
  Bytes file = lcr_file(w, 6, {lines[0], lines[1], lines[2], lines[3], {}, {}}, palette());
  // Line 4 lies a little past the end of the file, line 5 far past it.
  const size_t table = 778;
  auto get = [&](int i) {
    uint32_t v;
    std::memcpy(&v, &file[table + 4 * i], 4);
    return v;
  };
  auto set = [&](int i, uint32_t v) { std::memcpy(&file[table + 4 * i], &v, 4); };
  const uint32_t end = get(4);
  set(5, end + 100);
  set(6, end + 100 + 0x100000);
  write_bytes(path, file);
  rixfile_open(path.c_str());
  Bytes out(w * 5);
  rixfile_decode(0, 0, w, 5, out.data());
  Bytes expect;
  for (int x = 0; x < w; x++) expect.push_back(x < 5 ? 7 : 0);
  for (int x = 0; x < w; x++) expect.push_back(9);
  for (int x = 0; x < w; x++) expect.push_back(x < 3 ? 4 : 9);
  for (int x = 0; x < w; x++) expect.push_back(2);
  for (int x = 0; x < w; x++) expect.push_back(2);  // nothing read: line 3 stays
  EXPECT_EQ(out, expect);
  // The block for line 5 is more than memory can give.
  Exit e = run_to_exit([&] { rixfile_decode(0, 5, w, 1, out.data()); });
  EXPECT_EQ(e.status, AB_NOMEM);
  EXPECT_EQ(e.num, 0x100000u);
  rixfile_close();

  // A table that runs backwards asks for a wrapped-round length.
  file = lcr_file(w, 1, {pack_line(ones.data(), w)}, palette());
  file[table + 4] = 0;
  file[table + 5] = 0;
  write_bytes(path, file);
  rixfile_open(path.c_str());
  e = run_to_exit([&] { rixfile_decode(0, 0, w, 1, out.data()); });
  EXPECT_EQ(e.status, AB_NOMEM);
  EXPECT_GT(e.num, 0x80000000u);
}

TEST_F(Pictures, ATableCutShortByTheFileEnd) {
  // Height 1000, but the file ends inside the line table.
  Bytes b = {'L', 'C', 'R', 0};
  put16(b, 320);
  put16(b, 1000);
  put16(b, 0);
  Bytes pal = palette();
  b.insert(b.end(), pal.begin(), pal.end());
  b.insert(b.end(), {0x10, 0x03, 0, 0, 0x20, 0x03});
  std::string path = dir() + "/short.lcr";
  write_bytes(path, b);
  rixfile_open(path.c_str());
  Bytes out(320 * 3, 0xCD);
  rixfile_decode(0, 0, 320, 1, out.data());  // its data lies past the end
  rixfile_decode(0, 2, 320, 2, out.data() + 320);  // entries read as 0: empty lines
  EXPECT_EQ(out, Bytes(320 * 3, 0));
  // Line 1 runs from offset 800 back to 0: a length no block can have.
  Exit e = run_to_exit([&] { rixfile_decode(0, 1, 320, 1, out.data()); });
  EXPECT_EQ(e.status, AB_NOMEM);
}

}  // namespace
