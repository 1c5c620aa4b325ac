// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse driver behind interrupt 33h.
#include "platform/host.h"
#include "support/machine.h"

class MouseTest : public MachineTest {};

TEST_F(MouseTest, ResetAnswersWithTwoButtons) {
  // The reset answers FFFFh in AX with the button count in BX; function 1Bh returns 50 in BX.
  Regs r = mouse_driver(0);
  EXPECT_EQ(r.x.ax, 0xFFFF);
  EXPECT_EQ(r.x.bx, 2);
  r = mouse_driver(0x1B);
  EXPECT_EQ(r.x.bx, 50);
}

TEST_F(MouseTest, PositionIsClampedToTheScreen) {
  mouse_driver(4, 100, 50);
  Regs r = mouse_driver(3);
  EXPECT_EQ(r.x.cx, 100);
  EXPECT_EQ(r.x.dx, 50);
  // X is clamped to 0–639 and Y to 0–199, so −5 becomes 0 and 500 becomes 199.
  mouse_driver(4, uint16_t(-5), 500);
  r = mouse_driver(3);
  EXPECT_EQ(r.x.cx, 0);
  EXPECT_EQ(r.x.dx, 199);
  mouse_move(5000, -5000);
  r = mouse_driver(3);
  EXPECT_EQ(r.x.cx, 639);
  EXPECT_EQ(r.x.dx, 0);
}

TEST_F(MouseTest, MotionCountersAreMickeysSinceTheLastRead) {
  mouse_driver(4, 320, 100);
  mouse_move(10, 10);
  mouse_move(-4, 6);
  // The counters add up the moves: 10 − 4 = 6 and 10 + 6 = 16.
  Regs r = mouse_driver(0x0B);
  EXPECT_EQ(int16_t(r.x.cx), 6);
  EXPECT_EQ(int16_t(r.x.dx), 16);
  // 8 mickeys per 8 units across, 16 per 8 units down.
  r = mouse_driver(3);
  EXPECT_EQ(r.x.cx, 326);
  EXPECT_EQ(r.x.dx, 108);
  r = mouse_driver(0x0B);
  EXPECT_EQ(r.x.cx, 0);
  EXPECT_EQ(r.x.dx, 0);
  // The counters keep counting at the edge, where the position stops.
  mouse_move(1000, 0);
  r = mouse_driver(0x0B);
  EXPECT_EQ(int16_t(r.x.cx), 1000);
}

TEST_F(MouseTest, ButtonsAreBitsZeroAndOne) {
  mouse_button(1, true);
  EXPECT_EQ(mouse_driver(3).x.bx, 2);
  mouse_button(0, true);
  EXPECT_EQ(mouse_driver(3).x.bx, 3);
  mouse_button(1, false);
  mouse_button(0, false);
  EXPECT_EQ(mouse_driver(3).x.bx, 0);
}

TEST_F(MouseTest, AClickBetweenTwoReadsIsSeenByTheNextRead) {
  mouse_button(0, true);
  mouse_button(0, false);
  // A press and release between reads is held until the next read, then cleared.
  EXPECT_EQ(mouse_driver(3).x.bx, 1);
  EXPECT_EQ(mouse_driver(3).x.bx, 0);
}

TEST_F(MouseTest, UnchangedReadsLetTimePass) {
  uint64_t t0 = ticks();
  // 320 unchanged reads must let at least 4 ticks pass.
  for (int i = 0; i < 64 * 5; i++) mouse_driver(3);
  EXPECT_GE(ticks(), t0 + 4);
}

TEST_F(MouseTest, ShownPointerMarksATextCell) {
  // A text cell is 8 pixels square: 80 / 8 = 10 and 16 / 8 = 2; after function 2 hides the
  // pointer, the column reads −1.
  mouse_driver(4, 80, 16);
  mouse_driver(1);
  HostFrame f = machine_frame();
  EXPECT_EQ(f.mouse_col, 10);
  EXPECT_EQ(f.mouse_row, 2);
  mouse_driver(2);
  EXPECT_EQ(machine_frame().mouse_col, -1);
}
