// SPDX-License-Identifier: GPL-3.0-or-later
// pattern.h -- the moving picture that both SDL benchmarks show, so that
// the host and the bare SDL program upload and present the same frames.
#pragma once

#include <cstdint>

// Frame n of the picture: diagonal bands that move one pixel a frame.
inline void pattern_frame(uint8_t* pixels, uint32_t n) {
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) pixels[y * 320 + x] = uint8_t((x + y + n) / 4);
}

// Entry i of the palette, 6-bit components: a ramp through the colours.
inline void pattern_palette(int i, uint8_t rgb[3]) {
  rgb[0] = uint8_t(i & 63);
  rgb[1] = uint8_t((i * 2) & 63);
  rgb[2] = uint8_t(63 - (i & 63));
}

// The BIOS tick: 1193182 / 65536 Hz.
constexpr double PATTERN_TICK_S = 65536.0 / 1193182.0;
