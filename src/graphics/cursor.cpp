// SPDX-License-Identifier: GPL-3.0-or-later
// cursor.cpp -- the software mouse cursor of the dialogs.
//
// The mouse driver's own pointer does not show in mode 13h, so the dialogs
// draw this one themselves, from their own loop: the pixels under it are
// kept in a 400-byte buffer and put back when it moves or hides.
#include "graphics/cursor.h"

#include "diag/abort.h"
#include "graphics/screen.h"
#include "graphics/shape.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "platform/dos.h"

namespace {

constexpr int16_t SAVEBUF_BYTES = 400;
constexpr int16_t KEY_CLICK_DEFAULT = 13;  // Enter
constexpr int16_t KEY_MENU_DEFAULT = 27;   // Escape

// The built-in arrow: a vgashap block laid out by hand.
struct ArrowBlock {
  int16_t width, height;
  uint8_t pixels[8 * 9];
};

const ArrowBlock arrow = {8, 9, {
    8, 8,  0,  0,  0,  0,  0,  0,
    8, 15, 8,  0,  0,  0,  0,  0,
    8, 15, 15, 8,  0,  0,  0,  0,
    8, 15, 15, 15, 8,  0,  0,  0,
    8, 15, 15, 15, 15, 8,  0,  0,
    8, 15, 15, 15, 15, 15, 8,  0,
    8, 8,  8,  15, 15, 8,  8,  0,
    0, 0,  0,  8,  15, 15, 8,  0,
    0, 0,  0,  0,  8,  8,  8,  8,
}};

const vgashap* arrow_shape() { return reinterpret_cast<const vgashap*>(&arrow); }

struct CursorState {
  int16_t hide_level;          // 0: on the screen; above 0: hidden that many times
  uint8_t* savebuf;            // mouse_vga_savebuf: the target under the cursor
  const vgashap* shape;
  int16_t x, y;                // where the top-left pixel goes
  int16_t prev_x, prev_y;      // before the last update
  int16_t moved;
  int16_t drawn_x, drawn_y;    // where the saved pixels belong
  int16_t left_key, right_key;
  int16_t saved_left, saved_right;  // the keys in force before cursor_on
};

constexpr CursorState START = {0, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0,
                               KEY_CLICK_DEFAULT, KEY_MENU_DEFAULT,
                               KEY_CLICK_DEFAULT, KEY_MENU_DEFAULT};

CursorState cur = START;

// The target byte under pixel (c, r) of the cursor at the drawn position,
// or null off the screen: a cursor partly past an edge is cut there.
uint8_t* target_at(int16_t c, int16_t r) {
  if (!vga_target) return nullptr;
  int32_t px = int32_t(cur.drawn_x) + c, py = int32_t(cur.drawn_y) + r;
  if (px < 0 || py < 0 || px >= vga_pitch || py >= vga_height) return nullptr;
  return vga_target + py * vga_pitch + px;
}

}  // namespace

void cursor_reset() { cur = START; }

void cursor_on() {
  if (!cur.savebuf) {
    cur.savebuf = static_cast<uint8_t*>(farmalloc(SAVEBUF_BYTES));
    if (!cur.savebuf) ab_nomem("mouse_vga_savebuf");
  }
  cur.saved_left = cur.left_key;
  cur.saved_right = cur.right_key;
  cur.left_key = KEY_CLICK_DEFAULT;
  cur.right_key = KEY_MENU_DEFAULT;
  cur.shape = arrow_shape();
  // The mouse keeps the whole arrow on the screen.
  mou_xmargin = cur.shape->width;
  mou_ymargin = cur.shape->height;
  cur.hide_level = 1;
  cursor_update();  // the first poll starts the mouse driver if need be
  mouse_vga();
}

void cursor_off() {
  cursor_hide();
  cur.left_key = cur.saved_left;
  cur.right_key = cur.saved_right;
}

void mouse_vga() {
  cur.hide_level--;
  if (cur.hide_level > 0) return;
  cur.hide_level = 0;
  if (!cur.savebuf || !cur.shape) return;
  const vgashap* s = cur.shape;
  if (int32_t(s->width) * s->height > SAVEBUF_BYTES)
    ab_fail(AB_GENERIC, "mouse_vga: mouse too big");
  cur.drawn_x = cur.x;
  cur.drawn_y = cur.y;
  for (int16_t r = 0; r < s->height; r++) {
    for (int16_t c = 0; c < s->width; c++) {
      uint8_t* t = target_at(c, r);
      if (!t) continue;
      int16_t i = int16_t(r * s->width + c);
      cur.savebuf[i] = *t;
      if (s->pixels[i] != 0) *t = s->pixels[i];
    }
  }
}

void cursor_hide() {
  if (cur.hide_level == 0 && cur.savebuf && cur.shape) {
    const vgashap* s = cur.shape;
    for (int16_t r = 0; r < s->height; r++) {
      for (int16_t c = 0; c < s->width; c++) {
        int16_t i = int16_t(r * s->width + c);
        if (s->pixels[i] == 0) continue;
        if (uint8_t* t = target_at(c, r)) *t = cur.savebuf[i];
      }
    }
  }
  cur.hide_level++;
}

int16_t cursor_update() {
  cur.prev_x = cur.x;
  cur.prev_y = cur.y;
  mou_poll();
  int16_t x = int16_t(mou_x >> 1);  // the driver counts two units a pixel across
  int16_t y = mou_y;
  // The shape in use sets the edge, so the whole cursor stays on the screen.
  int16_t w = cur.shape ? cur.shape->width : mou_xmargin;
  int16_t h = cur.shape ? cur.shape->height : mou_ymargin;
  if (x + w >= vga_pitch) x = int16_t(vga_pitch - w);
  if (y + h >= vga_height) y = int16_t(vga_height - h);
  cur.x = x;
  cur.y = y;
  cur.moved = (cur.x != cur.prev_x || cur.y != cur.prev_y) ? 1 : 0;
  return cur.moved;
}

void cursor_follow() {
  if (cursor_update()) {
    cursor_hide();
    mouse_vga();
  }
}

void cursor_moveto(int16_t x, int16_t y) {
  mou_setpos(int16_t(2 * x), y);
  cursor_follow();
}

void cursor_setshape(const vgashap* shape) {
  cursor_hide();
  cur.shape = shape;
  mouse_vga();
}

int16_t cursor_poll() {
  cursor_follow();
  if ((mou_buttons & 1) && !(mou_prev_buttons & 1)) {
    key_unget(cur.left_key);
    return 1;
  }
  if ((mou_buttons & 2) && !(mou_prev_buttons & 2)) {
    key_unget(cur.right_key);
    return 1;
  }
  return key_waiting();
}

void cursor_setleftkey(int16_t key) { cur.left_key = key; }
void cursor_setrightkey(int16_t key) { cur.right_key = key; }
