// SPDX-License-Identifier: GPL-3.0-or-later
// bombs.h -- the bomb slots: falling, bouncing, caught or landing.
//
// move_bombs is the second object pass of a play frame; the bomber takes
// slots with bomb_alloc, and initwave and failedwave empty them all.
#pragma once

#include "game/play.h"

// The free slot with the lowest index, zero-filled; null when all are busy.
PlayObject* bomb_alloc();
void bombs_clear();
void move_bombs();
