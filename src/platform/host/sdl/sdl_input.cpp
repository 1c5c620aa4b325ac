// sdl_input.cpp -- keyboard, mouse and stick, from SDL's events to the
// machine's keyboard controller, mouse driver and game port.
//
// Keys: SDL names keys by their place on a USB keyboard; each becomes the
// PC keyboard's set 1 code, with E0h before the grey keys.  The machine's
// keyboard repeats a held key itself (as a PC keyboard does), so SDL's own
// repeats are dropped.  A few chords belong to the window (sdl_host_key).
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
#include <algorithm>
#include <cstdio>
#include <set>

#include "platform/host/sdl/sdl_host.h"
#include "platform/machine.h"

namespace {

struct Input {
  std::set<SDL_Scancode> taken;  // host chords held down: their release is ours too
  bool break_down = false;       // Pause went out as Ctrl+Break
  bool focused = false;
  bool captured = false;
  bool program_relative = false;  // what the program did at the last look
  bool swallow_up[2] = {false, false};
  bool held[2] = {false, false};  // buttons the machine has down
  SDL_GameController* pad = nullptr;
  SDL_Joystick* stick = nullptr;
  SDL_JoystickID stick_id = -1;
  double dpad_x = 0, dpad_y = 0, axis_x = 0, axis_y = 0;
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

void set_axis(int axis) {
  double v = axis ? (in.dpad_y ? in.dpad_y : in.axis_y) : (in.dpad_x ? in.dpad_x : in.axis_x);
  machine_joy_axis(axis, v);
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

HostKey sdl_host_key(SDL_Scancode sc, uint16_t mod) {
  bool alt = mod & KMOD_ALT, ctrl = mod & KMOD_CTRL;
  if (alt && !ctrl && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER)) return HostKey::fullscreen;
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
}

void sdl_input_close() {
  close_stick();
  if (in.captured) SDL_SetRelativeMouseMode(SDL_FALSE);
  in.captured = false;
  if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// ------------------------------------------------------------ keyboard

void sdl_input_key(const SDL_KeyboardEvent& e) {
  SDL_Scancode sc = e.keysym.scancode;
  bool down = e.type == SDL_KEYDOWN;
  if (down && e.repeat) return;  // the machine's keyboard repeats by itself
  if (down) {
    HostKey hk = sdl_host_key(sc, e.keysym.mod);
    if (hk != HostKey::none) {
      in.taken.insert(sc);
      switch (hk) {
        case HostKey::fullscreen: sdl_video_toggle_fullscreen(); break;
        case HostKey::release_mouse: sdl_input_release_mouse(); break;
        case HostKey::save_shot: {
          std::string name = sdl_video_save_shot();
          if (name.empty()) std::fprintf(stderr, "fizzpop: cannot save the screen here\n");
          else std::fprintf(stderr, "fizzpop: screen saved as %s\n", name.c_str());
          break;
        }
        case HostKey::none: break;
      }
      return;
    }
  } else if (in.taken.erase(sc)) {
    return;
  }
  bool as_break = false;
  if (sc == SDL_SCANCODE_PAUSE) {
    // Ctrl+Pause is Break; its release goes out even if Ctrl went first.
    if (down && (e.keysym.mod & KMOD_CTRL)) in.break_down = true;
    else if (down || !in.break_down) return;
    else in.break_down = false;
    as_break = true;
  }
  uint8_t scan;
  bool ext;
  if (sdl_xt_scan(sc, as_break, &scan, &ext)) machine_key(scan, ext, down);
}

// ------------------------------------------------------------ mouse

void sdl_input_mouse_motion(const SDL_MouseMotionEvent& e) {
  if (in.captured) {
    machine_mouse_move(e.xrel, e.yrel);
  } else if (!in.program_relative) {
    int x, y;
    sdl_window_to_driver(sdl_video_picture(), e.x, e.y, &x, &y);
    machine_mouse_to(x, y);
  }
  // A free pointer while the program wants motion moves nothing: the
  // player took it out of the game with Ctrl+F10 or by leaving the window.
}

void sdl_input_mouse_button(const SDL_MouseButtonEvent& e) {
  int b = e.button == SDL_BUTTON_LEFT ? 0 : e.button == SDL_BUTTON_RIGHT ? 1 : -1;
  if (b < 0) return;
  bool down = e.type == SDL_MOUSEBUTTONDOWN;
  if (down && !in.captured && in.program_relative) {
    capture();
    in.swallow_up[b] = true;  // this click only took the pointer back
    return;
  }
  if (!down && in.swallow_up[b]) {
    in.swallow_up[b] = false;
    return;
  }
  if (!in.captured) {
    int x, y;
    sdl_window_to_driver(sdl_video_picture(), e.x, e.y, &x, &y);
    machine_mouse_to(x, y);
  }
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

void sdl_input_follow_program() {
  bool rel = machine_mouse_relative();
  if (rel == in.program_relative) return;
  in.program_relative = rel;
  if (rel && in.focused) capture();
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
  set_axis(0);
  set_axis(1);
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
    machine_joy_button(e.jbutton.button + 1, e.type == SDL_JOYBUTTONDOWN);
  }
}
