// SPDX-License-Identifier: GPL-3.0-or-later
// screen.cpp -- drawing target, DAC access, fades and the palette stack.
#include "graphics/screen.h"

#include <cstring>

#include "diag/abort.h"
#include "graphics/display.h"
#include "input/keyboard.h"
#include "input/tick.h"
#include "platform/dos.h"

namespace {

constexpr uint16_t PORT_DAC_WRITE = 0x3C8;
constexpr uint16_t PORT_DAC_DATA = 0x3C9;
constexpr uint16_t PORT_STATUS = 0x3DA;
constexpr uint8_t STATUS_RETRACE = 0x08;
constexpr int STACK_DEPTH = 5;

// The BIOS palette calls take a real-mode address, and our palettes live in
// host memory.  They pass through the unused tail of the VGA window: mode 13h
// shows only the first 64000 bytes of segment A000h.
constexpr uint16_t BOUNCE_OFF = 0xFD00;

struct ScreenState {
  Palette work;      // each fade step is built here
  Palette mirror;    // pal_mirror's copy of the DAC
  uint8_t* stack[STACK_DEPTH];
  int16_t depth;
};

ScreenState scr = {};

// The standard mode 13h palette: the sixteen colours, a grey ramp, then nine
// 24-colour hue wheels (three brightnesses by three saturations).
constexpr int8_t kEga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
constexpr int8_t kGrey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
constexpr int8_t kLevels[9][5] = {
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
// One hue wheel as level indices: blue, magenta, red, yellow, green, cyan.
constexpr int8_t kWheel[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                                  {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                                  {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                                  {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};

struct DefaultPalette {
  uint8_t c[768];
  constexpr DefaultPalette() : c() {
    for (int i = 0; i < 16; i++)
      for (int k = 0; k < 3; k++) c[i * 3 + k] = kEga[i][k];
    for (int i = 0; i < 16; i++)
      for (int k = 0; k < 3; k++) c[(16 + i) * 3 + k] = kGrey[i];
    for (int g = 0; g < 9; g++)
      for (int h = 0; h < 24; h++)
        for (int k = 0; k < 3; k++) c[(32 + g * 24 + h) * 3 + k] = kLevels[g][kWheel[h][k]];
    c[254 * 3 + 0] = 25;
    c[254 * 3 + 1] = 25;
    c[254 * 3 + 2] = 8;
  }
};
constexpr DefaultPalette kDefault;

void wait_retrace_start() {
  while (inportb(PORT_STATUS) & STATUS_RETRACE) {
  }
  while (!(inportb(PORT_STATUS) & STATUS_RETRACE)) {
  }
}

void dac_out(uint8_t first_entry, const uint8_t* data, int bytes) {
  outportb(PORT_DAC_WRITE, first_entry);
  for (int i = 0; i < bytes; i++) outportb(PORT_DAC_DATA, data[i]);
}

// Component c of from + num * (to - from) / den, in 16-bit arithmetic.
void blend_into(uint8_t* out, const uint8_t* from, const uint8_t* to, int16_t num, int16_t den) {
  for (int c = 0; c < 768; c++) {
    int16_t diff = static_cast<int16_t>(to[c] - from[c]);
    int16_t prod = static_cast<int16_t>(num * diff);
    out[c] = static_cast<uint8_t>(from[c] + prod / den);
  }
}

void bios_palette(uint16_t ax, int16_t count, int16_t first) {
  Regs r;
  r.x.ax = ax;
  r.x.bx = static_cast<uint16_t>(first);
  r.x.cx = static_cast<uint16_t>(count);
  r.es = 0xA000;
  r.x.dx = BOUNCE_OFF;
  int86(0x10, r);
}

// Bytes of a block of count entries that fit the bounce area.
size_t block_bytes(int16_t count) {
  if (count <= 0) return 0;
  return count > 256 ? 768 : static_cast<size_t>(count) * 3;
}

}  // namespace

const int16_t vga_pitch = 320;
const int16_t vga_height = 200;
uint8_t* const vga_visible = static_cast<uint8_t*>(MK_FP(0xA000, 0));
uint8_t* vga_target = vga_visible;

const Palette& pal_default = kDefault.c;

void screen_reset() {
  scr = {};
  vga_target = vga_visible;
}

void vga_target_buffer() { vga_target = vdr_backbuffer(); }

void vga_target_screen() { vga_target = static_cast<uint8_t*>(MK_FP(0xA000, 0)); }

void pal_set(const uint8_t* pal, int16_t count, int16_t first) {
  std::memcpy(MK_FP(0xA000, BOUNCE_OFF), pal, block_bytes(count));
  bios_palette(0x1012, count, first);
}

void pal_get(uint8_t* pal, int16_t count, int16_t first) {
  bios_palette(0x1017, count, first);
  std::memcpy(pal, MK_FP(0xA000, BOUNCE_OFF), block_bytes(count));
}

void pal_write(const uint8_t* pal) {
  wait_retrace_start();
  dac_out(0, pal, 384);
  wait_retrace_start();
  dac_out(128, pal + 384, 384);
}

void pal_fade(const uint8_t* from, const uint8_t* to, int16_t steps, int16_t tickwait) {
  key_waiting();  // runs the idle hooks; a key stays queued
  pal_write(from);
  for (int16_t i = 0; i < steps; i++) {
    key_waiting();
    blend_into(scr.work, from, to, i, steps);
    pal_write(scr.work);
    if (tickwait == 1) tick_wait();
  }
  pal_write(to);
}

void pal_blend(const uint8_t* from, const uint8_t* to, int16_t num, int16_t den) {
  if (den == 0) {  // no fraction to take: the end of the blend
    pal_write(to);
    return;
  }
  blend_into(scr.work, from, to, num, den);
  pal_write(scr.work);
}

void pal_to6bit(uint8_t* pal) {
  for (int c = 0; c < 768; c++) pal[c] /= 4;
}

void pal_mirror() {
  pal_get(scr.mirror, 256, 0);
  std::memcpy(scr.mirror + 384, scr.mirror, 384);
  pal_set(scr.mirror, 256, 0);
}

void pal_stack(int16_t op) {
  if (op == 1) {
    if (scr.depth >= STACK_DEPTH) return;
    uint8_t* saved = static_cast<uint8_t*>(farcalloc(256, 3));
    if (saved == nullptr) ab_nomem("Can't Push Palette");
    scr.stack[scr.depth] = saved;
    pal_get(saved, 256, 0);
    scr.depth++;
  } else if (op == 2) {
    if (scr.depth <= 0) return;
    scr.depth--;
    uint8_t*& slot = scr.stack[scr.depth];
    if (slot != nullptr) {
      pal_set(slot, 256, 0);
      farfree(slot);
      slot = nullptr;
    }
  }
}
