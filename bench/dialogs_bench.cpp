// SPDX-License-Identifier: GPL-3.0-or-later
// Dialogs: a full-screen save and restore with the palette, in memory and
// through the temporary file used when memory runs short.
//
//   build/bench/fizzpop_bench --benchmark_filter=ScreenSave
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "graphics/screen.h"
#include "graphics/vgazip.h"
#include "input/keyboard.h"
#include "input/tick.h"
#include "platform/dos.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace {

void boot_headless() {
  SessionConfig cfg;
  cfg.host = host_headless();
  cfg.trap_exit = true;
  std::string why;
  if (session_boot(cfg, &why) != 0) std::fprintf(stderr, "cannot boot: %s\n", why.c_str());
  keyb_reset();
  tick_reset();
  screen_reset();
}

// range(0): 1 leaves the far heap too small for the copy and its reserve.
void BM_ScreenSaveRestore(benchmark::State& state) {
  boot_headless();
  for (int i = 0; i < 64000; i++) vga_visible[i] = uint8_t(i * 7);
  if (state.range(0)) farmalloc(farcoreleft() - 64000);
  for (auto _ : state) {
    void* handle = vgazip(0, 0, 320, 200);
    vgaunzip(handle);
  }
  state.SetBytesProcessed(state.iterations() * 64000);
  state.SetLabel(state.range(0) ? "temporary file" : "memory");
}
BENCHMARK(BM_ScreenSaveRestore)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
