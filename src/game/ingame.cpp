// SPDX-License-Identifier: GPL-3.0-or-later
// ingame.cpp -- keys during play: Esc asks to leave, F1 shows the help
// text, F2 the hall of fame, Alt+F3 opens the cheat menu, F5 the audio
// menu, F10 ends the game, A, B and C set the mouse sensitivity, J switches
// the joystick and Ctrl+J calibrates it.
#include "game/ingame.h"

#include "game/config.h"
#include "game/play.h"
#include "graphics/display.h"
#include "graphics/screen.h"
#include "graphics/vgazip.h"
#include "halloffame/hiscs_screen.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/tick.h"
#include "platform/dos.h"
#include "sound/audiomenu.h"
#include "text/console.h"
#include "text/filevue.h"
#include "text/lineedit.h"
#include "text/popup.h"

namespace {

constexpr uint16_t RESTORED_TICKS = 9;  // "all buckets restored" stays this long

// A key counts as pressed when it is down or went down since its byte was
// cleared; taking the press clears the byte.
bool take_press(uint8_t scan) {
  if (key_table[scan] == 0) return false;
  key_table[scan] = 0;
  return true;
}

bool down(uint8_t scan) { return key_table[scan] & 1; }

void help_during_play() {
  keyb_remove();
  readme_help();
  keyb_install();
}

void hall_of_fame_during_play() {
  keyb_remove();
  hiscs_screen('(');
  // The table's screen is gone: the play screen comes back from the back
  // buffer.
  vdr_dirtyall();
  vdr_flush(1);
  keyb_install();
}

// J is taken only while it is down: a tap between two frames is missed.
void joystick_keys() {
  if (!down(SC_J)) return;
  key_table[SC_J] = 0;
  if (down(SC_CTRL)) {
    key_table[SC_CTRL] = 0;
    joy_quickcal_screen();
  } else {
    joy_switch();
  }
}

// The cheat menu's prompt: true when the menu is done.
bool cheat_choice() {
  vgaprn_printf("\nSelect cheat:\n");
  vgaprn_blinkwait(' ', 4, 2, key_waiting);
  switch (key_get()) {
    case '1':
      for (int16_t i = 0; i < YOU_COUNT; i++) gbl_you[i].active = 1;
      play.buckets_lost = 0;
      vgaprn_printf("all buckets restored\n");
      tick_delay(RESTORED_TICKS);
      return true;
    case KEY_ESC: case ' ': case '0': case KEY_F3:
      return true;
    default:
      return false;
  }
}

}  // namespace

void ingame_keys() {
  // The buckets' position is the play's own count of the mouse's motion.
  // A dialog reads the mouse absolutely and puts its pointer on a button,
  // which must not carry the buckets along when play resumes.
  const int16_t play_x = mou_x, play_y = mou_y;

  // A key that reached the BIOS queue (Scroll Lock gave the keyboard back)
  // is taken, and the play handler goes back in.
  if (key_waiting()) {
    if (key_get() == KEY_ESC) confirm_exit();
    keyb_install();
  }
  // The popup takes the handler out and puts it back, which clears Esc.
  if (key_table[SC_ESC]) confirm_exit();

  if (take_press(SC_F1)) help_during_play();
  if (take_press(SC_F2)) hall_of_fame_during_play();
  if (down(SC_F3) && down(SC_ALT)) cheat_menu();
  if (take_press(SC_F5)) snd_settings();
  if (take_press(SC_F10)) play.gameover = 1;

  if (!down(SC_ALT) && !down(SC_CTRL)) {
    if (take_press(SC_A)) cfg_record.mouse_sens = 0;
    if (take_press(SC_B)) cfg_record.mouse_sens = 1;
    if (take_press(SC_C)) cfg_record.mouse_sens = 2;
  }
  joystick_keys();
  mou_x = play_x;
  mou_y = play_y;
}

void cheat_menu() {
  void* saved = vgazip(0, 0, 320, 200);
  keyb_remove();
  vga_target_screen();
  vgaprn_cls(0);
  vgaprn.fg = 15;
  vgaprn_printf("Cheat Menu:\n\n");
  vgaprn_printf("  0) Continue game\n");
  vgaprn_printf("  1) Add 3 buckets\n");
  play.cheated = 1;
  vgaprn_printf("\n(score ineligible for hall of fame)\n");
  while (!cheat_choice()) {
  }
  keyb_install();
  vga_target_buffer();
  vgaunzip(saved);
}

void readme_help() {
  keyb_remove();
  filevue_status("Use cursor keys to scroll UP/DOWN, press ESC to exit (File: README.TXT)");
  filevue_find(nullptr);
  filevue_text("readme.txt");
}
