// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a loadable font of the ".vtf" form.  Loading and drawing it
// stays inside the blocks; the only ends are the fatal messages of a file
// without glyphs and of a font that does not fit in memory.
#include "diag/abort.h"
#include "font_draw.h"
#include "fuzz_machine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_machine_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_reboot();
  fuzz_file("f.vtf", {reinterpret_cast<const char*>(data), size});
  fuzz_run(
      [] {
        static ShapeFont font;
        font = {};
        loadvtf(&font, "f");
        font_draw_all(&font);
        vgaprn_font_free(&font);
      },
      {AB_GENERIC, AB_NOMEM});
  return 0;
}
