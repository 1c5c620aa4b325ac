// SPDX-License-Identifier: GPL-3.0-or-later
// uart.cpp -- 8250 serial ports at the COM addresses named in the BIOS data
// area.  A port exists when the machine names a file for it; every byte
// sent is appended to it.  The transmitter is always ready, nothing is
// received.
#include "platform/core/core.h"
#include "platform/hw/hw.h"

namespace {

const uint16_t bases[4] = {0x3F8, 0x2F8, 0x3E8, 0x2E8};

struct Uart {
  bool present = false;
  std::string path;
  FILE* out = nullptr;
  uint8_t lcr = 0, mcr = 0, ier = 0, scratch = 0;
  uint16_t divisor = 12;
};
Uart com[4];
FILE* (*open_file)(const std::string& name) = nullptr;

int which(uint16_t port) {
  for (int i = 0; i < 4; i++)
    if (port >= bases[i] && port < bases[i] + 8) return i;
  return 0;
}

void send(Uart& u, uint8_t v) {
  if (!u.out && open_file) u.out = open_file(u.path);
  if (!u.out) return;
  std::fputc(v, u.out);
  std::fflush(u.out);
}

uint8_t read_reg(uint16_t port) {
  Uart& u = com[which(port)];
  bool dlab = u.lcr & 0x80;
  switch (port & 7) {
    case 0: return dlab ? uint8_t(u.divisor) : 0;  // nothing received
    case 1: return dlab ? uint8_t(u.divisor >> 8) : u.ier;
    case 2: return 0x01;                            // no interrupt pending
    case 3: return u.lcr;
    case 4: return u.mcr;
    case 5: return 0x60;                            // transmitter empty
    case 6: return 0xB0;                            // CTS, DSR, DCD
    default: return u.scratch;
  }
}

void write_reg(uint16_t port, uint8_t v) {
  Uart& u = com[which(port)];
  bool dlab = u.lcr & 0x80;
  switch (port & 7) {
    case 0:
      if (dlab) u.divisor = uint16_t((u.divisor & 0xFF00) | v);
      else send(u, v);
      break;
    case 1:
      if (dlab) u.divisor = uint16_t((u.divisor & 0x00FF) | (v << 8));
      else u.ier = v;
      break;
    case 3: u.lcr = v; break;
    case 4: u.mcr = v; break;
    case 7: u.scratch = v; break;
  }
}

}  // namespace

void uart_reset(const std::string (&files)[4], FILE* (*open)(const std::string& name)) {
  open_file = open;
  for (int i = 0; i < 4; i++) {
    if (com[i].out) std::fclose(com[i].out);
    com[i] = Uart{};
    // Each port has its own slot in the table; 0 means there is none.
    mem_wr16(BDA_COM_PORTS + i * 2, 0);
    if (files[i].empty()) continue;
    com[i].present = true;
    com[i].path = files[i];
    port_register(bases[i], 8, read_reg, write_reg);
    mem_wr16(BDA_COM_PORTS + i * 2, bases[i]);
  }
}
