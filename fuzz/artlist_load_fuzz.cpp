// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an art list: the key file, the separator line, the shape
// file.  Loading it as the game does (centred and trimmed) and drawing
// every shape it gives, in every way and across the screen's edges, stays
// inside the blocks; the only ends are the fatal messages of a damaged
// list or of one that does not fit in memory.
#include "diag/abort.h"
#include "fuzz_machine.h"
#include "graphics/artlist.h"
#include "graphics/display.h"

namespace {

void draw_everywhere(const Shape* s) {
  const int16_t at[][2] = {{160, 100}, {0, 0}, {319, 199}, {-5, 190}, {300, -3}};
  for (auto& p : at) {
    vdr_draw(p[0], p[1], s);
    vdr_drawcount(p[0], p[1], s);
    vdr_drawopaque(p[0], p[1], s);
    vdr_drawfast(p[0], p[1], s);
    vdr_drawsolid(p[0], p[1], s, 7);
    vdr_erasesil(p[0], p[1], s);
    vdr_move(int16_t(p[0] + 3), int16_t(p[1] + 2), s, p[0], p[1], s);
    vdr_erase(int16_t(p[0] + 3), int16_t(p[1] + 2), s);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_machine_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parts = fuzz_split(data, size, 2);
  fuzz_reboot();
  fuzz_file("art.gsk", parts[0]);
  fuzz_file("art.gso", parts[1]);
  fuzz_run(
      [] {
        static artlist list;
        list = {};
        artlist_autotrim(1);
        artlist_load("art", &list);
        vdr_newbackground();
        // The default shape and the first few that a list has: a list of
        // thousands would spend the fuzzer's time drawing the same record.
        int drawn = 0;
        for (int16_t n = -1; n <= list.maxshapes && drawn < 24; n++) {
          const Shape* s = artlist_shape(&list, n);
          if (s && (n < 0 || n >= list.maxshapes || list.shapes[n])) {
            draw_everywhere(s);
            drawn++;
          }
        }
        vdr_flush(0);
        artlist_free(&list);
      },
      {AB_GENERIC, AB_NOMEM});
  return 0;
}
