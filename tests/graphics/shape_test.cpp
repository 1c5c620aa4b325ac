// SPDX-License-Identifier: GPL-3.0-or-later
// Shapes: trimming, composing, auto-trim and the raw blits.
#include "graphics/shape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "diag/abort.h"
#include "support/graphics.h"
#include "graphics/screen.h"
#include "platform/dos.h"

namespace {

// A heap shape (as the art list makes them) with pixel (x, y) = f(x, y).
template <typename F>
Shape* make_shape(int16_t w, int16_t h, F f) {
  // Eight header bytes precede the pixels; the body's own header takes four of them, as
  // vgashap_size(10, 10) = 104 shows.
  Shape* s = static_cast<Shape*>(farmalloc(8 + w * h));
  s->hot_x = s->hot_y = 0;
  s->body.width = w;
  s->body.height = h;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) s->body.pixels[y * w + x] = static_cast<uint8_t>(f(x, y));
  return s;
}

// Copies width × height bytes in row order, so whole bodies can be compared at once.
std::vector<uint8_t> pixels(const vgashap* v) {
  return std::vector<uint8_t>(v->pixels, v->pixels + v->width * v->height);
}

using Shapes = GfxTest;

TEST_F(Shapes, TrimCutsMarginsDownToOnePixel) {
  Shape* s = make_shape(10, 10, [](int x, int y) { return y * 10 + x; });
  vgashap* dst = vgashap_duplicate(&s->body);
  EXPECT_EQ(dst->width, 0);  // nothing is copied into a duplicate
  EXPECT_EQ(vgashap_size(10, 10), 104u);

  // The margins are left 2, top 3, right 5, bottom 4. That gives a width of 10 − 2 − 5 = 3 and a
  // height of 10 − 3 − 4 = 3, and the first pixel is row 3, column 2, which holds 32.
  vgashap_trim(&s->body, dst, 2, 3, 5, 4);
  EXPECT_EQ(dst->width, 3);
  EXPECT_EQ(dst->height, 3);
  EXPECT_EQ(pixels(dst), (std::vector<uint8_t>{32, 33, 34, 42, 43, 44, 52, 53, 54}));

  // Left −4 and bottom −1 become 0, so the width is 10 − 0 − 9 = 1 and the height is 10 − 9 − 0 =
  // 1. The one pixel left is (0, 9), which holds 90.
  vgashap_trim(&s->body, dst, -4, 9, 9, -1);  // negative margins count as 0
  EXPECT_EQ(dst->width, 1);
  EXPECT_EQ(dst->height, 1);
  EXPECT_EQ(dst->pixels[0], 90);

  vgashap* copy = vgashap_copy(&s->body);
  EXPECT_EQ(pixels(copy), pixels(&s->body));
}

TEST_F(Shapes, TrimBelowOnePixelEndsTheProgramAfterAKey) {
  struct Case {
    int16_t l, t, r, b;
    const char* clue;
  } cases[] = {
      {9, 0, 1, 0, "vgashap_trim: shape trimmed below 1 pixel: 0/10"},
      {0, 5, 0, 5, "vgashap_trim: shape trimmed below 1 pixel: 10/0"},
      // Two large margins must not wrap round to a positive width.
      {30000, 0, 30000, 0, "vgashap_trim: shape trimmed below 1 pixel: 5546/10"},
  };
  for (const Case& c : cases) {
    Shape* s = make_shape(10, 10, [](int, int) { return 1; });
    vgashap* dst = vgashap_duplicate(&s->body);
    // A failing trim reads a key before it ends the program, so a key is queued first.
    press_key_later();
    Exit e = run_to_exit([&] { vgashap_trim(&s->body, dst, c.l, c.t, c.r, c.b); });
    EXPECT_EQ(e.status, AB_GENERIC);
    // In the third case, 10 − 30000 − 30000 = −59990, which reads as 5546 in 16 bits. The message
    // shows that wrapped width, yet the trim is still refused.
    EXPECT_EQ(e.clue, c.clue);
  }
}

TEST_F(Shapes, ComposeStaysInsideTheDestination) {
  Shape* dst = make_shape(4, 3, [](int, int) { return 0; });
  Shape* src = make_shape(3, 3, [](int x, int y) { return x == 1 && y == 1 ? 0 : 200 + y * 3 + x; });
  // Source pixel (x, y) lands on (x − 1, y − 1). The zero at source (1, 1) is skipped, and 205,
  // 207 and 208 land on (1, 0), (0, 1) and (1, 1).
  vgashap_compose(&dst->body, &src->body, -1, -1, nullptr);
  EXPECT_EQ(pixels(&dst->body),
            (std::vector<uint8_t>{0, 205, 0, 0, 207, 208, 0, 0, 0, 0, 0, 0}));

  uint8_t map[256];
  colormap_identity(map);
  map[200] = 1;
  map[208] = 2;
  // Source values pass through map before they are written, so 200 becomes 1 at (2, 1). Source row
  // 2 falls below the destination, and the zero at source (1, 1) leaves (3, 2) at 0.
  vgashap_compose(&dst->body, &src->body, 2, 1, map);  // the right column falls outside
  EXPECT_EQ(pixels(&dst->body),
            (std::vector<uint8_t>{0, 205, 0, 0, 207, 208, 1, 201, 0, 0, 203, 0}));

  // Remaps in place: 200 becomes 1 and 208 becomes 2.
  vgashap_remap(&src->body, map);
  EXPECT_EQ(src->body.pixels[0], 1);
  EXPECT_EQ(src->body.pixels[8], 2);
  shape_remap(src, map);
  shape_remap(nullptr, map);
  vgashap_remap(nullptr, map);
}

TEST_F(Shapes, AutotrimKeepsTheHotspotOnItsPixel) {
  Shape* s = make_shape(10, 10, [](int x, int y) { return x == 3 && y == 7 ? 9 : 0; });
  // The hotspot goes to half the width and half the height: 10 / 2 = 5.
  shape_centrehot(s);
  EXPECT_EQ(s->hot_x, 5);
  EXPECT_EQ(s->hot_y, 5);
  // Only (3, 7) is not key colour 0. The hotspot moves by the cut margins: 5 − 3 = 2 and 5 − 7 =
  // −2.
  s = shape_autotrim(s, 0, 1);
  EXPECT_EQ(s->body.width, 1);
  EXPECT_EQ(s->body.height, 1);
  EXPECT_EQ(s->body.pixels[0], 9);
  EXPECT_EQ(s->hot_x, 2);
  EXPECT_EQ(s->hot_y, -2);

  // Borders of the key colour only; inner key pixels stay.
  Shape* t = make_shape(5, 4, [](int x, int y) { return (x == 0 || y == 3 || (x == 2 && y == 1)) ? 7 : 1; });
  shape_sethot(t, 4, 0);
  // Column 0 and row 3 are all 7 and are cut, so hot_x becomes 4 − 1 = 3. The inner 7 stays at
  // trimmed index 1 × 4 + 1 = 5.
  t = shape_autotrim(t, 7, 0);
  EXPECT_EQ(t->body.width, 4);
  EXPECT_EQ(t->body.height, 3);
  EXPECT_EQ(pixels(&t->body), (std::vector<uint8_t>{1, 1, 1, 1, 1, 7, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(t->hot_x, 3);
  EXPECT_EQ(t->hot_y, 0);

  // Nothing but the key colour: an empty shape.
  Shape* u = make_shape(6, 2, [](int, int) { return 0; });
  u = shape_autotrim(u, 0, 1);
  EXPECT_EQ(u->body.width, 0);
  EXPECT_EQ(u->body.height, 0);

  // No border at all: unchanged.
  Shape* v = make_shape(2, 2, [](int x, int y) { return 1 + x + y; });
  v = shape_autotrim(v, 0, 1);
  EXPECT_EQ(pixels(&v->body), (std::vector<uint8_t>{1, 2, 2, 3}));
}

TEST_F(Shapes, BlitsOntoTheTarget) {
  uint8_t* screen = vga_target;
  std::memset(screen, 5, 64000);
  Shape* s = make_shape(3, 2, [](int x, int y) { return x == 1 ? 0 : 10 + y * 3 + x; });
  Shape* zeros = make_shape(4, 4, [](int, int) { return 0; });

  vgashap_puttrans(100, 50, &zeros->body);
  for (int i = 0; i < 64000; i++) ASSERT_EQ(screen[i], 5);

  // A plain put also writes zero pixels.
  vgashap_put(10, 20, &s->body);
  EXPECT_EQ(screen[20 * 320 + 10], 10);
  EXPECT_EQ(screen[20 * 320 + 11], 0);
  EXPECT_EQ(screen[21 * 320 + 12], 15);
  // Zero pixels are skipped here, so (31, 20) keeps 5.
  vgashap_puttrans(30, 20, &s->body);
  EXPECT_EQ(screen[20 * 320 + 31], 5);
  EXPECT_EQ(screen[21 * 320 + 30], 13);
  // Writes 0 wherever the shape's pixel is non-zero and leaves the rest untouched.
  vgashap_punch(30, 20, &s->body);
  EXPECT_EQ(screen[20 * 320 + 30], 0);
  EXPECT_EQ(screen[20 * 320 + 31], 5);

  // Four header bytes plus 3 × 2 pixels.
  std::vector<uint8_t> buf(4 + 6);
  vgashap* got = reinterpret_cast<vgashap*>(buf.data());
  vgashap_get(10, 20, 3, 2, got);
  EXPECT_EQ(got->width, 3);
  EXPECT_EQ(pixels(got), (std::vector<uint8_t>{10, 0, 12, 13, 0, 15}));

  vgashap_put(0, 0, nullptr);
  vgashap_puttrans(0, 0, nullptr);
  vgashap_punch(0, 0, nullptr);
}

}  // namespace
