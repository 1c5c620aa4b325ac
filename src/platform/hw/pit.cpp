// SPDX-License-Identifier: GPL-3.0-or-later
// pit.cpp -- the 8253 timer's ports 40h..43h.
//
// Channel 0 drives the BIOS tick, which the machine derives from its clock
// (its rate is fixed at 65536 clocks); channel 2 drives the speaker.  Only
// the reload values and modes are kept; counters are not read back.
#include "platform/core/core.h"
#include "platform/hw/hw.h"

namespace {

struct Channel {
  uint16_t reload = 0;
  uint8_t mode = 3;
  uint8_t access = 3;    // 1 low byte, 2 high byte, 3 low then high
  bool high_next = false;
  uint64_t start = 0;    // when the count was loaded
};

struct Pit {
  Channel ch[3];
};
Pit pit;

void write_control(uint16_t, uint8_t v) {
  int sel = v >> 6;
  if (sel == 3) return;  // read-back command: nothing to latch here
  Channel& c = pit.ch[sel];
  if (((v >> 4) & 3) == 0) return;  // counter latch
  c.access = (v >> 4) & 3;
  c.mode = (v >> 1) & 7;
  c.high_next = false;
}

void write_counter(uint16_t port, uint8_t v) {
  Channel& c = pit.ch[port - 0x40];
  if (port == 0x42) audio_update();  // the old tone plays up to now
  switch (c.access) {
    case 1:
      c.reload = uint16_t((c.reload & 0xFF00) | v);
      break;
    case 2:
      c.reload = uint16_t((c.reload & 0x00FF) | (v << 8));
      break;
    default:
      if (!c.high_next) c.reload = uint16_t((c.reload & 0xFF00) | v);
      else c.reload = uint16_t((c.reload & 0x00FF) | (v << 8));
      c.high_next = !c.high_next;
  }
  c.start = clock_now();
}

uint8_t read_counter(uint16_t) { return 0; }

}  // namespace

void pit_reset() {
  pit = Pit{};
  port_register(0x40, 3, read_counter, write_counter);
  port_register(0x43, 1, nullptr, write_control);
}

uint32_t pit_ch2_divisor() { return pit.ch[2].reload ? pit.ch[2].reload : 65536; }
uint8_t pit_ch2_mode() { return pit.ch[2].mode; }
uint64_t pit_ch2_start() { return pit.ch[2].start; }
void pit_ch2_gate(bool on) {
  if (on) pit.ch[2].start = clock_now();
}
