// SPDX-License-Identifier: GPL-3.0-or-later
// settings.h -- what the player wants to hear, and the sound start-up.
//
// Three flags: sound effects, music and the PC speaker.  They come from
// VTXSOUND or from the audio flags word of the settings record and decide
// the card's enable word.  The start-up calls snd_startup once (after the
// settings file and before the effects database); the audio menu changes
// the flags and writes them back into the settings record.
#pragma once

#include <cstdint>

extern int16_t snd_effects;  // any nonzero value counts
extern int16_t snd_music;    // no music exists; the flag only takes part in the enable word
extern int16_t snd_pcspk;
extern int16_t snd_rate;  // output rate in Hz; the start-up sets 11025
extern uint16_t snd_started;

void snd_startup();
void snd_init(uint16_t rate);
// A third of a second of test sound, four bursts of a sawtooth.
void snd_testtone();

// Back to the state at program start.
void snd_state_reset();
