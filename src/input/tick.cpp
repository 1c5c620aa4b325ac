// SPDX-License-Identifier: GPL-3.0-or-later
// tick.cpp -- the BIOS tick clock and the idle hooks.
//
// All pacing comes from the BIOS time-of-day count (INT 1Ah), which the
// timer interrupt steps about 18.2 times a second.  The idle hooks are how
// background services (the sound feed) get a turn during every wait: they
// run inside each key poll.
#include "input/tick.h"

#include "input/keyboard.h"
#include "platform/dos.h"

namespace {

constexpr int IDLE_SLOTS = 3;

struct TickState {
  uint16_t last;                 // low word seen by the last tick_wait
  idle_fn hooks[IDLE_SLOTS];     // null = empty slot
};

TickState tk = {};

}  // namespace

void tick_reset() { tk = {}; }

uint32_t tick_now32() {
  Regs r;
  r.h.ah = 0x00;  // read the tick count; AL's midnight flag is not passed on
  int86(0x1A, r);
  return (uint32_t(r.x.cx) << 16) | r.x.dx;
}

uint16_t tick_now() { return uint16_t(tick_now32()); }

uint16_t tick_wait() {
  // Only the low word is compared, so the wait also ends across midnight
  // and across a wrap of the low word.
  uint16_t now;
  do {
    now = tick_now();
  } while (now == tk.last);
  tk.last = now;
  return now;
}

int16_t tick_delay(uint16_t n) {
  for (; n > 0; n--) {
    tick_wait();
    key_waiting();  // keeps the idle hooks running; a key stays queued
  }
  return 0;
}

void idle_add(idle_fn fn) {
  for (idle_fn& slot : tk.hooks) {
    if (slot == nullptr) {
      slot = fn;
      return;
    }
  }
}

void idle_run() {
  for (idle_fn fn : tk.hooks) {
    if (fn != nullptr) fn();
  }
}

int16_t idle_spin(uint16_t n) {
  // n + 1 polls in a row, so the hooks get that many turns.
  int16_t answer = key_waiting();
  for (; n > 0; n--) answer = key_waiting();
  return answer;
}
