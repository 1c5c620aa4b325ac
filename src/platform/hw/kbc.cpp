// SPDX-License-Identifier: GPL-3.0-or-later
// kbc.cpp -- the keyboard and its controller (8042) at ports 60h/64h.
//
// Host key events become XT scan codes of set 1 (E0h before a grey key, bit
// 7 set on release) queued inside the keyboard; the controller takes one
// byte at a time into its output buffer and raises IRQ 1.  While the BIOS
// handler owns IRQ 1 and its key buffer is full (the BIOS says so through
// kbc_set_hold), the keyboard holds further bytes, so a long typed text is
// not lost.
#include <deque>

#include "platform/core/core.h"
#include "platform/hw/hw.h"

namespace {

// A held key repeats after 500 ms, 10.9 times a second.
constexpr uint64_t REPEAT_DELAY_MS = 500;
constexpr uint64_t REPEAT_PERIOD = PIT_HZ * 10 / 109;

struct Keyboard {
  std::deque<uint8_t> pending;
  uint8_t data = 0;
  bool full = false;  // output buffer full
  bool typematic = false;
  uint8_t repeat_scan = 0;
  bool repeat_ext = false;
  int repeat_event = 0;
  bool (*hold)() = nullptr;
};
Keyboard kbd;

bool held() { return kbd.hold && kbd.hold(); }

void send_make(uint8_t scan, bool ext) {
  if (ext) kbd.pending.push_back(0xE0);
  kbd.pending.push_back(scan);
  machine_attention();
}

void repeat(void*) {
  kbd.repeat_event = 0;
  if (!kbd.repeat_scan) return;
  send_make(kbd.repeat_scan, kbd.repeat_ext);
  kbd.repeat_event = sched_at(clock_now() + REPEAT_PERIOD, repeat, nullptr);
}

void stop_repeat() {
  if (kbd.repeat_event) sched_cancel(kbd.repeat_event);
  kbd.repeat_event = 0;
  kbd.repeat_scan = 0;
}

uint8_t read_data(uint16_t) {
  kbd.full = false;
  machine_attention();
  return kbd.data;
}

uint8_t read_status(uint16_t) {
  return uint8_t(0x14 | (kbd.full ? 1 : 0));  // system flag, not inhibited
}

}  // namespace

void kbc_reset(bool typematic) {
  kbd = Keyboard{};
  kbd.typematic = typematic;
  port_register(0x60, 1, read_data, nullptr);
  port_register(0x64, 1, read_status, nullptr);
}

// The next byte comes once the last one's interrupt has ended, so a handler
// that reads port 60h and chains to the BIOS passes on the same byte.
void kbc_set_hold(bool (*hold)()) { kbd.hold = hold; }

bool kbc_busy() {
  return !kbd.full && !kbd.pending.empty() && !held() && !pic_in_service(1);
}

void kbc_update() {
  if (!kbc_busy()) return;
  kbd.data = kbd.pending.front();
  kbd.pending.pop_front();
  kbd.full = true;
  pic_raise(1);
}

void kbc_host_key(uint8_t scan, bool extended, bool down) {
  scan &= 0x7F;
  if (down) {
    send_make(scan, extended);
    if (kbd.typematic && !(kbd.repeat_scan == scan && kbd.repeat_ext == extended)) {
      stop_repeat();
      kbd.repeat_scan = scan;
      kbd.repeat_ext = extended;
      kbd.repeat_event = sched_at(clock_now() + clock_ms(REPEAT_DELAY_MS), repeat, nullptr);
    }
    return;
  }
  if (extended) kbd.pending.push_back(0xE0);
  kbd.pending.push_back(uint8_t(scan | 0x80));
  if (kbd.repeat_scan == scan && kbd.repeat_ext == extended) stop_repeat();
  machine_attention();
}
