// SPDX-License-Identifier: GPL-3.0-or-later
// settings.cpp -- the audio flags and the sound start-up.
//
// The audio flags word of the settings record: bit 0 effects on, bit 1
// music off (stored inverted, so a fresh record of 1 means both on), bit 2
// PC speaker chosen.  VTXSOUND, when set, overrides the effects flag alone.
#include "sound/settings.h"

#include <cstdlib>

#include "game/config.h"
#include "input/tick.h"
#include "platform/dos.h"
#include "sound/blaster.h"
#include "sound/mixer.h"

int16_t snd_effects = 0;
int16_t snd_music = 0;
int16_t snd_pcspk = 0;
int16_t snd_rate = 22050;
uint16_t snd_started = 0;

namespace {

constexpr uint16_t AUDIO_EFFECTS = 1;
constexpr uint16_t AUDIO_NO_MUSIC = 2;
constexpr uint16_t AUDIO_PCSPK = 4;

}  // namespace

void snd_state_reset() {
  snd_effects = 0;
  snd_music = 0;
  snd_pcspk = 0;
  snd_rate = 22050;
  snd_started = 0;
}

void snd_startup() {
  snd_effects = 1;
  snd_music = 1;
  if (const char* v = dos_getenv("VTXSOUND")) {
    snd_effects = int16_t(std::atoi(v));
  } else {
    uint16_t w = cfg_record.audio_flags;
    snd_effects = int16_t(w & AUDIO_EFFECTS);
    snd_music = (w & AUDIO_NO_MUSIC) ? 0 : 1;
    snd_pcspk = (w & AUDIO_PCSPK) ? 1 : 0;
  }
  snd_init(uint16_t(snd_rate));
  sb.enable = uint16_t((snd_music << 1) | snd_effects);
}

void snd_init(uint16_t rate) {
  if (snd_started) return;
  snd_started = 1;
  idle_add(snd_idle);
  sb_detect();
  if (sb.present) sb_start(rate);
}

void snd_testtone() {
  uint32_t n = sb.rate / 3;
  uint16_t step = sb.rate > 15000 ? 1 : 2;
  int8_t* samples = static_cast<int8_t*>(farmalloc(n));
  if (samples == nullptr) return;
  uint16_t s = 0;
  for (uint32_t i = 0; i < n; i++) {
    samples[i] = (s & 0x400) ? 0 : int8_t((s & 0x3F) - 32);
    s = uint16_t(s + step);
  }
  mix_block(samples, n);
  farfree(samples);
}
