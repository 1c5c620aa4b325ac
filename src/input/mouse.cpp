// SPDX-License-Identifier: GPL-3.0-or-later
// mouse.cpp -- the resident mouse driver (interrupt 33h) for the game.
//
// One position and button state shared by two kinds of reader: menus and
// dialogs take the driver's own position, the play screen builds its own
// from the motion counters so it can pick its range.  Without a driver
// every call quietly does nothing.
#include "input/mouse.h"

#include "platform/dos.h"

uint8_t mou_present;
int16_t mou_x, mou_y;
uint16_t mou_buttons;
int16_t mou_prev_x, mou_prev_y;
uint16_t mou_prev_buttons;
int16_t mou_xmin = 0, mou_xmax = 640, mou_xmargin = 16;
int16_t mou_ymin = 0, mou_ymax = 480, mou_ymargin = 16;

namespace {

constexpr uint8_t MOUSE_VECTOR = 0x33;
constexpr uint8_t IRET = 0xCF;
constexpr int RESET_TRIES = 5;

struct MouseState {
  uint8_t tried;       // mou_init has run (found a driver or not)
  uint8_t hook_added;  // mou_shutdown is on the at-exit list
  IntVec driver;       // vector 33h as mou_init found it
  int16_t motion_x, motion_y;  // mickeys since the previous read
  uint16_t sens_x, sens_y, sens_double;  // the driver's speeds, kept as found
};

MouseState ms = {};

Regs mou_call(uint16_t fn, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.x.ax = fn;
  r.x.cx = cx;
  r.x.dx = dx;
  int86(MOUSE_VECTOR, r);
  return r;
}

// Starts the driver on first use; false when there is none to talk to.
bool mou_ready() {
  if (!ms.tried) mou_init();
  return mou_present != 0;
}

void mou_keep_previous() {
  mou_prev_x = mou_x;
  mou_prev_y = mou_y;
  mou_prev_buttons = mou_buttons;
}

int16_t mou_clamp(int16_t v, int16_t lo, int16_t hi, int16_t margin) {
  int16_t top = int16_t(hi - margin);
  if (v < lo) v = lo;
  if (v >= top) v = top;
  return v;
}

}  // namespace

void mou_reset() {
  ms = {};
  mou_present = 0;
  mou_x = mou_y = 0;
  mou_buttons = 0;
  mou_prev_x = mou_prev_y = 0;
  mou_prev_buttons = 0;
  mou_xmin = 0, mou_xmax = 640, mou_xmargin = 16;
  mou_ymin = 0, mou_ymax = 480, mou_ymargin = 16;
}

uint8_t mou_init() {
  ms.tried = 1;
  ms.driver = getvect(MOUSE_VECTOR);
  // A null vector or one at an IRET means no driver: do not call it.
  if (ms.driver.null() || *static_cast<uint8_t*>(MK_FP(ms.driver.seg, ms.driver.off)) == IRET) {
    mou_present = 0;
    mou_buttons = 0;
    return 0;
  }
  for (int i = 0; i < RESET_TRIES; i++) {
    mou_present = uint8_t(mou_call(0x00).x.ax);
    if (mou_present) break;
  }
  if (!mou_present) {
    mou_buttons = 0;
    return 0;
  }
  mou_call(0x04, uint16_t(mou_x), uint16_t(mou_y));
  mou_keep_previous();
  mou_getsens();
  if (!ms.hook_added) {
    dos_atexit(mou_shutdown);
    ms.hook_added = 1;
  }
  return mou_present;
}

void mou_shutdown() { mou_call(0x00); }

void mou_poll() {
  if (!mou_ready()) return;
  mou_keep_previous();
  Regs r = mou_call(0x03);
  mou_x = int16_t(r.x.cx);
  mou_y = int16_t(r.x.dx);
  mou_buttons = r.x.bx;
}

void mou_setpos(int16_t x, int16_t y) {
  if (!mou_ready()) return;
  mou_keep_previous();
  mou_call(0x04, uint16_t(x), uint16_t(y));
  mou_x = x;
  mou_y = y;
}

void mou_motion() {
  if (!mou_ready()) return;
  Regs r = mou_call(0x0B);
  ms.motion_x = int16_t(r.x.cx);
  ms.motion_y = int16_t(r.x.dx);
}

void mou_relpoll() {
  if (!mou_ready()) return;
  mou_keep_previous();
  mou_motion();
  mou_buttons = mou_call(0x03).x.bx;  // the driver's position is not ours here
  mou_x = mou_clamp(int16_t(mou_x + ms.motion_x), mou_xmin, mou_xmax, mou_xmargin);
  mou_y = mou_clamp(int16_t(mou_y + ms.motion_y), mou_ymin, mou_ymax, mou_ymargin);
}

void mou_getsens() {
  if (!mou_ready()) return;
  Regs r = mou_call(0x1B);
  ms.sens_x = r.x.bx;
  ms.sens_y = r.x.cx;
  ms.sens_double = r.x.dx;
}

void mou_show() {
  if (!mou_ready()) return;
  mou_call(0x01);
}

void mou_hide() {
  if (!mou_ready()) return;
  mou_call(0x02);
}
