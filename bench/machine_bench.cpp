// SPDX-License-Identifier: GPL-3.0-or-later
// The virtual PC's own figures: a long headless run of the self-test (wall
// time and peak memory), the delay from a screen change to its
// presentation, and the cost of a seam call.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/core/core.h"
#include "platform/dos.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/selftest.h"

namespace {

void boot(const Host* host, std::map<std::string, std::string> env) {
  SessionConfig cfg;
  cfg.host = host;
  cfg.trap_exit = true;
  cfg.env = std::move(env);
  cfg.env["FIZZPOP_EPOCH"] = "946728000";
  std::string why;
  if (session_boot(cfg, &why) != 0) std::abort();
}

// 100000 ticks (about 92 minutes of machine time) of the self-test on the
// headless host, ended by FIZZPOP_MAXTICKS.
void BM_SelfTest100000Ticks(benchmark::State& state) {
  for (auto _ : state) {
    boot(host_headless(), {{"FIZZPOP_MAXTICKS", "100000"}});
    auto t0 = std::chrono::steady_clock::now();
    try {
      machine_selftest();
    } catch (const DosExit&) {
    }
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(wall);
    state.counters["ticks"] = double(machine_ticks());
    state.counters["machine_s_per_wall_s"] = machine_seconds() / wall;
  }
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MiB"] = double(ru.ru_maxrss) / 1024;
}
BENCHMARK(BM_SelfTest100000Ticks)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A virtual-clock host that presents: how long after a change of VGA
// memory (machine time) the frame reaches the host.
uint64_t presented_at = 0;
void record_present(const HostFrame&) { presented_at = clock_now(); }
uint64_t to_virtual(uint64_t until) { return until; }
const Host presenting_host = {"bench", true, true, nullptr, nullptr, nullptr, to_virtual,
                              record_present, nullptr};

void BM_ChangeToPresent(benchmark::State& state) {
  boot(&presenting_host, {});
  Regs r;
  r.x.ax = 0x13;
  int86(0x10, r);
  auto* vga = static_cast<uint8_t*>(MK_FP(0xA000, 0));
  uint64_t worst = 0, total = 0, frames = 0;
  for (auto _ : state) {
    // Change the screen at an odd moment of the frame, then wait for the
    // next tick as the game's frame does.
    delay(unsigned(3 + frames % 7));
    vga[frames % 64000]++;  // always a change
    uint64_t changed = clock_now();
    presented_at = 0;
    Regs t;
    uint16_t tick;
    do {
      t.x.ax = 0;
      int86(0x1A, t);
      tick = t.x.dx;
      int86(0x1A, t);
    } while (t.x.dx == tick && !presented_at);
    while (!presented_at) delay(1);
    uint64_t latency = presented_at - changed;
    worst = std::max(worst, latency);
    total += latency;
    frames++;
  }
  state.counters["worst_ms"] = double(worst) * 1000 / PIT_HZ;
  state.counters["mean_ms"] = frames ? double(total) * 1000 / PIT_HZ / double(frames) : 0;
  state.counters["refresh_ms"] = 1000.0 / 70;
}
BENCHMARK(BM_ChangeToPresent)->Iterations(2000);

void BM_SeamCallUnownedPort(benchmark::State& state) {
  boot(host_headless(), {});
  for (auto _ : state) benchmark::DoNotOptimize(inportb(0x1234));
}
BENCHMARK(BM_SeamCallUnownedPort);

void BM_TickRead(benchmark::State& state) {
  boot(host_headless(), {});
  Regs r;
  for (auto _ : state) {
    r.x.ax = 0;
    int86(0x1A, r);
    inportb(0x80);  // keeps the reads apart, so none of them waits
  }
}
BENCHMARK(BM_TickRead);

}  // namespace
