// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard and its controller, the BIOS key buffer, DOS console input
// and Ctrl-C/Break.
#include <algorithm>
#include <vector>

#include "support/machine.h"

namespace {

std::vector<uint8_t> codes;
void record_isr() {
  codes.push_back(inportb(0x60));
  outportb(0x20, 0x20);
}
int breaks = 0;
void count_break() { breaks++; }

}  // namespace

class KbcTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    codes.clear();
    breaks = 0;
  }
  static uint16_t bios_read() {
    Regs r;
    r.h.ah = 0x10;
    int86(0x16, r);
    return r.x.ax;
  }
};

TEST_F(KbcTest, ScanCodesWithPrefixesAndReleaseBit) {
  setvect(9, record_isr);
  tap("f10");
  tap("up");
  press("lctrl");
  release("lctrl");
  settle();
  EXPECT_EQ(codes, (std::vector<uint8_t>{0x44, 0xC4, 0xE0, 0x48, 0xE0, 0xC8, 0x1D, 0x9D}));
}

TEST_F(KbcTest, BiosBufferWords) {
  struct Case {
    std::vector<std::string> hold;
    std::string key;
    uint16_t word;
  };
  const Case cases[] = {
      {{}, "f1", 0x3B00},           {{}, "f10", 0x4400},         {{}, "esc", 0x011B},
      {{"lctrl"}, "enter", 0x1C0A}, {{}, "enter", 0x1C0D},       {{}, "up", 0x48E0},
      {{}, "del", 0x53E0},          {{"lshift"}, "a", 0x1E41},   {{"lctrl"}, "c", 0x2E03},
      {{"lalt"}, "f3", 0x6A00},     {{"lshift"}, "f2", 0x5500},  {{}, "f12", 0x8600},
  };
  for (const Case& c : cases) {
    for (auto& h : c.hold) press(h);
    tap(c.key);
    for (auto& h : c.hold) release(h);
    EXPECT_EQ(bios_read(), c.word) << c.key;
  }
}

TEST_F(KbcTest, GetchGivesExtendedKeysInTwoParts) {
  tap("f10");
  tap("esc");
  tap("up");
  press("lctrl");
  tap("enter");
  release("lctrl");
  type("aB");
  EXPECT_EQ(getch(), 0);
  EXPECT_EQ(getch(), 0x44);
  EXPECT_EQ(getch(), 27);
  EXPECT_EQ(getch(), 0xE0);
  EXPECT_TRUE(kbhit());  // the second half waits
  EXPECT_EQ(getch(), 0x48);
  EXPECT_EQ(getch(), 10);
  EXPECT_EQ(getch(), 'a');
  EXPECT_EQ(getch(), 'B');
  EXPECT_FALSE(kbhit());
}

TEST_F(KbcTest, PlainBiosFunctionHidesTheGreyPrefix) {
  tap("up");
  Regs r;
  r.h.ah = 0x00;
  int86(0x16, r);
  EXPECT_EQ(r.x.ax, 0x4800);
}

TEST_F(KbcTest, GetchWaitsForAKey) {
  // Nobody types: the wait ends through the tick limit's close request.
  boot({{"FIZZPOP_MAXTICKS", "40"}});
  DosExit e = run_to_exit([] { getch(); });
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(ticks(), 40u);
}

TEST_F(KbcTest, EmptyPollsLetTimePassAtSixtyFourPerTick) {
  // A screen redrawn row by row with a key check after each row costs no
  // time; a loop that does nothing but poll waits for the next tick.
  uint64_t t0 = ticks();
  for (int i = 0; i < 25; i++) ASSERT_FALSE(kbhit());
  EXPECT_EQ(ticks(), t0);
  for (int i = 25; i < 64 * 18; i++) ASSERT_FALSE(kbhit());
  EXPECT_EQ(ticks(), t0 + 18);
}

TEST_F(KbcTest, FullBiosBufferHoldsFurtherKeys) {
  type("abcdefghijklmnopqrstuvwxyz");
  std::string got;
  while (kbhit()) got += char(getch());
  EXPECT_EQ(got, "abcdefghijklmnopqrstuvwxyz");
}

TEST_F(KbcTest, HeldKeyRepeats) {
  setvect(9, record_isr);
  press("a");
  advance_ms(1000);
  release("a");
  settle();
  // Make, then repeats from 500 ms at 10.9 a second, then the release.
  ASSERT_GE(codes.size(), 6u);
  EXPECT_EQ(codes.front(), 0x1E);
  EXPECT_EQ(codes.back(), 0x9E);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x1E), 1 + 6);
}

TEST_F(KbcTest, CtrlCEndsTheProgramThroughDos) {
  press("lctrl");
  tap("c");
  release("lctrl");
  tap("x");
  DosExit e = run_to_exit([] {
    while (true) getch();
  });
  EXPECT_EQ(e.status, 0);
}

TEST_F(KbcTest, HookedCtrlCAndBreakAreCountedAndSwallowed) {
  setvect(0x23, count_break);
  setvect(0x1B, count_break);
  press("lctrl");
  tap("c");
  release("lctrl");
  tap("x");
  EXPECT_EQ(getch(), 'x');
  EXPECT_EQ(breaks, 1);
  // Ctrl+Break empties the buffer and leaves a zero key in it.
  tap("y");
  press("lctrl");
  tap("break");
  release("lctrl");
  EXPECT_EQ(getch(), 0);
  EXPECT_EQ(getch(), 0);
  EXPECT_FALSE(kbhit());
  EXPECT_EQ(breaks, 2);
}
