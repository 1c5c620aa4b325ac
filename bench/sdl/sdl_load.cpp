// SPDX-License-Identifier: GPL-3.0-or-later
// sdl_load.cpp -- the SDL host with a small program on the machine, for
// bench/sdl_cpu.sh:
//   sdl_load busy     a mode 13h picture that changes every BIOS tick
//   sdl_load idle     the same picture, drawn once; then the program only
//                     polls the tick, the keyboard and the mouse
//   sdl_load latency  changes the picture at odd moments and prints how
//                     long each change took to reach the window: from the
//                     write of VGA memory (the program then waits) to the
//                     end of the host's present
//   sdl_load fade     the same with whole-screen changes, made as the
//                     game's fades make them: at the start of a retrace,
//                     half of a new palette, the other half at the next
// busy and idle run until the window is closed or a signal comes; at the
// end each says how many presents it made.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pattern.h"
#include "platform/dos.h"
#include "platform/frontend/program.h"
#include "platform/host.h"
#include "platform/host/sdl/sdl_host.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string mode = "busy";
Host host;  // the SDL host, with present watched in latency mode
Clock::time_point changed{};  // the first change not yet presented
Clock::time_point started;
std::vector<double> latencies_ms, waits_ms, presents_ms;

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void watched_present(const HostFrame& f) {
  auto start = Clock::now();
  host_sdl()->present(f);
  presents_ms.push_back(ms_since(start));
  if (changed == Clock::time_point{}) return;
  latencies_ms.push_back(ms_since(changed));
  waits_ms.push_back(std::chrono::duration<double, std::milli>(start - changed).count());
  changed = {};
}

double percentile(std::vector<double> v, int p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * size_t(p) / 100)];
}

uint8_t* vga() { return static_cast<uint8_t*>(MK_FP(0xA000, 0)); }

void setup_screen() {
  Regs r;
  r.x.ax = 0x13;
  int86(0x10, r);
  outportb(0x3C8, 0);
  for (int i = 0; i < 256; i++) {
    uint8_t c[3];
    pattern_palette(i, c);
    for (uint8_t v : c) outportb(0x3C9, v);
  }
}

uint16_t tick() {
  Regs r;
  r.x.ax = 0;
  int86(0x1A, r);
  return r.x.dx;
}

// One frame's polls, as the game's loops make them: the keyboard and the
// mouse position (the position only: reading the motion counters would
// have the window capture the pointer).
void poll_input() {
  if (kbhit()) getch();
  Regs r;
  r.x.ax = 3;
  int86(0x33, r);
}

// Waits for the next tick as the game does: reads until the count differs
// from the one seen last time.
void tick_wait() {
  static uint16_t last = 0;
  uint16_t now;
  while ((now = tick()) == last) poll_input();
  last = now;
}

void busy() {
  for (uint32_t n = 0;; n++) {
    pattern_frame(vga(), n);
    poll_input();
    tick_wait();
  }
}

void idle() {
  pattern_frame(vga(), 0);
  for (;;) tick_wait();
}

void wait_retrace_start() {
  while (inportb(0x3DA) & 8) {
  }
  while (!(inportb(0x3DA) & 8)) {
  }
}

// Half a step of a fade: the colours of one half of the palette a little
// darker or lighter, written at the start of a retrace.
void fade_half_step(uint32_t n) {
  wait_retrace_start();
  // Up and down through 0..15, never the same level twice in a row.
  int step = int(n / 2 % 30), level = step < 16 ? step : 30 - step, first = n % 2 ? 128 : 0;
  outportb(0x3C8, uint8_t(first));
  for (int i = first; i < first + 128; i++) {
    uint8_t c[3];
    pattern_palette(i, c);
    for (uint8_t v : c) outportb(0x3C9, uint8_t(v * level / 15));
  }
}

void latency() {
  const int count = 300;
  if (mode == "fade") pattern_frame(vga(), 0);
  for (uint32_t n = 0; latencies_ms.size() < size_t(count); n++) {
    if (mode == "fade") {
      fade_half_step(n);
      if (changed == Clock::time_point{}) changed = Clock::now();
      continue;  // the next retrace's wait presents it
    }
    pattern_frame(vga(), n);
    if (changed == Clock::time_point{}) changed = Clock::now();
    delay(1 + (n * 7) % 29);  // a wait of 1..29 ms, at every phase of the refresh
  }
  std::fprintf(stderr,
               "%d %s, presenter %s (one refresh: %.2f ms at 70 Hz, %.2f ms at 60 Hz)\n"
               "  change to the start of its present: median %.2f ms, 95%% %.2f ms, worst %.2f ms\n"
               "  change to the end of its present:   median %.2f ms, 95%% %.2f ms, worst %.2f ms\n"
               "  the present itself:                 median %.2f ms, 95%% %.2f ms, worst %.2f ms\n",
               count, mode == "fade" ? "half steps of a fade (a new palette)" : "changes of every pixel",
               sdl_video_presenter(), 1000.0 / 70, 1000.0 / 60, percentile(waits_ms, 50), percentile(waits_ms, 95),
               percentile(waits_ms, 100), percentile(latencies_ms, 50), percentile(latencies_ms, 95),
               percentile(latencies_ms, 100), percentile(presents_ms, 50), percentile(presents_ms, 95),
               percentile(presents_ms, 100));
  long late = std::count_if(latencies_ms.begin(), latencies_ms.end(), [](double ms) { return ms > 1000.0 / 70; });
  std::fprintf(stderr, "  ended later than one refresh at 70 Hz: %ld of %d\n", late, count);
  dos_exit(0);
}

// How often the window was updated, for comparison with sdl_floor.
void report_presents() {
  double s = std::chrono::duration<double>(Clock::now() - started).count();
  std::fprintf(stderr, "sdl_load: %zu presents in %.1f s (%.2f a second), presenter %s on %s\n",
               presents_ms.size(), s, double(presents_ms.size()) / s, sdl_video_presenter(),
               SDL_GetCurrentVideoDriver());
}

void entry() {
  started = Clock::now();
  dos_atexit(report_presents);
  setup_screen();
  if (mode == "idle") idle();
  else if (mode == "latency" || mode == "fade") latency();
  else busy();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) mode = argv[1];
  if (mode != "busy" && mode != "idle" && mode != "latency" && mode != "fade") {
    std::fprintf(stderr, "usage: sdl_load busy|idle|latency|fade\n");
    return 2;
  }
  host = *host_sdl();
  host.present = watched_present;
  return program_main(argc, argv, &host, entry);
}
