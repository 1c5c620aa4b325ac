// sdl_video.cpp -- the window: the picture the machine presents, scaled to
// a 4:3 box (a VGA monitor shows 320x200 as tall as 320x240), by a whole
// number when one fits, centred on black.
//
// The machine presents only at waits and only when the picture changed, at
// most once per refresh, and says which cells changed.  The window keeps
// the picture in palette indices, brings the changed cells up to date and
// hands their rectangles to the presenter (sdl_present_*.cpp).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/host.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/machine.h"

namespace {

// Screen shots are 1600x1200: each pixel of mode 13h 5 wide and 6 tall.
constexpr int SHOT_W = 1600, SHOT_H = 1200;

struct Video {
  SDL_Window* window = nullptr;
  const SdlPresenter* presenter = nullptr;
  bool integer = true;  // whole-number scaling
  int scale = 2;        // the window's size when it opens, times 320x240
  bool fullscreen = false;
  IndexedPicture pic;  // the picture on screen
  std::vector<PixelRect> rects;
};
Video vid;

// The first scale whose window fits the desktop, at most three times.
int initial_scale() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 2;
  int k = std::min({3, (usable.w - 32) / 320, (usable.h - 64) / 240});
  return std::max(k, 1);
}

SDL_Window* make_window() {
  SDL_Window* w = SDL_CreateWindow("Fizzpop", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 320 * vid.scale,
                                   240 * vid.scale, SDL_WINDOW_RESIZABLE);
  if (!w) return nullptr;
  SDL_SetWindowMinimumSize(w, 320, 240);
  sdl_icon_set(w);
  return w;
}

// The window surface in the video driver's own framebuffer (X11: shared
// memory), never SDL's stand-in through its renderer, which would load
// the GL libraries that this path exists to avoid.  SDL decides once per
// start of its video, at the first surface asked for.
bool native_surface() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return sdl_present_surface.open(vid.window);
}

// The presenter asked for, in the window just opened.
bool open_presenter(SdlRenderer choice, std::string* why) {
  if (choice != SdlRenderer::gpu && native_surface()) {
    vid.presenter = &sdl_present_surface;
    return true;
  }
  if (choice == SdlRenderer::surface) {
    // No framebuffer of the driver's own (Wayland): the surface then is
    // SDL's stand-in, which takes a fresh start of SDL's video to ask for.
    SDL_DestroyWindow(vid.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    vid.window = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? make_window() : nullptr;
    if (vid.window && sdl_present_surface.open(vid.window)) {
      vid.presenter = &sdl_present_surface;
      return true;
    }
    *why = std::string("cannot draw into the window's surface: ") + SDL_GetError();
    return false;
  }
  if (sdl_present_gpu.open(vid.window)) {
    vid.presenter = &sdl_present_gpu;
    return true;
  }
  *why = std::string("cannot draw in the window: ") + SDL_GetError();
  return false;
}

void draw_all() {
  if (vid.presenter) vid.presenter->draw(vid.pic, vid.rects, true);
}

}  // namespace

bool sdl_renderer_setting(const std::string& value, SdlRenderer* out) {
  if (value.empty() || value == "auto") *out = SdlRenderer::automatic;
  else if (value == "surface") *out = SdlRenderer::surface;
  else if (value == "gpu") *out = SdlRenderer::gpu;
  else return false;
  return true;
}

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

bool sdl_video_open(SdlRenderer choice, std::string* why) {
  vid = Video{};
  // --scale N opens the window N times 320x240; fit fills it instead of
  // keeping whole numbers.
  std::string scale = machine_setting("FIZZPOP_SCALE");
  vid.integer = scale != "fit";
  vid.scale = scale.empty() || scale == "fit" ? initial_scale() : std::atoi(scale.c_str());
  vid.window = make_window();
  if (!vid.window) {
    *why = std::string("cannot open the window: ") + SDL_GetError();
    return false;
  }
  if (!open_presenter(choice, why)) {
    sdl_video_close();
    return false;
  }
  if (machine_setting("FIZZPOP_FULLSCREEN") == "1") sdl_video_toggle_fullscreen();
  draw_all();
  return true;
}

void sdl_video_close() {
  if (vid.presenter) vid.presenter->close();
  if (vid.window) SDL_DestroyWindow(vid.window);
  vid = Video{};
}

void sdl_video_present(const HostFrame& frame) {
  if (!vid.presenter) return;
  bool all = !frame.changed || vid.pic.text != frame.text || vid.pic.pixels.empty();
  picture_update(&vid.pic, frame, all);
  vid.rects.clear();
  if (!all) {
    const int cw = cell_w(frame.text), ch = cell_h(frame.text);
    changed_rects(frame.changed, cell_cols(frame.text), CELL_ROWS, &vid.rects);
    for (PixelRect& r : vid.rects) r = PixelRect{r.x * cw, r.y * ch, r.w * cw, r.h * ch};
  }
  vid.presenter->draw(vid.pic, vid.rects, all);
}

void sdl_video_redraw() { draw_all(); }

void sdl_video_toggle_fullscreen() {
  if (!vid.window) return;
  vid.fullscreen = !vid.fullscreen;
  SDL_SetWindowFullscreen(vid.window, vid.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  draw_all();
}

std::string sdl_video_save_shot() {
  if (vid.pic.pixels.empty()) picture_update(&vid.pic, machine_frame(), true);
  // Palette indices scaled as the window would show them at 1600x1200.
  ScaleMap map;
  scale_map(&map, vid.pic.w, vid.pic.h, SHOT_W, SHOT_H);
  uint32_t same[256];
  for (int i = 0; i < 256; i++) same[i] = uint32_t(i);
  std::vector<uint8_t> big(size_t(SHOT_W) * SHOT_H);
  scale_rect(map, vid.pic.pixels.data(), same, 1, big.data(), SHOT_W, PixelRect{0, 0, vid.pic.w, vid.pic.h});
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
    if (png_write_indexed(name, big.data(), SHOT_W, SHOT_H, vid.pic.palette, vid.pic.colours)) return name;
    ::unlink(name);
    return "";
  }
  return "";
}

SDL_Window* sdl_video_window() { return vid.window; }

const char* sdl_video_presenter() { return vid.presenter ? vid.presenter->name : ""; }

SDL_Rect sdl_video_box(int w, int h) { return sdl_picture_rect(w, h, vid.integer); }

SDL_Rect sdl_video_picture() {
  int w = 0, h = 0;
  if (vid.window) SDL_GetWindowSize(vid.window, &w, &h);
  return sdl_video_box(w, h);
}
