// SPDX-License-Identifier: GPL-3.0-or-later
// waves.h -- waves: their parameters, their end, and the replay after a miss.
//
// The main loop runs initwave whenever wave_inited is 0 and wave_check
// every frame; the bucket pass runs miss_step in every frame of a miss,
// which ends in failedwave.
#pragma once

void initwave();
void failedwave();
// Ends a running wave six frames after the last bomb in the air is gone.
void wave_check();
// One frame of a miss: the explosion line climbs; 1 once the sequence is
// over and failedwave is due.
int miss_step();
