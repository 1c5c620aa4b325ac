// SPDX-License-Identifier: GPL-3.0-or-later
// web_host.cpp -- the front end of the browser: the page's canvas, Web
// Audio, and the page's keys, mouse, touch and gamepads, on the machine's
// real clock.
//
// The game's loops stay as they are: a wait sleeps in the browser's event
// loop through ASYNCIFY, which unwinds the program's stack into the page
// and winds it up again when the sleep ends.  The browser runs its events,
// timers and drawing meanwhile, so an idle game costs next to nothing.  A
// wait ends early only for input the program takes at once (a key, a
// close, the mouse's motion where the program watches the mouse, gathered
// over a few milliseconds by the page); buttons and other motion wait for
// the program's next look, as in the window.  The machine's own waits are bounded (100 ms), but a program that
// computes without waiting would hold the page: after BUSY without a sleep
// the host yields once.
#include "platform/host/web/web_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/host.h"
#include "platform/host/render.h"
#include "platform/machine.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr auto BUSY = std::chrono::milliseconds(50);
constexpr int EVENTS = 64;

struct WebHost {
  bool running = false;
  SteadyClock::time_point slept{};  // when the page last had the event loop
  IndexedPicture pic;               // the picture on the canvas
  uint32_t rgba_of[256] = {};       // its palette as the canvas's RGBA words
  std::vector<uint8_t> rgba;        // the picture in RGBA, as drawn
  std::vector<PixelRect> rects;
  ScaleMap same;                    // 1:1, for the palette lookup alone
  int shots = 0;
};
WebHost wh;

void stop() {
  if (!wh.running) return;
  wh.running = false;
  web_page_close(0);
}

int start(std::string* why) {
  stop();
  wh = WebHost{};
  if (!web_page_open()) {
    *why = "no page to show the game on; FIZZPOP_HOST=headless runs without one";
    return 1;
  }
  wh.running = true;
  wh.slept = SteadyClock::now();
  web_input_reset();
  return 0;
}

void take_input() {
  int32_t events[EVENTS * 4];
  for (int n; (n = web_page_input(events, EVENTS)) > 0;)
    for (int i = 0; i < n; i++) web_input_event(events + i * 4);
}

void poll() {
  if (!wh.running) return;
  take_input();
  web_input_follow_program();
  // The machine may compute for a while (a playback catching up): the page
  // still gets its turn.
  if (SteadyClock::now() - wh.slept >= BUSY) {
    web_page_sleep(0, 0);
    wh.slept = SteadyClock::now();
    take_input();
  }
}

uint64_t wait(uint64_t until) {
  if (!wh.running) return until;
  using namespace std::chrono;
  auto left = clock_deadline(until) - SteadyClock::now();
  // A wait whose time has come sleeps not at all, unless the page had no
  // turn for a while.
  if (left > nanoseconds(0) || SteadyClock::now() - wh.slept >= BUSY) {
    web_page_sleep(duration<double, std::milli>(std::max(left, SteadyClock::duration(0))).count(),
                   machine_mouse_wanted());
    wh.slept = SteadyClock::now();
  }
  return until;
}

// The palette as RGBA bytes in memory order (little-endian words).
void palette_rgba() {
  for (int i = 0; i < wh.pic.colours; i++) {
    uint32_t c = wh.pic.palette[i];
    wh.rgba_of[i] = 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
  }
}

void present(const HostFrame& frame) {
  if (!wh.running) return;
  bool all = !frame.changed || wh.pic.text != frame.text || wh.pic.pixels.empty();
  picture_update(&wh.pic, frame, all);
  palette_rgba();
  const int w = wh.pic.w, h = wh.pic.h;
  if (wh.same.w != w || wh.same.h != h) scale_map(&wh.same, w, h, w, h);
  wh.rgba.resize(size_t(w) * h * 4);
  wh.rects.clear();
  if (all) {
    wh.rects.push_back(PixelRect{0, 0, w, h});
  } else {
    const int cw = cell_w(frame.text), ch = cell_h(frame.text);
    changed_rects(frame.changed, cell_cols(frame.text), CELL_ROWS, &wh.rects);
    for (PixelRect& r : wh.rects) r = PixelRect{r.x * cw, r.y * ch, r.w * cw, r.h * ch};
  }
  // One draw a present, of the box around what changed.
  int x0 = w, y0 = h, x1 = 0, y1 = 0;
  for (const PixelRect& r : wh.rects) {
    scale_rect(wh.same, wh.pic.pixels.data(), wh.rgba_of, 4, wh.rgba.data(), ptrdiff_t(w) * 4, r);
    x0 = std::min(x0, r.x);
    y0 = std::min(y0, r.y);
    x1 = std::max(x1, r.x + r.w);
    y1 = std::max(y1, r.y + r.h);
  }
  if (x1 > x0 && y1 > y0) web_page_draw(wh.rgba.data(), w, h, x0, y0, x1 - x0, y1 - y0);
}

bool audio(const int16_t* samples, size_t count) {
  return wh.running && web_page_sound(samples, int(count)) != 0;
}

// The machine's keyboard repeats held keys (machine_typematic), as in the
// window: the browser's repeats are dropped.  The page keeps a tenth of a
// second of sound queued (page.js), so the sound may wait for the machine's
// next wake, which comes at least once a tick while the game runs: a
// sounding game wakes the page once a tick, not every few milliseconds.
constexpr int SOUND_LATE_MS = 50;
const Host web_host = {"web", false, true, start, stop, poll, wait, present, audio, SOUND_LATE_MS};

}  // namespace

bool web_save_shot(std::string* why) {
  if (wh.pic.pixels.empty()) picture_update(&wh.pic, machine_frame(), true);
  // Made in the program's own temporary folder, handed to the browser as a
  // download, and gone again.
  char name[32];
  std::snprintf(name, sizeof name, "fizzpop%04d.png", ++wh.shots % 10000);
  std::string path = std::string("/tmp/") + name;
  bool ok = picture_shot_write(path, wh.pic);
  if (ok) web_page_download(path.c_str(), name);
  else *why = "it cannot be written";
  ::unlink(path.c_str());
  return ok;
}

const Host* host_web() { return &web_host; }
