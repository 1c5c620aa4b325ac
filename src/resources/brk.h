// SPDX-License-Identifier: GPL-3.0-or-later
// brk.h -- the Ctrl-Break guard: Ctrl-C and Ctrl-Break are counted and
// swallowed for the life of the program, so that nothing that must be
// given back at exit (EMS pages, the sound card's interrupt) is left behind.
//
// Installed by the EMS start-up and by the sound card's start; brk_exit is
// an exit hook and puts both vectors and DOS's checking state back.
#pragma once

#include <cstdint>

void brk_install();
void brk_exit();
void brk_reset();
uint8_t brk_count();

// Back to the state at program start (not installed, no hook added).
void brk_state_reset();
