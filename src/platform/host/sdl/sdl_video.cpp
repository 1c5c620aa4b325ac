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

#include "platform/host.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/machine.h"

namespace {

struct Video {
  SDL_Window* window = nullptr;
  const SdlPresenter* presenter = nullptr;
  bool integer = true;  // whole-number scaling
  int scale = 2;        // the window's size when it opens, times 320x240
  bool fullscreen = false;
  int windowed_w = 0, windowed_h = 0;  // its size before it went full screen
  IndexedPicture pic;  // the picture on screen
  std::vector<PixelRect> rects;
};
Video vid;

// The largest scale up to `most` whose window fits the desktop.
int initial_scale(int most) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return std::min(most, 2);
  int k = std::min({most, (usable.w - 32) / 320, (usable.h - 64) / 240});
  return std::max(k, 1);
}

// The window as it is now, to be opened so next time.
WindowPrefs window_left() {
  int w = vid.windowed_w, h = vid.windowed_h;
  if (!vid.fullscreen) SDL_GetWindowSize(vid.window, &w, &h);
  int k = std::clamp(std::min(w / 320, h / 240), 1, 16);
  return WindowPrefs{vid.fullscreen ? "1" : "0", vid.integer ? std::to_string(k) : "fit"};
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
  // keeping whole numbers.  Without the option (or its variable) the window
  // opens as it was left, as far as the desktop has room for it.
  WindowPrefs left = sdl_prefs_load(machine_player_folder());
  std::string scale = machine_setting("FIZZPOP_SCALE"), full = machine_setting("FIZZPOP_FULLSCREEN");
  bool remembered = scale.empty() && !left.scale.empty();
  if (remembered) scale = left.scale;
  vid.integer = scale != "fit";
  if (scale.empty() || scale == "fit") vid.scale = initial_scale(3);
  else vid.scale = remembered ? initial_scale(std::atoi(scale.c_str())) : std::atoi(scale.c_str());
  vid.window = make_window();
  if (!vid.window) {
    *why = std::string("cannot open the window: ") + SDL_GetError();
    return false;
  }
  if (!open_presenter(choice, why)) {
    sdl_video_close();
    return false;
  }
  if ((full.empty() ? left.fullscreen : full) == "1") sdl_video_toggle_fullscreen();
  draw_all();
  return true;
}

void sdl_video_close() {
  if (vid.presenter) {
    sdl_prefs_save(machine_player_folder(), window_left());
    vid.presenter->close();
  }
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
  if (!vid.fullscreen) SDL_GetWindowSize(vid.window, &vid.windowed_w, &vid.windowed_h);
  vid.fullscreen = !vid.fullscreen;
  SDL_SetWindowFullscreen(vid.window, vid.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  // Back in a window, the size it had (not every video driver keeps it).
  if (!vid.fullscreen) SDL_SetWindowSize(vid.window, vid.windowed_w, vid.windowed_h);
  draw_all();
}

bool sdl_video_save_shot(std::string* said) {
  std::string folder = machine_player_folder();
  if (folder.empty()) {
    *said = "there is no player folder to save it in";
    return false;
  }
  if (vid.pic.pixels.empty()) picture_update(&vid.pic, machine_frame(), true);
  // The name is taken with O_EXCL, so an existing file (or link) is never
  // written through.
  for (int n = 1; n <= 9999; n++) {
    char name[32];
    std::snprintf(name, sizeof name, "/fizzpop%04d.png", n);
    *said = folder + name;
    int fd = ::open(said->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      *said = folder + ": " + std::strerror(errno);
      return false;
    }
    ::close(fd);
    if (picture_shot_write(*said, vid.pic)) return true;
    ::unlink(said->c_str());
    *said += ": cannot be written";
    return false;
  }
  *said = folder + " holds fizzpop0001.png to fizzpop9999.png already";
  return false;
}

SDL_Window* sdl_video_window() { return vid.window; }

const char* sdl_video_presenter() { return vid.presenter ? vid.presenter->name : ""; }

SDL_Rect sdl_video_box(int w, int h) { return sdl_picture_rect(w, h, vid.integer); }

SDL_Rect sdl_video_picture() {
  int w = 0, h = 0;
  if (vid.window) SDL_GetWindowSize(vid.window, &w, &h);
  return sdl_video_box(w, h);
}
