// SPDX-License-Identifier: GPL-3.0-or-later
// Graphics: LZSS throughput, a whole picture decoded, and one frame of the
// display driver.
//
//   build/bench/fizzpop_bench --benchmark_filter='Lzss|Picture|Frame'
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/lzss.h"
#include "graphics/picture.h"
#include "platform/dos.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace {

const std::string kPicture = std::string(FIZZPOP_DATA_DIR) + "/fpplay.lcr";

void boot_headless() {
  SessionConfig cfg;
  cfg.host = host_headless();
  cfg.trap_exit = true;
  std::string why;
  if (session_boot(cfg, &why) != 0) std::fprintf(stderr, "cannot boot: %s\n", why.c_str());
  vdr_reset();
  rixfile_reset();
}

// The play-field picture's pixels: what the coder really sees.  Falls back
// to a made-up screen of runs and noise when the data is not built.
std::vector<uint8_t> picture_pixels() {
  std::vector<uint8_t> px(64000);
  if (FILE* f = std::fopen(kPicture.c_str(), "rb")) {
    std::fclose(f);
    boot_headless();
    rixfile_open(kPicture.c_str());
    rixfile_decode(0, 0, 320, 200, px.data());
    rixfile_close();
    return px;
  }
  std::mt19937 rng(1);
  for (size_t i = 0; i < px.size(); i++) px[i] = (i / 37) % 5 == 0 ? rng() % 256 : (i / 320) % 16;
  return px;
}

void BM_LzssEncode(benchmark::State& state) {
  const std::vector<uint8_t> px = picture_pixels();
  std::vector<uint8_t> out(px.size() * 9 / 8 + 16);
  for (auto _ : state) {
    uint32_t n = 0;
    lzss_pack(px.data(), px.size(), out.data(), out.size(), &n);
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(state.iterations() * px.size());
}
BENCHMARK(BM_LzssEncode);

void BM_LzssDecode(benchmark::State& state) {
  const std::vector<uint8_t> px = picture_pixels();
  std::vector<uint8_t> packed(px.size() * 9 / 8 + 16), out(px.size());
  uint32_t n = 0;
  lzss_pack(px.data(), px.size(), packed.data(), packed.size(), &n);
  for (auto _ : state) {
    uint32_t got = 0;
    lzss_unpack(packed.data(), n, out.data(), out.size(), &got);
    benchmark::DoNotOptimize(got);
  }
  state.SetBytesProcessed(state.iterations() * px.size());  // output bytes
  state.counters["ratio"] = double(n) / px.size();
}
BENCHMARK(BM_LzssDecode);

// Open, palette, 320x200 into the background, close: what a screen change
// costs, disk cache warm.
void BM_PictureDecode(benchmark::State& state) {
  boot_headless();
  vdr_newbackground();
  std::vector<uint8_t> pal(768);
  for (auto _ : state) {
    rixfile_open(kPicture.c_str());
    rixfile_palette(pal.data());
    rixfile_decode(0, 0, 320, 200, vdr_background);
    rixfile_close();
  }
  state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_PictureDecode);

// One play frame of the driver: 24 sprites (3 buckets, 20 bombs, the
// bomber) erased at their old places, drawn at new ones, then the flush.
void BM_DisplayFrame(benchmark::State& state) {
  boot_headless();
  vdr_newbackground();
  for (int i = 0; i < 64000; i++) vdr_background[i] = static_cast<uint8_t>(i % 251);
  vdr_clear(0);
  vdr_flush(1);
  struct Sprite {
    std::vector<uint8_t> block;
    int16_t x, y, dx, dy;
  };
  std::vector<Sprite> sprites;
  auto make = [&](int w, int h, int x, int y, int dx, int dy) {
    Sprite s{std::vector<uint8_t>(8 + w * h), int16_t(x), int16_t(y), int16_t(dx), int16_t(dy)};
    Shape* sh = reinterpret_cast<Shape*>(s.block.data());
    sh->hot_x = int16_t(w / 2);
    sh->hot_y = int16_t(h / 2);
    sh->body.width = int16_t(w);
    sh->body.height = int16_t(h);
    for (int i = 0; i < w * h; i++) sh->body.pixels[i] = (i % w == 0 || i % 7 == 3) ? 0 : 40 + i % 50;
    sprites.push_back(std::move(s));
  };
  for (int i = 0; i < 3; i++) make(44, 20, 160, 139 + 20 * i, 3, 0);
  for (int i = 0; i < 20; i++) make(12, 16, 20 + 14 * i, 60 + 4 * i, (i % 3) - 1, 2 + i % 3);
  make(32, 36, 160, 43, 4, 0);
  for (auto _ : state) {
    for (Sprite& s : sprites) vdr_erase(s.x, s.y, reinterpret_cast<Shape*>(s.block.data()));
    for (Sprite& s : sprites) {
      s.x = int16_t(s.x + s.dx);
      s.y = int16_t(s.y + s.dy);
      if (s.x < 10 || s.x > 310) s.dx = int16_t(-s.dx);
      if (s.y > 190 || s.y < 50) s.dy = int16_t(-s.dy);
      vdr_draw(s.x, s.y, reinterpret_cast<Shape*>(s.block.data()));
    }
    vdr_flush(1);
  }
}
BENCHMARK(BM_DisplayFrame);

}  // namespace
