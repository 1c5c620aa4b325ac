// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the settings file: the load reads at most the record, and
// what it leaves always passes its own check.
#include <cstdlib>
#include <cstring>

#include "fuzz_machine.h"
#include "game/config.h"

static const char* file;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_machine_start();
  file = fuzz_path("fizzpop.cfg");
  cfg_setname(file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_write(file, data, size);
  cfg_reset();
  cfg_load();
  if (memcmp(cfg_record.vcfg.tag, "VCFG", 4) != 0 || cfg_record.vcfg.size != CFG_SIZE) abort();
  // A file that passes is taken as it is, up to the record's size.
  bool passed = size >= 6 && memcmp(data, "VCFG", 4) == 0 && data[4] == 0xBA && data[5] == 0x02;
  if (passed && memcmp(&cfg_record, data, size < CFG_SIZE ? size : CFG_SIZE) != 0) abort();
  cfg_check_mouse();
  if (cfg_record.mouse_sens < 0 || cfg_record.mouse_sens > 2) abort();
  return 0;
}
