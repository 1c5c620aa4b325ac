// SPDX-License-Identifier: GPL-3.0-or-later
// sdl_input.cpp -- keyboard, mouse and stick, from SDL's events to the
// machine's keyboard controller, mouse driver and game port.
//
// Keys: SDL names keys by their place on a USB keyboard; each becomes the
// PC keyboard's set 1 code, with E0h before the grey keys.  The machine's
// keyboard repeats a held key itself (as a PC keyboard does), so SDL's own
// repeats are dropped.  A few chords belong to the window (sdl_host_key).
//
// Layouts: the DOS game knows the US layout only.  A key that types a
// character on the player's layout reaches the machine as the US key that
// types it, with Shift pressed or released around it as that needs (a US
// BIOS then reads the same character), so A, Q, Y, digits and names work
// on AZERTY, QWERTZ or Dvorak.  The character is SDL's text event that
// follows the key's press; a character the game cannot show (outside
// printable ASCII) is dropped.  Keys without a character (function keys,
// arrows, Esc, Enter, the keypad's navigation keys, modifiers) and every
// Ctrl or Alt combination go by position.  AltGr is the layout's own shift
// and never reaches the machine.
//
// Mouse: while the program reads relative motion (INT 33h function 0Bh,
// as the game does during play) the pointer is captured and the host's
// motion becomes mickeys; otherwise (title screen, dialogs) the driver's
// position follows the host pointer over the picture.  A click while the
// pointer is free but the program wants motion captures it again; that
// click is not passed on.
//
// Stick: the first game controller (or plain joystick) found or plugged in
// drives the game port; when it goes, the next one there takes over.
//
// The mouse's motion reaches the machine as soon as the machine wants it
// (machine_mouse_wanted): at every poll while the program runs, and at
// once in a wait of a program that watches the mouse (a dialog, whose
// cursor then moves within milliseconds) or shows the driver's pointer;
// such a wait ends for it.  Motions that follow one another closer than
// MOTION_GATHER are handed over as one.  While the program sleeps to a
// time of its own (the game's tick) the motion is kept, and handed over
// when that wait ends, before the program looks: a recording then holds
// one motion per look, not one per event of the mouse.  The stick's
// motion is handed over once a tick (the program reads it once a frame).
// Both are handed over before a button, so that a click lands where the
// pointer is.
//
// While a recording plays, the pointer is never captured: the player only
// watches (Esc or closing the window stops the playback).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "platform/host/sdl/sdl_host.h"
#include "platform/machine.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Motion this soon after the last one handed over waits for the rest of
// this time, so that a mouse reporting every millisecond wakes a dialog
// (and fills its recording) a few times a refresh, not at every report.
constexpr auto MOTION_GATHER = std::chrono::milliseconds(4);

// A modifier key of the machine's keyboard, as its set 1 code.
struct Modifier {
  SDL_Scancode sc;
  uint8_t scan;
  bool ext;
};
constexpr Modifier modifiers[] = {
    {SDL_SCANCODE_LSHIFT, 0x2A, false}, {SDL_SCANCODE_RSHIFT, 0x36, false},
    {SDL_SCANCODE_LCTRL, 0x1D, false},  {SDL_SCANCODE_RCTRL, 0x1D, true},
    {SDL_SCANCODE_LALT, 0x38, false},   {SDL_SCANCODE_RALT, 0x38, true},
};
constexpr int MODIFIERS = sizeof modifiers / sizeof modifiers[0];

// A key pressed that may type a character, waiting for its text.
struct Pending {
  bool active = false;
  SDL_Scancode sc = SDL_SCANCODE_UNKNOWN;
  SDL_Keycode sym = 0;
  uint16_t mod = 0;
  bool repeat = false;  // the desktop's repeat: its text is dropped too
};

// What a key's press sent, so that its release sends the same key.
struct Sent {
  bool any = false;
  uint8_t scan = 0;
  bool ext = false;
};

struct Input {
  std::set<SDL_Scancode> taken;  // host chords held down: their release is ours too
  bool break_down = false;       // Pause went out as Ctrl+Break
  Pending pending;
  std::map<SDL_Scancode, Sent> sent;  // keys held down
  bool held_mod[MODIFIERS] = {};      // modifiers the player holds
  bool machine_mod[MODIFIERS] = {};   // modifiers the machine has down
  bool focused = false;
  bool captured = false;
  bool program_relative = false;  // what the program did at the last look
  bool swallow_up[2] = {false, false};
  bool held[2] = {false, false};  // buttons the machine has down
  SDL_GameController* pad = nullptr;
  SDL_Joystick* stick = nullptr;
  SDL_JoystickID stick_id = -1;
  double dpad_x = 0, dpad_y = 0, axis_x = 0, axis_y = 0;
  // Motion not yet handed to the machine.
  int move_dx = 0, move_dy = 0;
  bool move_to = false;
  int to_x = 0, to_y = 0;
  bool axis_moved[2] = {false, false};
  double axis_sent[2] = {0, 0};
  uint64_t handed_tick = ~0ull;  // the machine's tick of the stick's last hand-over
  SteadyClock::time_point mouse_handed{};  // when the mouse's motion was last handed over
};
Input in;

// USB usage (SDL scancode) to set 1; 0x80 marks a grey key.
constexpr uint8_t E = 0x80;
uint8_t xt_of(SDL_Scancode sc) {
  static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return letters[sc - SDL_SCANCODE_A];
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return uint8_t(0x02 + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return uint8_t(0x3B + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_NONUSHASH: return 0x2B;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    case SDL_SCANCODE_PRINTSCREEN: return E | 0x37;
    case SDL_SCANCODE_SCROLLLOCK: return 0x46;
    case SDL_SCANCODE_INSERT: return E | 0x52;
    case SDL_SCANCODE_HOME: return E | 0x47;
    case SDL_SCANCODE_PAGEUP: return E | 0x49;
    case SDL_SCANCODE_DELETE: return E | 0x53;
    case SDL_SCANCODE_END: return E | 0x4F;
    case SDL_SCANCODE_PAGEDOWN: return E | 0x51;
    case SDL_SCANCODE_RIGHT: return E | 0x4D;
    case SDL_SCANCODE_LEFT: return E | 0x4B;
    case SDL_SCANCODE_DOWN: return E | 0x50;
    case SDL_SCANCODE_UP: return E | 0x48;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
    case SDL_SCANCODE_KP_DIVIDE: return E | 0x35;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_ENTER: return E | 0x1C;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    case SDL_SCANCODE_APPLICATION: return E | 0x5D;
    case SDL_SCANCODE_LCTRL: return 0x1D;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_LALT: return 0x38;
    case SDL_SCANCODE_LGUI: return E | 0x5B;
    case SDL_SCANCODE_RCTRL: return E | 0x1D;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_RALT: return E | 0x38;
    case SDL_SCANCODE_RGUI: return E | 0x5C;
    default: return 0;
  }
}

void capture() {
  if (in.captured || !sdl_video_window()) return;
  in.captured = SDL_SetRelativeMouseMode(SDL_TRUE) == 0;
}

void release_buttons() {
  for (int b = 0; b < 2; b++) {
    if (in.held[b]) machine_mouse_button(b, false);
    in.held[b] = false;
    in.swallow_up[b] = false;
  }
}

void set_axis(int axis) { in.axis_moved[axis] = true; }

bool mouse_moved() { return in.move_dx || in.move_dy || in.move_to; }

// Hands the gathered motion of the mouse to the machine.
void hand_mouse() {
  if (!mouse_moved()) return;
  if (in.move_dx || in.move_dy) machine_mouse_move(in.move_dx, in.move_dy);
  in.move_dx = in.move_dy = 0;
  if (in.move_to) machine_mouse_to(in.to_x, in.to_y);
  in.move_to = false;
  in.mouse_handed = SteadyClock::now();
}

// Hands the gathered motion of the stick to the machine.
void hand_stick() {
  for (int axis = 0; axis < 2; axis++) {
    if (!in.axis_moved[axis]) continue;
    in.axis_moved[axis] = false;
    double v = axis ? (in.dpad_y ? in.dpad_y : in.axis_y) : (in.dpad_x ? in.dpad_x : in.axis_x);
    if (v != in.axis_sent[axis]) machine_joy_axis(axis, v);
    in.axis_sent[axis] = v;
  }
}

void hand_motion() {
  hand_mouse();
  hand_stick();
}

double axis_value(Sint16 raw) { return std::clamp(raw / 32767.0, -1.0, 1.0); }

void axis_to(double* slot, double value, int axis) {
  *slot = value;
  set_axis(axis);
}

void close_stick() {
  if (in.pad) SDL_GameControllerClose(in.pad);
  else if (in.stick) SDL_JoystickClose(in.stick);
  in.pad = nullptr;
  in.stick = nullptr;
  in.stick_id = -1;
  in.dpad_x = in.dpad_y = in.axis_x = in.axis_y = 0;
}

}  // namespace

bool sdl_xt_scan(SDL_Scancode sc, bool ctrl, uint8_t* scan, bool* extended) {
  uint8_t v = sc == SDL_SCANCODE_PAUSE ? (ctrl ? E | 0x46 : 0) : xt_of(sc);
  if (!v) return false;
  *scan = v & 0x7F;
  *extended = (v & E) != 0;
  return true;
}

HostKey sdl_host_key(SDL_Scancode sc, uint16_t mod, SDL_Keycode sym) {
  bool alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL;
  if (alt && !ctrl && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER)) return HostKey::fullscreen;
  if (alt && !ctrl && sc == SDL_SCANCODE_PAUSE) return HostKey::pause;
  // Plus is Shift+= on a US keyboard: = counts, with or without Shift.
  if (alt && !ctrl && (sym == SDLK_PLUS || sym == SDLK_EQUALS || sc == SDL_SCANCODE_KP_PLUS))
    return HostKey::scale_up;
  if (alt && !ctrl && (sym == SDLK_MINUS || sc == SDL_SCANCODE_KP_MINUS)) return HostKey::scale_down;
  if (ctrl && !alt && sc == SDL_SCANCODE_F10) return HostKey::release_mouse;
  if (ctrl && !alt && sc == SDL_SCANCODE_F5) return HostKey::save_shot;
  return HostKey::none;
}

void sdl_window_to_driver(const SDL_Rect& picture, int wx, int wy, int* x, int* y) {
  int w = std::max(picture.w, 1), h = std::max(picture.h, 1);
  *x = std::clamp(int(int64_t(wx - picture.x) * 640 / w), 0, 639);
  *y = std::clamp(int(int64_t(wy - picture.y) * 200 / h), 0, 199);
}

void sdl_input_open() {
  in = Input{};
  SDL_Window* w = sdl_video_window();
  in.focused = w && (SDL_GetWindowFlags(w) & SDL_WINDOW_INPUT_FOCUS);
  // A stick that is found or plugged in says so with an added event.
  machine_joy_connect(false);
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // without it the game has no stick, as before
  SDL_StartTextInput();  // the characters keys type on the player's layout
}

void sdl_input_close() {
  close_stick();
  if (in.captured) SDL_SetRelativeMouseMode(SDL_FALSE);
  in.captured = false;
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

// ------------------------------------------------------------ keyboard

namespace {

int modifier_index(SDL_Scancode sc) {
  for (int i = 0; i < MODIFIERS; i++)
    if (modifiers[i].sc == sc) return i;
  return -1;
}

// Sends what it takes for the machine's modifiers to be want[].
void modifiers_to(const bool want[MODIFIERS]) {
  for (int i = 0; i < MODIFIERS; i++) {
    if (in.machine_mod[i] == want[i]) continue;
    in.machine_mod[i] = want[i];
    machine_key(modifiers[i].scan, modifiers[i].ext, want[i]);
  }
}

// The machine's modifiers back to the keys the player holds.
void modifiers_as_held() { modifiers_to(in.held_mod); }

// Keys that never type a character: they always go by position.
bool positional(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return true;
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return true;
  if (sc >= SDL_SCANCODE_LCTRL && sc <= SDL_SCANCODE_RGUI) return true;
  switch (sc) {
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_ESCAPE: case SDL_SCANCODE_BACKSPACE:
    case SDL_SCANCODE_TAB: case SDL_SCANCODE_CAPSLOCK: case SDL_SCANCODE_PRINTSCREEN:
    case SDL_SCANCODE_SCROLLLOCK: case SDL_SCANCODE_PAUSE: case SDL_SCANCODE_INSERT:
    case SDL_SCANCODE_HOME: case SDL_SCANCODE_PAGEUP: case SDL_SCANCODE_DELETE:
    case SDL_SCANCODE_END: case SDL_SCANCODE_PAGEDOWN: case SDL_SCANCODE_RIGHT:
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_DOWN: case SDL_SCANCODE_UP:
    case SDL_SCANCODE_NUMLOCKCLEAR: case SDL_SCANCODE_KP_ENTER: case SDL_SCANCODE_APPLICATION:
    case SDL_SCANCODE_MENU:
      return true;
    default:
      return false;
  }
}

// A key by its place: its set 1 code goes out as it is.
void by_position(SDL_Scancode sc, bool down) {
  uint8_t scan;
  bool ext;
  if (!sdl_xt_scan(sc, false, &scan, &ext)) return;
  int m = modifier_index(sc);
  if (m >= 0) {
    in.held_mod[m] = down;
    if (in.machine_mod[m] == down) return;  // a typed key had it so already
    in.machine_mod[m] = down;
  }
  if (down) in.sent[sc] = Sent{true, scan, ext};
  machine_key(scan, ext, down);
}

// The US key for one printable ASCII character, with the modifiers it
// needs: Shift as the character wants (Caps Lock turns it round for
// letters), no Ctrl, no Alt.
bool us_key(char c, bool caps, uint8_t* scan, bool want[MODIFIERS]) {
  bool shift;
  if (c < 0x20 || c > 0x7E || !machine_key_for_char(c, scan, &shift)) return false;
  if (caps && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) shift = !shift;
  bool held_shift = in.held_mod[0] || in.held_mod[1];
  for (int i = 0; i < MODIFIERS; i++) want[i] = false;
  if (shift) {
    want[0] = in.held_mod[0] || !held_shift;  // the player's own Shift, else the left one
    want[1] = in.held_mod[1];
  }
  return true;
}

// The characters of a text event that the game can have: printable ASCII.
std::string typed_ascii(const char* utf8) {
  std::string out;
  for (const char* p = utf8; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c <= 0x7E) out += char(c);
  }
  return out;
}

// The pending key turned out to type nothing: it goes by position, unless
// it is a key of a character the game cannot have (a dead key, é, ß),
// which is dropped.
void resolve_without_text() {
  Pending p = in.pending;
  in.pending = Pending{};
  if (!p.active || p.repeat) return;
  bool foreign = p.sym >= 0x80 && !(p.sym & SDLK_SCANCODE_MASK);
  if (foreign) {
    in.sent[p.sc] = Sent{};
    return;
  }
  by_position(p.sc, true);
}

}  // namespace

void sdl_input_key(const SDL_KeyboardEvent& e) {
  SDL_Scancode sc = e.keysym.scancode;
  bool down = e.type == SDL_KEYDOWN;
  if (down && e.repeat) {
    // The machine's keyboard repeats by itself; the text SDL sends with
    // the repeat is dropped with it.
    resolve_without_text();
    if (!positional(sc)) in.pending = Pending{true, sc, e.keysym.sym, e.keysym.mod, true};
    return;
  }
  resolve_without_text();
  if (down) {
    HostKey hk = sdl_host_key(sc, e.keysym.mod, e.keysym.sym);
    if (hk != HostKey::none) {
      in.taken.insert(sc);
      switch (hk) {
        case HostKey::fullscreen: sdl_video_toggle_fullscreen(); break;
        case HostKey::release_mouse: sdl_input_release_mouse(); break;
        case HostKey::save_shot: {
          // Said in the title bar, for a player who started the game from
          // the desktop, and on standard error.
          std::string said;
          if (sdl_video_save_shot(&said)) {
            std::fprintf(stderr, "fizzpop: screen saved as %s\n", printable(said).c_str());
            sdl_video_note("saved " + said.substr(said.rfind('/') + 1));
          } else {
            std::fprintf(stderr, "fizzpop: cannot save the screen: %s\n", printable(said).c_str());
            sdl_video_note("screen not saved");
          }
          break;
        }
        case HostKey::pause: sdl_host_pause(false); break;
        case HostKey::scale_up: sdl_video_scale_step(1); break;
        case HostKey::scale_down: sdl_video_scale_step(-1); break;
        case HostKey::none: break;
      }
      return;
    }
  } else if (in.taken.erase(sc)) {
    return;
  }
  if (e.keysym.sym == SDLK_MODE) return;  // AltGr: the layout's, not the game's
  if (sc == SDL_SCANCODE_PAUSE) {
    // Ctrl+Pause is Break; its release goes out even if Ctrl went first.
    if (down && (e.keysym.mod & KMOD_CTRL)) in.break_down = true;
    else if (down || !in.break_down) return;
    else in.break_down = false;
    uint8_t scan;
    bool ext;
    if (sdl_xt_scan(sc, true, &scan, &ext)) machine_key(scan, ext, down);
    return;
  }
  if (!down) {
    auto it = in.sent.find(sc);
    Sent s = it == in.sent.end() ? Sent{} : it->second;
    if (it != in.sent.end()) in.sent.erase(it);
    if (modifier_index(sc) >= 0) {
      modifiers_as_held();
      by_position(sc, false);
      return;
    }
    if (s.any) machine_key(s.scan, s.ext, false);
    modifiers_as_held();
    return;
  }
  modifiers_as_held();
  if (!positional(sc) && !(e.keysym.mod & (KMOD_CTRL | KMOD_ALT))) {
    in.pending = Pending{true, sc, e.keysym.sym, e.keysym.mod, false};  // its text follows
    return;
  }
  by_position(sc, true);
}

void sdl_input_text(const char* utf8) {
  Pending p = in.pending;
  in.pending = Pending{};
  if (p.active && p.repeat) return;
  std::string chars = typed_ascii(utf8);
  bool caps = (p.active ? p.mod : uint16_t(SDL_GetModState())) & KMOD_CAPS;
  if (p.active) in.sent[p.sc] = Sent{};
  for (size_t i = 0; i < chars.size(); i++) {
    uint8_t scan;
    bool want[MODIFIERS];
    if (!us_key(chars[i], caps, &scan, want)) continue;
    modifiers_to(want);
    machine_key(scan, false, true);
    bool last = i + 1 == chars.size();
    if (last && p.active) {
      // Held as long as the player holds the key, so that it repeats; the
      // modifiers stay as it needs until the next key.
      in.sent[p.sc] = Sent{true, scan, false};
    } else {
      machine_key(scan, false, false);
      modifiers_as_held();
    }
  }
}

void sdl_input_flush() { resolve_without_text(); }

bool sdl_input_key_pending() { return in.pending.active; }

// ------------------------------------------------------------ mouse

void sdl_input_mouse_motion(const SDL_MouseMotionEvent& e) {
  if (in.captured) {
    in.move_dx += e.xrel;
    in.move_dy += e.yrel;
  } else if (!in.program_relative) {
    sdl_window_to_driver(sdl_video_picture(), e.x, e.y, &in.to_x, &in.to_y);
    in.move_to = true;
  }
  // A free pointer while the program wants motion moves nothing: the
  // player took it out of the game with Ctrl+F10 or by leaving the window.
}

void sdl_input_mouse_button(const SDL_MouseButtonEvent& e) {
  int b = e.button == SDL_BUTTON_LEFT ? 0 : e.button == SDL_BUTTON_RIGHT ? 1 : -1;
  if (b < 0) return;
  bool down = e.type == SDL_MOUSEBUTTONDOWN;
  if (down && !in.captured && in.program_relative && !machine_playing()) {
    capture();
    in.swallow_up[b] = true;  // this click only took the pointer back
    return;
  }
  if (!down && in.swallow_up[b]) {
    in.swallow_up[b] = false;
    return;
  }
  if (!in.captured) {
    sdl_window_to_driver(sdl_video_picture(), e.x, e.y, &in.to_x, &in.to_y);
    in.move_to = true;
  }
  hand_motion();
  if (in.held[b] == down) return;
  in.held[b] = down;
  machine_mouse_button(b, down);
}

void sdl_input_focus(bool gained) {
  in.focused = gained;
  if (gained) return;
  sdl_input_release_mouse();
  release_buttons();
}

bool sdl_input_motion_in_wait() {
  if (!mouse_moved() || !machine_mouse_wanted()) return false;
  if (SteadyClock::now() < in.mouse_handed + MOTION_GATHER) return false;
  hand_mouse();
  return true;
}

SteadyClock::time_point sdl_input_motion_due() {
  if (!mouse_moved() || !machine_mouse_wanted()) return SteadyClock::time_point::max();
  return in.mouse_handed + MOTION_GATHER;
}

void sdl_input_follow_program() {
  if (machine_mouse_wanted()) hand_mouse();
  uint64_t tick = machine_ticks();
  if (tick != in.handed_tick) {
    in.handed_tick = tick;
    hand_stick();
  }
  bool rel = machine_mouse_relative();
  if (rel == in.program_relative) return;
  in.program_relative = rel;
  if (rel && in.focused && !machine_playing()) capture();
  if (!rel) sdl_input_release_mouse();
}

void sdl_input_release_mouse() {
  if (!in.captured) return;
  SDL_SetRelativeMouseMode(SDL_FALSE);
  in.captured = false;
}

bool sdl_input_mouse_captured() { return in.captured; }

// ------------------------------------------------------------ stick

void sdl_input_joy_added(int index) {
  if (in.pad || in.stick) return;  // the first one keeps the port
  if (SDL_IsGameController(index)) {
    in.pad = SDL_GameControllerOpen(index);
    if (in.pad) in.stick = SDL_GameControllerGetJoystick(in.pad);
  } else {
    in.stick = SDL_JoystickOpen(index);
  }
  if (!in.stick) {
    close_stick();
    return;
  }
  in.stick_id = SDL_JoystickInstanceID(in.stick);
  if (in.pad) {
    in.axis_x = axis_value(SDL_GameControllerGetAxis(in.pad, SDL_CONTROLLER_AXIS_LEFTX));
    in.axis_y = axis_value(SDL_GameControllerGetAxis(in.pad, SDL_CONTROLLER_AXIS_LEFTY));
  } else {
    in.axis_x = axis_value(SDL_JoystickGetAxis(in.stick, 0));
    in.axis_y = axis_value(SDL_JoystickGetAxis(in.stick, 1));
  }
  machine_joy_connect(true);
  machine_joy_axis(0, in.axis_sent[0] = in.axis_x);
  machine_joy_axis(1, in.axis_sent[1] = in.axis_y);
  machine_joy_button(1, false);
  machine_joy_button(2, false);
}

void sdl_input_joy_removed(SDL_JoystickID id) {
  if (id != in.stick_id) return;
  close_stick();
  machine_joy_connect(false);
  // Another one still plugged in takes over.
  for (int i = 0; i < SDL_NumJoysticks() && !in.stick; i++) sdl_input_joy_added(i);
}

void sdl_input_joy_event(const SDL_Event& e) {
  if (in.pad) {
    if (e.type == SDL_CONTROLLERAXISMOTION && e.caxis.which == in.stick_id) {
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) axis_to(&in.axis_x, axis_value(e.caxis.value), 0);
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) axis_to(&in.axis_y, axis_value(e.caxis.value), 1);
    } else if ((e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP) &&
               e.cbutton.which == in.stick_id) {
      bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      hand_motion();
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_A: case SDL_CONTROLLER_BUTTON_X: machine_joy_button(1, down); break;
        case SDL_CONTROLLER_BUTTON_B: case SDL_CONTROLLER_BUTTON_Y: machine_joy_button(2, down); break;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: axis_to(&in.dpad_x, down ? -1 : 0, 0); break;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: axis_to(&in.dpad_x, down ? 1 : 0, 0); break;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: axis_to(&in.dpad_y, down ? -1 : 0, 1); break;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: axis_to(&in.dpad_y, down ? 1 : 0, 1); break;
      }
    }
    return;
  }
  if (!in.stick) return;
  if (e.type == SDL_JOYAXISMOTION && e.jaxis.which == in.stick_id && e.jaxis.axis < 2) {
    axis_to(e.jaxis.axis ? &in.axis_y : &in.axis_x, axis_value(e.jaxis.value), e.jaxis.axis);
  } else if ((e.type == SDL_JOYBUTTONDOWN || e.type == SDL_JOYBUTTONUP) && e.jbutton.which == in.stick_id &&
             e.jbutton.button < 2) {
    hand_motion();
    machine_joy_button(e.jbutton.button + 1, e.type == SDL_JOYBUTTONDOWN);
  }
}
