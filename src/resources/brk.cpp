// SPDX-License-Identifier: GPL-3.0-or-later
// brk.cpp -- the Ctrl-Break guard.
//
// One counting handler sits on both vectors: 23h, which DOS calls for
// Ctrl-C, and 1Bh, which the BIOS calls for Ctrl-Break.  It only counts,
// so neither key stops the program.
#include "resources/brk.h"

#include "platform/dos.h"

namespace {

struct BrkState {
  IntVec saved_23;
  IntVec saved_1b;
  uint8_t saved_check;  // DOS's Ctrl-Break checking found at installation
  uint8_t users;        // modules that installed the guard
  uint8_t presses;      // Ctrl-C and Ctrl-Break since the last installation
  uint8_t hook_added;   // brk_exit is on the at-exit list (once per run)
};

BrkState brk = {};

void brk_handler() { brk.presses = uint8_t(brk.presses + 1); }

IntVec swap_vector(uint8_t n) {
  disable();
  IntVec old = getvect(n);
  setvect(n, brk_handler);
  enable();
  return old;
}

void put_vector(uint8_t n, IntVec v) {
  disable();
  setvect(n, v);
  enable();
}

}  // namespace

void brk_state_reset() { brk = {}; }

void brk_install() {
  if (brk.users == 0) {
    brk.saved_23 = swap_vector(0x23);
    brk.saved_1b = swap_vector(0x1B);
    if (!brk.hook_added) {
      dos_atexit(brk_exit);
      brk.hook_added = 1;
    }
    Regs r;
    r.x.ax = 0x3300;  // DOS: get Ctrl-Break checking
    int86(0x21, r);
    brk.saved_check = r.h.dl;
    Regs off;
    off.x.ax = 0x3301;  // set it off
    off.h.dl = 0;
    int86(0x21, off);
  }
  brk.users = uint8_t(brk.users + 1);
  brk.presses = 0;
}

void brk_exit() {
  if (brk.users >= 1) {
    put_vector(0x23, brk.saved_23);
    put_vector(0x1B, brk.saved_1b);
    Regs r;
    r.x.ax = 0x3301;
    r.h.dl = brk.saved_check;
    int86(0x21, r);
  }
  brk.users = 0;
}

void brk_reset() { brk.presses = 0; }

uint8_t brk_count() { return brk.presses; }
