// SPDX-License-Identifier: GPL-3.0-or-later
// Screen pointers, the DAC through the BIOS and the ports, fades and the
// palette stack.
#include "graphics/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "diag/abort.h"
#include "graphics/display.h"
#include "platform/core/core.h"
#include "platform/hw/hw.h"
#include "support/graphics.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes filled(uint8_t r, uint8_t g, uint8_t b) {
  Bytes p(768);
  for (int i = 0; i < 256; i++) {
    p[i * 3] = r;
    p[i * 3 + 1] = g;
    p[i * 3 + 2] = b;
  }
  return p;
}

class Screen : public GfxTest {
 protected:
  Bytes dac_now() {
    Bytes p(768);
    pal_get(p.data(), 256, 0);
    return p;
  }
  uint64_t frame() { return vga_frame_index(clock_now()); }
};

TEST_F(Screen, TargetSwitchesBetweenVgaAndTheBackBuffer) {
  EXPECT_EQ(vga_target, vga());
  EXPECT_EQ(vga_visible, vga());
  vga_target_buffer();  // the driver has no back buffer yet
  EXPECT_EQ(vga_target, nullptr);
  vdr_ensure();
  vga_target_buffer();
  EXPECT_EQ(vga_target, vdr_backbuffer());
  vga_target_screen();
  EXPECT_EQ(vga_target, vga());
}

TEST_F(Screen, DefaultPaletteIsTheBiosOneWithOurOlive) {
  struct Entry {
    int index;
    uint8_t r, g, b;
  } entries[] = {
      {0, 0, 0, 0},      {1, 0, 0, 42},     {6, 42, 21, 0},    {14, 63, 63, 21},
      {15, 63, 63, 63},  {16, 0, 0, 0},     {23, 24, 24, 24},  {31, 63, 63, 63},
      {32, 0, 0, 63},    {36, 63, 0, 63},   {40, 63, 0, 0},    {44, 63, 63, 0},
      {48, 0, 63, 0},    {52, 0, 63, 63},   {55, 0, 16, 63},   {56, 31, 31, 63},
      {80, 45, 45, 63},  {104, 0, 0, 28},   {128, 14, 14, 28}, {152, 20, 20, 28},
      {176, 0, 0, 16},   {200, 8, 8, 16},   {247, 11, 12, 16}, {248, 0, 0, 0},
      {254, 25, 25, 8},  {255, 0, 0, 0},
  };
  for (const Entry& e : entries) {
    EXPECT_EQ(pal_default[e.index * 3], e.r) << e.index;
    EXPECT_EQ(pal_default[e.index * 3 + 1], e.g) << e.index;
    EXPECT_EQ(pal_default[e.index * 3 + 2], e.b) << e.index;
  }
  // The same as the palette the video BIOS loads with mode 13h.
  Regs r;
  r.x.ax = 0x0013;
  int86(0x10, r);
  const Bytes bios = dac_now();
  for (int i = 0; i < 768; i++) {
    if (i / 3 == 254) continue;
    EXPECT_EQ(pal_default[i], bios[i]) << "entry " << i / 3;
  }
}

TEST_F(Screen, BiosAndPortWritesReachTheDac) {
  Bytes p(768);
  for (int i = 0; i < 768; i++) p[i] = static_cast<uint8_t>((i * 7) % 64);
  pal_set(p.data(), 256, 0);
  EXPECT_EQ(Bytes(machine_dac(), machine_dac() + 768), p);
  EXPECT_EQ(dac_now(), p);

  Bytes q = filled(1, 2, 3);
  q[127 * 3] = 60;  // the last entry of the first half
  q[128 * 3] = 61;  // the first of the second
  pal_write(q.data());
  EXPECT_EQ(dac_now(), q);

  pal_to6bit(p.data());
  EXPECT_EQ(p[7], (7 * 7 % 64) / 4);

  pal_mirror();
  Bytes m = dac_now();
  EXPECT_EQ(Bytes(m.begin() + 384, m.end()), Bytes(q.begin(), q.begin() + 384));
  EXPECT_EQ(Bytes(m.begin(), m.begin() + 384), Bytes(q.begin(), q.begin() + 384));
}

TEST_F(Screen, FadesWriteTheDacStepsPlusTwoTimes) {
  // Each write of the DAC through the ports takes two retraces, so the
  // frames a fade lasts count its writes.
  struct Case {
    int16_t steps;
    bool same;
  } cases[] = {{0, false}, {1, false}, {8, false}, {18, false}, {5, true}};
  const Bytes black = filled(0, 0, 0), white = filled(63, 63, 63);
  for (const Case& c : cases) {
    const Bytes& from = c.same ? white : black;
    pal_set(black.data(), 256, 0);
    const uint64_t start = frame();
    pal_fade(from.data(), white.data(), c.steps, 0);
    EXPECT_EQ(frame() - start, 2u * (c.steps + 2)) << c.steps;
    EXPECT_EQ(dac_now(), white) << c.steps;
  }
  // With tickwait 1 every step also waits for the next clock tick.
  const uint64_t t0 = ticks();
  pal_fade(black.data(), white.data(), 6, 1);
  EXPECT_GE(ticks() - t0, 6u);
}

TEST_F(Screen, BlendTruncatesTowardZero) {
  Bytes from = filled(63, 0, 10), to = filled(0, 63, 10);
  pal_blend(from.data(), to.data(), 1, 2);
  EXPECT_EQ(dac_now(), filled(32, 31, 10));  // 63 - 63/2 and 0 + 63/2
  pal_blend(from.data(), to.data(), 2, 3);
  EXPECT_EQ(dac_now(), filled(21, 42, 10));
  pal_blend(from.data(), to.data(), 1, 0);  // no division by zero
  EXPECT_EQ(dac_now(), to);
}

TEST_F(Screen, PaletteStackHoldsFive) {
  std::vector<Bytes> seen;
  for (int i = 0; i < 6; i++) {
    seen.push_back(filled(static_cast<uint8_t>(i), 0, 0));
    pal_set(seen.back().data(), 256, 0);
    pal_stack(1);  // the sixth push does nothing
  }
  pal_set(filled(40, 40, 40).data(), 256, 0);
  for (int i = 4; i >= 0; i--) {
    pal_stack(2);
    EXPECT_EQ(dac_now(), seen[i]) << i;
  }
  pal_stack(2);  // the sixth pop does nothing
  EXPECT_EQ(dac_now(), seen[0]);
  pal_stack(3);  // unknown operations are ignored
  EXPECT_EQ(dac_now(), seen[0]);
}

TEST_F(Screen, PushWithoutMemoryEndsTheProgram) {
  exhaust_far_memory();
  Exit e = run_to_exit([] { pal_stack(1); });
  EXPECT_EQ(e.status, AB_NOMEM);
  EXPECT_EQ(e.clue, "Can't Push Palette");
}

}  // namespace
