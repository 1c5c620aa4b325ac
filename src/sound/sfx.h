// SPDX-License-Identifier: GPL-3.0-or-later
// sfx.h -- the game's sound effects: numbered records of the database
// "fpsfx", played through the Sound Blaster by number.
//
// Called by the start-up (sfx_load, once, after the sound start-up) and by
// the game wherever an event has a sound (sfx_play).  Without a card the
// database is never opened and every trigger returns at once.
#pragma once

#include <cstdint>

#include "resources/db.h"

extern Db sfx_db;

void sfx_load();
void sfx_play(uint16_t n);
void sfx_stop();
// loops: 0 once, 1 for ever, k >= 2 k times in all.
void snd_play(Db* db, uint16_t atnum, int16_t loops);

// Back to the state at program start: the database not loaded.
void sfx_state_reset();
