// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs' software cursor: drawing over a saved background, hiding
// that nests, the screen edges, and the mouse buttons read as keys.
#include <cstring>
#include <string>
#include <vector>

#include "graphics/cursor.h"
#include "graphics/screen.h"
#include "graphics/shape.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "support/graphics.h"

namespace {

// The built-in arrow: 8 outline, f fill, '.' transparent.
const char* const ARROW[9] = {
    "88......", "8f8.....", "8ff8....", "8fff8...", "8ffff8..",
    "8fffff8.", "888ff88.", "...8ff8.", "....8888",
};

}  // namespace

class CursorTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    mou_init();  // as at start-up: the driver is reset before anyone moves it
    paint_background();
  }

  // A background whose every pixel shows whether it came back.
  void paint_background() {
    for (int i = 0; i < 64000; i++) vga()[i] = uint8_t(32 + i % 199);
  }
  std::vector<uint8_t> screen() const { return std::vector<uint8_t>(vga(), vga() + 64000); }

  // The arrow at (x, y) as it must look over the background.
  void expect_arrow_at(int x, int y) {
    for (int r = 0; r < 9; r++) {
      for (int c = 0; c < 8; c++) {
        char a = ARROW[r][c];
        uint8_t want = a == '8' ? 8 : a == 'f' ? 15 : uint8_t(32 + ((y + r) * 320 + x + c) % 199);
        ASSERT_EQ(vga()[(y + r) * 320 + x + c], want) << "row " << r << " col " << c;
      }
    }
  }

  // Mouse to screen pixel (x, y) in driver units.
  void mouse_at(int x, int y) { mouse_to(2 * x, y); }
};

TEST_F(CursorTest, ArrowDrawnAtTheMouseAndTakenAwayWhole) {
  std::vector<uint8_t> before = screen();
  mouse_at(100, 50);
  cursor_on();
  expect_arrow_at(100, 50);
  mouse_at(101, 60);
  cursor_follow();
  expect_arrow_at(101, 60);
  EXPECT_EQ(vga()[50 * 320 + 100], 32 + (50 * 320 + 100) % 199);  // the old place is clean
  cursor_off();
  EXPECT_EQ(screen(), before);
}

TEST_F(CursorTest, ArrowStaysWhollyOnTheScreen) {
  struct Case {
    int mx, my;  // driver units
    int x, y;
  } cases[] = {{639, 199, 312, 191}, {623, 190, 311, 190}, {0, 0, 0, 0}, {624, 191, 312, 191}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mx) + "," + std::to_string(c.my));
    paint_background();
    mouse_to(c.mx, c.my);
    cursor_on();
    expect_arrow_at(c.x, c.y);
    cursor_off();
  }
}

TEST_F(CursorTest, HidesNestAndOnlyTheOuterOneTouchesTheScreen) {
  mouse_at(40, 40);
  cursor_on();
  cursor_hide();
  cursor_hide();
  // Drawn over while hidden: the second hide must not paint the saved
  // background back over this.
  std::memset(vga() + 40 * 320 + 40, 5, 8);
  std::vector<uint8_t> hidden = screen();
  mouse_vga();
  EXPECT_EQ(screen(), hidden);  // still hidden once
  mouse_vga();
  EXPECT_EQ(vga()[40 * 320 + 40], 8);
  EXPECT_EQ(vga()[40 * 320 + 42], 5);  // transparent pixel over the new drawing
  cursor_off();
}

TEST_F(CursorTest, FollowWithoutMovementDrawsNothing) {
  mouse_at(60, 60);
  cursor_on();
  vga()[60 * 320 + 60] = 3;  // over an outline pixel of the arrow
  cursor_follow();
  EXPECT_EQ(vga()[60 * 320 + 60], 3);
  cursor_moveto(70, 65);
  expect_arrow_at(70, 65);
  EXPECT_EQ(mou_x, 140);
  cursor_off();
}

TEST_F(CursorTest, ButtonPressesReadAsKeysOnce) {
  cursor_setleftkey(999);
  cursor_setrightkey(500);
  mouse_at(10, 10);
  cursor_on();
  EXPECT_EQ(cursor_poll(), 0);

  mouse_button(0, true);
  EXPECT_EQ(cursor_poll(), 1);
  EXPECT_EQ(key_get(), 13);
  EXPECT_EQ(cursor_poll(), 0);  // held: no repeat
  mouse_button(0, false);
  EXPECT_EQ(cursor_poll(), 0);
  mouse_button(1, true);
  EXPECT_EQ(cursor_poll(), 1);
  EXPECT_EQ(key_get(), 27);
  mouse_button(1, false);
  cursor_poll();

  // Switched off, the buttons read as they did before.
  cursor_off();
  mouse_button(0, true);
  EXPECT_EQ(cursor_poll(), 1);
  EXPECT_EQ(key_get(), 999);
  mouse_button(0, false);
  mouse_button(1, true);
  cursor_poll();
  EXPECT_EQ(key_get(), 500);
}

TEST_F(CursorTest, KeysStillCountWithoutAMouseDriver) {
  boot({{"FIZZPOP_MOUSE", "0"}});
  mou_init();
  paint_background();
  cursor_on();
  expect_arrow_at(0, 0);
  EXPECT_EQ(cursor_poll(), 0);
  tap("a");
  EXPECT_EQ(cursor_poll(), 1);
  EXPECT_EQ(key_get(), 'a');
  cursor_off();
}

TEST_F(CursorTest, ShapeOverFourHundredPixelsIsFatalWhenDrawn) {
  auto shape_of = [](int16_t w, int16_t h) {
    auto* s = static_cast<vgashap*>(farcalloc(1, vgashap_size(w, h)));
    s->width = w;
    s->height = h;
    std::memset(s->pixels, 9, size_t(w) * h);
    return s;
  };
  vgashap* fits = shape_of(20, 20);  // exactly the save buffer
  vgashap* big = shape_of(21, 20);
  mouse_at(30, 30);
  cursor_on();
  cursor_setshape(fits);
  EXPECT_EQ(vga()[49 * 320 + 49], 9);
  cursor_hide();
  cursor_setshape(big);  // hidden: not drawn, so not yet too big
  Exit e = run_to_exit([] { mouse_vga(); });
  EXPECT_EQ(e.status, AB_GENERIC);
  EXPECT_EQ(e.clue, "mouse_vga: mouse too big");
}

TEST_F(CursorTest, NoMemoryForTheSaveBufferIsFatal) {
  exhaust_far_memory();
  Exit e = run_to_exit([] { cursor_on(); });
  EXPECT_EQ(e.status, AB_NOMEM);
  EXPECT_EQ(e.clue, "mouse_vga_savebuf");
}

TEST_F(CursorTest, WideShapeIsCutAtTheScreenEdge) {
  // 400 pixels in one row is allowed; drawn at the left edge it reaches
  // past the right one, and nothing may land outside the screen.
  auto* wide = static_cast<vgashap*>(farcalloc(1, vgashap_size(400, 1)));
  wide->width = 400;
  wide->height = 1;
  std::memset(wide->pixels, 7, 400);
  vdr_ensure();
  vga_target_buffer();
  uint8_t* buffer = vga_target;
  std::memset(buffer, 1, 64000);
  mouse_at(0, 100);
  cursor_on();
  cursor_setshape(wide);
  mouse_at(0, 199);
  cursor_follow();  // x -80: the left part is off the screen
  EXPECT_EQ(buffer[199 * 320], 7);
  EXPECT_EQ(buffer[199 * 320 + 319], 7);
  EXPECT_EQ(buffer[198 * 320 + 319], 1);  // not wrapped into the line above
  EXPECT_EQ(buffer[100 * 320 + 5], 1);
  cursor_off();
  EXPECT_EQ(buffer[199 * 320 + 319], 1);
}
