// SPDX-License-Identifier: GPL-3.0-or-later
// buckets.h -- the player's stack of buckets, moved by the mouse or the
// joystick.
//
// move_buckets is the last object pass of a play frame: it reads the
// mouse, keeps the buckets still during a miss (and runs the miss step),
// starts a waiting wave at the button, and draws the buckets.
#pragma once

void move_buckets();

// Back to the state at program start (the last sensitivity seen is 0).
void buckets_reset();
