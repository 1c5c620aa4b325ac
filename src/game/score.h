// SPDX-License-Identifier: GPL-3.0-or-later
// score.h -- the score, extra buckets, the status line and the erase pass.
//
// erase_all runs first in every play frame, show_status after the in-game
// keys; add_score is called for every catch and once with 0 by failedwave.
#pragma once

#include <cstdint>

void add_score(int32_t n);
void show_status();
void erase_all();
