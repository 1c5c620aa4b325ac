// SPDX-License-Identifier: GPL-3.0-or-later
// tick.h -- the BIOS tick clock (about 18.2 Hz) and the idle hooks.
#pragma once

#include <cstdint>

uint16_t tick_wait();
int16_t tick_delay(uint16_t n);
uint16_t tick_now();
uint32_t tick_now32();

using idle_fn = void (*)();
void idle_add(idle_fn fn);
void idle_run();
int16_t idle_spin(uint16_t n);

// Back to the state at program start: last tick 0, no hooks.
void tick_reset();
