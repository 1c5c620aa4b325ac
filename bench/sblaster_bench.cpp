// SPDX-License-Identifier: GPL-3.0-or-later
// The sound card's figures: the CPU that the card and its resampler cost
// per second of sound, and how long a byte takes from the DMA read to the
// host: where it lands in the output stream, and how soon the host gets it
// on the real clock while the program sleeps between ticks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/core.h"
#include "platform/dos.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace {

constexpr uint16_t SB = 0x220;

void boot_on(const Host* host, std::map<std::string, std::string> env = {}) {
  SessionConfig cfg;
  cfg.host = host;
  cfg.trap_exit = true;
  cfg.env = std::move(env);
  cfg.env["FIZZPOP_EPOCH"] = "946728000";
  cfg.env["FIZZPOP_MAXTICKS"] = "0";  // no end to the run
  std::string why;
  if (session_boot(cfg, &why) != 0) std::abort();
}

// --------------------------------------------- the program, by the ports
void dsp_out(uint8_t v) {
  while (inportb(SB + 0x0C) & 0x80) {
  }
  outportb(SB + 0x0C, v);
}

void card_isr() {
  inportb(SB + 0x0E);
  outportb(0x20, 0x20);
}

// Plays a 1024-byte buffer in a loop on channel 1, one interrupt per 512
// samples, at 11111 samples a second, as the game does.
uint8_t* start_card() {
  auto* buf = static_cast<uint8_t*>(farmalloc(2048));
  if ((FP_LINEAR(buf) & 0xFFFF) > 0x10000 - 1024) buf += 1024;
  std::memset(buf, 128, 1024);
  setvect(0x0D, card_isr);
  outportb(0x21, inportb(0x21) & ~0x20);
  outportb(SB + 6, 1);
  delay(1);
  outportb(SB + 6, 0);
  while (!(inportb(SB + 0x0E) & 0x80)) {
  }
  inportb(SB + 0x0A);
  uint32_t a = FP_LINEAR(buf);
  outportb(0x0A, 5);
  outportb(0x0C, 0);
  outportb(0x0B, 0x59);
  outportb(0x02, uint8_t(a));
  outportb(0x02, uint8_t(a >> 8));
  outportb(0x83, uint8_t(a >> 16));
  outportb(0x03, 0xFF);
  outportb(0x03, 0x03);
  outportb(0x0A, 1);
  for (uint8_t v : {0xD1, 0x40, 166, 0x48, 0xFF, 0x01, 0x1C}) dsp_out(v);
  return buf;
}

uint16_t dma_count() {
  outportb(0x0C, 0);
  uint8_t lo = inportb(0x03);
  return uint16_t(lo | inportb(0x03) << 8);
}

// Lets machine time run to t with interrupts delivered, as a waiting
// program does.
void run_until(uint64_t t) {
  while (clock_now() < t) {
    clock_wait(t);
    machine_service();
  }
}

// --------------------------------------------------- hosts that listen
struct Heard {
  std::vector<int16_t> samples;
  std::vector<uint64_t> chunk_at;     // machine time of each delivery
  std::vector<uint64_t> chunk_first;  // index of its first sample
  bool keep = true;
};
Heard heard;

bool hear(const int16_t* s, size_t n) {
  heard.chunk_at.push_back(clock_now());
  heard.chunk_first.push_back(heard.samples.size());
  if (heard.keep) heard.samples.insert(heard.samples.end(), s, s + n);
  else heard.samples.resize(heard.samples.size() + n);
  return true;
}
uint64_t virtual_wait(uint64_t until) { return until; }
uint64_t real_wait(uint64_t until) {
  std::this_thread::sleep_until(clock_deadline(until));
  return until;
}
const Host virtual_listener = {"bench", true, true, nullptr, nullptr, nullptr, virtual_wait, nullptr, hear};
const Host real_listener = {"bench", false, true, nullptr, nullptr, nullptr, real_wait, nullptr, hear};

// One second of machine time per iteration on the virtual clock: the
// machine alone (no card, no sound) against the card playing into the
// output.  The difference is what the card and its resampler cost.
void second_of_sound(benchmark::State& state, bool card) {
  boot_on(&virtual_listener, {{"FIZZPOP_SB", card ? "1" : "0"}});
  heard = Heard{};
  heard.keep = false;
  if (card) start_card();
  for (auto _ : state) {
    run_until(clock_now() + PIT_HZ);
    heard.samples.clear();
  }
  state.counters["sound_s"] = benchmark::Counter(double(state.iterations()));
}
void BM_SecondOfSoundNoCard(benchmark::State& state) { second_of_sound(state, false); }
void BM_SecondOfSoundCardPlaying(benchmark::State& state) { second_of_sound(state, true); }
BENCHMARK(BM_SecondOfSoundNoCard)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SecondOfSoundCardPlaying)->Unit(benchmark::kMicrosecond);

// Where a byte lands in the output stream, measured from the moment the
// DMA read it.  A lone loud byte in silence is played; the moment of its
// read is found by watching the channel's count a clock at a time, and its
// place in the stream is the centre of the bump it makes there.
void BM_DmaReadToStreamPosition(benchmark::State& state) {
  boot_on(&virtual_listener);
  heard = Heard{};
  uint8_t* buf = start_card();
  double worst = 0, total = 0;
  int n = 0;
  for (auto _ : state) {
    int at = 37 + (n * 101) % 900;  // a different place in the buffer each time
    buf[at] = 255;
    uint16_t before = uint16_t(1023 - at);  // the count while the byte is next
    // Coarse steps up to the byte's turn, then single clocks.
    while (dma_count() != before) run_until(clock_now() + 50);
    while (dma_count() == before) run_until(clock_now() + 1);
    uint64_t read = clock_now();
    run_until(read + PIT_HZ / 100);
    audio_update();
    double sum = 0, weighted = 0;
    size_t from = size_t(double(read) * AUDIO_RATE / PIT_HZ);
    for (size_t k = from; k < heard.samples.size(); k++) {
      double v = heard.samples[k];
      sum += v;
      weighted += v * double(k);
    }
    buf[at] = 128;
    run_until(clock_now() + PIT_HZ / 10);  // the loop has passed it
    double lat = (weighted / sum / AUDIO_RATE - double(read) / PIT_HZ) * 1000;
    worst = std::max(worst, lat);
    total += lat;
    n++;
    heard.samples.assign(heard.samples.size(), 0);
  }
  state.counters["worst_ms"] = worst;
  state.counters["mean_ms"] = total / n;
}
BENCHMARK(BM_DmaReadToStreamPosition)->Iterations(50)->Unit(benchmark::kMillisecond);

// On the real clock, with the program asleep between ticks as the game's
// frame loop is: how long after its place in the stream each sample is
// handed to the host (the oldest sample of every delivery).
void BM_RealClockDelivery(benchmark::State& state) {
  for (auto _ : state) {
    boot_on(&real_listener);
    heard = Heard{};
    heard.keep = false;
    start_card();
    uint64_t end = clock_now() + 2 * PIT_HZ;
    while (clock_now() < end) {
      clock_wait_tick();
      machine_service();
    }
  }
  std::vector<double> late;
  for (size_t i = 0; i < heard.chunk_at.size(); i++) {
    late.push_back((double(heard.chunk_at[i]) / PIT_HZ - double(heard.chunk_first[i]) / AUDIO_RATE) * 1000);
  }
  std::sort(late.begin(), late.end());
  double total = 0;
  for (double l : late) total += l;
  state.counters["deliveries"] = double(late.size());
  state.counters["worst_ms"] = late.empty() ? 0 : late.back();
  state.counters["p99_ms"] = late.empty() ? 0 : late[late.size() * 99 / 100];
  state.counters["mean_ms"] = late.empty() ? 0 : total / double(late.size());
}
BENCHMARK(BM_RealClockDelivery)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
