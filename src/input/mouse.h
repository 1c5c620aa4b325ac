// SPDX-License-Identifier: GPL-3.0-or-later
// mouse.h -- the resident mouse driver (interrupt 33h) for the rest of the game.
#pragma once

#include <cstdint>

extern uint8_t mou_present;
extern int16_t mou_x, mou_y;
extern uint16_t mou_buttons;
extern int16_t mou_prev_x, mou_prev_y;
extern uint16_t mou_prev_buttons;
extern int16_t mou_xmin, mou_xmax, mou_xmargin;
extern int16_t mou_ymin, mou_ymax, mou_ymargin;

uint8_t mou_init();
void mou_shutdown();
void mou_poll();
void mou_setpos(int16_t x, int16_t y);
void mou_motion();
void mou_relpoll();
void mou_getsens();
void mou_show();
void mou_hide();

// Back to the state at program start (init not tried, limits 640 x 480).
void mou_reset();
