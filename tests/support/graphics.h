// SPDX-License-Identifier: GPL-3.0-or-later
// graphics.h -- what the graphics tests share: the machine fixture with
// the graphics modules reset, and exits that report the clues left.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/module_test.h"

// How a call ended through the program's exit: the status and the clues.
struct Exit {
  int status = -1;  // -1: it returned instead
  std::string clue;
  uint32_t num = 0;
};

class GfxTest : public ModuleTest {
 protected:
  void SetUp() override;
  // Runs fn; if it ends the program, returns the status and the clues.
  Exit run_to_exit(const std::function<void()>& fn);
  void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);
  // Queues a key press for the next key read.
  void press_key_later() { tap("space"); }
  // Allocates far memory until less than a kilobyte is left.
  void exhaust_far_memory();
};
