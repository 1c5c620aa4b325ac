// SPDX-License-Identifier: GPL-3.0-or-later
// The sound modules' figures on the virtual clock: where an effect lands
// in the output stream after sfx_play (the driver's own share of the delay,
// the same on every host), and what an idle-hook call costs with every
// voice busy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "game/config.h"
#include "input/keyboard.h"
#include "input/tick.h"
#include "platform/core/core.h"
#include "platform/dos.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "resources/brk.h"
#include "resources/db.h"
#include "resources/emm.h"
#include "sound/blaster.h"
#include "sound/mixer.h"
#include "sound/settings.h"
#include "sound/sfx.h"

namespace {

std::vector<int16_t> heard;
bool hear(const int16_t* s, size_t n) {
  heard.insert(heard.end(), s, s + n);
  return true;
}
uint64_t virtual_wait(uint64_t until) { return until; }
const Host listener = {"bench", true, true, nullptr, nullptr, nullptr, virtual_wait, nullptr, hear};

// The game's sound start-up on a fresh machine, in the data folder.
void start_sound() {
  SessionConfig cfg;
  cfg.host = &listener;
  cfg.trap_exit = true;
  cfg.env["FIZZPOP_EPOCH"] = "946728000";
  cfg.env["FIZZPOP_MAXTICKS"] = "0";
  std::string why;
  if (session_boot(cfg, &why) != 0 || dos_chdir(FIZZPOP_DATA_DIR) != 0) std::abort();
  keyb_reset();
  tick_reset();
  emm_state_reset();
  brk_state_reset();
  db_state_reset();
  sb_state_reset();
  mix_state_reset();
  sfx_state_reset();
  snd_state_reset();
  heard.clear();
  emm_initialize();
  cfg_record.audio_flags = 1;
  snd_rate = 11025;
  snd_startup();
  sfx_load();
}

void run_ms(uint64_t ms) {
  uint64_t end = clock_now() + clock_ms(ms);
  while (clock_now() < end) {
    clock_wait(end);
    machine_service();
    key_waiting();
  }
}

// From the machine time of sfx_play to the effect's first sample in the
// output stream, at every phase of the card's 46 ms blocks.
void BM_SfxPlayToStream(benchmark::State& state) {
  start_sound();
  std::vector<double> ms;
  int n = 0;
  for (auto _ : state) {
    run_ms(400 + uint64_t(n * 7) % 47);  // the last effect is over
    audio_update();
    size_t from = heard.size();
    double at = double(clock_now()) / PIT_HZ;
    sfx_play(30);
    run_ms(200);
    audio_update();
    auto first =
        std::find_if(heard.begin() + long(from), heard.end(), [](int16_t v) { return v != 0; });
    if (first == heard.end()) {
      state.SkipWithError("the effect was not heard");
      return;
    }
    ms.push_back((double(first - heard.begin()) / AUDIO_RATE - at) * 1000);
    n++;
  }
  std::sort(ms.begin(), ms.end());
  double total = 0;
  for (double v : ms) total += v;
  state.counters["min_ms"] = ms.front();
  state.counters["mean_ms"] = total / double(ms.size());
  state.counters["max_ms"] = ms.back();
}
BENCHMARK(BM_SfxPlayToStream)->Iterations(100)->Unit(benchmark::kMillisecond);

// One call of the idle hook with all 20 voices playing long records out of
// EMS, each fed 512 samples (the steady state of a busy mix).
void BM_SndIdleTwentyVoices(benchmark::State& state) {
  start_sound();
  for (int i = 0; i < MIX_VOICES; i++) snd_play(&sfx_db, uint16_t(100 + i), 1);
  uint32_t round = 0;
  for (auto _ : state) {
    sb_isr();  // the card takes a block, so every voice wants 512 more
    snd_idle();
    if (++round % 16 == 0) sb_clear();  // keeps the sums small
  }
}
BENCHMARK(BM_SndIdleTwentyVoices)->Unit(benchmark::kMicrosecond);

}  // namespace
