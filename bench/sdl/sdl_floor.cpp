// sdl_floor.cpp -- the least a program can do to show the host's frames:
// SDL alone, no machine.  It uploads the same 320x200 pictures at the
// same rate (one a BIOS tick) into a window of the same size, presents them
// the same way and sleeps in between, until SIGTERM or SIGINT.  What it
// costs is the floor under the SDL host's cost (bench/sdl_cpu.sh).
#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

#include "pattern.h"

namespace {

volatile std::sig_atomic_t stop = 0;
void on_signal(int) { stop = 1; }

}  // namespace

int main() {
  std::signal(SIGTERM, on_signal);
  std::signal(SIGINT, on_signal);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "sdl_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* win = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                                     SDL_WINDOW_RESIZABLE);
  SDL_Renderer* ren = win ? SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (win && !ren) ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture* tex =
      ren ? SDL_CreateTexture(ren, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 320, 200) : nullptr;
  if (!tex) {
    std::fprintf(stderr, "sdl_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
  uint32_t pal[256];
  for (int i = 0; i < 256; i++) {
    uint8_t c[3];
    pattern_palette(i, c);
    auto v = [](uint8_t x) { return uint32_t((x << 2) | (x >> 4)); };
    pal[i] = v(c[0]) << 16 | v(c[1]) << 8 | v(c[2]);
  }
  std::vector<uint8_t> idx(64000);
  std::vector<uint32_t> rgb(64000);
  auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(PATTERN_TICK_S));
  auto start = std::chrono::steady_clock::now(), next = start;
  uint32_t n = 0;
  for (; !stop; n++) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) stop = 1;
    }
    pattern_frame(idx.data(), n);
    for (int i = 0; i < 64000; i++) rgb[i] = pal[idx[i]];
    SDL_UpdateTexture(tex, nullptr, rgb.data(), 320 * 4);
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
    SDL_RenderCopy(ren, tex, nullptr, nullptr);  // the window is 4:3 already
    SDL_RenderPresent(ren);
    next += period;
    std::this_thread::sleep_until(next);
  }
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "sdl_floor: %u presents in %.1f s (%.2f a second)\n", n, s, n / s);
  SDL_DestroyTexture(tex);
  SDL_DestroyRenderer(ren);
  SDL_DestroyWindow(win);
  SDL_Quit();
  return 0;
}
