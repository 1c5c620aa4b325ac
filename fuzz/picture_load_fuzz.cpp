// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an LCR picture: opening it, its palette, the whole screen,
// a rectangle past its right and bottom edges, a shape and single pixels
// stay inside the buffers they fill; the only end is the fatal message of
// a picture that does not fit in memory.
#include <vector>

#include "diag/abort.h"
#include "fuzz_machine.h"
#include "graphics/picture.h"
#include "graphics/shape.h"
#include "platform/dos.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_machine_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_reboot();
  fuzz_file("pic.lcr", {reinterpret_cast<const char*>(data), size});
  fuzz_run(
      [] {
        rixfile_open("pic.lcr");
        std::vector<uint8_t> pal(768), screen(64000), corner(40 * 30);
        rixfile_palette(pal.data());
        rixfile_decode(0, 0, 320, 200, screen.data());
        rixfile_decode(300, 185, 40, 30, corner.data());
        auto* shape = static_cast<vgashap*>(farmalloc(vgashap_size(24, 10)));
        if (shape) rixfile_getshape(7, 3, 24, 10, shape);
        farfree(shape);
        for (uint16_t y : {0, 1, 99, 199, 200, 65535})
          for (uint16_t x : {0, 17, 319, 320, 65535}) rixfile_getpixel(x, y);
        rixfile_close();
      },
      // 1: the decoder's own way out when its ring does not fit.
      {AB_NOMEM, 1});
  return 0;
}
