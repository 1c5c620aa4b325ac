// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse wrapper over the resident driver.
#include "support/module_test.h"

namespace {
int driver_calls;
// A driver that takes every call and never answers the reset.
void mute_driver() { driver_calls++; }
}  // namespace

class MouseWrapTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    driver_calls = 0;
  }
};

TEST_F(MouseWrapTest, WithoutADriverEveryCallIsANoOp) {
  boot({{"FIZZPOP_MOUSE", "0"}});
  mouse_to(300, 100);
  mouse_button(0, true);
  mou_x = 7;
  mou_poll();  // starts the mouse on first use
  EXPECT_EQ(mou_present, 0);
  EXPECT_EQ(mou_x, 7);
  EXPECT_EQ(mou_buttons, 0);
  mou_relpoll();
  EXPECT_EQ(mou_x, 7);
}

TEST_F(MouseWrapTest, ADriverThatNeverAnswersIsTriedFiveTimesThenLeftAlone) {
  setvect(0x33, mute_driver);
  EXPECT_EQ(mou_init(), 0);
  EXPECT_EQ(driver_calls, 5);
  mou_poll();
  mou_setpos(10, 10);
  mou_relpoll();
  mou_show();
  EXPECT_EQ(driver_calls, 5);
}

TEST_F(MouseWrapTest, SetPositionThenPollReadsItBack) {
  EXPECT_EQ(mou_init(), 0xFF);
  mou_setpos(200, 100);
  mou_poll();
  EXPECT_EQ(mou_x, 200);
  EXPECT_EQ(mou_y, 100);
  EXPECT_EQ(mou_prev_x, 200);
  mouse_to(40, 60);
  mouse_button(1, true);
  mou_poll();
  EXPECT_EQ(mou_x, 40);
  EXPECT_EQ(mou_y, 60);
  EXPECT_EQ(mou_buttons, 2);
  EXPECT_EQ(mou_prev_x, 200);
  EXPECT_EQ(mou_prev_y, 100);
}

TEST_F(MouseWrapTest, RelativePollClampsToTheReadersRange) {
  const struct {
    int16_t x, dx, xmin, xmax, xmargin, want;
  } cases[] = {
      {100, 500, 0, 160, 0, 160},     // the play screen's narrowest range
      {100, -500, 0, 160, 0, 0},
      {100, 30, 0, 160, 0, 130},      // inside: moves by the counter
      {600, 100, 0, 640, 16, 624},    // the margin keeps a cursor on screen
      {50, -10, 40, 640, 16, 40},
  };
  for (auto& c : cases) {
    mou_relpoll();  // empties the driver's counters
    mou_x = c.x;
    mou_xmin = c.xmin, mou_xmax = c.xmax, mou_xmargin = c.xmargin;
    mouse_move(c.dx, 0);
    mou_relpoll();
    EXPECT_EQ(mou_x, c.want) << c.x << " + " << c.dx;
    EXPECT_EQ(mou_prev_x, c.x);
  }
  // y alike, with its own limits (0, 480, 16 at start).
  mou_relpoll();
  mou_y = 460;
  mouse_move(0, 200);
  mouse_button(0, true);
  mou_relpoll();
  EXPECT_EQ(mou_y, 464);
  EXPECT_EQ(mou_buttons, 1);
}
