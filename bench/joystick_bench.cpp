// SPDX-License-Identifier: GPL-3.0-or-later
// The joystick read: the host's time for one joy_read, which the bucket
// pass makes every frame while the stick is on.  A read costs one port
// read per count of the longer axis: about 210 with the stick centred,
// 400 at the far end, and the full loop limit of 5000 when no stick
// answers.
#include <benchmark/benchmark.h>

#include "input/joystick.h"
#include "platform/dos.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace {

void boot_with_stick(double pos, bool connected) {
  SessionConfig cfg;
  cfg.host = host_headless();
  cfg.trap_exit = true;
  cfg.env["FIZZPOP_EPOCH"] = "946728000";
  std::string why;
  if (session_boot(cfg, &why) != 0) std::abort();
  joy_reset();
  machine_joy_axis(0, pos);
  machine_joy_axis(1, pos);
  machine_joy_connect(connected);
}

void BM_JoyRead(benchmark::State& state) {
  const double pos = state.range(0) == 0 ? 0.0 : 1.0;
  boot_with_stick(pos, state.range(0) != 2);
  joy_read();
  for (auto _ : state) joy_read();
  state.counters["port_reads"] = joy_rawx < 0 ? 5000 : double(joy_rawx + 1);
}
// 0: centred, 1: at the far end, 2: no stick.
BENCHMARK(BM_JoyRead)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
