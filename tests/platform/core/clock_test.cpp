// SPDX-License-Identifier: GPL-3.0-or-later
// The BIOS tick, waits, delay and calendar time.
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/core.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "support/machine.h"

class ClockTest : public MachineTest {};

TEST_F(ClockTest, TickCountsFromLocalMidnight) {
  setenv("TZ", "UTC", 1);
  tzset();
  boot();  // epoch 2000-01-01 12:00:00 UTC
  // 43200 s * 1193182 / 65536 = 786521.9...
  EXPECT_EQ(bios_ticks(), 786521u);
  EXPECT_EQ(dos_time(), 946728000);
}

TEST_F(ClockTest, ReadingTheSameTickTwiceWaitsForTheNext) {
  uint32_t a = bios_ticks();
  uint32_t b = bios_ticks();
  EXPECT_EQ(b, a + 1);
  // Reads apart from each other do not wait.
  uint32_t c = bios_ticks();
  inportb(0x80);
  EXPECT_EQ(bios_ticks(), c);
}

TEST_F(ClockTest, EighteenTicksAreAboutASecond) {
  uint32_t start = bios_ticks();
  double t0 = seconds();
  uint32_t t = start;
  while (t < start + 182) t = bios_ticks();
  EXPECT_NEAR(seconds() - t0, 182 * 65536.0 / 1193182, 65536.0 / 1193182);
}

TEST_F(ClockTest, DelayAdvancesTheClock) {
  double t0 = seconds();
  delay(250);
  EXPECT_NEAR(seconds() - t0, 0.25, 1e-6);
  int32_t before = dos_time();
  delay(3000);
  EXPECT_EQ(dos_time(), before + 3);
}

TEST_F(ClockTest, SpinningWithoutWaitsStillAdvances) {
  // A loop that only reads a port never waits, yet its time goes on, a
  // tick at a time.  The bound only keeps a broken clock from hanging the
  // test; the clock moves long before it.
  const uint64_t t0 = ticks();
  long calls = 0;
  for (uint64_t t = t0; t < t0 + 2 && calls < 100000000; calls++) {
    inportb(0x201);
    uint64_t now = ticks();
    ASSERT_LE(now, t + 1) << "time jumped after " << calls << " reads";
    t = now;
  }
  EXPECT_EQ(ticks(), t0 + 2);
}

TEST_F(ClockTest, MidnightRollsTheCountOver) {
  setenv("TZ", "UTC", 1);
  tzset();
  boot({{"FIZZPOP_EPOCH", "946771199"}});  // 23:59:59
  Regs r;
  int86(0x1A, r);
  EXPECT_EQ(r.h.al, 0);
  delay(2000);
  int86(0x1A, r);
  EXPECT_EQ(r.h.al, 1);  // midnight passed, once
  EXPECT_LT(uint32_t(r.x.cx) << 16 | r.x.dx, 40u);
  int86(0x1A, r);
  EXPECT_EQ(r.h.al, 0);
}

// The real clock, with a host that sleeps as asked (and, when told to,
// oversleeps a little, as a loaded host does).
namespace {

std::chrono::milliseconds oversleep{0};

std::vector<uint64_t> asked;  // the times the host was asked to wait until

uint64_t sleeping_wait(uint64_t until) {
  asked.push_back(until);
  std::this_thread::sleep_until(clock_deadline(until) + oversleep);
  return until;
}

const Host real_host = {"real", false, true, [](std::string*) { return 0; }, nullptr, nullptr,
                        sleeping_wait, nullptr, nullptr};

}  // namespace

class RealClockTest : public ClockTest {
 protected:
  void SetUp() override {
    ClockTest::SetUp();
    SessionConfig cfg;
    cfg.host = &real_host;
    cfg.trap_exit = true;
    std::string why;
    ASSERT_EQ(session_boot(cfg, &why), 0) << why;
    oversleep = std::chrono::milliseconds(0);
    asked.clear();
  }
  void TearDown() override {
    oversleep = std::chrono::milliseconds(0);
    boot();  // back to the headless machine for the fixture
    ClockTest::TearDown();
  }
};

TEST_F(RealClockTest, LosesTheTimeOfAStallButNotOfAWait) {
  // The process is not run for 200 ms: the machine sees at most 20 ms of
  // it at its next look, so no device meets two of its events at once.
  delay(1);
  double before = machine_seconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  delay(1);
  double stalled = machine_seconds() - before;
  EXPECT_GT(stalled, 0.015);
  EXPECT_LT(stalled, 0.030);

  // A wait the program asks for is kept in full.
  uint64_t from = clock_now();
  delay(120);
  EXPECT_GE(clock_now() - from, clock_ms(120));
}

TEST_F(RealClockTest, StandsStillBetweenWaitsUntilALookFindsTwoMillisecondsGone) {
  delay(1);
  while (seam_check_at - seam_serial < 100) inportb(0x80);  // the next look is far
  double before = machine_seconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  for (int i = 0; i < 10; i++) inportb(0x80);  // a program busy between waits
  EXPECT_EQ(machine_seconds(), before);
  for (int i = 0; i < 5000; i++) inportb(0x80);  // long enough for the periodic look
  EXPECT_GT(machine_seconds() - before, 0.004);
}

TEST_F(RealClockTest, AWaitEndedALittleLateEndsOnTimeAndALateOneAtTheHostsTime) {
  // 2 ms late: on time (a loaded host may oversleep more, so a few tries).
  oversleep = std::chrono::milliseconds(2);
  delay(1);
  bool on_time = false;
  for (int i = 0; i < 5 && !on_time; i++) {
    uint64_t before = clock_now();
    delay(20);
    on_time = clock_now() == before + clock_ms(20);
  }
  EXPECT_TRUE(on_time);
  oversleep = std::chrono::milliseconds(12);
  uint64_t before = clock_now();
  delay(20);
  EXPECT_GT(clock_now(), before + clock_ms(20) + clock_ms(9));  // far behind: the host's time
}

namespace {
uint64_t event_ran_at = 0;
void note_time(void*) { event_ran_at = clock_now(); }
}  // namespace

TEST_F(RealClockTest, TheHostSleepsThroughAnEventsSlackAndTheEventKeepsItsTime) {
  // No slack: the host wakes for the event.  Slack: it may sleep on to its
  // end, but not past the program's own time.
  // (A loaded host may oversleep far enough to make the event late, so a
  // few tries each.)
  const int slacks_ms[] = {0, 15, 40};
  for (int slack_ms : slacks_ms) {
    bool on_time = false;
    for (int i = 0; i < 5 && !on_time; i++) {
      delay(1);
      uint64_t start = clock_now();
      uint64_t when = start + clock_ms(5);
      sched_at(when, note_time, nullptr, clock_ms(uint64_t(slack_ms)));
      asked.clear();
      event_ran_at = 0;
      delay(30);
      ASSERT_FALSE(asked.empty());
      EXPECT_EQ(asked[0], std::min(when + clock_ms(uint64_t(slack_ms)), start + clock_ms(30)))
          << slack_ms;
      EXPECT_GE(clock_now(), start + clock_ms(30));
      on_time = event_ran_at == when;
    }
    EXPECT_TRUE(on_time) << slack_ms;
  }
}
