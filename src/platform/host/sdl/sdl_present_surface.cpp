// SPDX-License-Identifier: GPL-3.0-or-later
// sdl_present_surface.cpp -- the picture drawn by our own scaler straight
// into the window's surface, and only the rectangles that changed sent to
// the display (SDL_UpdateWindowSurfaceRects).
//
// Under X11 the surface is shared memory that the X server reads itself,
// so a frame costs the scaling of what changed and nothing else: no GL
// library is ever loaded.  A playing game changes a few sprite-sized
// cells a frame; a palette change or a mode switch is a whole frame.
#include <cstring>

#include "platform/host/sdl/sdl_host.h"

namespace {

struct Surface {
  SDL_Window* window = nullptr;
  SDL_Surface* drawn = nullptr;  // the surface drawn last, and its size
  int drawn_w = 0, drawn_h = 0;
  ScaleMap map;
  // The picture's palette in the surface's own pixel values.
  uint32_t from[256] = {};
  uint32_t mapped[256] = {};
  Uint32 mapped_format = 0;
  std::vector<SDL_Rect> sent;
};
Surface sf;

void map_palette(const IndexedPicture& pic, const SDL_PixelFormat* format) {
  if (format->format == sf.mapped_format && std::memcmp(sf.from, pic.palette, sizeof sf.from) == 0) return;
  std::memcpy(sf.from, pic.palette, sizeof sf.from);
  sf.mapped_format = format->format;
  for (int i = 0; i < 256; i++) {
    uint32_t c = pic.palette[i];
    sf.mapped[i] = SDL_MapRGB(format, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
  }
}

// The black around the picture.
void clear_borders(SDL_Surface* s, const SDL_Rect& box) {
  Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
  const SDL_Rect borders[4] = {{0, 0, s->w, box.y},
                               {0, box.y + box.h, s->w, s->h - box.y - box.h},
                               {0, box.y, box.x, box.h},
                               {box.x + box.w, box.y, s->w - box.x - box.w, box.h}};
  for (const SDL_Rect& b : borders)
    if (b.w > 0 && b.h > 0) SDL_FillRect(s, &b, black);
}

bool open(SDL_Window* window) {
  sf = Surface{};
  sf.window = window;
  return SDL_GetWindowSurface(window) != nullptr;
}

void close() { sf = Surface{}; }

void draw(const IndexedPicture& pic, const std::vector<PixelRect>& rects, bool all) {
  SDL_Surface* s = SDL_GetWindowSurface(sf.window);
  if (!s) return;
  if (pic.pixels.empty()) {  // nothing presented yet: black
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    SDL_UpdateWindowSurface(sf.window);
    return;
  }
  // A new surface (the window was resized) holds nothing yet.
  if (s != sf.drawn || s->w != sf.drawn_w || s->h != sf.drawn_h) all = true;
  SDL_Rect box = sdl_video_box(s->w, s->h);
  scale_map(&sf.map, pic.w, pic.h, box.w, box.h);
  map_palette(pic, s->format);
  if (all) clear_borders(s, box);
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
  const int bytes = s->format->BytesPerPixel;
  uint8_t* origin = static_cast<uint8_t*>(s->pixels) + box.y * s->pitch + box.x * bytes;
  sf.sent.clear();
  if (all) {
    scale_rect(sf.map, pic.pixels.data(), sf.mapped, bytes, origin, s->pitch, PixelRect{0, 0, pic.w, pic.h});
    sf.sent.push_back(SDL_Rect{0, 0, s->w, s->h});
  } else {
    for (const PixelRect& r : rects) {
      PixelRect out = scale_rect(sf.map, pic.pixels.data(), sf.mapped, bytes, origin, s->pitch, r);
      if (out.w > 0 && out.h > 0) sf.sent.push_back(SDL_Rect{box.x + out.x, box.y + out.y, out.w, out.h});
    }
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  sf.drawn = s;
  sf.drawn_w = s->w;
  sf.drawn_h = s->h;
  if (!sf.sent.empty()) SDL_UpdateWindowSurfaceRects(sf.window, sf.sent.data(), int(sf.sent.size()));
}

}  // namespace

const SdlPresenter sdl_present_surface = {"surface", open, close, draw};
