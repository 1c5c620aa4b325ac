// SPDX-License-Identifier: GPL-3.0-or-later
// mixer.h -- the software mixer: sounds are added as signed samples into
// the sound card's ring of 16-bit sums, ahead of the block its interrupt
// converts next.  A short sound goes in at once (mix_block); a long or
// repeating one gets a voice, which the idle hook snd_idle tops up from the
// resource database a piece at a time.
//
// Called by the sound effects (snd_play), the audio settings (the test
// tone, snd_stopall) and, through the idle hooks, by every key poll.
#pragma once

#include <cstdint>

#include "resources/db.h"

constexpr int MIX_VOICES = 20;

struct Voice {
  uint16_t active;
  int16_t loops;      // 0 once, 1 for ever, k >= 2 k times in all
  uint32_t total;     // bytes (samples) of the record
  uint32_t pos;       // bytes already added to the ring
  int32_t write_pos;  // ring index of the voice's next sample
  Db* db;
  uint16_t atnum;
};

void mix_block(const int8_t* samples, uint32_t n);
Voice* voice_alloc();
void voice_feed(Voice* v, uint32_t want);
void voice_stop(Voice* v);
void snd_idle();
void snd_stopall();

// Back to the state at program start: every voice free.
void mix_state_reset();
