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
#include <string>

struct HostFrame;

// ------------------------------------------------------------ video
// Opens the window and its renderer; false with a reason in *why.
bool sdl_video_open(std::string* why);
void sdl_video_close();
void sdl_video_present(const HostFrame& frame);
// Draws the last picture again (after an expose or a resize).
void sdl_video_redraw();
void sdl_video_toggle_fullscreen();
// Saves the picture on screen as a PNG in the current folder under the
// first free name; returns that name, or "" when it could not.
std::string sdl_video_save_shot();
SDL_Window* sdl_video_window();
// Gives the window the game's icon (sdl_icon.cpp).
void sdl_icon_set(SDL_Window* window);
// Where the picture sits in the window, in window coordinates.
SDL_Rect sdl_video_picture();

// ------------------------------------------------------------ input
void sdl_input_open();
void sdl_input_close();
void sdl_input_key(const SDL_KeyboardEvent& e);
// The text a key typed on the player's layout (SDL_TEXTINPUT), which SDL
// sends right after that key's press.
void sdl_input_text(const char* utf8);
// After a batch of events: a key press whose text did not come goes out.
void sdl_input_flush();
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

// ------------------------------------------------------------ audio
void sdl_audio_open();
void sdl_audio_close();
bool sdl_audio_samples(const int16_t* samples, size_t count);

// ------------------------------------------------------------ pure helpers
// The largest 4:3 picture (320x240 units) that fits an output of w x h:
// an integer multiple when one fits and `integer` is set, else the full
// fit; centred.
SDL_Rect sdl_picture_rect(int w, int h, bool integer);
// An SDL key as the PC keyboard's set 1 code (bit 7 clear) and whether it
// is a grey key (sent after E0h).  ctrl: Ctrl is held (Pause is Break then).
bool sdl_xt_scan(SDL_Scancode sc, bool ctrl, uint8_t* scan, bool* extended);
// Keys the window takes for itself; they never reach the machine.
enum class HostKey { none, fullscreen, release_mouse, save_shot };
HostKey sdl_host_key(SDL_Scancode sc, uint16_t mod);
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
constexpr size_t AUDIO_LEAD = 1440;    // 30 ms at 48 kHz
constexpr size_t AUDIO_TARGET = 2400;  // 50 ms: where a trim brings the queue
constexpr size_t AUDIO_MAX = 2880;     // 60 ms: the most that may wait
