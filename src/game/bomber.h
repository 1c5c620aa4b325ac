// SPDX-License-Identifier: GPL-3.0-or-later
// bomber.h -- the bomber (the criminal) and its taunts.
//
// move_criminal is the first object pass of a play frame; taunt_maybe runs
// at the end of initwave, taunts_show after every frame's flush, and the
// title screen's idle timer calls taunt_random.
#pragma once

#include <cstdint>

constexpr int16_t MAXTAUNTS = 24;

void move_criminal();

void taunt_maybe();
void taunt_random();
void taunts_show();
void taunts_reset();

// The texts, for the tests and the log.
const char* taunt_text(int16_t n);
// The current taunt (-1: none), its display timer, and the use count of n.
int16_t taunt_current();
int16_t taunt_timer();
int16_t taunt_uses(int16_t n);

// Back to the state at program start: no taunt, every count 0.
void bomber_reset();
