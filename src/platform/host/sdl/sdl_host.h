// SPDX-License-Identifier: GPL-3.0-or-later
// sdl_host.h -- the parts of the SDL2 front end and what they tell each other.
//
// sdl_host.cpp owns SDL's start and stop and the event loop; it hands each
// event to the part it belongs to: sdl_video.cpp (window, picture, host
// keys that act on the window), sdl_input.cpp (keyboard, mouse, stick) and
// sdl_audio.cpp (the sound device).  The pure helpers at the end are kept
// apart from SDL's state so that the tests can check them one by one.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/render.h"

struct HostFrame;

// ------------------------------------------------------------ video
// The presenter FIZZPOP_RENDERER names: auto (the window surface where the
// video driver has a framebuffer of its own, the GPU renderer where it has
// none), surface or gpu.  False for anything else.
enum class SdlRenderer { automatic, surface, gpu };
bool sdl_renderer_setting(const std::string& value, SdlRenderer* out);
// Opens the window and the presenter; false with a reason in *why.
bool sdl_video_open(SdlRenderer choice, std::string* why);
void sdl_video_close();
void sdl_video_present(const HostFrame& frame);
// Draws the last picture again, borders included (after an expose or a resize).
void sdl_video_redraw();
void sdl_video_toggle_fullscreen();
// Saves the picture on screen as a paletted PNG of 1600x1200 (each pixel
// of mode 13h 5 wide and 6 tall) in the player folder under the first free
// name.  Returns true with the file's path in *said, or false with why not.
bool sdl_video_save_shot(std::string* said);
// Alt+Plus and Alt+Minus: the window one whole scale larger or smaller
// (1 to the most the desktop has room for), the picture scaled by whole
// numbers again; nothing in full screen.
void sdl_video_scale_step(int step);
// Whether losing the focus pauses the machine (--pause-on-focus-loss, or
// as the window was left).
bool sdl_video_pause_on_focus_loss();
// The title bar: "Paused" while the machine is; a note (a screenshot's
// name) for a few seconds, taken down by sdl_video_notes_expire once its
// time is up.
void sdl_video_paused(bool paused);
void sdl_video_note(const std::string& note);
void sdl_video_notes_expire();
SDL_Window* sdl_video_window();
// The presenter in use: "surface" or "gpu" ("" before the window opens).
const char* sdl_video_presenter();
// Gives the window the game's icon (sdl_icon.cpp).
void sdl_icon_set(SDL_Window* window);
// Where the picture sits in the window, in window coordinates.
SDL_Rect sdl_video_picture();
// Where the picture sits in an output of w x h pixels, as set up.
SDL_Rect sdl_video_box(int w, int h);

// The window as the player left it (sdl_prefs.cpp): "0" or "1", and "1"
// to "16" or "fit", as --fullscreen/--window and --scale say them; ""
// when the file does not say.  Its size in a window (w 0: unsaid) and its
// place (placed false: unsaid), and "0" or "1" for pausing on focus loss.
struct WindowPrefs {
  std::string fullscreen, scale;
  int w = 0, h = 0;
  bool placed = false;
  int x = 0, y = 0;
  std::string pause_on_focus_loss;
};
// Reads and writes "window.cfg" in the folder (the player folder; "" is
// none: nothing is remembered).
WindowPrefs sdl_prefs_load(const std::string& folder);
bool sdl_prefs_save(const std::string& folder, const WindowPrefs& prefs);
WindowPrefs sdl_prefs_parse(const std::string& text);
std::string sdl_prefs_text(const WindowPrefs& prefs);

// A way of putting the picture into the window (sdl_present_*.cpp).
struct SdlPresenter {
  const char* name;
  // Starts drawing into the window; false when it cannot there.
  bool (*open)(SDL_Window* window);
  void (*close)();
  // Draws what changed in pic: the rectangles (in pic's pixels), or all
  // of it and the black around it when `all` is set.
  void (*draw)(const IndexedPicture& pic, const std::vector<PixelRect>& rects, bool all);
};
// Our own scaler into the window surface, sending only what changed.
extern const SdlPresenter sdl_present_surface;
// SDL's renderer: the picture uploaded as a texture and scaled by the GPU.
extern const SdlPresenter sdl_present_gpu;

// ------------------------------------------------------------ input
void sdl_input_open();
void sdl_input_close();
void sdl_input_key(const SDL_KeyboardEvent& e);
// The text a key typed on the player's layout (SDL_TEXTINPUT), which SDL
// sends right after that key's press.
void sdl_input_text(const char* utf8);
// After a batch of events: a key press whose text did not come goes out.
void sdl_input_flush();
// Whether a key pressed waits for its text (the wait then ends for it).
bool sdl_input_key_pending();
void sdl_input_mouse_motion(const SDL_MouseMotionEvent& e);
void sdl_input_mouse_button(const SDL_MouseButtonEvent& e);
void sdl_input_focus(bool gained);
// Follows the program: captures the pointer when it starts reading
// relative motion, releases it when it stops.
void sdl_input_follow_program();
void sdl_input_release_mouse();
bool sdl_input_mouse_captured();
void sdl_input_joy_added(int device_index);
void sdl_input_joy_removed(SDL_JoystickID id);
void sdl_input_joy_event(const SDL_Event& e);

// ------------------------------------------------------------ the pause
// Alt+Pause (or the focus lost, when the player asked for that): the
// machine stands still, the sound falls silent and the title says
// "Paused", until Alt+Pause again (or the focus back).  The window's own
// keys still work and key releases reach the machine; a close ends the
// pause and the program.  Runs inside the host's poll or wait.
void sdl_host_pause(bool for_focus);

// ------------------------------------------------------------ audio
void sdl_audio_open();
void sdl_audio_close();
// Silences the device at once, and starts it again.
void sdl_audio_pause(bool paused);
bool sdl_audio_samples(const int16_t* samples, size_t count);

// ------------------------------------------------------------ pure helpers
// The largest 4:3 picture (320x240 units) that fits an output of w x h:
// an integer multiple when one fits and `integer` is set, else the full
// fit; centred.
SDL_Rect sdl_picture_rect(int w, int h, bool integer);
// An SDL key as the PC keyboard's set 1 code (bit 7 clear) and whether it
// is a grey key (sent after E0h).  ctrl: Ctrl is held (Pause is Break then).
bool sdl_xt_scan(SDL_Scancode sc, bool ctrl, uint8_t* scan, bool* extended);
// Keys the window takes for itself; they never reach the machine.  sym is
// the key on the player's layout (where Plus and Minus are differs).
enum class HostKey { none, fullscreen, release_mouse, save_shot, pause, scale_up, scale_down };
HostKey sdl_host_key(SDL_Scancode sc, uint16_t mod, SDL_Keycode sym = SDLK_UNKNOWN);
// A window position (inside the picture rect) in mouse-driver units,
// x 0..639, y 0..199.
void sdl_window_to_driver(const SDL_Rect& picture, int wx, int wy, int* x, int* y);

// How to queue a block of sound so that it stays close to the picture:
// with `queued` samples waiting and a block of `count` whose first
// `quiet_head` samples are zero (all of them when it is silent), put
// `lead` samples of silence in front and drop the first `skip` samples.
// A sound that starts on an empty queue loses the quiet before it and
// gets a short lead, so that the device does not run dry before the next
// block; silence is dropped while the queue holds enough, which takes back
// the delay a long first block brought; a burst after a stall (or a device
// that plays slower than the machine makes sound) is cut to its newest part.
struct AudioPlan {
  size_t lead = 0;
  size_t skip = 0;
};
AudioPlan sdl_audio_plan(size_t queued, size_t count, size_t quiet_head);
// Whether SDL may find a sound device to open: the player named SDL's
// sound driver, a sound server listens, or the kernel has sound devices.
// setting reads the environment, exists tells whether a path exists.
bool sdl_audio_may_play(const std::function<std::string(const std::string&)>& setting,
                        const std::function<bool(const std::string&)>& exists);
constexpr size_t AUDIO_LEAD = 1440;    // 30 ms at 48 kHz
constexpr size_t AUDIO_TARGET = 2400;  // 50 ms: where a trim brings the queue
constexpr size_t AUDIO_MAX = 2880;     // 60 ms: the most that may wait
