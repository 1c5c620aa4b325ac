// SPDX-License-Identifier: GPL-3.0-or-later
// title.h -- the title screen, where the program waits between games.
//
// title_screen is the first step of every pass of the main loop and
// returns when the player starts a game.  The pointer operations draw the
// title screen's own pointer through the display driver.
#pragma once

#include <cstdint>

void title_screen();
// The idle animation: a bomb zooms up out of the picture.
void title_bombs();

void pointer_show();
void pointer_hide();
void pointer_update();

// Title screens entered since start-up (the opening sound follows it).
int16_t title_entries();

// Back to the state at program start.
void title_reset();
