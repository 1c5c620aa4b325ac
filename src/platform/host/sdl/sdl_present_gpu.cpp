// SPDX-License-Identifier: GPL-3.0-or-later
// sdl_present_gpu.cpp -- the picture through SDL's renderer: the changed
// rectangles of the machine's picture are converted and uploaded into a
// texture of its own size, which the GPU scales (nearest neighbour) into
// the 4:3 box on black.  For video drivers without a framebuffer of their
// own (Wayland), where the window surface would go through a renderer
// anyway.
//
// Each present is shown at once (no vertical sync: the machine keeps its
// own 70 Hz, and a present must not hold it up).
#include <algorithm>

#include "platform/host/sdl/sdl_host.h"

namespace {

struct Gpu {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int tex_w = 0, tex_h = 0;
  std::vector<uint32_t> rgb;  // one rectangle, converted
};
Gpu gpu;

bool make_texture(int w, int h) {
  if (gpu.texture && gpu.tex_w == w && gpu.tex_h == h) return true;
  if (gpu.texture) SDL_DestroyTexture(gpu.texture);
  gpu.texture = SDL_CreateTexture(gpu.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!gpu.texture) return false;
  SDL_SetTextureScaleMode(gpu.texture, SDL_ScaleModeNearest);
  gpu.tex_w = w;
  gpu.tex_h = h;
  return true;
}

void upload(const IndexedPicture& pic, const PixelRect& r) {
  gpu.rgb.resize(size_t(r.w) * r.h);
  for (int y = 0; y < r.h; y++) {
    const uint8_t* s = &pic.pixels[size_t(r.y + y) * pic.w + r.x];
    uint32_t* d = &gpu.rgb[size_t(y) * r.w];
    for (int x = 0; x < r.w; x++) d[x] = pic.palette[s[x]];
  }
  SDL_Rect area{r.x, r.y, r.w, r.h};
  SDL_UpdateTexture(gpu.texture, &area, gpu.rgb.data(), r.w * 4);
}

bool open(SDL_Window* window) {
  gpu = Gpu{};
  gpu.window = window;
  gpu.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (!gpu.renderer) gpu.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  return gpu.renderer != nullptr;
}

void close() {
  if (gpu.texture) SDL_DestroyTexture(gpu.texture);
  if (gpu.renderer) SDL_DestroyRenderer(gpu.renderer);
  gpu = Gpu{};
}

void draw(const IndexedPicture& pic, const std::vector<PixelRect>& rects, bool all) {
  if (!gpu.renderer) return;
  bool have = !pic.pixels.empty();
  if (have) {
    if (gpu.tex_w != pic.w || gpu.tex_h != pic.h) all = true;
    if (!make_texture(pic.w, pic.h)) return;
    if (all) upload(pic, PixelRect{0, 0, pic.w, pic.h});
    else
      for (const PixelRect& r : rects) upload(pic, r);
  }
  SDL_SetRenderDrawColor(gpu.renderer, 0, 0, 0, 255);
  SDL_RenderClear(gpu.renderer);
  if (have) {
    int ow, oh;
    SDL_GetRendererOutputSize(gpu.renderer, &ow, &oh);
    SDL_Rect dst = sdl_video_box(ow, oh);
    SDL_RenderCopy(gpu.renderer, gpu.texture, nullptr, &dst);
  }
  SDL_RenderPresent(gpu.renderer);
}

}  // namespace

const SdlPresenter sdl_present_gpu = {"gpu", open, close, draw};
