// sdl_video.cpp -- the window: the picture the machine presents, scaled to
// a 4:3 box (a VGA monitor shows 320x200 as tall as 320x240), by a whole
// number when one fits, centred on black.
//
// The machine presents only at waits and only when the picture changed, at
// most once per refresh; each present converts the frame, uploads one
// texture and shows it at once (no vertical sync: the machine keeps its
// own 70 Hz, and a present must not hold it up).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/machine.h"

namespace {

struct Video {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int tex_w = 0, tex_h = 0;
  bool integer = true;        // whole-number scaling
  bool fullscreen = false;
  std::vector<uint32_t> rgb;  // the picture on screen
  int w = 0, h = 0;
};
Video vid;

// The first scale whose window fits the desktop, at most three times.
int initial_scale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 2;
  int k = std::min({3, (usable.w - 32) / 320, (usable.h - 64) / 240});
  return std::max(k, 1);
}

bool make_texture(int w, int h) {
  if (vid.texture && vid.tex_w == w && vid.tex_h == h) return true;
  if (vid.texture) SDL_DestroyTexture(vid.texture);
  vid.texture = SDL_CreateTexture(vid.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!vid.texture) return false;
  SDL_SetTextureScaleMode(vid.texture, SDL_ScaleModeNearest);
  vid.tex_w = w;
  vid.tex_h = h;
  return true;
}

void draw() {
  SDL_SetRenderDrawColor(vid.renderer, 0, 0, 0, 255);
  SDL_RenderClear(vid.renderer);
  if (vid.texture) {
    int ow, oh;
    SDL_GetRendererOutputSize(vid.renderer, &ow, &oh);
    SDL_Rect dst = sdl_picture_rect(ow, oh, vid.integer);
    SDL_RenderCopy(vid.renderer, vid.texture, nullptr, &dst);
  }
  SDL_RenderPresent(vid.renderer);
}

}  // namespace

SDL_Rect sdl_picture_rect(int w, int h, bool integer) {
  int k = std::min(w / 320, h / 240);
  int pw, ph;
  if (integer && k >= 1) {
    pw = 320 * k;
    ph = 240 * k;
  } else if (int64_t(w) * 3 > int64_t(h) * 4) {
    ph = h;
    pw = int(int64_t(h) * 4 / 3);
  } else {
    pw = w;
    ph = int(int64_t(w) * 3 / 4);
  }
  return SDL_Rect{(w - pw) / 2, (h - ph) / 2, pw, ph};
}

bool sdl_video_open(std::string* why) {
  vid = Video{};
  // --scale N opens the window N times 320x240; fit fills it instead of
  // keeping whole numbers.
  std::string scale = machine_setting("FIZZPOP_SCALE");
  vid.integer = scale != "fit";
  int k = scale.empty() || scale == "fit" ? initial_scale() : std::atoi(scale.c_str());
  vid.window = SDL_CreateWindow("Fizzpop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * k,
                                240 * k, SDL_WINDOW_RESIZABLE);
  if (!vid.window) {
    *why = std::string("cannot open the window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(vid.window, 320, 240);
  sdl_icon_set(vid.window);
  vid.renderer = SDL_CreateRenderer(vid.window, -1, SDL_RENDERER_ACCELERATED);
  if (!vid.renderer) vid.renderer = SDL_CreateRenderer(vid.window, -1, SDL_RENDERER_SOFTWARE);
  if (!vid.renderer) {
    *why = std::string("cannot draw in the window: ") + SDL_GetError();
    sdl_video_close();
    return false;
  }
  if (machine_setting("FIZZPOP_FULLSCREEN") == "1") sdl_video_toggle_fullscreen();
  draw();
  return true;
}

void sdl_video_close() {
  if (vid.texture) SDL_DestroyTexture(vid.texture);
  if (vid.renderer) SDL_DestroyRenderer(vid.renderer);
  if (vid.window) SDL_DestroyWindow(vid.window);
  vid = Video{};
}

void sdl_video_present(const HostFrame& frame) {
  if (!vid.renderer) return;
  frame_to_rgb(frame, &vid.rgb, &vid.w, &vid.h);
  if (!make_texture(vid.w, vid.h)) return;
  SDL_UpdateTexture(vid.texture, nullptr, vid.rgb.data(), vid.w * 4);
  draw();
}

void sdl_video_redraw() {
  if (vid.renderer) draw();
}

void sdl_video_toggle_fullscreen() {
  if (!vid.window) return;
  vid.fullscreen = !vid.fullscreen;
  SDL_SetWindowFullscreen(vid.window, vid.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  draw();
}

std::string sdl_video_save_shot() {
  if (vid.rgb.empty()) {
    HostFrame f = machine_frame();
    frame_to_rgb(f, &vid.rgb, &vid.w, &vid.h);
  }
  // The name is taken with O_EXCL, so an existing file is never overwritten.
  for (int n = 1; n <= 9999; n++) {
    char name[32];
    std::snprintf(name, sizeof name, "fizzpop%04d.png", n);
    int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return "";
    }
    ::close(fd);
    if (png_write(name, vid.rgb.data(), vid.w, vid.h)) return name;
    ::unlink(name);
    return "";
  }
  return "";
}

SDL_Window* sdl_video_window() { return vid.window; }

SDL_Rect sdl_video_picture() {
  int w = 0, h = 0;
  if (vid.window) SDL_GetWindowSize(vid.window, &w, &h);
  return sdl_picture_rect(w, h, vid.integer);
}
