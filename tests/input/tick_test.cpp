// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS tick clock and the idle hooks.
#include <string>

#include "support/module_test.h"

namespace {
std::string hook_trace;
void hook_a() { hook_trace += 'a'; }
void hook_b() { hook_trace += 'b'; }
void hook_c() { hook_trace += 'c'; }
void hook_d() { hook_trace += 'd'; }
}  // namespace

class TickTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    hook_trace.clear();
  }
};

TEST_F(TickTest, NowReadsTheBiosCount) {
  // The test machine starts at noon: 12 h of ticks since midnight.
  uint32_t t = tick_now32();
  EXPECT_EQ(t >> 16, 12u);
  // Two tick reads in a row count as a wait on the virtual clock; another
  // call in between keeps time still.
  dos_getenv("PATH");
  EXPECT_EQ(tick_now(), uint16_t(t));
  advance_ticks(3);
  EXPECT_EQ(tick_now32(), t + 3);
}

TEST_F(TickTest, WaitReturnsEachNewTick) {
  uint64_t start = ticks();
  uint16_t first = tick_wait();  // the low word is not 0: at once
  EXPECT_EQ(ticks(), start);
  uint16_t second = tick_wait();
  uint16_t third = tick_wait();
  EXPECT_EQ(uint16_t(second - first), 1);
  EXPECT_EQ(uint16_t(third - second), 1);
  EXPECT_EQ(ticks(), start + 2);
}

TEST_F(TickTest, DelayRunsTheHooksOncePerTickAndKeepsKeys) {
  idle_add(hook_a);
  tick_wait();
  uint64_t start = ticks();
  EXPECT_EQ(tick_delay(0), 0);
  EXPECT_EQ(ticks(), start);
  EXPECT_EQ(hook_trace, "");

  tap("k");
  tick_delay(4);
  EXPECT_EQ(ticks(), start + 4);
  EXPECT_EQ(hook_trace, "aaaa");
  EXPECT_EQ(key_get(), 'k');
}

TEST_F(TickTest, ThreeHookSlotsRunInOrder) {
  idle_add(hook_a);
  idle_add(hook_b);
  idle_add(hook_c);
  idle_add(hook_d);  // no slot left
  key_waiting();
  EXPECT_EQ(hook_trace, "abc");
  hook_trace.clear();
  tap("z");
  key_get();  // on entry, and in the poll that finds the key
  EXPECT_EQ(hook_trace, "abcabc");
}

TEST_F(TickTest, SpinPollsOneMoreTimeThanAsked) {
  idle_add(hook_a);
  EXPECT_EQ(idle_spin(12), 0);
  EXPECT_EQ(hook_trace, std::string(13, 'a'));
  hook_trace.clear();
  EXPECT_EQ(idle_spin(0), 0);
  EXPECT_EQ(hook_trace, "a");
  tap("m");
  EXPECT_EQ(idle_spin(2), 1);  // the answer of the last poll
  EXPECT_EQ(key_get(), 'm');
}
