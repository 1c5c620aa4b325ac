// sdl_host.cpp -- the front end that people play on: a window, the sound
// device, keyboard, mouse and stick, on the machine's real clock.
//
// The machine calls this host at its waits and interrupt points (host.h);
// SDL's events are taken there, on the machine's own thread, and handed to
// the part they belong to.  Waits sleep in SDL_WaitEventTimeout, so an idle
// game costs next to nothing; input the program takes at once (a key, a
// close) ends them, the rest (motion, buttons) waits for the program's
// next look, at the end of the wait.
#include <algorithm>
#include <chrono>

#include "platform/host/host.h"
#include "platform/host/sdl/sdl_host.h"
#include "platform/machine.h"

namespace {

// A wait has just asked the display for its events (SDL_WaitEventTimeout
// pumps them when it wakes): a poll this soon after it takes only what SDL
// has queued, without asking the display again.  An idle game wakes some
// forty times a second, and each asking costs a dozen system calls.
constexpr auto FRESH = std::chrono::milliseconds(1);

struct SdlHost {
  bool running = false;
  std::chrono::steady_clock::time_point pumped{};  // when a wait last fetched the events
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
        case SDL_WINDOWEVENT_FOCUS_LOST: sdl_input_focus(false); break;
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

// Without X or Wayland SDL would quietly draw into memory: say so instead.
bool have_display() {
  if (!machine_setting("SDL_VIDEODRIVER").empty()) return true;  // the player chose
  return !machine_setting("DISPLAY").empty() || !machine_setting("WAYLAND_DISPLAY").empty();
}

void stop() {
  if (!sh.running) return;
  sdl_audio_close();
  sdl_input_close();
  sdl_video_close();
  SDL_Quit();
  sh.running = false;
}

int start(std::string* why) {
  stop();
  SdlRenderer renderer;
  std::string choice = machine_setting("FIZZPOP_RENDERER");
  if (!sdl_renderer_setting(choice, &renderer)) {
    *why = "FIZZPOP_RENDERER=" + choice + " is not a renderer of this program (auto, surface, gpu)";
    return 2;
  }
  if (!have_display()) {
    *why = "no display (X or Wayland) to open the window on; FIZZPOP_HOST=headless runs without one";
    return 1;
  }
  // The machine takes SIGINT and SIGTERM itself and ends through its exit hooks.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *why = std::string("cannot start the window (") + SDL_GetError() +
           "); FIZZPOP_HOST=headless runs without one";
    return 1;
  }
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
  if (std::chrono::steady_clock::now() - sh.pumped < FRESH) {
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) handle(e);
  } else {
    while (SDL_PollEvent(&e)) handle(e);
  }
  sdl_input_flush();
  sdl_input_follow_program();
}

uint64_t wait(uint64_t until) {
  if (!sh.running) return until;
  using namespace std::chrono;
  auto now = steady_clock::now();
  auto deadline = clock_deadline(until);
  // Whole milliseconds, rounded up: waking a little late beats spinning.
  while (now < deadline) {
    auto ms = duration_cast<milliseconds>(deadline - now + microseconds(999)).count();
    SDL_Event e;
    bool got = SDL_WaitEventTimeout(&e, int(std::max<int64_t>(ms, 1)));
    now = sh.pumped = steady_clock::now();
    if (got) {
      handle(e);
      while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) handle(e);
      // A key the machine takes now, or one still waiting for its text
      // (which the poll after the wait fetches), ends the wait.
      if (machine_input_waiting() || sdl_input_key_pending()) break;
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
