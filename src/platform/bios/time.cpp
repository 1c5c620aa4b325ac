// SPDX-License-Identifier: GPL-3.0-or-later
// time.cpp -- the BIOS time-of-day service, interrupt 1Ah.
//
// The count is derived from the machine clock: ticks of 65536 timer clocks
// since local midnight.  A program that reads it twice in a row and gets the
// same count is waiting for the next tick, so the machine waits with it.
#include "platform/bios/bios.h"
#include "platform/core/core.h"

namespace {

struct BiosTime {
  uint64_t read_serial = ~0ull;  // seam call of the last AH=00h read
  uint32_t last_count = 0;
  uint32_t days_reported = 0;
};
BiosTime bt;

uint8_t bcd(int v) { return uint8_t((v / 10) << 4 | (v % 10)); }

void int1a(Regs& r) {
  switch (r.h.ah) {
    case 0x00: {  // read the tick count
      uint32_t count = clock_bios_ticks();
      if (bt.read_serial + 1 == seam_serial && count == bt.last_count) {
        clock_wait_tick();
        count = clock_bios_ticks();
      }
      bt.read_serial = seam_serial;
      bt.last_count = count;
      uint32_t days = clock_days_since_boot();
      r.h.al = days != bt.days_reported ? 1 : 0;  // midnight passed; cleared by the read
      bt.days_reported = days;
      r.x.cx = uint16_t(count >> 16);
      r.x.dx = uint16_t(count);
      break;
    }
    case 0x02: {  // real-time clock time, in BCD
      uint32_t secs = uint32_t(uint64_t(clock_bios_ticks()) * TICK_CLOCKS / PIT_HZ);
      r.h.ch = bcd(int(secs / 3600 % 24));
      r.h.cl = bcd(int(secs / 60 % 60));
      r.h.dh = bcd(int(secs % 60));
      r.h.dl = 0;
      set_cf(r, false);
      break;
    }
  }
}

}  // namespace

void bios_time_reset() {
  bt = BiosTime{};
  ivt_set(0x1A, rom_install(ROM_SEG, 0x101A, int1a));
}
