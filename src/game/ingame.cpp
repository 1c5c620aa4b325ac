// ingame.cpp -- keys during play: Esc asks to leave, F2 shows the hall of
// fame, F5 opens the audio menu, F10 ends the game, A, B and C set the mouse
// sensitivity.
#include "game/ingame.h"

#include "game/config.h"
#include "game/play.h"
#include "graphics/display.h"
#include "halloffame/hiscs_screen.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "sound/audiomenu.h"
#include "text/popup.h"

namespace {

// A key counts as pressed when it is down or went down since its byte was
// cleared; taking the press clears the byte.
bool take_press(uint8_t scan) {
  if (key_table[scan] == 0) return false;
  key_table[scan] = 0;
  return true;
}

bool down(uint8_t scan) { return key_table[scan] & 1; }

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

  if (take_press(SC_F2)) {
    keyb_remove();
    hiscs_screen('(');
    // The table gave the screen back; the play field is drawn whole again.
    vdr_dirtyall();
    vdr_flush(1);
    keyb_install();
  }
  if (take_press(SC_F5)) snd_settings();
  if (take_press(SC_F10)) play.gameover = 1;

  if (!down(SC_ALT) && !down(SC_CTRL)) {
    if (take_press(SC_A)) cfg_record.mouse_sens = 0;
    if (take_press(SC_B)) cfg_record.mouse_sens = 1;
    if (take_press(SC_C)) cfg_record.mouse_sens = 2;
  }
  mou_x = play_x;
  mou_y = play_y;
}
