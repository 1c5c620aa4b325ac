// SPDX-License-Identifier: GPL-3.0-or-later
// pictures_driver -- shows the game's three pictures the way the game
// does, for the headless scenario test: black palette, decode, fade in,
// hold until a key, fade out.  Runs in the data folder.
#include <cstring>

#include "graphics/display.h"
#include "graphics/picture.h"
#include "graphics/screen.h"
#include "platform/dos.h"
#include "platform/frontend/program.h"

namespace {

void show(const char* name, bool to_screen, int16_t steps) {
  Palette pal, black = {};
  rixfile_open(name);
  rixfile_palette(pal);
  pal_set(black, 256, 0);
  if (to_screen) {
    // The logo goes straight to the drawing target.
    rixfile_decode(0, 0, 320, 200, vga_target);
  } else {
    rixfile_decode(0, 0, 320, 200, vdr_background);
    vdr_clear(0);
    vdr_flush(1);
  }
  rixfile_close();
  pal_fade(black, pal, steps, 0);
  while (!kbhit()) {
  }
  getch();
  pal_fade(pal, black, steps, 0);
  std::memset(vga_target, 0, 64000);
}

void show_pictures() {
  Regs r;
  r.x.ax = 0x0013;
  int86(0x10, r);
  vdr_newbackground();
  show("zemo.lcr", true, 8);
  show("fptitle.lcr", false, 18);
  show("fpplay.lcr", false, 18);
}

}  // namespace

int main(int argc, char** argv) { return program_main(argc, argv, nullptr, show_pictures); }
