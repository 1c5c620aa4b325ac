// SPDX-License-Identifier: GPL-3.0-or-later
// debug.h -- the diagnostic log, inert unless _DEBUG is set.
#pragma once

#include <cstdint>

enum : int16_t {
  DBG_MONO = 1,
  DBG_COLOR = 2,
  DBG_PRINTER = 3,
  DBG_COM = 4,
  DBG_FILE = 5,
  DBG_MEMORY = 6,
};

int dbg_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void dbg_putc(int16_t c);
void dbg_startup();
void dbg_init();
void dbg_select(int16_t enabled, int16_t dest);
void dbg_clear();
void dbg_close();
void dbg_push();
void dbg_pop();
void dbg_push_screen();
void dbg_pop_screen();
int16_t dbg_pause();
void dbg_gotoxy(int16_t col, int16_t row);
void dbg_color(int16_t attr);
void dbg_bright(int16_t flag);
void dbg_window(int16_t left, int16_t top, int16_t right, int16_t bottom);
void dbg_showfile(const char* name);

// Back to the state at program start: the machine has just been started
// afresh, and closed the log file of the last run.
void dbg_reset();
