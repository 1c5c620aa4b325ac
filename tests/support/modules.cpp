// SPDX-License-Identifier: GPL-3.0-or-later
// modules.cpp -- see modules.h.
#include "support/modules.h"

#include "diag/abort.h"
#include "diag/debug.h"
#include "game/bomber.h"
#include "game/buckets.h"
#include "game/config.h"
#include "game/game_main.h"
#include "game/play.h"
#include "game/title.h"
#include "graphics/artlist.h"
#include "graphics/cursor.h"
#include "graphics/display.h"
#include "graphics/lzss.h"
#include "graphics/picture.h"
#include "graphics/screen.h"
#include "halloffame/hiscs_file.h"
#include "halloffame/hiscs_screen.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/tick.h"
#include "resources/brk.h"
#include "resources/db.h"
#include "resources/emm.h"
#include "sound/blaster.h"
#include "sound/mixer.h"
#include "sound/settings.h"
#include "sound/sfx.h"
#include "text/console.h"
#include "text/filevue.h"
#include "text/popup.h"

// Takes no arguments and relies on no fixture, so the fuzz targets can call it as well as
// ModuleTest; each call puts one module's own state back, and the game's own screens come last,
// after every library module.
void modules_reset() {
  keyb_reset();
  tick_reset();
  mou_reset();
  ab_reset();
  dbg_reset();
  // The graphics modules hold pointers into the old machine's memory.
  screen_reset();
  vdr_reset();
  loadat_reset();
  rixfile_reset();
  lzss_reset();
  cursor_reset();
  popup_reset();
  joy_reset();
  filevue_reset();
  // So do the sound card's buffers and the EMS pages of a database.
  emm_state_reset();
  brk_state_reset();
  db_state_reset();
  sb_state_reset();
  mix_state_reset();
  sfx_state_reset();
  snd_state_reset();
  cfg_state_reset();
  hiscs_state_reset();
  hiscs_screen_reset();
  // Leaves the text console with no font selected, so nothing is drawn until vgaprn_artfont is
  // called; TextTest calls it once more after this in its own SetUp.
  vgaprn_reset();
  play_reset();
  bomber_reset();
  buckets_reset();
  title_reset();
  game_reset();
}
