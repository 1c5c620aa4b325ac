// SPDX-License-Identifier: GPL-3.0-or-later
// keyboard.cpp -- the BIOS keyboard: the IRQ 1 handler on vector 9,
// the key buffer in the BIOS data area and interrupt 16h.
//
// Buffer words are (scan << 8) | character, as the enhanced BIOS stores
// them: a grey key keeps E0h as its character (the plain functions 00h and
// 01h turn it into 0).  Ctrl+Break empties the buffer, stores 0000h and
// calls interrupt 1Bh; Ctrl+C is the character 3, which DOS checks for.
#include "platform/bios/bios.h"
#include "platform/core/core.h"
#include "platform/hw/hw.h"

namespace {

// Shift flags (BDA_KBD_FLAGS and BDA_KBD_FLAGS2).
enum : uint8_t {
  RSHIFT = 0x01, LSHIFT = 0x02, CTRL = 0x04, ALT = 0x08,
  SCROLL_ON = 0x10, NUM_ON = 0x20, CAPS_ON = 0x40, INSERT_ON = 0x80,
};

struct Codes {
  uint16_t plain, shift, ctrl, alt;
};

// Scan codes 01h..58h.  0 = the combination gives no key.
const Codes codes[0x59] = {
    {0, 0, 0, 0},
    {0x011B, 0x011B, 0x011B, 0x0100},  // esc
    {0x0231, 0x0221, 0, 0x7800},       // 1
    {0x0332, 0x0340, 0x0300, 0x7900},  // 2
    {0x0433, 0x0423, 0, 0x7A00},       // 3
    {0x0534, 0x0524, 0, 0x7B00},       // 4
    {0x0635, 0x0625, 0, 0x7C00},       // 5
    {0x0736, 0x075E, 0x071E, 0x7D00},  // 6
    {0x0837, 0x0826, 0, 0x7E00},       // 7
    {0x0938, 0x092A, 0, 0x7F00},       // 8
    {0x0A39, 0x0A28, 0, 0x8000},       // 9
    {0x0B30, 0x0B29, 0, 0x8100},       // 0
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // -
    {0x0D3D, 0x0D2B, 0, 0x8300},       // =
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // tab
    {0x1071, 0x1051, 0x1011, 0x1000},  {0x1177, 0x1157, 0x1117, 0x1100},
    {0x1265, 0x1245, 0x1205, 0x1200},  {0x1372, 0x1352, 0x1312, 0x1300},
    {0x1474, 0x1454, 0x1414, 0x1400},  {0x1579, 0x1559, 0x1519, 0x1500},
    {0x1675, 0x1655, 0x1615, 0x1600},  {0x1769, 0x1749, 0x1709, 0x1700},
    {0x186F, 0x184F, 0x180F, 0x1800},  {0x1970, 0x1950, 0x1910, 0x1900},
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},  {0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // enter
    {0, 0, 0, 0},                      // ctrl
    {0x1E61, 0x1E41, 0x1E01, 0x1E00},  {0x1F73, 0x1F53, 0x1F13, 0x1F00},
    {0x2064, 0x2044, 0x2004, 0x2000},  {0x2166, 0x2146, 0x2106, 0x2100},
    {0x2267, 0x2247, 0x2207, 0x2200},  {0x2368, 0x2348, 0x2308, 0x2300},
    {0x246A, 0x244A, 0x240A, 0x2400},  {0x256B, 0x254B, 0x250B, 0x2500},
    {0x266C, 0x264C, 0x260C, 0x2600},  {0x273B, 0x273A, 0, 0x2700},
    {0x2827, 0x2822, 0, 0x2800},       {0x2960, 0x297E, 0, 0x2900},
    {0, 0, 0, 0},                      // left shift
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},  {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    {0x2D78, 0x2D58, 0x2D18, 0x2D00},  {0x2E63, 0x2E43, 0x2E03, 0x2E00},
    {0x2F76, 0x2F56, 0x2F16, 0x2F00},  {0x3062, 0x3042, 0x3002, 0x3000},
    {0x316E, 0x314E, 0x310E, 0x3100},  {0x326D, 0x324D, 0x320D, 0x3200},
    {0x332C, 0x333C, 0, 0x3300},       {0x342E, 0x343E, 0, 0x3400},
    {0x352F, 0x353F, 0, 0x3500},       {0, 0, 0, 0},  // right shift
    {0x372A, 0x372A, 0x9600, 0x3700},  // keypad *
    {0, 0, 0, 0},                      // alt
    {0x3920, 0x3920, 0x3920, 0x3920},  // space
    {0, 0, 0, 0},                      // caps lock
    {0x3B00, 0x5400, 0x5E00, 0x6800},  {0x3C00, 0x5500, 0x5F00, 0x6900},
    {0x3D00, 0x5600, 0x6000, 0x6A00},  {0x3E00, 0x5700, 0x6100, 0x6B00},
    {0x3F00, 0x5800, 0x6200, 0x6C00},  {0x4000, 0x5900, 0x6300, 0x6D00},
    {0x4100, 0x5A00, 0x6400, 0x6E00},  {0x4200, 0x5B00, 0x6500, 0x6F00},
    {0x4300, 0x5C00, 0x6600, 0x7000},  {0x4400, 0x5D00, 0x6700, 0x7100},
    {0, 0, 0, 0},  {0, 0, 0, 0},       // num lock, scroll lock
    {0x4700, 0x4737, 0x7700, 0},       {0x4800, 0x4838, 0x8D00, 0},
    {0x4900, 0x4939, 0x8400, 0},       {0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {0x4B00, 0x4B34, 0x7300, 0},       {0x4C00, 0x4C35, 0x8F00, 0},
    {0x4D00, 0x4D36, 0x7400, 0},       {0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {0x4F00, 0x4F31, 0x7500, 0},       {0x5000, 0x5032, 0x9100, 0},
    {0x5100, 0x5133, 0x7600, 0},       {0x5200, 0x5230, 0x9200, 0},
    {0x5300, 0x532E, 0x9300, 0},       {0, 0, 0, 0},
    {0, 0, 0, 0},  {0, 0, 0, 0},
    {0x8500, 0x8700, 0x8900, 0x8B00},  {0x8600, 0x8800, 0x8A00, 0x8C00},
};

struct BiosKeyboard {
  IntVec int9;
  uint16_t pending_ctrl_break = 0;
};
BiosKeyboard bk;

uint8_t flags() { return *mem_at(BDA_KBD_FLAGS); }
void set_flag(uint32_t at, uint8_t bit, bool on) {
  *mem_at(at) = uint8_t(on ? (*mem_at(at) | bit) : (*mem_at(at) & ~bit));
}

uint16_t next_slot(uint16_t p) {
  return uint16_t(p + 2 >= BDA_KBD_BUFFER_END ? BDA_KBD_BUFFER : p + 2);
}

bool buffer_put(uint16_t key) {
  uint16_t tail = mem_rd16(BDA_KBD_TAIL);
  if (next_slot(tail) == mem_rd16(BDA_KBD_HEAD)) return false;  // full: the key is lost
  mem_wr16(BDA + tail, key);
  mem_wr16(BDA_KBD_TAIL, next_slot(tail));
  return true;
}

void buffer_flush() { mem_wr16(BDA_KBD_TAIL, mem_rd16(BDA_KBD_HEAD)); }

// The word a grey key stores, by modifier.
uint16_t grey_key(uint8_t scan, uint8_t f) {
  bool ctrl = f & CTRL, alt = f & ALT;
  if (scan == 0x1C) return alt ? 0xA600 : ctrl ? 0xE00A : 0xE00D;
  if (scan == 0x35) return alt ? 0xA400 : ctrl ? 0x9500 : 0xE02F;
  const Codes& c = codes[scan];
  if (alt) return uint16_t((scan + 0x50) << 8);
  return uint16_t(((ctrl ? c.ctrl : c.plain) & 0xFF00) | 0xE0);
}

uint16_t plain_key(uint8_t scan, uint8_t f) {
  const Codes& c = codes[scan];
  if (f & ALT) return c.alt;
  if (f & CTRL) return c.ctrl;
  bool shift = f & (LSHIFT | RSHIFT);
  uint8_t ch = uint8_t(c.plain);
  if ((f & CAPS_ON) && ch >= 'a' && ch <= 'z') shift = !shift;
  if ((f & NUM_ON) && scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E) shift = !shift;
  return shift ? c.shift : c.plain;
}

// Returns true when the code changed a shift or lock state.
bool shift_key(uint8_t scan, bool ext, bool release) {
  uint8_t bit = 0;
  switch (scan) {
    case 0x2A: bit = ext ? 0 : LSHIFT; break;  // E0 2A is a fake shift
    case 0x36: bit = ext ? 0 : RSHIFT; break;
    case 0x1D: bit = CTRL; break;
    case 0x38: bit = ALT; break;
    case 0x3A: case 0x45: case 0x46: {
      if (scan == 0x46 && (ext || (flags() & CTRL))) return false;  // Break
      uint8_t toggle = scan == 0x3A ? CAPS_ON : scan == 0x45 ? NUM_ON : SCROLL_ON;
      uint8_t down_bit = scan == 0x3A ? 0x40 : scan == 0x45 ? 0x20 : 0x10;
      bool was_down = *mem_at(BDA_KBD_FLAGS2) & down_bit;
      if (!release && !was_down) *mem_at(BDA_KBD_FLAGS) ^= toggle;
      set_flag(BDA_KBD_FLAGS2, down_bit, !release);
      return true;
    }
    default: return false;
  }
  if (bit) set_flag(BDA_KBD_FLAGS, bit, !release);
  return true;
}

void ctrl_break() {
  buffer_flush();
  buffer_put(0x0000);
  Regs r;
  int_call(0x1B, r);
}

void key_event(uint8_t code) {
  bool ext = *mem_at(BDA_KBD_STATE) & 0x02;
  set_flag(BDA_KBD_STATE, 0x02, false);
  bool release = code & 0x80;
  uint8_t scan = code & 0x7F;
  if (shift_key(scan, ext, release) || release) return;
  uint8_t f = flags();
  if (scan == 0x46 && (f & CTRL)) return ctrl_break();
  if (scan == 0x52 && !(f & (CTRL | ALT))) *mem_at(BDA_KBD_FLAGS) ^= INSERT_ON;
  if (scan >= 0x59) return;
  uint16_t key;
  if (ext && ((scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E) || scan == 0x1C ||
              scan == 0x35)) {
    key = grey_key(scan, f);
  } else {
    key = plain_key(scan, f);
  }
  if (key) buffer_put(key);
}

void int9(Regs&) {
  uint8_t code = port_read(0x60);
  if (code == 0xE0) {
    set_flag(BDA_KBD_STATE, 0x02, true);
  } else if (code != 0xE1) {
    key_event(code);
  }
  port_write(0x20, 0x20);
}

// Whether the plain functions 00h/01h can report the key, and how.
uint16_t plain_form(uint16_t key) {
  uint8_t ch = uint8_t(key), scan = uint8_t(key >> 8);
  if (ch == 0xE0 && scan) {
    if (scan == 0xE0) return key;
    return uint16_t(key & 0xFF00);
  }
  if (scan == 0xE0) return uint16_t((ch == 0x2F ? 0x3500 : 0x1C00) | ch);
  return key;
}

void wait_key(uint16_t* key) {
  // The BIOS waits with interrupts enabled, so keys can arrive.
  bool saved = cpu_if;
  cpu_if = true;
  machine_service();
  while (!bios_key_get(key)) {
    clock_wait_tick();
    machine_service();
  }
  cpu_if = saved;
}

// The keyboard holds its bytes while this handler owns IRQ 1 and the
// buffer is full, so a long typed text is not lost.
bool hold() { return ivt_get(9) == bk.int9 && bios_key_count() >= 14; }

void int16(Regs& r) {
  uint16_t key;
  switch (r.h.ah) {
    case 0x00:  // read a key
    case 0x10:
      wait_key(&key);
      r.x.ax = r.h.ah == 0x00 ? plain_form(key) : key;
      break;
    case 0x01:  // is a key waiting?
    case 0x11:
      if (bios_key_peek(&key)) {
        r.x.ax = r.h.ah == 0x01 ? plain_form(key) : key;
        set_zf(r, false);
      } else {
        set_zf(r, true);
        spin_key_empty();
      }
      break;
    case 0x02:  // shift flags
      r.h.al = flags();
      break;
    case 0x12:
      r.h.al = flags();
      r.h.ah = *mem_at(BDA_KBD_FLAGS2);
      break;
    case 0x05:  // store a key
      r.h.al = buffer_put(r.x.cx) ? 0 : 1;
      break;
  }
}

}  // namespace

void bios_keyboard_reset() {
  bk = BiosKeyboard{};
  mem_wr16(BDA_KBD_START, BDA_KBD_BUFFER);
  mem_wr16(BDA_KBD_END, BDA_KBD_BUFFER_END);
  mem_wr16(BDA_KBD_HEAD, BDA_KBD_BUFFER);
  mem_wr16(BDA_KBD_TAIL, BDA_KBD_BUFFER);
  *mem_at(BDA_KBD_STATE) = 0x10;  // enhanced keyboard
  bk.int9 = rom_install(ROM_SEG, 0x1009, int9);
  ivt_set(0x09, bk.int9);
  ivt_set(0x16, rom_install(ROM_SEG, 0x1016, int16));
  kbc_set_hold(hold);
}

bool bios_key_peek(uint16_t* key) {
  uint16_t head = mem_rd16(BDA_KBD_HEAD);
  if (head == mem_rd16(BDA_KBD_TAIL)) return false;
  if (head < BDA_KBD_BUFFER || head >= BDA_KBD_BUFFER_END) head = BDA_KBD_BUFFER;
  *key = mem_rd16(BDA + head);
  return true;
}

bool bios_key_get(uint16_t* key) {
  if (!bios_key_peek(key)) return false;
  uint16_t head = mem_rd16(BDA_KBD_HEAD);
  if (head < BDA_KBD_BUFFER || head >= BDA_KBD_BUFFER_END) head = BDA_KBD_BUFFER;
  mem_wr16(BDA_KBD_HEAD, next_slot(head));
  return true;
}

int bios_key_count() {
  int head = mem_rd16(BDA_KBD_HEAD), tail = mem_rd16(BDA_KBD_TAIL);
  int n = (tail - head) / 2;
  return n < 0 ? n + (BDA_KBD_BUFFER_END - BDA_KBD_BUFFER) / 2 : n;
}
