// SPDX-License-Identifier: GPL-3.0-or-later
// ports.cpp -- the I/O port table.  Each device registers its ports in its
// reset; a port nobody owns reads FFh and ignores writes.
#include <array>

#include "platform/core/core.h"

namespace {

uint8_t unowned_in(uint16_t) { return 0xFF; }
void unowned_out(uint16_t, uint8_t) {}

struct PortTable {
  std::array<PortIn, 65536> in;
  std::array<PortOut, 65536> out;
};
PortTable ports;

}  // namespace

void ports_reset() {
  ports.in.fill(unowned_in);
  ports.out.fill(unowned_out);
}

void port_register(uint16_t first, uint16_t count, PortIn in, PortOut out) {
  for (uint32_t p = first; p < uint32_t(first) + count && p < 65536; p++) {
    ports.in[p] = in ? in : unowned_in;
    ports.out[p] = out ? out : unowned_out;
  }
}

uint8_t inportb(uint16_t port) {
  ipoint();
  return ports.in[port](port);
}

void outportb(uint16_t port, uint8_t value) {
  ipoint();
  ports.out[port](port, value);
}

uint8_t port_read(uint16_t port) { return ports.in[port](port); }
void port_write(uint16_t port, uint8_t value) { ports.out[port](port, value); }
