// SPDX-License-Identifier: GPL-3.0-or-later
// sdl_host.cpp -- the front end that people play on: a window, the sound
// device, keyboard, mouse and stick, on the machine's real clock.
//
// The machine calls this host at its waits and interrupt points (host.h);
// SDL's events are taken there, on the machine's own thread, and handed to
// the part they belong to.  Waits sleep, so an idle game costs next to
// nothing; input the program takes at once (a key, a close, the mouse's
// motion where the program watches the mouse) ends them, the rest
// (buttons, motion that the program cannot see yet) waits for the
// program's next look, at the end of the wait.
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "platform/host.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/machine.h"

// Last: Xlib's names (None, Status, ...) stay out of the headers above.
#include <SDL_syswm.h>

namespace {

// A wait has just asked the display for its events, or found that it had
// none: a poll this soon after takes only what SDL has queued, without
// asking the display again.  An idle game wakes some twenty times a second,
// and each asking costs a dozen system calls and SDL's locks.
constexpr auto FRESH = std::chrono::milliseconds(1);
// Sources that do not wake a wait on X (a stick plugged in, the input
// method's answers, the screen saver kept off) are asked at least this often.
constexpr auto STALE = std::chrono::milliseconds(500);

using SteadyClock = std::chrono::steady_clock;

struct SdlHost {
  bool running = false;
  bool paused = false;
  unsigned pauses = 0;  // how many pauses ended: a wait's deadline moved with each
  SteadyClock::time_point pumped{};  // when the events were last fetched
  SteadyClock::time_point quiet{};   // when a wait last found the display silent
  SDL_Window* x11_window = nullptr;  // the window x11_display looked at last
  Display* display = nullptr;        // its X connection, or null
};
SdlHost sh;

void handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT: machine_close(); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: machine_close(); break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: sdl_video_redraw(); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: sdl_input_focus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          sdl_input_focus(false);
          if (sdl_video_pause_on_focus_loss()) sdl_host_pause(true);
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: sdl_input_key(e.key); break;
    case SDL_TEXTINPUT: sdl_input_text(e.text.text); break;
    case SDL_MOUSEMOTION: sdl_input_mouse_motion(e.motion); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: sdl_input_mouse_button(e.button); break;
    case SDL_JOYDEVICEADDED: sdl_input_joy_added(e.jdevice.which); break;
    case SDL_JOYDEVICEREMOVED: sdl_input_joy_removed(e.jdevice.which); break;
    case SDL_JOYAXISMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: sdl_input_joy_event(e); break;
  }
}

}  // namespace

void sdl_host_pause(bool for_focus) {
  if (sh.paused || !sh.running) return;
  sh.paused = true;
  auto began = SteadyClock::now();
  sdl_input_release_mouse();
  sdl_audio_pause(true);
  sdl_video_paused(true);
  for (bool on = true; on && !machine_signalled();) {
    SDL_Event e;
    // Now and then without an event: a note in the title bar goes, a
    // signal is seen.
    bool got = SDL_WaitEventTimeout(&e, 250);
    sdl_video_notes_expire();
    if (!got) continue;
    switch (e.type) {
      case SDL_QUIT: machine_close(); on = false; break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: machine_close(); on = false; break;
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED: sdl_video_redraw(); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            sdl_input_focus(true);
            on = !for_focus;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST: sdl_input_focus(false); break;
        }
        break;
      case SDL_KEYDOWN: {
        // Alt+Pause again ends it; the window's other keys work; the
        // game's keys wait.
        HostKey hk = sdl_host_key(e.key.keysym.scancode, e.key.keysym.mod, e.key.keysym.sym);
        if (hk == HostKey::pause) on = false;
        if (hk != HostKey::none && hk != HostKey::pause) sdl_input_key(e.key);
        break;
      }
      // A key let go reaches the machine, so that none stays down in it.
      case SDL_KEYUP: sdl_input_key(e.key); break;
    }
  }
  sdl_input_flush();
  sdl_video_paused(false);
  sdl_audio_pause(false);
  sh.paused = false;
  sh.pauses++;
  machine_paused(SteadyClock::now() - began);
}

namespace {

// Starts SDL's video on the display the environment names: X when DISPLAY
// is set, else Wayland.  SDL on its own would fall back to drawing into
// memory ("offscreen") when that display cannot be reached, and the game
// would run unseen: the offscreen and dummy drivers are taken only when
// the player names them in SDL_VIDEODRIVER.  1 with *why on failure.
int start_video(std::string* why) {
  const char* const headless = "; FIZZPOP_HOST=headless runs without one";
  if (!machine_setting("SDL_VIDEODRIVER").empty()) {  // the player chose
    if (SDL_Init(SDL_INIT_VIDEO) == 0) return 0;
    *why = std::string("cannot start the window (") + SDL_GetError() + ")" + headless;
    SDL_Quit();  // what the failed start did take (its D-Bus connection) goes
    return 1;
  }
  std::string x = machine_setting("DISPLAY"), wayland = machine_setting("WAYLAND_DISPLAY");
  if (x.empty() && wayland.empty()) {
    *why = std::string("no display (X or Wayland) to open the window on") + headless;
    return 1;
  }
  std::string driver = x.empty() ? "wayland" : "x11";
  SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
  if (SDL_Init(SDL_INIT_VIDEO) == 0) return 0;
  *why = x.empty() ? "cannot reach the Wayland display " + wayland
                   : "cannot reach the X display " + x;
  *why += std::string(" (") + SDL_GetError() + ")" + headless;
  SDL_Quit();
  return 1;
}

void stop() {
  if (!sh.running) return;
  sdl_audio_close();
  sdl_input_close();
  sdl_video_close();
  SDL_Quit();
  sh = SdlHost{};  // the X connection went with SDL, whatever window comes next
}

int start(std::string* why) {
  stop();
  SdlRenderer renderer;
  std::string choice = machine_setting("FIZZPOP_RENDERER");
  if (!sdl_renderer_setting(choice, &renderer)) {
    *why = "FIZZPOP_RENDERER=" + choice + " is not a renderer of this program (auto, surface, gpu)";
    return 2;
  }
  // The machine takes SIGINT and SIGTERM itself and ends through its exit hooks.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (int status = start_video(why)) return status;
  if (!sdl_video_open(renderer, why)) {
    SDL_Quit();
    return 1;
  }
  sh.running = true;
  sdl_input_open();
  sdl_audio_open();
  return 0;
}

void poll() {
  if (!sh.running) return;
  SDL_Event e;
  if (SteadyClock::now() - std::max(sh.pumped, sh.quiet) < FRESH) {
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) handle(e);
  } else {
    SDL_PumpEvents();
    sh.pumped = SteadyClock::now();
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) handle(e);
  }
  sdl_input_flush();
  sdl_input_follow_program();
  sdl_video_notes_expire();
}

// The window's X connection, or null when the window is not on X
// (Wayland) or there is none.
Display* x11_display() {
  SDL_Window* w = sdl_video_window();
  if (w != sh.x11_window) {
    sh.x11_window = w;
    sh.display = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (w && SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11)
      sh.display = info.info.x11.display;
  }
  return sh.display;
}

// Fetches the events of every source and hands them on.  True when one of
// them ends the wait: a key the machine takes now, or one still waiting
// for its text (which the poll after the wait fetches).
bool take_events() {
  SDL_PumpEvents();
  sh.pumped = SteadyClock::now();
  SDL_Event e;
  bool got = false;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
    handle(e);
    got = true;
  }
  return got && (machine_input_waiting() || sdl_input_key_pending());
}

// The mouse's gathered motion, once its time has come, if the machine
// wants it in this wait: true when it ends the wait.
bool take_motion() { return sdl_input_motion_in_wait() && machine_input_waiting(); }

// Whether something may be waiting that the X socket would not wake us
// for: events Xlib already read (a present waits for the server's answer
// and keeps what came before it), SDL's own queue, a stick (read only when
// asked), a key waiting for its text, or sources not asked for a while.
bool events_due(Display* dpy, SteadyClock::time_point now) {
  return XEventsQueued(dpy, QueuedAlready) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) ||
         SDL_NumJoysticks() > 0 || sdl_input_key_pending() || now - sh.pumped >= STALE;
}

// On X: the window's events all come through one socket, so the wait
// sleeps on it to the nanosecond and fetches the events only when
// something came.  SDL_WaitEventTimeout would ask every source two or three
// times around each sleep and wake in whole milliseconds.
void wait_x11(Display* dpy, uint64_t until) {
  using namespace std::chrono;
  auto deadline = clock_deadline(until);
  auto now = SteadyClock::now();
  bool due = events_due(dpy, now);
  // A wait whose time has already come (the machine catching up on a wake
  // that took several events) with nothing new: no sleep, nothing to ask.
  if (now >= deadline && !due) return;
  for (;;) {
    unsigned pauses = sh.pauses;
    if (due && take_events()) return;
    if (take_motion()) return;
    // A pause in between moved the machine's time, and so the deadline.
    if (sh.pauses != pauses) deadline = clock_deadline(until);
    now = SteadyClock::now();
    if (now >= deadline) return;
    XFlush(dpy);  // what the window asked for reaches the server before we sleep
    // Wakes early for gathered motion that the machine wants once its time comes.
    auto wake = std::min(deadline, sdl_input_motion_due());
    auto ns = duration_cast<nanoseconds>(std::max(wake - now, SteadyClock::duration::zero())).count();
    timespec ts = {time_t(ns / 1000000000), long(ns % 1000000000)};
    pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
    int r = ppoll(&p, 1, &ts, nullptr);
    if (r == 0 && wake < deadline) {
      due = false;
      continue;
    }
    if (r == 0) {
      // Nothing came from X.  A stick is read as its sources are fetched,
      // so with one plugged in the poll after the wait fetches them again.
      if (SDL_NumJoysticks() == 0) sh.quiet = SteadyClock::now();
      return;
    }
    if (r < 0 && errno == EINTR) return;  // a signal: the machine takes it at its poll
    if (r < 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      // Not a socket to sleep on any more (X went away): SDL's own wait
      // from now on, which reports what became of the display.
      sh.display = nullptr;
      return;
    }
    due = true;
  }
}

uint64_t wait(uint64_t until) {
  if (!sh.running) return until;
  using namespace std::chrono;
  if (Display* dpy = x11_display()) {
    wait_x11(dpy, until);
    return until;
  }
  auto deadline = clock_deadline(until);
  auto now = steady_clock::now();
  // Whole milliseconds, rounded up: waking a little late beats spinning.
  // SDL's wait goes on through a signal, so a stopped playback is seen
  // between naps of 50 ms at most.
  while (now < deadline && !take_motion()) {
    auto wake = std::min(deadline, sdl_input_motion_due());
    auto ms = duration_cast<milliseconds>(std::max(wake - now, steady_clock::duration::zero()) +
                                          microseconds(999)).count();
    SDL_Event e;
    bool got = SDL_WaitEventTimeout(&e, int(std::clamp<int64_t>(ms, 1, 50)));
    if (got) {
      unsigned pauses = sh.pauses;
      handle(e);
      while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) handle(e);
      if (sh.pauses != pauses) deadline = clock_deadline(until);
    }
    now = sh.pumped = steady_clock::now();
    if (got) {
      // A key the machine takes now, or one still waiting for its text
      // (which the poll after the wait fetches), ends the wait.
      if (machine_input_waiting() || sdl_input_key_pending()) break;
    } else if (machine_playing() && machine_input_waiting()) {
      break;  // a signal stopped the playback
    }
  }
  return until;
}

void present(const HostFrame& frame) {
  if (sh.running) sdl_video_present(frame);
}

bool audio(const int16_t* samples, size_t count) {
  return sh.running && sdl_audio_samples(samples, count);
}

// The machine's keyboard repeats held keys (machine_typematic): SDL's
// repeats follow the desktop's settings and would come on top.
const Host sdl_host = {"sdl", false, true, start, stop, poll, wait, present, audio};

}  // namespace

const Host* host_sdl() { return &sdl_host; }
