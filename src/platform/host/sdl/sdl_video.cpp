// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/machine.h"

namespace {

// How long the title bar names a screenshot just saved.
constexpr auto NOTE_TIME = std::chrono::seconds(4);

using SteadyClock = std::chrono::steady_clock;

struct Video {
  SDL_Window* window = nullptr;
  const SdlPresenter* presenter = nullptr;
  bool integer = true;  // whole-number scaling
  int open_w = 640, open_h = 480;  // the window's size when it opens
  int open_x = SDL_WINDOWPOS_CENTERED, open_y = SDL_WINDOWPOS_CENTERED;
  bool fullscreen = false;
  int windowed_w = 0, windowed_h = 0;  // its size and place before it went full screen
  int windowed_x = 0, windowed_y = 0;
  bool pause_on_focus_loss = false;
  // The title bar: "Fizzpop", "Paused" while the machine is, and a note
  // (a screenshot's name) until its time is up.
  bool paused = false;
  std::string note;
  SteadyClock::time_point note_until{};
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

// Whether a window at (x, y) of w x h shows at least its top left corner's
// quarter on some display (the displays may have changed since it was left).
bool on_a_display(int x, int y, int w, int h) {
  for (int i = 0; i < SDL_GetNumVideoDisplays(); i++) {
    SDL_Rect d, win{x, y, std::max(w / 4, 1), std::max(h / 4, 1)}, both;
    if (SDL_GetDisplayBounds(i, &d) == 0 && SDL_IntersectRect(&d, &win, &both) && both.w == win.w &&
        both.h == win.h)
      return true;
  }
  return false;
}

// Where the window's frame is: the place a window manager puts a new
// window at, so that it opens where it was left (SDL tells where its inside
// is, which the frame's title bar pushes down).
void frame_position(int* x, int* y) {
  SDL_GetWindowPosition(vid.window, x, y);
  int top = 0, left = 0, bottom, right;
  if (SDL_GetWindowBordersSize(vid.window, &top, &left, &bottom, &right) == 0) {
    *x -= left;
    *y -= top;
  }
}

// The window as it is now, to be opened so next time.
WindowPrefs window_left() {
  int w = vid.windowed_w, h = vid.windowed_h, x = vid.windowed_x, y = vid.windowed_y;
  if (!vid.fullscreen) {
    SDL_GetWindowSize(vid.window, &w, &h);
    frame_position(&x, &y);
  }
  int k = std::clamp(std::min(w / 320, h / 240), 1, 16);
  WindowPrefs p;
  p.fullscreen = vid.fullscreen ? "1" : "0";
  p.scale = vid.integer ? std::to_string(k) : "fit";
  if (w >= 320 && h >= 240) {
    p.w = w;
    p.h = h;
    p.placed = true;
    p.x = x;
    p.y = y;
  }
  p.pause_on_focus_loss = vid.pause_on_focus_loss ? "1" : "0";
  return p;
}

void show_title() {
  if (!vid.window) return;
  std::string title = "Fizzpop";
  if (vid.paused) title += " - Paused";
  if (!vid.note.empty()) title += " - " + vid.note;
  SDL_SetWindowTitle(vid.window, title.c_str());
}

SDL_Window* make_window() {
  SDL_Window* w = SDL_CreateWindow("Fizzpop", vid.open_x, vid.open_y, vid.open_w, vid.open_h, SDL_WINDOW_RESIZABLE);
  if (!w) return nullptr;
  SDL_SetWindowMinimumSize(w, 320, 240);
  sdl_icon_set(w);
  return w;
}

// The window's size and place as it opens: --scale N (or its variable)
// opens it N times 320x240; else it opens as it was left, as far as the
// desktop has room for it; the first time, the largest whole scale up to 3
// that fits the desktop.  The place is the one it was left at while that
// is on a display, else the middle.
void choose_geometry(const WindowPrefs& left, const std::string& scale) {
  int k = 0;
  if (!scale.empty() && scale != "fit") {
    k = std::atoi(scale.c_str());
  } else if (scale.empty() && left.w) {
    SDL_Rect usable{0, 0, 1 << 15, 1 << 15};
    SDL_GetDisplayUsableBounds(0, &usable);
    vid.open_w = std::max(320, std::min(left.w, usable.w));
    vid.open_h = std::max(240, std::min(left.h, usable.h));
  } else if (scale.empty() && !left.scale.empty() && left.scale != "fit") {
    k = initial_scale(std::atoi(left.scale.c_str()));
  } else {
    k = initial_scale(3);
  }
  if (k) {
    vid.open_w = 320 * k;
    vid.open_h = 240 * k;
  }
  if (left.placed && on_a_display(left.x, left.y, vid.open_w, vid.open_h)) {
    vid.open_x = left.x;
    vid.open_y = left.y;
  }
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
  // fit fills the window instead of keeping whole numbers.  An option (or
  // its variable) beats what the file remembers.
  WindowPrefs left = sdl_prefs_load(machine_player_folder());
  std::string scale = machine_setting("FIZZPOP_SCALE"), full = machine_setting("FIZZPOP_FULLSCREEN");
  std::string pause = machine_setting("FIZZPOP_PAUSE_ON_FOCUS_LOSS");
  vid.integer = (scale.empty() ? left.scale : scale) != "fit";
  vid.pause_on_focus_loss = (pause.empty() ? left.pause_on_focus_loss : pause) == "1";
  choose_geometry(left, scale);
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
  if (!vid.fullscreen) {
    SDL_GetWindowSize(vid.window, &vid.windowed_w, &vid.windowed_h);
    frame_position(&vid.windowed_x, &vid.windowed_y);
  }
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

void sdl_video_scale_step(int step) {
  if (!vid.window || vid.fullscreen) return;
  int w, h;
  SDL_GetWindowSize(vid.window, &w, &h);
  int k = std::clamp(std::min(w / 320, h / 240) + step, 1, std::max(1, initial_scale(16)));
  vid.integer = true;
  if (w != 320 * k || h != 240 * k) SDL_SetWindowSize(vid.window, 320 * k, 240 * k);
  draw_all();
}

bool sdl_video_pause_on_focus_loss() { return vid.pause_on_focus_loss; }

void sdl_video_paused(bool paused) {
  vid.paused = paused;
  show_title();
}

void sdl_video_note(const std::string& note) {
  vid.note = note;
  vid.note_until = SteadyClock::now() + NOTE_TIME;
  show_title();
}

void sdl_video_notes_expire() {
  if (vid.note.empty() || SteadyClock::now() < vid.note_until) return;
  vid.note.clear();
  show_title();
}

SDL_Window* sdl_video_window() { return vid.window; }

const char* sdl_video_presenter() { return vid.presenter ? vid.presenter->name : ""; }

SDL_Rect sdl_video_box(int w, int h) { return sdl_picture_rect(w, h, vid.integer); }

SDL_Rect sdl_video_picture() {
  int w = 0, h = 0;
  if (vid.window) SDL_GetWindowSize(vid.window, &w, &h);
  return sdl_video_box(w, h);
}
