// SPDX-License-Identifier: GPL-3.0-or-later
// audio.cpp -- the sound output: the sources mixed at AUDIO_RATE in machine
// time and handed to the host in order.
#include <algorithm>
#include <vector>

#include "platform/core/core.h"

namespace {

struct Audio {
  std::vector<AudioSource> sources;
  uint64_t done = 0;  // samples handed out since boot
  bool unwanted = false;  // the host takes no sound
  std::vector<int32_t> mix;
  std::vector<int16_t> out;
};
Audio audio;

}  // namespace

void audio_reset() { audio = Audio{}; }

void audio_add_source(AudioSource fn) { audio.sources.push_back(fn); }

// Unheard: the host takes no sound, or a playback is not listened to
// (not yet, or faster than recorded).
bool audio_heard() {
  const Host* host = clock_host();
  return host && host->audio && !audio.unwanted && clock_heard();
}

uint64_t audio_slack() {
  if (!audio_heard()) return ~0ull;
  return clock_ms(uint64_t(std::max(0, clock_host()->audio_late_ms)));
}

void audio_update() {
  const Host* host = clock_host();
  uint64_t target = uint64_t((unsigned __int128)clock_now() * AUDIO_RATE / PIT_HZ);
  if (target <= audio.done) return;
  if (!audio_heard()) {
    audio.done = target;
    return;
  }
  while (audio.done < target && !playback_stop) {
    size_t n = size_t(std::min<uint64_t>(target - audio.done, 4096));
    audio.mix.assign(n, 0);
    for (AudioSource s : audio.sources) s(audio.mix.data(), n, audio.done);
    audio.out.resize(n);
    for (size_t i = 0; i < n; i++) audio.out[i] = int16_t(std::clamp(audio.mix[i], -32768, 32767));
    audio.done += n;
    if (!host->audio(audio.out.data(), n)) {
      audio.unwanted = true;
      audio.done = target;
    }
  }
}
