// SPDX-License-Identifier: GPL-3.0-or-later
// The display driver: dirty cells, flush runs, clipping, erasing, lines and
// the rectangle tests.
#include "graphics/display.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "diag/abort.h"
#include "support/graphics.h"

namespace {

constexpr uint8_t SENTINEL = 0xEE;

// A shape of w x h pixels, every pixel `colour` unless a pattern is given.
struct TestShape {
  std::vector<uint8_t> block;
  TestShape(int16_t w, int16_t h, int16_t hx, int16_t hy, uint8_t colour,
            std::vector<uint8_t> pattern = {}) {
    block.resize(8 + (w > 0 && h > 0 ? w * h : 0));
    Shape* s = get();
    s->hot_x = hx;
    s->hot_y = hy;
    s->body.width = w;
    s->body.height = h;
    for (int i = 0; i < w * h; i++) s->body.pixels[i] = pattern.empty() ? colour : pattern[i];
  }
  Shape* get() { return reinterpret_cast<Shape*>(block.data()); }
};

class Display : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    vdr_init(320, 200);
    vdr_flush(1);  // start with every cell clean
    std::memset(vga(), SENTINEL, 64000);
  }
  uint8_t* back() { return vdr_backbuffer(); }
  // Cells (x >> 4, y >> 3) whose screen bytes the last flush wrote.
  std::vector<std::pair<int, int>> copied_cells() {
    std::vector<std::pair<int, int>> cells;
    for (int cy = 0; cy < 25; cy++)
      for (int cx = 0; cx < 20; cx++)
        if (vga()[(cy * 8) * 320 + cx * 16] != SENTINEL) cells.push_back({cx, cy});
    return cells;
  }
  using Cells = std::vector<std::pair<int, int>>;
};

TEST_F(Display, FirstFlushAfterInitCopiesTheWholeBuffer) {
  vdr_init(320, 200);
  std::memset(back(), 7, 64000);
  std::memset(vga(), 0, 64000);
  vdr_flush(1);
  for (int i = 0; i < 64000; i++) ASSERT_EQ(vga()[i], 7) << i;
  // Nothing is dirty now: a change without marking does not reach the screen.
  back()[0] = 9;
  vdr_flush(1);
  EXPECT_EQ(vga()[0], 7);
}

TEST_F(Display, FlushCopiesRunsOfDirtyCellsOnly) {
  vdr_dirty(0, 0, 0, 0);     // cell (0, 0)
  vdr_dirty(32, 0, 32, 0);   // cell (2, 0): a clean cell between, two runs
  vdr_dirty(16, 8, 63, 15);  // cells (1..3, 1): one run of 48 bytes a line
  vdr_flush(0);
  EXPECT_EQ(copied_cells(), (Cells{{0, 0}, {2, 0}, {1, 1}, {2, 1}, {3, 1}}));
  // Each copied cell is whole: 16 bytes on each of its 8 lines.
  for (int k = 0; k < 8; k++) {
    EXPECT_EQ(vga()[(8 + k) * 320 + 16], 0);
    EXPECT_EQ(vga()[(8 + k) * 320 + 63], 0);
    EXPECT_EQ(vga()[(8 + k) * 320 + 64], SENTINEL);
    EXPECT_EQ(vga()[(8 + k) * 320 + 15], SENTINEL);
  }
  EXPECT_EQ(vga()[16 * 320 + 16], SENTINEL);  // the line below the run

  // Without clearing the marks stay: the next flush copies the same cells,
  // and one with clearing leaves nothing dirty.
  std::memset(vga(), SENTINEL, 64000);
  vdr_flush(1);
  EXPECT_EQ(copied_cells().size(), 5u);
  std::memset(vga(), SENTINEL, 64000);
  vdr_flush(1);
  EXPECT_TRUE(copied_cells().empty());
}

TEST_F(Display, DirtyAndCleanClampToTheScreen) {
  vdr_dirty(-40, -40, 5, 5);
  vdr_dirty(310, 190, 500, 300);
  vdr_dirty(100, 100, -1, 100);  // a negative far edge counts as "to the edge"
  vdr_clean(200, 96, 319, 103);
  vdr_flush(1);
  Cells expect = {{0, 0}};
  for (int cx = 6; cx < 12; cx++) expect.push_back({cx, 12});
  expect.push_back({19, 23});
  expect.push_back({19, 24});
  EXPECT_EQ(copied_cells(), expect);
}

TEST_F(Display, ShapesClipAtTheEdgesAndMarkOnlyWhatTheyTouch) {
  std::vector<uint8_t> numbered(8 * 6);
  for (int i = 0; i < 48; i++) numbered[i] = static_cast<uint8_t>(i + 1);
  TestShape s(8, 6, 0, 0, 0, numbered);

  // Top-left at (-5, -3): drawn from the sixth column and the fourth row.
  vdr_draw(-5, -3, s.get());
  vdr_flush(1);
  EXPECT_EQ(copied_cells(), (Cells{{0, 0}}));
  EXPECT_EQ(vga()[0], 3 * 8 + 5 + 1);
  EXPECT_EQ(vga()[2], 3 * 8 + 7 + 1);
  EXPECT_EQ(vga()[3], 0);
  EXPECT_EQ(vga()[2 * 320], 5 * 8 + 5 + 1);
  EXPECT_EQ(vga()[3 * 320], 0);

  // Wholly right of the screen, or below it: nothing drawn, nothing marked.
  std::memset(vga(), SENTINEL, 64000);
  vdr_draw(320, 10, s.get());
  vdr_draw(10, 200, s.get());
  vdr_draw(-8, 10, s.get());
  vdr_flush(1);
  EXPECT_TRUE(copied_cells().empty());

  // A 1x1 shape at the bottom-right corner: only cell (19, 24), 8 lines of
  // 16 bytes at x 304..319, y 192..199.
  TestShape dot(1, 1, 0, 0, 42);
  vdr_draw(319, 199, dot.get());
  vdr_flush(1);
  EXPECT_EQ(copied_cells(), (Cells{{19, 24}}));
  int written = 0;
  for (int i = 0; i < 64000; i++) written += vga()[i] != SENTINEL;
  EXPECT_EQ(written, 8 * 16);
  EXPECT_EQ(vga()[199 * 320 + 319], 42);
}

TEST_F(Display, HotspotPlacesTheShapeAndClipRectangleLimitsIt) {
  TestShape s(4, 4, 2, 3, 5);
  vdr_clip(100, 50, 101, 200);  // x2 and y2 beyond the screen are clamped
  vdr_draw(101, 52, s.get());   // top-left (99, 49), inside the clip: (100..101, 50..52)
  for (int y = 48; y < 54; y++)
    for (int x = 98; x < 104; x++)
      EXPECT_EQ(vdr_getpixel(x, y), (x >= 100 && x <= 101 && y >= 50 && y <= 52) ? 5 : 0)
          << x << "," << y;
  // An empty clip is ignored; the old one stays.
  vdr_clip(200, 0, 100, 10);
  vdr_draw(101, 52, s.get());
  EXPECT_EQ(back()[50 * 320 + 99], 0);
  vdr_clipall();
  vdr_draw(101, 52, s.get());
  EXPECT_EQ(back()[50 * 320 + 99], 5);
}

TEST_F(Display, DrawFamilyPixelRules) {
  // Pattern with a transparent hole in the middle.
  TestShape s(3, 1, 0, 0, 0, {4, 0, 6});
  std::memset(back(), 1, 320);
  back()[2] = 0;

  vdr_draw(0, 0, s.get());
  EXPECT_EQ((std::vector<uint8_t>(back(), back() + 4)), (std::vector<uint8_t>{4, 1, 6, 1}));
  std::memset(back(), 1, 4);
  back()[2] = 0;
  uint16_t before = vdr_collisions();
  vdr_drawcount(0, 0, s.get());  // writes over 1 (counted) and 0 (not)
  EXPECT_EQ(vdr_collisions(), before + 1);
  vdr_drawopaque(0, 0, s.get());
  EXPECT_EQ((std::vector<uint8_t>(back(), back() + 4)), (std::vector<uint8_t>{4, 0, 6, 1}));
  std::memset(back(), 1, 4);
  vdr_drawfast(0, 0, s.get());
  EXPECT_EQ((std::vector<uint8_t>(back(), back() + 4)), (std::vector<uint8_t>{4, 0, 6, 1}));
  vdr_drawsolid(0, 0, s.get(), 9);
  EXPECT_EQ((std::vector<uint8_t>(back(), back() + 4)), (std::vector<uint8_t>{9, 0, 9, 1}));
}

TEST_F(Display, ErasingRestoresTheBackgroundOrTheFillColour) {
  TestShape s(3, 1, 0, 0, 0, {4, 0, 6});
  // No background: erase fills the whole rectangle with the fill colour.
  vdr_clear(3);
  std::memset(back(), 8, 4);
  vdr_erase(0, 0, s.get());
  EXPECT_EQ((std::vector<uint8_t>(back(), back() + 4)), (std::vector<uint8_t>{3, 3, 3, 8}));

  vdr_newbackground();  // filled with the fill colour, 3
  for (int i = 0; i < 4; i++) vdr_background[i] = static_cast<uint8_t>(20 + i);
  vdr_clear(0);  // colour 0 copies the background in
  EXPECT_EQ(back()[1], 21);
  std::memset(back(), 8, 4);
  vdr_erasesil(0, 0, s.get());  // only where the shape has pixels
  EXPECT_EQ((std::vector<uint8_t>(back(), back() + 4)), (std::vector<uint8_t>{20, 8, 22, 8}));
  vdr_erase(0, 0, s.get());
  EXPECT_EQ((std::vector<uint8_t>(back(), back() + 4)), (std::vector<uint8_t>{20, 21, 22, 8}));

  // vdr_move: silhouette off at the old place, drawn at the new one.
  vdr_move(10, 0, s.get(), 0, 0, s.get());
  EXPECT_EQ(back()[0], 20);
  EXPECT_EQ(back()[10], 4);

  vdr_restore(-5, -5, 1, 0);
  std::memset(back(), 8, 4);
  vdr_restore(-5, -5, 1, 0);
  EXPECT_EQ((std::vector<uint8_t>(back(), back() + 3)), (std::vector<uint8_t>{20, 21, 8}));
  vdr_restore(3, 0, 1, 0);  // inverted: nothing
  EXPECT_EQ(back()[2], 8);
}

TEST_F(Display, EmptyAndNullShapesDrawNothing) {
  TestShape empty(0, 0, 0, 0, 0);
  TestShape negative(-3, 2, 0, 0, 0);
  vdr_draw(100, 100, empty.get());
  vdr_draw(100, 100, negative.get());
  vdr_erase(100, 100, empty.get());
  vdr_draw(100, 100, nullptr);
  vdr_move(1, 1, nullptr, 2, 2, nullptr);
  vdr_flush(1);
  EXPECT_TRUE(copied_cells().empty());
}

TEST_F(Display, FillIntersectsWithTheClip) {
  vdr_clip(10, 10, 20, 20);
  Rect miss = {30, 0, 40, 5};
  EXPECT_EQ(vdr_fill(&miss, 7), 0);
  EXPECT_EQ(miss.x1, 30);  // the empty intersection is written back
  EXPECT_EQ(miss.x2, 20);
  EXPECT_EQ(miss.y1, 10);
  EXPECT_EQ(miss.y2, 5);
  Rect hit = {0, 0, 12, 11};
  EXPECT_NE(vdr_fill(&hit, 7), 0);
  EXPECT_EQ(hit.x1, 10);
  EXPECT_EQ(hit.y1, 10);
  EXPECT_EQ(back()[10 * 320 + 12], 7);
  EXPECT_EQ(back()[12 * 320 + 12], 0);
  EXPECT_NE(vdr_fillbox(19, 19, 5, 5, 2), 0);
  EXPECT_EQ(back()[20 * 320 + 20], 2);
  EXPECT_EQ(back()[21 * 320 + 21], 0);
}

TEST_F(Display, LinesWalkAndClip) {
  vdr_line(0, 0, 5, 2, 3);
  std::vector<std::pair<int, int>> lit;
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 7; x++)
      if (back()[y * 320 + x] == 3) lit.push_back({x, y});
  EXPECT_EQ(lit, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}));

  // y-major, drawn upward, ends included.
  vdr_line(50, 20, 49, 16, 4);
  for (int y = 16; y <= 20; y++) EXPECT_EQ(back()[y * 320 + 49] + back()[y * 320 + 50], 4) << y;

  vdr_flush(1);
  vdr_line(-5, 10, 400, 10, 6);
  int on_line = 0;
  for (int x = 0; x < 320; x++) on_line += back()[10 * 320 + x] == 6;
  EXPECT_EQ(on_line, 320);

  vdr_flush(1);
  std::memset(vga(), SENTINEL, 64000);
  vdr_line(330, 5, 400, 50, 6);  // beyond the right edge at both ends
  vdr_flush(1);
  EXPECT_TRUE(copied_cells().empty());

  // Colour 0 over a background erases to it.
  vdr_newbackground();
  vdr_fillbackground(11);
  vdr_line(0, 10, 3, 10, 0);
  EXPECT_EQ(back()[10 * 320 + 2], 11);
  EXPECT_EQ(back()[10 * 320 + 4], 6);

  Rect r = {100, 100, 103, 102};
  vdr_frame(&r, 5);
  EXPECT_EQ(back()[100 * 320 + 101], 5);
  EXPECT_EQ(back()[101 * 320 + 100], 5);
  EXPECT_EQ(back()[101 * 320 + 103], 5);
  EXPECT_EQ(back()[101 * 320 + 101], 0);
}

TEST_F(Display, GetPixelIsZeroOutsideTheClip) {
  back()[5 * 320 + 5] = 9;
  EXPECT_EQ(vdr_getpixel(5, 5), 9);
  vdr_clip(6, 0, 319, 199);
  EXPECT_EQ(vdr_getpixel(5, 5), 0);
  EXPECT_EQ(vdr_getpixel(-1, 300), 0);
}

TEST(Rects, Tests) {
  Rect a = {0, 0, 10, 10}, b = {10, 0, 20, 10}, c = {5, 5, 15, 15};
  EXPECT_EQ(rect_overlap(&a, &b), 0);  // touching is not overlapping
  EXPECT_EQ(rect_overlap(&a, &c), 1);
  Rect out;
  EXPECT_EQ(rect_intersect(&a, &b, &out), 1);
  EXPECT_EQ(out.x1, 10);
  EXPECT_EQ(out.x2, 10);
  EXPECT_EQ(out.y1, 0);
  EXPECT_EQ(out.y2, 10);
  Rect d = {11, 0, 20, 10};
  EXPECT_EQ(rect_intersect(&a, &d, &a), 0);  // out may be an input
  EXPECT_EQ(a.x1, 11);
  EXPECT_EQ(a.x2, 10);

  Rect r = {5, 5, 9, 9};
  EXPECT_EQ(rect_inside(&r, 5, 9), 1);
  EXPECT_EQ(rect_inside(&r, 4, 9), 0);
  EXPECT_EQ(rect_inside(&r, 9, 10), 0);
  EXPECT_EQ(point_near(100, 50, 122, 40, 22, 10), 1);
  EXPECT_EQ(point_near(100, 50, 78, 61, 22, 10), 0);
  EXPECT_EQ(point_near(100, 50, 77, 50, 22, 10), 0);
}

TEST_F(Display, BackgroundOutOfMemoryEndsTheProgram) {
  // Leave less than a screen's worth of far memory.
  while (farcoreleft() > 32000) ASSERT_NE(farmalloc(16000), nullptr);
  Exit e = run_to_exit([] { vdr_newbackground(); });
  EXPECT_EQ(e.status, AB_NOMEM);
  EXPECT_EQ(e.clue, "vdr_background");
}

}  // namespace
