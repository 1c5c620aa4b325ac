// SPDX-License-Identifier: GPL-3.0-or-later
// sdl_startup.cpp -- the game itself on the SDL host, from exec to its
// logo, for bench/presenter.sh.  The game runs as the player's program
// does, only with the host's presents timed: once the logo has faded in
// (no present for half a second) it prints, on standard error,
//   exec to the first present of the logo: the time from the moment in
//     FIZZPOP_EXEC_NS (nanoseconds of CLOCK_REALTIME, taken by the caller
//     just before it started this program) to the end of the first present
//     that shows the logo's picture;
//   the CPU time the program had used until then (all its threads), which
//     a busy machine does not stretch as it stretches the time taken;
//   exec to the end of the fade-in: to the end of its last step's present;
//   how long each present of the fade took (every one is the whole screen);
// and closes the window, so that the game ends as when a player closes it.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/game_main.h"
#include "platform/frontend/program.h"
#include "platform/host.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/machine.h"

namespace {

using Clock = std::chrono::steady_clock;

Host host;
int64_t exec_ns = 0;
double first_logo_ms = -1, last_ms = -1, first_cpu_ms = 0;
Clock::time_point last_present;
std::vector<double> fade_ms;
bool reported = false;

int64_t realtime_ns() {
  timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

double since_exec_ms() { return double(realtime_ns() - exec_ns) / 1e6; }

bool logo_shown(const HostFrame& f) {
  return !f.text && std::any_of(f.pixels, f.pixels + 64000, [](uint8_t p) { return p != 0; });
}

void timed_present(const HostFrame& f) {
  auto start = Clock::now();
  host_sdl()->present(f);
  last_present = Clock::now();
  if (reported || !logo_shown(f)) return;
  if (first_logo_ms < 0) {
    first_logo_ms = since_exec_ms();
    rusage r;
    getrusage(RUSAGE_SELF, &r);
    first_cpu_ms = (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
  }
  last_ms = since_exec_ms();
  fade_ms.push_back(std::chrono::duration<double, std::milli>(last_present - start).count());
}

uint64_t timed_wait(uint64_t until) {
  if (!reported && first_logo_ms >= 0 && Clock::now() - last_present > std::chrono::milliseconds(500)) {
    reported = true;
    std::sort(fade_ms.begin(), fade_ms.end());
    std::fprintf(stderr,
                 "presenter %s on %s\n"
                 "exec to the first present of the logo: %.1f ms\n"
                 "CPU time of the program until then: %.1f ms\n"
                 "exec to the end of the fade-in: %.1f ms\n"
                 "fade-in: %zu presents of the whole screen, each %.2f ms median, %.2f ms worst\n",
                 sdl_video_presenter(), SDL_GetCurrentVideoDriver(), first_logo_ms, first_cpu_ms, last_ms, fade_ms.size(),
                 fade_ms[fade_ms.size() / 2], fade_ms.back());
    machine_close();
  }
  return host_sdl()->wait(until);
}

}  // namespace

int main(int argc, char** argv) {
  const char* exec = std::getenv("FIZZPOP_EXEC_NS");
  exec_ns = exec ? std::atoll(exec) : realtime_ns();
  host = *host_sdl();
  host.present = timed_present;
  host.wait = timed_wait;
  return program_main(argc, argv, &host, GameMain);
}
