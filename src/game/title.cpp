// SPDX-License-Identifier: GPL-3.0-or-later
// title.cpp -- the title screen: five picture buttons, the last game's
// score, the mode, a pointer that follows the mouse, and the bomber's
// voice and a zooming bomb when nobody touches anything for a while.
#include "game/title.h"

#include <cstring>

#include "diag/abort.h"
#include "game/bomber.h"
#include "game/config.h"
#include "game/ingame.h"
#include "game/mode.h"
#include "game/play.h"
#include "graphics/display.h"
#include "graphics/picture.h"
#include "graphics/screen.h"
#include "halloffame/hiscs_screen.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/tick.h"
#include "platform/dos.h"
#include "sound/audiomenu.h"
#include "sound/sfx.h"
#include "text/console.h"
#include "text/popup.h"

namespace {

constexpr int16_t BUTTONS = 5;
constexpr int16_t FADE_STEPS = 18;

enum : int16_t { BTN_PLAY, BTN_MODE, BTN_HALL, BTN_HELP, BTN_EXIT };

struct Point {
  int16_t x, y;
  bool operator==(const Point&) const = default;
};

struct TitleState {
  // Kept for the whole run.
  int16_t entries;      // title screens entered; every fourth opens differently
  int32_t last_second;  // the seconds clock as last seen
  int16_t ptr_depth;    // pointer nesting: drawn while above 0
  Point ptr_at;         // where the pointer was last drawn
  // One entry's.
  bool play;
  bool redraw;
  int16_t countdown;    // idle seconds until the bomber stirs
  Point pass_now, pass_last;
};

TitleState ts = {};

// Button i is drawn with its hotspot here; a click within 45 to the left,
// 44 to the right, 11 above and 10 below hits it.
Point button_at(int16_t i) { return {int16_t(74 + 41 * i), int16_t(90 + 24 * i)}; }

Rect button_rect(int16_t i) {
  Point p = button_at(i);
  return {int16_t(p.x - 45), int16_t(p.y - 11), int16_t(p.x + 44), int16_t(p.y + 10)};
}

int16_t idle_seconds() { return int16_t(12 + random(13)); }

// Steps 2 to 13 of an entry: the picture and everything on it, faded in.
void title_build(uint8_t* palette, bool opening) {
  ts.redraw = false;
  ts.countdown = idle_seconds();
  vga_target_buffer();
  keyb_remove();

  Palette black = {};
  rixfile_open("fptitle.lcr");
  rixfile_palette(palette);
  pal_set(black, 256, 0);
  rixfile_decode(0, 0, 320, 200, vdr_background);
  vdr_clear(0);

  for (int16_t i = 0; i < BUTTONS; i++) {
    Point p = button_at(i);
    vdr_draw(p.x, p.y, art_shape(int16_t(SHP_BUTTON + i)));
  }
  if (play.score != 0) {
    vgaprn_setcursor(2, 23);
    vgaprn.opaque = 0;
    vgaprn.fg = 15;
    vgaprn_printf("Last Game: ");
    vgaprn.fg = 14;
    vgaprn_printf("%lu", static_cast<unsigned long>(uint32_t(play.score)));
  }
  // Beside the mode button: its right edge + 10, its top edge + 8.
  vgaprn.cur_x = 169;
  vgaprn.cur_y = 111;
  vgaprn.opaque = 0;
  vgaprn.fg = 15;
  vgaprn_printf("%s", mode_extended ? "[Extended mode]" : "[Classic mode] ");

  // The buttons and texts become part of the background.
  vga_target_screen();
  vdr_savebackground();
  vdr_dirtyall();
  vdr_flush(1);

  // The pointer starts on the play button.
  Rect r = button_rect(BTN_PLAY);
  mou_setpos(int16_t(r.x1 + r.x2), int16_t((r.y1 + r.y2) / 2));
  pointer_show();
  if (opening) {
    ts.entries++;
    sfx_play(ts.entries % 4 == 0 ? SFX_OPENING : SFX_GROUND);
  }
  pal_fade(black, palette, FADE_STEPS, 0);
  rixfile_close();

  ts.play = false;
  key_flush();
  ts.pass_last = {0, 0};
}

void action_play() { ts.play = true; }

void action_mode() {
  pointer_hide();
  mode_toggle();
  pointer_show();
  ts.redraw = true;  // the screen is built again with the new mode label
  ts.play = true;
}

[[noreturn]] void action_exit() {
  tick_delay(9);
  ab_exit(AB_QUIT);
}

void set_sensitivity(int16_t sens) { cfg_record.mouse_sens = sens; }

void audio_menu() {
  pointer_hide();
  snd_settings();
  pointer_show();
}

void hall_of_fame_table() {
  int16_t x = mou_x, y = mou_y;
  pointer_hide();
  hiscs_screen('(');
  mou_setpos(x, y);
  pointer_show();
  pointer_update();
}

void joystick_switch() {
  pointer_hide();
  joy_switch();
  pointer_show();
}

void joystick_calibrate() {
  pointer_hide();
  joy_quickcal_screen();
  pointer_show();
}

void help_text() {
  pointer_hide();
  readme_help();
  pointer_show();
}

void ask_exit() {
  pointer_hide();
  confirm_exit();  // a Yes does not come back
  pointer_show();
}

void click_buttons() {
  Point at = ts.pass_now;
  for (int16_t i = 0; i < BUTTONS; i++) {
    Rect r = button_rect(i);
    if (!rect_inside(&r, at.x, at.y)) continue;
    switch (i) {
      case BTN_PLAY: action_play(); break;
      case BTN_MODE: action_mode(); break;
      case BTN_HALL: hall_of_fame_table(); break;
      case BTN_HELP: help_text(); break;
      case BTN_EXIT: action_exit();
      default: break;
    }
    return;
  }
}

void take_key(int16_t k) {
  switch (k) {
    case KEY_ENTER: case ' ': case 'P': case 'p': action_play(); break;
    case 'G': case 'g': action_mode(); break;
    case 'A': case 'a': set_sensitivity(0); break;
    case 'B': case 'b': set_sensitivity(1); break;
    case 'C': case 'c': set_sensitivity(2); break;
    case KEY_ESC: case 'Q': case 'q': ask_exit(); break;
    case 'H': case 'h': case KEY_F2: hall_of_fame_table(); break;
    case KEY_F5: audio_menu(); break;
    case 'J': case 'j': joystick_switch(); break;
    case KEY_CTRL_ENTER: joystick_calibrate(); break;
    case 'E': case 'e': case KEY_F1: help_text(); break;
    default: break;
  }
}

// Counts idle seconds; a pointer that keeps moving holds the count at 3.
void idle_tick() {
  int32_t now = dos_time();
  if (now == ts.last_second) return;
  ts.last_second = now;
  if (ts.countdown > 0) {
    ts.countdown--;
    if (ts.countdown < 3 && !(ts.pass_now == ts.pass_last)) ts.countdown++;
  } else {
    taunt_random();
    ts.countdown = idle_seconds();
    pointer_hide();
    title_bombs();
    pointer_show();
  }
}

void title_loop() {
  while (!ts.play) {
    idle_tick();
    ts.pass_last = ts.pass_now;
    tick_wait();
    if (joy_enabled) {
      joy_read();
      if (joy_button()) ts.play = true;
    }
    pointer_update();
    ts.pass_now = {int16_t(mou_x / 2), mou_y};
    // A click is the press of the left button, not its holding.
    if ((mou_buttons & 1) && !(mou_prev_buttons & 1)) {
      sfx_play(SFX_CLICK);
      click_buttons();
    }
    if (key_waiting()) {
      int16_t k = key_get();
      sfx_play(SFX_CLICK);
      take_key(k);
    }
    vdr_flush(1);
  }
}

// Draws the zoom step of size s of a shape centred on (cx, cy) into the
// back buffer.  Whatever would fall off the screen is not written.
void zoom_step(const Shape* shape, int16_t s, int16_t cx, int16_t cy) {
  const int32_t width = shape->body.width, height = shape->body.height;
  const int32_t w = (width * s * 5) >> 8, h = (height * s * 4) >> 8;
  if (w <= 0 || h <= 0) return;  // too small to show at this size
  const int32_t xs = (width * 256) / w, ys = (height * 256) / h;  // 8.8 source steps

  int32_t left = cx - (w >> 1), top = cy - (h >> 1);
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (left + w >= 319) left = 319 - w;
  if (top + h >= 199) top = 199 - h;

  uint8_t* back = vdr_backbuffer();
  const uint8_t* src = shape->body.pixels;
  for (int32_t r = 0, sy = 0; r < h; r++, sy += ys) {
    const int32_t y = top + r;
    if (y < 0 || y >= vga_height) continue;
    const uint8_t* row = src + (sy >> 8) * width;
    for (int32_t c = 0, sx = 0; c < w; c++, sx += xs) {
      const int32_t x = left + c;
      if (x < 0 || x >= vga_pitch) continue;
      const uint8_t px = row[sx >> 8];
      if (px != 0) back[y * vga_pitch + x] = px;
    }
  }
  vdr_dirty(int16_t(left), int16_t(top), int16_t(left + w), int16_t(top + h));
}

}  // namespace

void title_reset() { ts = TitleState{}; }

int16_t title_entries() { return ts.entries; }

void pointer_show() {
  if (ts.ptr_depth == 0) {
    ts.ptr_at = {int16_t(mou_x >> 1), mou_y};
    vdr_draw(ts.ptr_at.x, ts.ptr_at.y, art_shape(SHP_TITLE_POINTER));
  }
  ts.ptr_depth++;
}

void pointer_hide() {
  ts.ptr_depth--;
  if (ts.ptr_depth == 0) {
    vdr_erase(ts.ptr_at.x, ts.ptr_at.y, art_shape(SHP_TITLE_POINTER));
    vdr_flush(0);
  }
}

void pointer_update() {
  key_waiting();
  mou_poll();
  if (!(Point{int16_t(mou_x >> 1), mou_y} == ts.ptr_at)) {
    pointer_hide();
    pointer_show();
  }
}

void title_bombs() {
  const Shape* shape = art_shape(int16_t(SHP_TITLE_BOMB + random(3)));
  if (shape != nullptr) {
    const int16_t cx = int16_t(random(256) + 32);
    const int16_t cy = int16_t(random(150) + 25);
    // 46 steps, each drawn over the last: the bomb grows for 46 ticks.
    for (int16_t s = 8; s < 192; s += 4) {
      key_waiting();
      zoom_step(shape, s, cx, cy);
      vdr_flush(0);
      tick_wait();
    }
  }
  vdr_clear(0);  // the background takes the bomb away at once
  vdr_flush(0);
}

void title_screen() {
  Palette palette;
  bool opening = true;
  do {
    title_build(palette, opening);
    opening = false;
    title_loop();

    Palette black = {};
    pal_fade(palette, black, FADE_STEPS, 0);
    pointer_hide();
    std::memset(vga_visible, 0, 64000);
  } while (ts.redraw);
}
