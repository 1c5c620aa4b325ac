// SPDX-License-Identifier: GPL-3.0-or-later
// sdl_floor.cpp -- the least a program can do to show the host's frames:
// SDL alone, no machine.  It shows the same 320x200 pictures at the same
// rate (one a BIOS tick) in a 960x720 window and sleeps in between, until
// SIGTERM or SIGINT.  What it costs is the floor under the SDL host's cost
// (bench/sdl_cpu.sh, bench/game_cpu.sh, bench/presenter.sh).
//
//   sdl_floor [renderer]    uploads each picture into a texture and
//                           presents it through SDL's renderer
//   sdl_floor surface       scales each picture itself into the window
//                           surface (the driver's own framebuffer, as the
//                           host's surface presenter keeps it) and sends
//                           it whole
//   sdl_floor sprites       the same, but only six 48x48 boxes move, and
//                           only their old and new places are sent
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pattern.h"

namespace {

constexpr int W = 960, H = 720;

volatile std::sig_atomic_t stop = 0;
void on_signal(int) { stop = 1; }

uint32_t palette_rgb(int i) {
  uint8_t c[3];
  pattern_palette(i, c);
  auto v = [](uint8_t x) { return uint32_t((x << 2) | (x >> 4)); };
  return v(c[0]) << 16 | v(c[1]) << 8 | v(c[2]);
}

struct Renderer {
  SDL_Renderer* ren = nullptr;
  SDL_Texture* tex = nullptr;
  std::vector<uint32_t> rgb = std::vector<uint32_t>(64000);
  uint32_t pal[256];

  bool open(SDL_Window* win) {
    ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED);
    if (!ren) ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    tex = ren ? SDL_CreateTexture(ren, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 320, 200) : nullptr;
    if (!tex) return false;
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    for (int i = 0; i < 256; i++) pal[i] = palette_rgb(i);
    return true;
  }
  void show(const uint8_t* idx) {
    for (int i = 0; i < 64000; i++) rgb[i] = pal[idx[i]];
    SDL_UpdateTexture(tex, nullptr, rgb.data(), 320 * 4);
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
    SDL_RenderCopy(ren, tex, nullptr, nullptr);  // the window is 4:3 already
    SDL_RenderPresent(ren);
  }
};

// 320x200 to 960x720: each pixel 3 wide, each line 3 or 4 tall.
struct Surface {
  SDL_Window* win = nullptr;
  SDL_Surface* s = nullptr;
  uint32_t pal[256];
  int row[201];
  std::vector<SDL_Rect> sent;

  bool open(SDL_Window* w) {
    win = w;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    s = SDL_GetWindowSurface(win);
    if (!s || s->format->BytesPerPixel != 4 || s->w != W || s->h != H) return false;
    for (int i = 0; i < 256; i++) {
      uint32_t c = palette_rgb(i);
      pal[i] = SDL_MapRGB(s->format, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
    }
    for (int y = 0; y <= 200; y++) row[y] = (y * H + 199) / 200;
    return true;
  }
  // Draws source rows y0..y1, columns x0..x1, and sends them.
  void draw(const uint8_t* idx, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; y++) {
      auto* first = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + row[y] * s->pitch);
      for (int x = x0; x < x1; x++) first[x * 3] = first[x * 3 + 1] = first[x * 3 + 2] = pal[idx[y * 320 + x]];
      for (int r = row[y] + 1; r < row[y + 1]; r++)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + r * s->pitch + x0 * 12, first + x0 * 3, size_t(x1 - x0) * 12);
    }
    sent.push_back(SDL_Rect{x0 * 3, row[y0], (x1 - x0) * 3, row[y1] - row[y0]});
  }
  void send() {
    SDL_UpdateWindowSurfaceRects(win, sent.data(), int(sent.size()));
    sent.clear();
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "renderer";
  if (mode != "renderer" && mode != "surface" && mode != "sprites") {
    std::fprintf(stderr, "usage: sdl_floor [renderer|surface|sprites]\n");
    return 2;
  }
  std::signal(SIGTERM, on_signal);
  std::signal(SIGINT, on_signal);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "sdl_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* win = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, W, H, 0);
  Renderer ren;
  Surface surf;
  if (!win || !(mode == "renderer" ? ren.open(win) : surf.open(win))) {
    std::fprintf(stderr, "sdl_floor: %s\n", SDL_GetError());
    return 1;
  }
  std::vector<uint8_t> idx(64000);
  if (mode == "sprites") {
    pattern_frame(idx.data(), 0);
    surf.draw(idx.data(), 0, 0, 320, 200);
    surf.send();
  }
  int sx[6] = {10, 60, 110, 160, 210, 260}, sy[6] = {20, 40, 60, 80, 100, 120};
  auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(PATTERN_TICK_S));
  auto start = std::chrono::steady_clock::now(), next = start;
  uint32_t n = 0;
  for (; !stop; n++) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) stop = 1;
    }
    if (mode == "sprites") {
      // Each box is put back where it was and drawn one step lower.
      for (int i = 0; i < 6; i++) {
        for (int y = sy[i]; y < sy[i] + 48; y++) std::memset(&idx[y * 320 + sx[i]], 0, 48);
        surf.draw(idx.data(), sx[i], sy[i], sx[i] + 48, sy[i] + 48);
        sy[i] = (sy[i] + 3) % 150;
        for (int y = sy[i]; y < sy[i] + 48; y++) std::memset(&idx[y * 320 + sx[i]], int(n & 255), 48);
        surf.draw(idx.data(), sx[i], sy[i], sx[i] + 48, sy[i] + 48);
      }
      surf.send();
    } else {
      pattern_frame(idx.data(), n);
      if (mode == "renderer") {
        ren.show(idx.data());
      } else {
        surf.draw(idx.data(), 0, 0, 320, 200);
        surf.send();
      }
    }
    next += period;
    std::this_thread::sleep_until(next);
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "sdl_floor %s: %u presents in %.1f s (%.2f a second)\n", mode.c_str(), n, s, n / s);
  SDL_Quit();
  return 0;
}
