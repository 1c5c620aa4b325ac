// SPDX-License-Identifier: GPL-3.0-or-later
// web_input.cpp -- the page's keys, mouse, touch and gamepads, as the
// machine's keyboard, mouse driver and game port.
//
// Keys go as in the window: a key that types a character on the player's
// layout reaches the machine as the US key that types that character, with
// Shift pressed or released around it as it needs; keys without a
// character, and Ctrl or Alt combinations, go by their place (the page
// sends the set 1 code of the place, KeyboardEvent.code).  The machine's
// keyboard repeats held keys itself.
//
// Motion is gathered and handed to the machine once a tick, and before a
// button, so that a click lands where the pointer is.
#include <algorithm>
#include <map>
#include <string>

#include "platform/host/web/web_host.h"
#include "platform/machine.h"

namespace {

// The modifier keys by their place: Shift, Ctrl and Alt, left and right.
constexpr int32_t GREY = 0x100;
constexpr int32_t modifier_ids[] = {0x2A, 0x36, 0x1D, GREY | 0x1D, 0x38, GREY | 0x38};
constexpr int MODIFIERS = 6;

// What a key's press sent, so that its release sends the same key.
struct Sent {
  uint8_t scan = 0;
  bool ext = false;
};

struct Input {
  std::map<int32_t, Sent> sent;     // keys held down, by place
  bool held_mod[MODIFIERS] = {};    // modifiers the player holds
  bool machine_mod[MODIFIERS] = {}; // modifiers the machine has down
  int mode = -1;                    // what the page was last told (web_page_mouse_mode)
  int move_dx = 0, move_dy = 0;
  bool move_to = false;
  int to_x = 0, to_y = 0;
  bool axis_moved[2] = {};
  double axis[2] = {};
  bool held[2] = {};
  uint64_t handed_tick = ~0ull;
};
Input in;

int modifier_index(int32_t id) {
  for (int i = 0; i < MODIFIERS; i++)
    if (modifier_ids[i] == id) return i;
  return -1;
}

void modifiers_to(const bool want[MODIFIERS]) {
  for (int i = 0; i < MODIFIERS; i++) {
    if (in.machine_mod[i] == want[i]) continue;
    in.machine_mod[i] = want[i];
    machine_key(uint8_t(modifier_ids[i] & 0x7F), modifier_ids[i] & GREY, want[i]);
  }
}

void hand_motion() {
  if (in.move_dx || in.move_dy) machine_mouse_move(in.move_dx, in.move_dy);
  in.move_dx = in.move_dy = 0;
  if (in.move_to) machine_mouse_to(in.to_x, in.to_y);
  in.move_to = false;
  for (int a = 0; a < 2; a++)
    if (in.axis_moved[a]) machine_joy_axis(a, in.axis[a]);
  in.axis_moved[0] = in.axis_moved[1] = false;
}

// A key by its place.
void by_place(int32_t id, bool down) {
  if (id <= 0 || id > (GREY | 0x7F)) return;  // a key the PC keyboard has not
  int m = modifier_index(id);
  if (m >= 0) {
    in.held_mod[m] = down;
    if (in.machine_mod[m] == down) return;  // a typed key had it so already
    in.machine_mod[m] = down;
  }
  if (down) in.sent[id] = Sent{uint8_t(id & 0x7F), (id & GREY) != 0};
  machine_key(uint8_t(id & 0x7F), id & GREY, down);
}

// A key that typed a printable ASCII character: the US key for it, with
// Shift as the character wants (Caps Lock turns it round for letters, as
// the machine's BIOS turns it back).
void by_character(int32_t id, char c, bool caps) {
  uint8_t scan;
  bool shift;
  if (!machine_key_for_char(c, &scan, &shift)) return;
  if (caps && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) shift = !shift;
  bool want[MODIFIERS] = {};
  if (shift) {
    bool held_shift = in.held_mod[0] || in.held_mod[1];
    want[0] = in.held_mod[0] || !held_shift;  // the player's own Shift, else the left one
    want[1] = in.held_mod[1];
  }
  modifiers_to(want);
  machine_key(scan, false, true);
  // Held as long as the player holds the key, so that it repeats.
  in.sent[id] = Sent{scan, false};
}

void key(int32_t id, int32_t ch, int32_t flags) {
  bool down = flags & WEB_KEY_DOWN;
  if (down && (flags & WEB_KEY_REPEAT)) return;  // the machine repeats by itself
  if (!down) {
    if (modifier_index(id) >= 0) {
      modifiers_to(in.held_mod);
      by_place(id, false);
      return;
    }
    auto it = in.sent.find(id);
    if (it == in.sent.end()) return;
    Sent s = it->second;
    in.sent.erase(it);
    machine_key(s.scan, s.ext, false);
    modifiers_to(in.held_mod);
    return;
  }
  if (in.sent.count(id)) return;  // pressed already (the page missed its release)
  modifiers_to(in.held_mod);
  if (ch >= 0x20 && ch <= 0x7E && !(flags & (WEB_KEY_CTRL | WEB_KEY_ALT))) {
    by_character(id, char(ch), flags & WEB_KEY_CAPS);
    return;
  }
  by_place(id, true);
}

void button(int b, bool down) {
  if (b < 0 || b > 1) return;
  hand_motion();
  if (in.held[b] == down) return;
  in.held[b] = down;
  machine_mouse_button(b, down);
}

}  // namespace

void web_input_reset() {
  in = Input{};
  machine_joy_connect(false);  // a pad that is there says so with its own event
}

void web_input_event(const int32_t* e) {
  switch (e[0]) {
    case WEB_KEY: key(e[1], e[2], e[3]); break;
    case WEB_MOVE:
      in.move_dx += e[1];
      in.move_dy += e[2];
      break;
    case WEB_TO:
      in.move_to = true;
      in.to_x = std::clamp(e[1], 0, 639);
      in.to_y = std::clamp(e[2], 0, 199);
      break;
    case WEB_BUTTON: button(e[1], e[2] != 0); break;
    case WEB_AXIS:
      if (e[1] == 0 || e[1] == 1) {
        in.axis[e[1]] = std::clamp(e[2] / 10000.0, -1.0, 1.0);
        in.axis_moved[e[1]] = true;
      }
      break;
    case WEB_JOY_BUTTON:
      hand_motion();
      if (e[1] == 1 || e[1] == 2) machine_joy_button(e[1], e[2] != 0);
      break;
    case WEB_JOY:
      machine_joy_connect(e[1] != 0);
      if (e[1]) {
        machine_joy_axis(0, in.axis[0] = 0);
        machine_joy_axis(1, in.axis[1] = 0);
      }
      break;
    case WEB_CLOSE: machine_close(); break;
    case WEB_SHOT: {
      std::string why;
      if (!web_save_shot(&why)) web_page_say(("cannot save the screen: " + why).c_str());
      break;
    }
  }
}

void web_input_follow_program() {
  uint64_t tick = machine_ticks();
  if (tick != in.handed_tick) {
    in.handed_tick = tick;
    hand_motion();
  }
  int mode = machine_playing() ? 2 : machine_mouse_relative() ? 1 : 0;
  if (mode != in.mode) {
    in.mode = mode;
    web_page_mouse_mode(mode);
  }
}
