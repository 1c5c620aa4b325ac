// SPDX-License-Identifier: GPL-3.0-or-later
// pic.cpp -- two 8259 interrupt controllers, the slave cascaded on line 2.
//
// Master at 20h/21h (vectors 08h..0Fh), slave at A0h/A1h (vectors 70h..77h).
// Fixed priority, lowest line first; an in-service line blocks itself and
// every line of lower priority until its end-of-interrupt.
#include "platform/core/core.h"

namespace {

struct Chip {
  uint8_t irr = 0;    // requests
  uint8_t isr = 0;    // in service
  uint8_t imr = 0;    // mask
  uint8_t base = 0;   // vector of line 0
  uint8_t init_step = 0;  // ICW2..ICW4 still expected
  bool icw4 = false;
  bool read_isr = false;  // OCW3 chose the ISR for reads of the command port
};

struct Pic {
  Chip chip[2];
};
Pic pic;

// Highest-priority deliverable line of a chip, or -1.
int chip_next(const Chip& c, uint8_t extra_request) {
  uint8_t req = uint8_t((c.irr | extra_request) & ~c.imr);
  for (int i = 0; i < 8; i++) {
    if (c.isr & (1 << i)) return -1;
    if (req & (1 << i)) return i;
  }
  return -1;
}

bool slave_wants() { return chip_next(pic.chip[1], 0) >= 0; }

void eoi(Chip& c, uint8_t value) {
  if ((value & 0xE0) == 0x60) {  // specific
    c.isr = uint8_t(c.isr & ~(1 << (value & 7)));
  } else if ((value & 0xE0) == 0x20) {  // non-specific: the highest in service
    for (int i = 0; i < 8; i++) {
      if (c.isr & (1 << i)) {
        c.isr = uint8_t(c.isr & ~(1 << i));
        break;
      }
    }
  }
}

void write_command(uint16_t port, uint8_t v) {
  Chip& c = pic.chip[port >= 0xA0];
  if (v & 0x10) {  // ICW1
    c.imr = 0;
    c.isr = 0;
    c.irr = 0;
    c.icw4 = v & 1;
    c.init_step = 1;
  } else if ((v & 0x18) == 0x08) {  // OCW3
    if (v & 2) c.read_isr = v & 1;
  } else {  // OCW2
    eoi(c, v);
  }
  machine_attention();
}

void write_data(uint16_t port, uint8_t v) {
  Chip& c = pic.chip[port >= 0xA0];
  switch (c.init_step) {
    case 1:
      c.base = uint8_t(v & 0xF8);
      c.init_step = 2;
      return;
    case 2:
      c.init_step = c.icw4 ? 3 : 0;
      return;
    case 3:
      c.init_step = 0;
      return;
    default:
      c.imr = v;
      machine_attention();
  }
}

uint8_t read_command(uint16_t port) {
  const Chip& c = pic.chip[port >= 0xA0];
  return c.read_isr ? c.isr : c.irr;
}

uint8_t read_data(uint16_t port) { return pic.chip[port >= 0xA0].imr; }

}  // namespace

void pic_reset() {
  pic = Pic{};
  pic.chip[0].base = 0x08;
  pic.chip[1].base = 0x70;
  // As the BIOS leaves them: only the timer, keyboard and cascade lines open.
  pic.chip[0].imr = 0xB8;
  pic.chip[1].imr = 0xBD;
  port_register(0x20, 1, read_command, write_command);
  port_register(0x21, 1, read_data, write_data);
  port_register(0xA0, 1, read_command, write_command);
  port_register(0xA1, 1, read_data, write_data);
}

void pic_raise(int irq) {
  pic.chip[irq >> 3].irr |= uint8_t(1 << (irq & 7));
  machine_attention();
}

void pic_lower(int irq) { pic.chip[irq >> 3].irr &= uint8_t(~(1 << (irq & 7))); }

bool pic_in_service(int irq) { return pic.chip[irq >> 3].isr & (1 << (irq & 7)); }

bool pic_pending() { return chip_next(pic.chip[0], slave_wants() ? 4 : 0) >= 0; }

int pic_acknowledge() {
  Chip& m = pic.chip[0];
  int line = chip_next(m, slave_wants() ? 4 : 0);
  if (line < 0) return -1;
  m.isr |= uint8_t(1 << line);
  m.irr &= uint8_t(~(1 << line));
  Chip& s = pic.chip[1];
  int sl = line == 2 ? chip_next(s, 0) : -1;
  if (sl < 0) return m.base + line;  // a device wired to line 2 itself
  s.isr |= uint8_t(1 << sl);
  s.irr &= uint8_t(~(1 << sl));
  return s.base + sl;
}
