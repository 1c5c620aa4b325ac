// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a text file for the viewer: loading (long lines, tabs, NUL
// bytes, lone carriage returns) and drawing it, scrolled every way, stay
// inside the line buffers and the text screen.
#include <cstdlib>

#include "fuzz_machine.h"
#include "text/filevue.h"

namespace {

const char* file;
int polls;
int keys_given;

// Each view is drawn whole before the next key comes.
int16_t keytest() { return ++polls > 30; }

int16_t getkey() {
  static const int16_t keys[] = {256 + 0x4F, 256 + 0x74, 256 + 0x74, 256 + 0x4D, 256 + 0x51,
                                 256 + 0x48, 256 + 0x73, 256 + 0x47, 256 + 0x47, 256 + 0x50, 27};
  polls = 0;
  int16_t k = keys[keys_given];
  if (k != 27) keys_given++;
  return k;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_machine_start();
  file = fuzz_path("view.txt");
  filevue_status("status line");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_write(file, data, size);
  polls = 0;
  keys_given = 0;
  filevue(file, 80, 25, getkey, keytest);
  if (keys_given != 10) abort();
  return 0;
}
