// SPDX-License-Identifier: GPL-3.0-or-later
// The EMS driver's figure: the cost of one mapping call, which writes the
// four windows back to their pages and fills them anew.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/dos.h"
#include "platform/frontend/session.h"
#include "platform/machine.h"

namespace {

void BM_EmsMapCall(benchmark::State& state) {
  SessionConfig cfg;
  cfg.env["FIZZPOP_EPOCH"] = "946728000";
  std::string why;
  if (session_boot(cfg, &why) != 0) std::abort();
  Regs r;
  r.x.ax = 0x4300;
  r.x.bx = 8;
  int86(0x67, r);
  uint16_t handle = r.x.dx;
  uint16_t n = 0;
  for (auto _ : state) {
    // As a record lock does: a new page in one window, the others kept.
    r.x.ax = uint16_t(0x4400 | (n & 3));
    r.x.bx = uint16_t(n % 8);
    r.x.dx = handle;
    int86(0x67, r);
    n++;
  }
  if (r.h.ah != 0) state.SkipWithError("mapping failed");
}
BENCHMARK(BM_EmsMapCall);

}  // namespace
