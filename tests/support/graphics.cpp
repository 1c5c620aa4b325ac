// SPDX-License-Identifier: GPL-3.0-or-later
// graphics.cpp -- see graphics.h.
#include "support/graphics.h"

#include <fstream>

#include "diag/abort.h"
#include "platform/dos.h"

void GfxTest::SetUp() {
  ModuleTest::SetUp();
  clue_text = nullptr;
  clue_num = 0;
}

// The clues are cleared first so that the result holds only what this call left; a null clue text
// becomes an empty string.
Exit GfxTest::run_to_exit(const std::function<void()>& fn) {
  clue_text = nullptr;
  clue_num = 0;
  DosExit e = MachineTest::run_to_exit(fn);
  Exit out;
  out.status = e.status;
  out.clue = clue_text ? clue_text : "";
  out.num = clue_num;
  return out;
}

void GfxTest::write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

void GfxTest::exhaust_far_memory() {
  // Halves the request from 64 KiB down to 16 bytes, taking each size until it fails, so no free
  // block of 16 bytes or more is left.
  for (uint32_t size = 0x10000; size >= 16; size /= 2)
    while (farmalloc(size) != nullptr) {
    }
}
