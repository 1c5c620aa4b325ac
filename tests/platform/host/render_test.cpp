// SPDX-License-Identifier: GPL-3.0-or-later
// The window's paletted picture: brought up to date cell by cell, it is
// the picture drawn whole.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host.h"
#include "platform/host/render.h"

namespace {

// Buffers for one machine frame: a 320-wide picture of 64000 bytes, a 768-byte DAC and 4000 bytes
// of text cells. frame() only points a HostFrame at them, so the Screen must outlive the frame it
// returns.
struct Screen {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(64000), dac = std::vector<uint8_t>(768),
                       cells = std::vector<uint8_t>(4000);
  HostFrame frame(bool text) const {
    HostFrame f;
    f.text = text;
    f.pixels = pixels.data();
    f.dac = dac.data();
    f.cells = cells.data();
    return f;
  }
};

}  // namespace

TEST(Picture, ChangedCellsBringItUpToDate) {
  for (bool text : {false, true}) {
    Screen a;
    for (size_t i = 0; i < a.pixels.size(); i++) a.pixels[i] = uint8_t(i * 7);
    for (size_t i = 0; i < a.dac.size(); i++) a.dac[i] = uint8_t(i % 64);
    for (size_t i = 0; i < a.cells.size(); i++) a.cells[i] = uint8_t(i * 13);
    Screen b = a;
    const int cols = cell_cols(text);
    std::vector<uint8_t> changed(size_t(cols) * CELL_ROWS);
    // The first cell, one more in the top row, one in the second row and the very last. Cell
    // cols+3 is cx 3, cy 1, so in graphics its diagonal runs through x 48..55 on rows 8..15.
    for (int cell : {0, 7, cols + 3, cols * CELL_ROWS - 1}) {
      changed[cell] = 1;
      int cx = cell % cols, cy = cell / cols;
      if (text) b.cells[cell * 2] ^= 0x41;
      else
        for (int y = 0; y < 8; y++) b.pixels[(cy * 8 + y) * 320 + cx * 16 + y] ^= 0x3C;
    }
    IndexedPicture step, whole;
    picture_update(&step, a.frame(text), true);
    HostFrame f = b.frame(text);
    f.changed = changed.data();
    // Only the cells flagged in changed are redrawn from b, and the result must then equal a
    // picture drawn whole from b.
    picture_update(&step, f, false);
    picture_update(&whole, b.frame(text), true);
    EXPECT_EQ(step.w, text ? 640 : 320);
    EXPECT_EQ(step.colours, text ? 16 : 256);
    EXPECT_TRUE(step.pixels == whole.pixels) << (text ? "text" : "mode 13h");
  }
}
