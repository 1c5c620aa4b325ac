// SPDX-License-Identifier: GPL-3.0-or-later
// The description that may head a key file.
#include "resources/keyfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/machine.h"

namespace {

using KeyFile = MachineTest;

TEST_F(KeyFile, SkipsTheCtrlZHeader) {
  struct Case {
    std::string text;
    int16_t found;
    long after;
  } cases[] = {
      {"about @1:2\x1A@5:6\n", 1, 11},
      {"@5:6\nno header here\n", 0, 0},
      {std::string(85, 'x') + "\x1A", 0, 0},  // past the first 80 bytes
      {std::string(79, 'x') + "\x1A" + "tail", 1, 80},
      {"abc\x1A", 0, 0},  // only the first length - 1 bytes are looked at
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    std::string path = dir() + "/h.gsk";
    std::ofstream(path, std::ios::binary) << c.text;
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fgetc(f);
    EXPECT_EQ(skip_ctrlz_header(f), c.found) << c.text;
    EXPECT_EQ(std::ftell(f), c.after) << c.text;
    std::fclose(f);
  }
}

}  // namespace
