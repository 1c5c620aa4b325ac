// SPDX-License-Identifier: GPL-3.0-or-later
// dma.cpp -- the 8237 DMA controller of the PC: the four 8-bit channels.
//
// Ports 00h..07h hold each channel's address and count (low byte, then high
// byte, as the shared flip-flop says), 08h the status and command, 0Ah the
// single mask bit, 0Bh the mode, 0Ch clears the flip-flop, 0Dh resets the
// controller, 0Eh clears every mask and 0Fh writes them all.  The page
// ports 87h, 83h, 81h and 82h give bits 16 and up of channels 0..3.
//
// A device on a channel takes bytes with dma_take.  The machine has 20
// address lines, so the page counts modulo 16 and every transfer stays in
// the 1 MiB address space; within a page the address wraps at 64 KiB, as
// the 8237's own 16-bit counter does.
#include "platform/core/core.h"
#include "platform/hw/hw.h"

namespace {

constexpr uint8_t MODE_DECREMENT = 0x20;
constexpr uint8_t MODE_AUTOINIT = 0x10;
constexpr uint8_t MODE_TYPE = 0x0C;
constexpr uint8_t TYPE_READ = 0x08;  // memory to device

struct Channel {
  uint16_t base_addr = 0, base_count = 0;
  uint16_t addr = 0, count = 0;
  uint8_t page = 0;
  uint8_t mode = 0;
  bool masked = true;
};

struct Dma {
  Channel ch[4];
  bool high_byte = false;  // the flip-flop
  uint8_t status = 0;      // bits 0..3: terminal count reached since the last read
  bool disabled = false;   // command register bit 2
  void (*sync)() = nullptr;
};
Dma dma;

// Lets the device that reads the channels catch up before the registers
// it depends on are read or changed.
void sync() {
  if (dma.sync) dma.sync();
}

uint8_t flip(uint16_t v) {
  bool high = dma.high_byte;
  dma.high_byte = !dma.high_byte;
  return uint8_t(high ? v >> 8 : v);
}

void load(uint16_t& reg, uint8_t v) {
  reg = dma.high_byte ? uint16_t((reg & 0x00FF) | v << 8) : uint16_t((reg & 0xFF00) | v);
  dma.high_byte = !dma.high_byte;
}

uint8_t read_register(uint16_t port) {
  sync();
  if (port < 8) {
    const Channel& c = dma.ch[port >> 1];
    return flip(port & 1 ? c.count : c.addr);
  }
  if (port == 0x08) {
    uint8_t s = dma.status;
    dma.status = 0;  // reading clears the terminal-count bits
    return s;
  }
  return 0xFF;
}

void write_register(uint16_t port, uint8_t v) {
  sync();
  if (port < 8) {
    Channel& c = dma.ch[port >> 1];
    // Writing a base register loads the current one too.
    if (port & 1) {
      load(c.base_count, v);
      c.count = c.base_count;
    } else {
      load(c.base_addr, v);
      c.addr = c.base_addr;
    }
    return;
  }
  switch (port) {
    case 0x08:  // command
      dma.disabled = v & 0x04;
      break;
    case 0x0A:  // single mask bit
      dma.ch[v & 3].masked = v & 0x04;
      break;
    case 0x0B:  // mode
      dma.ch[v & 3].mode = v;
      break;
    case 0x0C:  // clear the flip-flop
      dma.high_byte = false;
      break;
    case 0x0D:  // master clear
      dma.high_byte = false;
      dma.status = 0;
      dma.disabled = false;
      for (Channel& c : dma.ch) c.masked = true;
      break;
    case 0x0E:  // clear all mask bits
      for (Channel& c : dma.ch) c.masked = false;
      break;
    case 0x0F:  // write all mask bits
      for (int i = 0; i < 4; i++) dma.ch[i].masked = v & (1 << i);
      break;
  }
}

int channel_of_page_port(uint16_t port) {
  switch (port) {
    case 0x87: return 0;
    case 0x83: return 1;
    case 0x81: return 2;
    case 0x82: return 3;
  }
  return -1;
}

uint8_t read_page(uint16_t port) {
  int ch = channel_of_page_port(port);
  return ch < 0 ? 0xFF : dma.ch[ch].page;
}

void write_page(uint16_t port, uint8_t v) {
  int ch = channel_of_page_port(port);
  if (ch < 0) return;
  sync();
  dma.ch[ch].page = v;
}

}  // namespace

void dma_reset() {
  dma = Dma{};
  port_register(0x00, 16, read_register, write_register);
  port_register(0x81, 3, read_page, write_page);
  port_register(0x87, 1, read_page, write_page);
}

void dma_set_sync(void (*fn)()) { dma.sync = fn; }

// One transfer on a channel: the byte at its address, then the address and
// count move on.  Returns true when the count ran out (terminal count); an
// auto-initialised channel then starts over from its base registers.
static bool transfer(Channel& c, uint8_t* byte) {
  uint32_t physical = uint32_t(c.page & 0x0F) << 16 | c.addr;
  // Verify and write transfers put nothing from memory on the bus.
  *byte = (c.mode & MODE_TYPE) == TYPE_READ ? *mem_at(physical) : 0x80;
  c.addr = uint16_t(c.mode & MODE_DECREMENT ? c.addr - 1 : c.addr + 1);
  if (c.count-- != 0) return false;
  if (c.mode & MODE_AUTOINIT) {
    c.addr = c.base_addr;
    c.count = c.base_count;
  }
  return true;
}

bool dma_peek(int channel, uint8_t* buf, size_t n) {
  if (channel < 0 || channel > 3) return false;
  Channel c = dma.ch[channel];  // a copy: peeking moves nothing
  if (c.masked || dma.disabled) return false;
  for (size_t i = 0; i < n; i++) {
    if (transfer(c, &buf[i]) && !(c.mode & MODE_AUTOINIT)) return i + 1 == n;
  }
  return true;
}

bool dma_take(int channel, uint8_t* byte) {
  if (channel < 0 || channel > 3) return false;
  Channel& c = dma.ch[channel];
  if (c.masked || dma.disabled) return false;
  if (transfer(c, byte)) {
    dma.status |= uint8_t(1 << channel);
    // The 8237 masks a finished single-transfer channel itself.
    if (!(c.mode & MODE_AUTOINIT)) c.masked = true;
  }
  return true;
}
