// SPDX-License-Identifier: GPL-3.0-or-later
// The game port: one-shot timing counted in port reads, and the buttons.
#include "support/machine.h"

namespace {

// Port reads until an axis bit drops, as the joystick code counts them.
int count_axis(int bit) {
  outportb(0x201, 0xFF);
  for (int i = 0; i < 5000; i++)
    if (!(inportb(0x201) & (1 << bit))) return i;
  return -1;
}

}  // namespace

class GamePortTest : public MachineTest {};

TEST_F(GamePortTest, AxisTimeGrowsWithThePosition) {
  const struct {
    double pos;
    int reads;
  } cases[] = {{-1.0, 20}, {0.0, 210}, {1.0, 400}, {0.5, 305}};
  for (auto c : cases) {
    stick(c.pos, -c.pos);
    EXPECT_EQ(count_axis(0), c.reads) << c.pos;
    EXPECT_EQ(count_axis(1), 420 - c.reads) << c.pos;
  }
}

TEST_F(GamePortTest, NoStickNeverReports) {
  machine_joy_connect(false);
  EXPECT_EQ(count_axis(0), -1);
}

TEST_F(GamePortTest, ButtonsReadZeroWhenPressed) {
  EXPECT_EQ(inportb(0x201) & 0x30, 0x30);
  stick_button(1, true);
  EXPECT_EQ(inportb(0x201) & 0x30, 0x20);
  stick_button(2, true);
  EXPECT_EQ(inportb(0x201) & 0x30, 0x00);
}
