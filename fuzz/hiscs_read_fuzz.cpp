// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a hall-of-fame file: the reader stays inside the table, and
// every text it leaves is printable and ends inside its field.
#include <cstdlib>
#include <cstring>

#include "fuzz_machine.h"
#include "halloffame/hiscs_file.h"

namespace {

void check_text(const char* field, size_t size) {
  size_t len = strnlen(field, size);
  if (len == size) abort();
  for (size_t i = 0; i < len; i++) {
    uint8_t c = (uint8_t)field[i];
    if (c < 32 || c > 127) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_machine_start();
  hiscs_path = fuzz_path("fp.dat");
  hiscs_def_start = 5000;
  hiscs_def_step = 1000;
  hiscs_def_min = 100;
  hiscs_open();  // makes the table (and a default file, soon overwritten)
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_write(hiscs_path, data, size);
  hiscs_read();
  uint32_t sum = 0;
  for (int i = 0; i < HISCS_SLOTS; i++) {
    check_text(hiscs[i].name, sizeof hiscs[i].name);
    check_text(hiscs[i].note, sizeof hiscs[i].note);
    check_text(hiscs[i].userid, sizeof hiscs[i].userid);
    check_text(hiscs[i].spare, sizeof hiscs[i].spare);
    sum += hiscs[i].score;
  }
  if (hiscs_avg != sum / HISCS_SLOTS) abort();
  return 0;
}
