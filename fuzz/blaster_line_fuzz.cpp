// SPDX-License-Identifier: GPL-3.0-or-later
// Any text as the BLASTER line, for the machine's card and for the game's
// driver alike: the driver takes a card only where it can drive one, and
// starting it there, playing a tone for a while and ending the program
// stays inside its buffers and gives every interrupt vector back.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_machine.h"
#include "game/config.h"
#include "input/tick.h"
#include "platform/dos.h"
#include "sound/blaster.h"
#include "sound/settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_machine_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An environment string ends at its first zero byte.
  std::string line(reinterpret_cast<const char*>(data), size);
  line.resize(line.find('\0') == std::string::npos ? line.size() : line.find('\0'));
  fuzz_reboot({{"BLASTER", line}});
  static IntVec vectors[256];
  for (int v = 0; v < 256; v++) vectors[v] = getvect(uint8_t(v));
  fuzz_run(
      [] {
        cfg_reset();
        snd_startup();
        if (sb.present && (sb.dma > 3 || sb.irq > 15)) abort();
        if (sb.present) {
          snd_testtone();
          tick_delay(12);
        }
        dos_exit(0);
      },
      {0});
  for (int v = 0; v < 256; v++) {
    if (!(getvect(uint8_t(v)) == vectors[v])) {
      fprintf(stderr, "vector %02Xh was not given back\n", v);
      abort();
    }
  }
  return 0;
}
