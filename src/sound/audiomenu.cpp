// SPDX-License-Identifier: GPL-3.0-or-later
// audiomenu.cpp -- the F5 audio menu and what follows it.
//
// A small box in the middle of the visible screen with the choices; a key
// picks one.  The box is saved and restored around every key, so the help
// action can cover the whole screen and leave the menu as it was.
#include "sound/audiomenu.h"

#include "game/config.h"
#include "graphics/screen.h"
#include "graphics/vgazip.h"
#include "input/keyboard.h"
#include "input/tick.h"
#include "platform/dos.h"
#include "sound/blaster.h"
#include "sound/mixer.h"
#include "sound/settings.h"
#include "text/console.h"
#include "text/fonts.h"
#include "text/lineedit.h"
#include "text/popup.h"

namespace {

constexpr int16_t BOX_CELLS_W = 21;
constexpr int16_t BOX_CELLS_H = 8;
constexpr uint8_t BOX_FILL = 2;
constexpr uint8_t BOX_BORDER = 15;

const char* const menu_lines[] = {
    "Audio Status:", " 0) Silence", " 1) PC Spkr.", " 2) Dig. Sfx.", " 3) Dig. Sfx.+Music",
};

struct Box {
  int16_t left, top, width, height;
};

void plot(int32_t x, int32_t y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= vga_pitch || y >= vga_height) return;
  vga_target[y * vga_pitch + x] = colour;
}

void draw_box(const Box& b, bool card) {
  for (int32_t y = b.top + 1; y <= b.top + b.height - 2; y++) {
    for (int32_t x = b.left + 1; x <= b.left + b.width - 2; x++) plot(x, y, BOX_FILL);
  }
  vgaprn.bg = BOX_FILL;
  vgaprn.fg = 14;
  vgaprn.opaque = 0;
  // With a card all five lines from row 1; without, the first three from row 2.
  int16_t first_row = card ? 1 : 2;
  int16_t count = card ? 5 : 3;
  int16_t row = first_row;
  for (int16_t i = 0; i < count; i++, row++) {
    vgaprn.cur_x = int16_t(b.left + vgaprn.cell_w);
    vgaprn.cur_y = int16_t(b.top + row * vgaprn.cell_h);
    vgaprn_printf("%s", menu_lines[i]);
  }
  vgaprn.cur_x = int16_t(b.left + vgaprn.cell_w);
  vgaprn.cur_y = int16_t(b.top + row * vgaprn.cell_h);
  vgaprn_printf("%s", "  Select:");
  // The border without its corner pixels.
  for (int32_t x = b.left + 1; x <= b.left + b.width - 2; x++) {
    plot(x, b.top, BOX_BORDER);
    plot(x, b.top + b.height - 1, BOX_BORDER);
  }
  for (int32_t y = b.top + 1; y <= b.top + b.height - 2; y++) {
    plot(b.left, y, BOX_BORDER);
    plot(b.left + b.width - 1, y, BOX_BORDER);
  }
}

// Acts on a key of the menu; returns true when it closes the menu.
bool menu_key(int16_t key, bool card) {
  switch (key) {
    case '0':
      snd_effects = 0;
      snd_music = 0;
      snd_pcspk = 0;
      return true;
    case '1':
      snd_effects = 1;
      snd_pcspk = 1;
      return true;
    case '2':
      if (!card) return false;
      snd_effects = 1;
      snd_music = 0;
      snd_pcspk = 0;
      return true;
    case '3':
      if (!card) return false;
      snd_effects = 1;
      snd_music = 1;
      snd_pcspk = 0;
      return true;
    case KEY_ENTER:
    case KEY_ESC:
    case ' ':
      return true;
    case KEY_F1:
      if (popup_help) {
        popup_help();
        keyb_remove();
      }
      return false;
    default:
      return false;
  }
}

// Three tones of a tick each on the PC speaker.
void beep() {
  tick_wait();
  sound(5000);
  tick_wait();
  sound(2000);
  tick_wait();
  sound(4000);
  tick_wait();
  nosound();
}

}  // namespace

void snd_menu() {
  uint8_t* target = vga_target;
  vga_target = vga_visible;
  bool handler_was_on = keyb_installed();
  keyb_remove();
  nosound();
  vgaprn_push();
  vgaprn_artfont(font_trs80);
  vgaprn_artfont(font_vic20);
  vgaprn_set_putc(nullptr);

  Box b;
  b.width = int16_t(BOX_CELLS_W * vgaprn.cell_w);
  b.height = int16_t(BOX_CELLS_H * vgaprn.cell_h);
  b.left = int16_t((vga_pitch - b.width) / 2);
  b.top = int16_t((vga_height - b.height) / 2);
  const bool card = sb.present != 0;

  bool done = false;
  while (!done) {
    void* saved = vgazip(uint16_t(b.left), uint16_t(b.top), uint16_t(b.width), uint16_t(b.height));
    draw_box(b, card);
    vgaprn_blinkwait(' ', 4, 2, key_waiting);
    done = menu_key(key_get(), card);
    key_waiting();
    vgaunzip(saved);
    key_waiting();
  }

  vgaprn_pop();
  vga_target = target;
  if (handler_was_on) keyb_install();
}

void snd_settings() {
  snd_menu();
  bool audible = snd_effects || snd_music;
  if (audible) {
    if (!sb.present || snd_pcspk) beep();
  } else {
    nosound();
  }
  sb.enable = uint16_t((snd_music << 1) | snd_effects);
  if (audible) {
    if (!snd_pcspk) snd_testtone();
  } else {
    snd_stopall();
  }
  // Any nonzero effects value means on; only bit 0 says so in the word.
  cfg_record.audio_flags =
      uint16_t((snd_effects ? 1 : 0) | (snd_music == 0 ? 2 : 0) | (snd_pcspk ? 4 : 0));
}
