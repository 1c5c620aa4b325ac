// SPDX-License-Identifier: GPL-3.0-or-later
// When the machine presents: only a picture that changed, at its waits, at
// most once a refresh; and which cells changed since the present before.
#include <cstring>
#include <set>

#include "platform/frontend/session.h"
#include "platform/host.h"
#include "platform/host/render.h"
#include "support/machine.h"

namespace {

int presents = 0;
bool whole = false;        // the last present said: all of it
std::set<int> changed;     // else its changed cells, as row * columns + column
void count_present(const HostFrame& f) {
  presents++;
  whole = !f.changed;
  changed.clear();
  for (int i = 0; f.changed && i < CELL_ROWS * cell_cols(f.text); i++)
    if (f.changed[i]) changed.insert(i);
}
uint64_t to(uint64_t until) { return until; }
const Host counting_host = {"counting", true, true, nullptr, nullptr, nullptr, to, count_present, nullptr};

}  // namespace

class PresentTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    SessionConfig cfg;
    cfg.host = &counting_host;
    cfg.trap_exit = true;
    cfg.env["FIZZPOP_EPOCH"] = "946728000";
    std::string why;
    ASSERT_EQ(session_boot(cfg, &why), 0) << why;
    presents = 0;
  }
  static uint8_t* text_memory() { return static_cast<uint8_t*>(MK_FP(0xB800, 0)); }
  void set_mode(uint8_t mode) {
    Regs r;
    r.x.ax = mode;
    int86(0x10, r);
  }
};

TEST_F(PresentTest, AStillGraphicsScreenIsPresentedOnce) {
  set_mode(0x13);
  std::memset(vga(), 4, 64000);
  // 100 ticks, waited one by one as a game's frames do, span many phases
  // of the text cursor's and the blink's flashing, which mode 13h does
  // not show.
  for (int i = 0; i < 100; i++) advance_ticks(1);
  EXPECT_EQ(presents, 1);
  vga()[123] = 5;
  advance_ticks(1);
  EXPECT_EQ(presents, 2);
}

TEST_F(PresentTest, TheTextCursorFlashesOnTheTextScreen) {
  set_mode(0x03);
  cputs("x");
  // About 1.1 s of a program that waits tick by tick: the cursor turns on
  // or off every 8 refreshes (about 9 times), each seen at the next wait.
  for (int i = 0; i < 20; i++) advance_ticks(1);
  EXPECT_GE(presents, 8);
  EXPECT_LE(presents, 1 + 10);
}

TEST_F(PresentTest, AGraphicsChangeNamesTheDisplayDriversCells) {
  set_mode(0x13);
  advance_ticks(1);
  EXPECT_TRUE(whole);  // the mode switch
  vga()[17 * 320 + 35] = 9;    // cell 2 of row 2 (16x8 pixels a cell)
  vga()[199 * 320 + 319] = 9;  // the last cell
  advance_ticks(1);
  EXPECT_FALSE(whole);
  EXPECT_EQ(changed, (std::set<int>{2 * 20 + 2, 24 * 20 + 19}));
  std::memset(vga() + 8 * 320, 1, 320 * 16);  // rows 1 and 2 of cells, whole
  advance_ticks(1);
  EXPECT_EQ(changed.size(), 40u);
  outportb(0x3C8, 5);  // a palette change is all of the screen
  for (int i = 0; i < 3; i++) outportb(0x3C9, 20);
  advance_ticks(1);
  EXPECT_TRUE(whole);
}

TEST_F(PresentTest, ATextChangeNamesItsCharactersAndTheCursorsCells) {
  set_mode(0x03);
  advance_ticks(1);
  text_memory()[(3 * 80 + 5) * 2] = 'x';  // the cursor stays at 0,0
  advance_ticks(1);
  EXPECT_FALSE(whole);
  EXPECT_TRUE(changed.count(3 * 80 + 5));
  for (int c : changed) EXPECT_TRUE(c == 3 * 80 + 5 || c == 0) << c;  // the cursor may have flashed

  Regs r;
  r.h.ah = 2;  // the cursor to row 10, column 40
  r.h.bh = 0;
  r.h.dh = 10;
  r.h.dl = 40;
  int86(0x10, r);
  advance_ticks(1);
  EXPECT_EQ(changed, (std::set<int>{0, 10 * 80 + 40}));

  // Blinking characters change with the blink phase, the rest stays.
  text_memory()[(20 * 80 + 7) * 2 + 1] = 0x87;
  advance_ticks(1);
  int blinks = 0;
  for (int i = 0; i < 40; i++) {
    advance_ms(20);
    if (changed.count(20 * 80 + 7)) blinks++;
    for (int c : changed) EXPECT_TRUE(c == 20 * 80 + 7 || c == 10 * 80 + 40) << c;
  }
  EXPECT_GE(blinks, 1);
}
