// SPDX-License-Identifier: GPL-3.0-or-later
// sdl_sound.cpp -- how long a sound effect takes to reach the SDL host's
// sound queue: the game's sound start-up and effects database on the SDL
// host, effects played at every phase of the card's blocks from a frame
// loop like the game's, and for each the time from sfx_play to the host's
// audio call that carries the effect's first sample.
//
//   SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy build/bench/sdl/sdl_sound [plays]
//
// The delay is split into the part the machine makes (where the first
// sample lands in the card's output stream, against the machine time of
// the call: the driver's double buffer and the mixer's lead of one block)
// and the host's part (waking, rendering and handing over).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/config.h"
#include "input/keyboard.h"
#include "input/tick.h"
#include "platform/dos.h"
#include "platform/frontend/program.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "resources/emm.h"
#include "sound/blaster.h"
#include "sound/settings.h"
#include "sound/sfx.h"

namespace {

using Clock = std::chrono::steady_clock;

Host host;  // the SDL host, with its audio call watched
int plays = 200;
uint64_t delivered = 0;  // samples handed to the host so far
uint64_t quiet_run = 0;  // zero samples in a row at the end of those
bool armed = false;      // an effect was played and not heard yet
Clock::time_point played_at;
double played_machine_s = 0;
std::vector<double> total_ms, machine_ms;

bool watched_audio(const int16_t* s, size_t n) {
  if (armed) {
    const int16_t* first = std::find_if(s, s + n, [](int16_t v) { return v != 0; });
    if (first != s + n) {
      armed = false;
      total_ms.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - played_at).count());
      double stream_s = double(delivered + uint64_t(first - s)) / AUDIO_RATE;
      machine_ms.push_back((stream_s - played_machine_s) * 1000);
    }
  }
  delivered += n;
  const int16_t* last = s + n;
  while (last > s && last[-1] == 0) last--;
  quiet_run = last == s ? quiet_run + n : uint64_t(s + n - last);
  return host_sdl()->audio(s, n);
}

double percentile(std::vector<double> v, int p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * size_t(p) / 100)];
}

void report(const char* what, const std::vector<double>& v) {
  std::fprintf(stderr, "  %-32s min %6.1f  median %6.1f  95%% %6.1f  worst %6.1f ms\n", what,
               percentile(v, 0), percentile(v, 50), percentile(v, 95), percentile(v, 100));
}

// A frame as the game waits for it: the next tick, polling the keyboard
// (which runs the idle hooks that feed the mixer).
void frame() {
  tick_wait();
  key_waiting();
}

void entry() {
  if (dos_chdir(FIZZPOP_DATA_DIR) != 0) {
    std::fprintf(stderr, "sdl_sound: no data folder %s\n", FIZZPOP_DATA_DIR);
    dos_exit(1);
  }
  emm_initialize();
  cfg_record.audio_flags = 1;
  snd_rate = 11025;
  snd_startup();
  sfx_load();
  if (!sb.present || !sfx_db.loaded) {
    std::fprintf(stderr, "sdl_sound: no sound card on the machine\n");
    dos_exit(1);
  }
  const uint16_t effects[] = {30, 21, 20, 10};
  std::srand(1);
  for (int i = 0; i < plays; i++) {
    // Until the last effect has been heard and has ended (a few seconds
    // at most), then a different phase of the card's 46 ms blocks each time.
    for (int f = 0; f < 100 && (f < 2 || armed || quiet_run < AUDIO_RATE / 5); f++) frame();
    armed = false;
    delay(unsigned(std::rand() % 50));
    key_waiting();
    played_machine_s = machine_seconds();
    played_at = Clock::now();
    armed = true;
    sfx_play(effects[i % 4]);
  }
  for (int f = 0; f < 12; f++) frame();
  std::fprintf(stderr, "%zu of %d effects reached the host's sound queue (card block: %.1f ms)\n",
               total_ms.size(), plays, 512 * 1000.0 * (256 - sb.time_const) / 1e6);
  report("sfx_play to the host's queue", total_ms);
  report("  of which the machine's stream", machine_ms);
  std::vector<double> host_part;
  for (size_t k = 0; k < total_ms.size(); k++) host_part.push_back(total_ms[k] - machine_ms[k]);
  report("  of which the host", host_part);
  dos_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) plays = std::max(1, std::atoi(argv[1]));
  host = *host_sdl();
  host.audio = watched_audio;
  return program_main(argc, argv, &host, entry);
}
