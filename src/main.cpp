// SPDX-License-Identifier: GPL-3.0-or-later
// main.cpp -- the program: boots the virtual PC on the chosen host and runs
// the game on it.
#include "platform/frontend/program.h"
#include "platform/host.h"

void GameMain();

namespace {

// The data folder's files, which mkdata makes.
const char* const DATA_FILES[] = {"zemo.lcr",  "fptitle.lcr", "fpplay.lcr", "fp.gsk", "fp.gso",
                                  "fpsfx.dbk", "fpsfx.dbo",   "readme.txt", nullptr};

}  // namespace

int main(int argc, char** argv) {
  ProgramInfo fizzpop;
  fizzpop.name = "fizzpop";
  fizzpop.version = FIZZPOP_VERSION;
  fizzpop.summary = "Catch the bomber's bombs in a stack of three buckets: an arcade game.";
  fizzpop.data_file = "zemo.lcr";  // the logo, the first file the game opens
  fizzpop.data_files = DATA_FILES;
#ifdef __EMSCRIPTEN__
  const Host* window = host_web();  // the page; none under Node
#else
  const Host* window = host_sdl();
#endif
  return program_main(argc, argv, window, GameMain, &fizzpop);
}
