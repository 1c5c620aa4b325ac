// SPDX-License-Identifier: GPL-3.0-or-later
// keyboard.h -- the play keyboard handler and the key queue.
//
// During play keyb_isr owns the keyboard and keeps key_table; elsewhere
// keys come from the BIOS queue as codes: characters 1..255, extended keys
// 256 + scan code.
#pragma once

#include <cstdint>

enum : int16_t {
  KEY_CTRL_ENTER = 10,
  KEY_ENTER = 13,
  KEY_ESC = 27,
  KEY_F1 = 256 + 0x3B,
  KEY_F2 = 256 + 0x3C,
  KEY_F3 = 256 + 0x3D,
  KEY_F5 = 256 + 0x3F,
  KEY_F10 = 256 + 0x44,
  KEY_HOME = 256 + 0x47,
  KEY_UP = 256 + 0x48,
  KEY_PGUP = 256 + 0x49,
  KEY_LEFT = 256 + 0x4B,
  KEY_RIGHT = 256 + 0x4D,
  KEY_END = 256 + 0x4F,
  KEY_DOWN = 256 + 0x50,
  KEY_PGDN = 256 + 0x51,
  KEY_INS = 256 + 0x52,
  KEY_DEL = 256 + 0x53,
  KEY_CTRL_LEFT = 256 + 0x73,
  KEY_CTRL_RIGHT = 256 + 0x74,
};

// Scan codes read from key_table during play.
enum : uint8_t {
  SC_ESC = 0x01,
  SC_CTRL = 0x1D,
  SC_A = 0x1E,
  SC_J = 0x24,
  SC_C = 0x2E,
  SC_B = 0x30,
  SC_ALT = 0x38,
  SC_F1 = 0x3B,
  SC_F2 = 0x3C,
  SC_F3 = 0x3D,
  SC_F5 = 0x3F,
  SC_F10 = 0x44,
  SC_SCROLL = 0x46,
};

// Bit 0: down now.  Bit 1: went down since the byte was last cleared.
extern volatile uint8_t key_table[128];

void keyb_isr();
int16_t keyb_install();
int16_t keyb_remove();
int16_t keyb_installed();

int16_t key_waiting();
int16_t key_get();
void key_flush();
void key_unget(int16_t key);

// Back to the state at program start (handler out, table and slot empty).
// Does not touch the vector table; a fresh machine has its own.
void keyb_reset();
