// SPDX-License-Identifier: GPL-3.0-or-later
// game_main.h -- the program's spine: start-up, the logo, the main loop.
//
// GameMain is the entry routine the machine runs (src/main.cpp).  It never
// returns: the program ends through ab_exit, or with status 1 when the
// logo picture is missing.
#pragma once

void GameMain();

void game_initonce();
void logo_show();
void logo_wait();
[[noreturn]] void game_loop();

// One play frame, in the fixed order of the main loop.
void play_frame();
// The end of a game: the game-over screen when it was lost or ended, then
// a black screen.
void game_over();
// The hall of fame records the game and shows its table.
void hall_of_fame();

// Back to the state at program start.
void game_reset();
