// SPDX-License-Identifier: GPL-3.0-or-later
// mouse.cpp -- the resident mouse driver behind interrupt 33h.
//
// Positions are in the driver's units: x 0..639 and y 0..199 in both of the
// machine's modes (two units per pixel across in mode 13h, eight per
// character cell in text mode).  The motion counters are in mickeys, at the
// usual default ratio: 8 mickeys per 8 units across, 16 per 8 units down.
// The driver sits in a segment of its own; FIZZPOP_MOUSE=0 leaves vector
// 33h on an IRET.
#include <algorithm>

#include "platform/bios/bios.h"
#include "platform/core/core.h"

namespace {

struct Mouse {
  bool installed = false;
  int x = 320, y = 100;
  int xmin = 0, xmax = 639, ymin = 0, ymax = 199;
  int mickeys_x = 0, mickeys_y = 0;  // counters since the last read
  int rest_x = 0, rest_y = 0;        // mickeys not yet worth a unit
  int ratio_x = 8, ratio_y = 16;     // mickeys per 8 units
  uint16_t buttons = 0;
  uint16_t pressed = 0;              // went down since the last read of the buttons
  int visible = -1;                  // shown when 0
  uint16_t speed_x = 50, speed_y = 50, double_speed = 50;
  // Last function 3 answer, to notice a program that waits on the mouse.
  uint16_t last_bx = 0xFFFF, last_cx = 0, last_dx = 0;
  uint64_t motion_read_at = 0;  // machine time of the last function 0Bh, +1
};
Mouse mouse;

int16_t clamp16(int v) { return int16_t(std::clamp(v, -32768, 32767)); }

void clamp_position() {
  mouse.x = std::clamp(mouse.x, mouse.xmin, mouse.xmax);
  mouse.y = std::clamp(mouse.y, mouse.ymin, mouse.ymax);
}

void reset_driver() {
  Mouse keep = mouse;
  mouse = Mouse{};
  mouse.installed = keep.installed;
  mouse.buttons = keep.buttons;
}

void int33(Regs& r) {
  switch (r.x.ax) {
    case 0x00:  // reset and status
    case 0x21:  // software reset
      reset_driver();
      r.x.ax = 0xFFFF;
      r.x.bx = 2;
      break;
    case 0x01:  // show the pointer
      if (mouse.visible < 0) mouse.visible++;
      break;
    case 0x02:  // hide the pointer
      mouse.visible--;
      break;
    case 0x03:  // position and buttons
      // A press released before this read still counts as down once: a
      // click shorter than the program's polling is not lost.
      r.x.bx = mouse.buttons | mouse.pressed;
      mouse.pressed = 0;
      r.x.cx = uint16_t(mouse.x);
      r.x.dx = uint16_t(mouse.y);
      if (r.x.bx == mouse.last_bx && r.x.cx == mouse.last_cx && r.x.dx == mouse.last_dx)
        spin_mouse_same();
      mouse.last_bx = r.x.bx;
      mouse.last_cx = r.x.cx;
      mouse.last_dx = r.x.dx;
      break;
    case 0x04:  // set the position
      mouse.x = int16_t(r.x.cx);
      mouse.y = int16_t(r.x.dx);
      clamp_position();
      break;
    case 0x07:  // horizontal range
      mouse.xmin = std::min<int>(int16_t(r.x.cx), int16_t(r.x.dx));
      mouse.xmax = std::max<int>(int16_t(r.x.cx), int16_t(r.x.dx));
      clamp_position();
      break;
    case 0x08:  // vertical range
      mouse.ymin = std::min<int>(int16_t(r.x.cx), int16_t(r.x.dx));
      mouse.ymax = std::max<int>(int16_t(r.x.cx), int16_t(r.x.dx));
      clamp_position();
      break;
    case 0x0B:  // motion counters, cleared by the read
      r.x.cx = uint16_t(clamp16(mouse.mickeys_x));
      r.x.dx = uint16_t(clamp16(mouse.mickeys_y));
      if (!mouse.mickeys_x && !mouse.mickeys_y) spin_mouse_same();
      mouse.mickeys_x = mouse.mickeys_y = 0;
      mouse.motion_read_at = clock_now() + 1;
      break;
    case 0x0F:  // mickeys per 8 units
      if (r.x.cx) mouse.ratio_x = r.x.cx;
      if (r.x.dx) mouse.ratio_y = r.x.dx;
      break;
    case 0x1A:  // set sensitivity
      mouse.speed_x = r.x.bx;
      mouse.speed_y = r.x.cx;
      mouse.double_speed = r.x.dx;
      break;
    case 0x1B:  // get sensitivity
      r.x.bx = mouse.speed_x;
      r.x.cx = mouse.speed_y;
      r.x.dx = mouse.double_speed;
      break;
  }
}

// Moves the pointer by a number of mickeys, keeping the remainder.
void move_units(int& pos, int& rest, int mickeys, int ratio) {
  rest += mickeys * 8;
  pos += rest / ratio;
  rest %= ratio;
}

}  // namespace

void mouse_reset(bool installed) {
  mouse = Mouse{};
  mouse.installed = installed;
  if (!installed) return;
  // A device-driver header at the start of the driver's segment.
  const char name[] = "MOUSE$  ";
  for (int i = 0; i < 8; i++) *mem_at(linear(MOUSE_SEG, uint16_t(0x0A + i))) = uint8_t(name[i]);
  ivt_set(0x33, rom_install(MOUSE_SEG, 0x0100, int33));
}

bool mouse_text_cell(int* col, int* row) {
  if (!mouse.installed || mouse.visible < 0) return false;
  *col = std::clamp(mouse.x / 8, 0, 79);
  *row = std::clamp(mouse.y / 8, 0, 24);
  return true;
}

void mouse_host_move(int dx, int dy) {
  mouse.mickeys_x += dx;
  mouse.mickeys_y += dy;
  move_units(mouse.x, mouse.rest_x, dx, mouse.ratio_x);
  move_units(mouse.y, mouse.rest_y, dy, mouse.ratio_y);
  clamp_position();
  mouse.last_bx = 0xFFFF;
}

void mouse_host_to(int x, int y) {
  int ox = mouse.x, oy = mouse.y;
  mouse.x = x;
  mouse.y = y;
  clamp_position();
  // A physical mouse that moves the pointer also counts its mickeys.
  mouse.mickeys_x += (mouse.x - ox) * mouse.ratio_x / 8;
  mouse.mickeys_y += (mouse.y - oy) * mouse.ratio_y / 8;
  mouse.last_bx = 0xFFFF;
}

bool mouse_relative() {
  return mouse.motion_read_at && clock_now() + 1 - mouse.motion_read_at < PIT_HZ;
}

void mouse_host_button(int button, bool down) {
  uint16_t bit = uint16_t(1 << (button & 1));
  mouse.buttons = uint16_t(down ? (mouse.buttons | bit) : (mouse.buttons & ~bit));
  if (down) mouse.pressed |= bit;
}
