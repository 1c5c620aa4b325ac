// SPDX-License-Identifier: GPL-3.0-or-later
// vga.cpp -- the VGA: mode state, the DAC ports and the input status port.
//
// Memory needs no device code: mode 13h pixels sit at A000:0000 and text
// cells at B800:0000 in low memory, where the program writes them.  The
// vertical retrace comes 70 times a second, at the start of each frame,
// for about 1.4 ms.
#include <cstring>

#include "platform/core/core.h"
#include "platform/hw/hw.h"

namespace {

constexpr uint64_t REFRESH_HZ = 70;
constexpr uint64_t VBLANK_CLOCKS = 1670;  // 1.4 ms

struct Dac {
  uint8_t rgb[768] = {};
  uint8_t write_index = 0, read_index = 0;
  uint8_t comp = 0;      // component of the entry being read or written
  uint8_t latch[3] = {};
  bool reading = false;
  uint8_t pel_mask = 0xFF;
};

struct Vga {
  Dac dac;
  uint8_t mode = 3;
  bool blink = true;
  uint64_t status_serial = ~0ull;  // seam call of the last 3DAh read
  uint8_t status_last = 0;
};
Vga vga;

uint8_t read_status(uint16_t) {
  uint64_t now = clock_now();
  bool retrace = vga_retrace_at(now);
  // The same bit read twice in a row: the program waits for the edge.
  if (vga.status_serial + 1 == seam_serial && uint8_t(retrace) == vga.status_last) {
    clock_wait(vga_next_retrace_edge(now));
    retrace = vga_retrace_at(clock_now());
  }
  vga.status_serial = seam_serial;
  vga.status_last = retrace;
  return retrace ? 0x09 : 0x00;
}

void write_dac_index(uint16_t port, uint8_t v) {
  Dac& d = vga.dac;
  d.comp = 0;
  if (port == 0x3C8) {
    d.write_index = v;
    d.reading = false;
  } else {
    d.read_index = v;
    d.reading = true;
  }
}

uint8_t read_dac_index(uint16_t port) {
  if (port == 0x3C8) return vga.dac.write_index;
  return vga.dac.reading ? 3 : 0;
}

void write_dac_data(uint16_t, uint8_t v) {
  Dac& d = vga.dac;
  d.latch[d.comp++] = v & 0x3F;
  if (d.comp == 3) {
    std::memcpy(&d.rgb[d.write_index * 3], d.latch, 3);
    d.write_index++;
    d.comp = 0;
  }
}

uint8_t read_dac_data(uint16_t) {
  Dac& d = vga.dac;
  uint8_t v = d.rgb[d.read_index * 3 + d.comp++];
  if (d.comp == 3) {
    d.read_index++;
    d.comp = 0;
  }
  return v;
}

uint8_t read_pel_mask(uint16_t) { return vga.dac.pel_mask; }
void write_pel_mask(uint16_t, uint8_t v) { vga.dac.pel_mask = v; }

}  // namespace

void vga_load_default_palette() {
  // The 16 colours, 16 greys, then three blocks of 24 hues at falling
  // brightness and saturation, then 8 blacks: the BIOS's mode 13h palette.
  static const uint8_t ega[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  static const uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  static const uint8_t levels[3][3][5] = {
      {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
      {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
      {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}}};
  uint8_t* p = vga.dac.rgb;
  std::memset(p, 0, 768);
  std::memcpy(p, ega, 48);
  for (int i = 0; i < 16; i++) std::memset(&p[(16 + i) * 3], grey[i], 3);
  int n = 32;
  for (auto& block : levels) {
    for (auto& lv : block) {
      // 24 hues: each step raises or lowers one component by one level.
      int r = 0, g = 0, b = 4;
      static const int steps[6][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0},
                                      {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
      for (int s = 0; s < 6; s++) {
        for (int k = 0; k < 4; k++) {
          p[n * 3] = lv[r];
          p[n * 3 + 1] = lv[g];
          p[n * 3 + 2] = lv[b];
          n++;
          r += steps[s][0];
          g += steps[s][1];
          b += steps[s][2];
        }
      }
    }
  }
}

void vga_reset() {
  vga = Vga{};
  port_register(0x3C6, 1, read_pel_mask, write_pel_mask);
  port_register(0x3C7, 2, read_dac_index, write_dac_index);
  port_register(0x3C9, 1, read_dac_data, write_dac_data);
  port_register(0x3DA, 1, read_status, nullptr);
  port_register(0x3BA, 1, read_status, nullptr);
  vga_set_mode(3, true);
}

bool vga_set_mode(uint8_t mode, bool clear) {
  if (mode != 0x13 && mode != 0x03) return false;
  vga.mode = mode;
  vga_load_default_palette();
  vga.dac.write_index = vga.dac.read_index = vga.dac.comp = 0;
  vga.blink = true;
  if (!clear) return true;
  if (mode == 0x13) {
    std::memset(mem_at(0xA0000), 0, 65536);
  } else {
    for (uint32_t a = 0xB8000; a < 0xC0000; a += 2) mem_wr16(a, 0x0720);
  }
  return true;
}

uint8_t vga_mode() { return vga.mode; }
uint8_t* vga_dac() { return vga.dac.rgb; }
void vga_set_blink(bool on) { vga.blink = on; }
bool vga_blink() { return vga.blink; }

uint64_t vga_frame_index(uint64_t t) { return t * REFRESH_HZ / PIT_HZ; }
uint64_t vga_frame_time(uint64_t k) { return (k * PIT_HZ + REFRESH_HZ - 1) / REFRESH_HZ; }
bool vga_retrace_at(uint64_t t) { return t < vga_frame_time(vga_frame_index(t)) + VBLANK_CLOCKS; }
uint64_t vga_next_retrace_edge(uint64_t t) {
  uint64_t k = vga_frame_index(t);
  uint64_t end = vga_frame_time(k) + VBLANK_CLOCKS;
  return t < end ? end : vga_frame_time(k + 1);
}
