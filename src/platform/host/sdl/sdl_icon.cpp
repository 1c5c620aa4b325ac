// SPDX-License-Identifier: GPL-3.0-or-later
// sdl_icon.cpp -- the window's icon: the game's own, which mkicons draws
// from its art at build time.
#include "platform/host/sdl/sdl_host.h"

namespace {

constexpr int ICON_SIZE = 64;
const uint8_t icon_pixels[] = {
#include "window_icon.inc"
};
static_assert(sizeof icon_pixels == ICON_SIZE * ICON_SIZE * 4, "the window icon is 64x64 RGBA");

}  // namespace

void sdl_icon_set(SDL_Window* window) {
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon_pixels), ICON_SIZE, ICON_SIZE,
                                         32, ICON_SIZE * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;  // the window goes without
  SDL_SetWindowIcon(window, s);
  SDL_FreeSurface(s);
}
