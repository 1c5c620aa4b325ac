// SPDX-License-Identifier: GPL-3.0-or-later
// keyboard.cpp -- the play keyboard handler and the key queue.
//
// Two ways of reading the keyboard that exclude each other: during play
// keyb_isr owns interrupt 9 and keeps key_table; everywhere else keys come
// from the BIOS queue through DOS.  Reading from the queue takes the handler
// out, since the handler passes nothing on to the BIOS.
#include "input/keyboard.h"

#include "input/tick.h"
#include "platform/dos.h"

volatile uint8_t key_table[128];

namespace {

constexpr uint8_t KEYB_VECTOR = 0x09;
constexpr uint16_t PORT_KBD_DATA = 0x60;
constexpr uint16_t PORT_KBD_CTRL = 0x61;
constexpr uint16_t PORT_PIC = 0x20;
constexpr uint8_t PIC_EOI = 0x20;
constexpr int16_t NO_KEY = -1;

struct KeybState {
  uint8_t installed;    // our handler sits in vector 9
  IntVec saved;         // the vector found at installation
  uint8_t xt_ack;       // KBDXT: acknowledge each code on port 61h
  uint8_t hook_added;   // keyb_remove is on the at-exit list
  int16_t pushed_back;  // one key given back by key_unget
};

KeybState kb = {0, {}, 0, 0, NO_KEY};

void keyb_exit_hook() { keyb_remove(); }

}  // namespace

void keyb_reset() {
  kb = KeybState{0, {}, 0, 0, NO_KEY};
  for (auto& b : key_table) b = 0;
}

void keyb_isr() {
  uint8_t code = inportb(PORT_KBD_DATA);
  if (kb.xt_ack) {
    // An XT keyboard wants its code acknowledged by pulsing bit 7 of 61h.
    uint8_t ctl = inportb(PORT_KBD_CTRL);
    outportb(PORT_KBD_CTRL, ctl | 0x80);
    outportb(PORT_KBD_CTRL, ctl);
  }
  // E0h prefixes are not treated apart: they read as the release of 60h,
  // and the grey keys land on the numeric pad's entries.
  // One read and one write of the byte, as the play code expects.
  if (code & 0x80) {
    uint8_t i = code & 0x7F;
    key_table[i] = key_table[i] & 2;
  } else {
    key_table[code] = key_table[code] | 3;
  }
  // Scroll Lock always gives the keyboard back to the BIOS.
  if (key_table[SC_SCROLL] & 1) keyb_remove();
  outportb(PORT_PIC, PIC_EOI);
}

int16_t keyb_install() {
  if (!kb.hook_added) {
    dos_atexit(keyb_exit_hook);
    kb.hook_added = 1;
  }
  kb.xt_ack = dos_getenv("KBDXT") != nullptr;
  if (kb.installed) return 0;

  kb.saved = getvect(KEYB_VECTOR);
  for (auto& b : key_table) b = 0;
  disable();
  setvect(KEYB_VECTOR, keyb_isr);
  kb.installed = 1;
  enable();

  // Keys typed before the handler went in belong to the menus, not to play.
  kb.pushed_back = NO_KEY;
  while (kbhit()) getch();
  return 0;
}

int16_t keyb_remove() {
  if (kb.installed) {
    disable();
    setvect(KEYB_VECTOR, kb.saved);
    enable();
    kb.installed = 0;
  }
  return 0;
}

int16_t keyb_installed() { return kb.installed; }

int16_t key_waiting() {
  idle_run();
  if (kb.pushed_back != NO_KEY) return 1;
  return kbhit() ? 1 : 0;
}

int16_t key_get() {
  // Standard output goes straight to the screen here, so there is nothing
  // to flush before the wait.
  idle_run();
  if (kb.pushed_back != NO_KEY) {
    int16_t key = kb.pushed_back;
    kb.pushed_back = NO_KEY;
    return key;
  }
  keyb_remove();
  while (!key_waiting()) {
  }
  int16_t c = int16_t(getch() & 0xFF);
  if ((c == 0 || c == 0xE0) && kbhit()) c = int16_t(256 + (getch() & 0xFF));
  return c;
}

void key_flush() {
  while (key_waiting()) key_get();
}

void key_unget(int16_t key) { kb.pushed_back = key; }
