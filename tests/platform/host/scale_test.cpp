// SPDX-License-Identifier: GPL-3.0-or-later
// Our scaler and the changed rectangles: every pixel of the picture lands
// in its own cell of the window, sharp, and what changed is drawn exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/host/render.h"

namespace {

// A pattern whose neighbours all differ, across and down.
uint8_t pattern(int x, int y) { return uint8_t(x + 3 * y); }

// The 320x200 source picture, row-major with a stride of 320.
std::vector<uint8_t> pattern_picture() {
  std::vector<uint8_t> p(64000);
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) p[y * 320 + x] = pattern(x, y);
  return p;
}

// A palette that maps each index to itself, so a 4-byte output pixel holds the source index and
// can be compared with pattern directly.
uint32_t identity[256];
const uint32_t* same() {
  for (int i = 0; i < 256; i++) identity[i] = uint32_t(i);
  return identity;
}

}  // namespace

TEST(Scale, EveryPixelLandsInItsOwnCell) {
  const struct {
    int w, h;
    const char* what;
  } sizes[] = {
      {960, 720, "3x by 3.6x: the 960x720 window"},
      {1600, 1200, "5x by 6x: whole numbers both ways"},
      {1001, 750, "an odd size of fit"},
      {320, 240, "the smallest window"},
  };
  std::vector<uint8_t> src = pattern_picture();
  for (auto& c : sizes) {
    ScaleMap m;
    scale_map(&m, 320, 200, c.w, c.h);
    // The fill value is not among the palette's values 0..255, so any window pixel that scale_rect
    // leaves unwritten fails the comparison below.
    std::vector<uint32_t> out(size_t(c.w) * c.h, 0xDEADBEEF);
    // The pitch is c.w * 4 bytes, with no padding. Scaling the whole source must report the whole
    // window as drawn.
    PixelRect r = scale_rect(m, src.data(), same(), 4, reinterpret_cast<uint8_t*>(out.data()), c.w * 4,
                             PixelRect{0, 0, 320, 200});
    EXPECT_EQ(r.w, c.w) << c.what;
    EXPECT_EQ(r.h, c.h) << c.what;
    // The reference: window pixel (x, y) shows the picture's pixel at
    // (x * 320 / w, y * 200 / h), rounded down, as the mouse maps it.
    int wrong = 0;
    // For example, at 960 wide, window x 5 must show source pixel 5 * 320 / 960 = 1.
    for (int y = 0; y < c.h; y++)
      for (int x = 0; x < c.w; x++)
        if (out[size_t(y) * c.w + x] != pattern(x * 320 / c.w, y * 200 / c.h)) wrong++;
    EXPECT_EQ(wrong, 0) << c.what;
    // Sizes: w / 320 or one more across, spread evenly, and the same down.
    for (int s = 0; s < 320; s++) {
      int width = m.col[s + 1] - m.col[s];
      EXPECT_TRUE(width == c.w / 320 || width == c.w / 320 + 1) << c.what << " column " << s;
      // Each column starts within one pixel of its exact share. At 1001 wide, column 100 starts at
      // 312 or 313, from 100 * 1001 / 320 = 312.
      EXPECT_LE(std::abs(m.col[s] - s * c.w / 320), 1) << c.what << " column " << s;
    }
    for (int s = 0; s < 200; s++) {
      int height = m.row[s + 1] - m.row[s];
      EXPECT_TRUE(height == c.h / 200 || height == c.h / 200 + 1) << c.what << " row " << s;
      EXPECT_LE(std::abs(m.row[s] - s * c.h / 200), 1) << c.what << " row " << s;
    }
  }
  // Whole-number ratios, 1600 / 320 = 5 and 1200 / 200 = 6, put every edge exactly on a multiple.
  ScaleMap m;
  scale_map(&m, 320, 200, 1600, 1200);
  for (int s = 0; s <= 320; s++) EXPECT_EQ(m.col[s], 5 * s);
  for (int s = 0; s <= 200; s++) EXPECT_EQ(m.row[s], 6 * s);
  scale_map(&m, 320, 200, 960, 720);
  // At 720 / 200 = 3.6 rows a line, every run of five lines spans exactly 18 rows.
  for (int s = 0; s + 5 <= 200; s += 5) EXPECT_EQ(m.row[s + 5] - m.row[s], 18) << s;  // 4, 4, 3, 4, 3
}

TEST(Scale, DrawingTheChangedRectanglesGivesTheWholeNewPicture) {
  std::vector<uint8_t> before = pattern_picture(), after = before;
  // Source rectangles: a corner, the middle, the far corner ending exactly at 320,200, and a
  // full-height strip.
  const PixelRect changes[] = {{0, 0, 16, 8}, {48, 96, 32, 16}, {304, 192, 16, 8}, {160, 0, 16, 200}};
  for (const PixelRect& r : changes)
    for (int y = r.y; y < r.y + r.h; y++)
      for (int x = r.x; x < r.x + r.w; x++) after[y * 320 + x] ^= 0x5A;
  uint32_t pal[256];
  // The values span all four bytes, so each pixel size from 1 to 4 writes bytes that depend on the
  // index.
  for (int i = 0; i < 256; i++) pal[i] = 0x01020304u * uint32_t(i + 1);
  for (int bytes = 1; bytes <= 4; bytes++) {
    for (auto [w, h] : {std::pair{960, 720}, {1001, 750}, {400, 300}}) {
      ScaleMap m;
      scale_map(&m, 320, 200, w, h);
      // Drawn into the middle of a larger window, as a box on black.
      const int pitch = (w + 7) * bytes, x0 = 3, y0 = 2;
      std::vector<uint8_t> partial(size_t(pitch) * (h + 4)), whole(partial.size());
      uint8_t* at = partial.data() + y0 * pitch + x0 * bytes;
      // partial gets the old picture whole, then only the changed rectangles of the new one.
      scale_rect(m, before.data(), pal, bytes, at, pitch, PixelRect{0, 0, 320, 200});
      for (const PixelRect& r : changes) {
        PixelRect out = scale_rect(m, after.data(), pal, bytes, at, pitch, r);
        // The returned rectangle is in window pixels, with its corner at the mapped start of the
        // source rectangle.
        EXPECT_EQ(out.x, m.col[r.x]);
        EXPECT_EQ(out.y, m.row[r.y]);
      }
      scale_rect(m, after.data(), pal, bytes, whole.data() + y0 * pitch + x0 * bytes, pitch,
                 PixelRect{0, 0, 320, 200});
      EXPECT_TRUE(partial == whole) << bytes << " bytes a pixel at " << w << "x" << h;
    }
  }
}

TEST(ChangedRects, CoverExactlyTheChangedCells) {
  // Turns rows of '#' (changed) and '.' into a cell map. The width is taken from the first row, so
  // every row must be that long.
  auto rects_of = [](const std::vector<const char*>& rows) {
    std::vector<uint8_t> cells;
    for (const char* r : rows)
      for (const char* c = r; *c; c++) cells.push_back(*c == '#');
    std::vector<PixelRect> out;
    changed_rects(cells.data(), int(std::strlen(rows[0])), int(rows.size()), &out);
    return out;
  };
  auto same = [](const std::vector<PixelRect>& a, const std::vector<PixelRect>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
      if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].w != b[i].w || a[i].h != b[i].h) return false;
    return true;
  };
  EXPECT_TRUE(rects_of({"....", "...."}).empty());
  EXPECT_TRUE(same(rects_of({"....", ".##.", ".##.", "...."}), {{1, 1, 2, 2}}));  // a sprite's box
  EXPECT_TRUE(same(rects_of({"####", "####"}), {{0, 0, 4, 2}}));                  // all of it
  EXPECT_TRUE(same(rects_of({"#..#", "#..#"}), {{0, 0, 1, 2}, {3, 0, 1, 2}}));   // two sprites
  // The L shape comes back as row bands: a top band 2 wide, then the two lower rows merged into
  // one band 3 wide.
  EXPECT_TRUE(same(rects_of({"##..", "###.", "###."}), {{0, 0, 2, 1}, {0, 1, 3, 2}}));

  // Random maps: the rectangles never overlap and cover the changed cells
  // and nothing else.
  std::mt19937 rng(17);
  for (int round = 0; round < 200; round++) {
    const int cols = round % 2 ? 80 : 20, rows = 25;
    std::vector<uint8_t> cells(size_t(cols) * rows);
    // A density from 0 to 99 percent each round covers empty, sparse and nearly full maps, since a
    // density of 0 marks no cell.
    int density = int(rng() % 100);
    for (auto& c : cells) c = int(rng() % 100) < density;
    std::vector<PixelRect> out;
    changed_rects(cells.data(), cols, rows, &out);
    // Counting per cell catches overlap, as a count of 2, as well as cells that are missed or
    // covered without being changed.
    std::vector<int> covered(cells.size(), 0);
    for (const PixelRect& r : out) {
      // Stops at the first rectangle outside the map, before it is used to index covered.
      ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 && r.x + r.w <= cols && r.y + r.h <= rows);
      for (int y = r.y; y < r.y + r.h; y++)
        for (int x = r.x; x < r.x + r.w; x++) covered[y * cols + x]++;
    }
    for (size_t i = 0; i < cells.size(); i++) ASSERT_EQ(covered[i], cells[i]) << "round " << round << " cell " << i;
  }
}
