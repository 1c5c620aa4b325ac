// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse's motion on the real clock: a host hands it over when it
// happens, and a program that watches the mouse (a dialog's loop) sees it
// at its next read, not at the next tick; a still mouse wakes nothing, and
// a program that sleeps to its own time gets the motion when it looks.
#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/core.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "support/machine.h"

namespace {

using Steady = std::chrono::steady_clock;

// The host's hand: one motion, due some host time after the start, handed
// over as a window does (only when the machine wants it).
struct Hand {
  Steady::time_point due;
  bool relative = false;
  int x = 0, y = 0;
  bool at_polls = true;  // also at the polls between waits
  bool handed = false;
  bool in_wait = false;  // whether inside a wait
};
Hand hand;

// What the host saw in its waits: the machine time each was asked to wait
// until, whether the machine then wanted the mouse's motion, and whether
// anything asked for a wake.
struct Seen {
  std::vector<uint64_t> untils;
  bool wanted_in_wait = false, woken = false, wanted_at_poll = false;
};
Seen seen;

void hand_due(bool in_wait) {
  if (hand.handed || (!in_wait && !hand.at_polls) || Steady::now() < hand.due) return;
  if (!machine_mouse_wanted()) return;
  hand.handed = true;
  hand.in_wait = in_wait;
  if (hand.relative)
    machine_mouse_move(hand.x, hand.y);
  else
    machine_mouse_to(hand.x, hand.y);
}

void poll() {
  seen.wanted_at_poll = seen.wanted_at_poll || machine_mouse_wanted();
  hand_due(false);
}

// Sleeps in short naps; hands the motion over only in a wait with 10 ms
// or more left before its end (so that a wait ended by the motion is told
// apart from one that reached its tick), and wakes for what the machine
// asks.
uint64_t napping_wait(uint64_t until) {
  seen.untils.push_back(until);
  auto deadline = clock_deadline(until);
  while (Steady::now() < deadline) {
    seen.wanted_in_wait = seen.wanted_in_wait || machine_mouse_wanted();
    if (deadline - Steady::now() >= std::chrono::milliseconds(10)) hand_due(true);
    if (machine_input_waiting()) {
      seen.woken = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return until;
}

const Host real_host = {"real", false, true, nullptr, nullptr, poll, napping_wait, nullptr, nullptr};

}  // namespace

class MouseMotionTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    SessionConfig cfg;
    cfg.host = &real_host;
    cfg.trap_exit = true;
    std::string why;
    ASSERT_EQ(session_boot(cfg, &why), 0) << why;
    mouse_driver(0);
    mouse_driver(4);  // the pointer at 0, 0
    seen = Seen{};
  }
  void TearDown() override {
    boot();  // back to the headless machine for the fixture
    MachineTest::TearDown();
  }
  // The motion, due after ms of the host's time.
  static void motion_after(int ms, bool relative, int x, int y, bool at_polls = true) {
    hand = Hand{};
    hand.at_polls = at_polls;
    hand.due = Steady::now() + std::chrono::milliseconds(ms);
    hand.relative = relative;
    hand.x = x;
    hand.y = y;
  }
};

TEST_F(MouseMotionTest, AWatchingProgramsWaitEndsForTheMotion) {
  // The dialog's loop reads the position, the play screen's the motion
  // counters; either read waits, once it found nothing new over and over,
  // and the motion, handed over 10 ms or more before that wait's end, ends
  // it: the read that waited answers with it.
  struct Case {
    uint16_t function;
    bool relative;
  };
  for (const Case c : {Case{3, false}, Case{0x0B, true}}) {
    mouse_driver(0x0B);  // counters cleared
    motion_after(30, c.relative, 200, 40, false);
    seen = Seen{};
    uint64_t start = ticks();
    Regs r;
    do {
      r = mouse_driver(c.function);
    } while (r.x.cx == 0 && r.x.dx == 0 && ticks() < start + 40);
    ASSERT_TRUE(hand.handed) << c.function;
    EXPECT_TRUE(seen.woken) << c.function;
    EXPECT_EQ(r.x.cx, 200) << c.function;
    EXPECT_EQ(r.x.dx, 40) << c.function;
  }
}

TEST_F(MouseMotionTest, AStillMouseWakesNothing) {
  // Five ticks of a dialog's loop with nobody at the mouse: every wait goes
  // to its tick, and nothing asks the host to wake before.
  motion_after(1000000, false, 0, 0);
  uint64_t start = ticks();
  while (ticks() < start + 5) mouse_driver(3);
  EXPECT_FALSE(seen.woken);
  ASSERT_FALSE(seen.untils.empty());
  for (uint64_t until : seen.untils) {
    bool at_a_tick = false;
    for (uint64_t n = start; n <= start + 5 && !at_a_tick; n++) at_a_tick = until == clock_time_of_tick(n);
    EXPECT_TRUE(at_a_tick) << until;
  }
  EXPECT_TRUE(seen.wanted_in_wait);  // motion would have ended them
}

TEST_F(MouseMotionTest, AProgramSleepingToItsOwnTimeGetsTheMotionWhenItLooks) {
  // A loop paced by the tick that reads the mouse once a tick (the title
  // screen): its waits neither want the motion nor end for it; the poll
  // after the wait hands it over, and the next read sees it.
  motion_after(30, false, 100, 20);
  std::vector<uint16_t> xs;
  uint32_t t = bios_ticks();
  for (int i = 0; i < 3; i++) {
    while (bios_ticks() == t) {
    }
    t = bios_ticks();
    xs.push_back(mouse_driver(3).x.cx);
  }
  ASSERT_TRUE(hand.handed);
  EXPECT_FALSE(hand.in_wait);
  EXPECT_FALSE(seen.wanted_in_wait);
  EXPECT_FALSE(seen.woken);
  EXPECT_TRUE(seen.wanted_at_poll);
  EXPECT_EQ(xs.back(), 100);
}
