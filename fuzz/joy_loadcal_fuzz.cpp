// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the joystick calibration file: the reader stays inside its
// line buffer, and what it leaves can be divided by and names a game port.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_machine.h"
#include "input/joystick.h"

static const char* file;
static std::string folder;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_machine_start();
  file = fuzz_path("joystick.fp");
  folder = std::string(file, strrchr(file, '/'));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_write(file, data, size);
  joy_reset();
  // The file's name is fixed: read it in its own folder.
  int here = open(".", O_RDONLY | O_DIRECTORY);
  if (here < 0 || chdir(folder.c_str()) != 0) abort();
  joy_loadcal();
  if (fchdir(here) != 0) abort();
  close(here);

  const JoyCalib& c = joy_cal;
  if (c.Zx == c.L || c.R == c.Zx || c.Zy == c.T || c.B == c.Zy || c.X == 0) abort();
  if (joy_portno < 0x200 || joy_portno > 0x20F) abort();
  joy_read();
  if (c.X > 0 && (joy_x < 0 || joy_x >= c.X)) abort();
  return 0;
}
