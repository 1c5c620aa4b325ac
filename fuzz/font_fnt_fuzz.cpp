// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a loadable font of the ".fnt" form: the description, a
// separator line, the glyphs' key file, another, their shape file.  Loading
// and drawing it stays inside the blocks; the only end is the fatal
// message of a font that does not fit in memory.
#include "diag/abort.h"
#include "font_draw.h"
#include "fuzz_machine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_machine_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parts = fuzz_split(data, size, 3);
  fuzz_reboot();
  fuzz_file("f.fnt", parts[0]);
  fuzz_file("f.gsk", parts[1]);
  fuzz_file("f.gso", parts[2]);
  fuzz_run(
      [] {
        static ShapeFont font;
        font = {};
        vgaprn_font_load(&font, "f");
        font_draw_all(&font);
        vgaprn_font_free(&font);
      },
      {AB_NOMEM});
  return 0;
}
