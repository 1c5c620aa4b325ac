// SPDX-License-Identifier: GPL-3.0-or-later
// game_main.cpp -- start-up in its fixed order behind the logo, then title,
// game and game over for ever.
#include "game/game_main.h"

#include <cstring>

#include "diag/abort.h"
#include "diag/debug.h"
#include "game/bomber.h"
#include "game/bombs.h"
#include "game/buckets.h"
#include "game/config.h"
#include "game/ingame.h"
#include "game/mode.h"
#include "game/play.h"
#include "game/score.h"
#include "game/title.h"
#include "game/waves.h"
#include "graphics/cursor.h"
#include "graphics/display.h"
#include "graphics/picture.h"
#include "graphics/screen.h"
#include "halloffame/hiscs_screen.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/tick.h"
#include "platform/dos.h"
#include "resources/emm.h"
#include "sound/settings.h"
#include "sound/sfx.h"
#include "text/console.h"
#include "text/fonts.h"
#include "text/popup.h"

namespace {

const char* const LOGO = "zemo.lcr";
constexpr int16_t LOGO_FADE_STEPS = 8;
constexpr uint32_t LOGO_MIN_TICKS = 50;   // keys before this are dropped
constexpr uint32_t LOGO_MAX_TICKS = 100;
constexpr uint16_t GAME_OVER_TICKS = 36;

struct GameMainState {
  uint32_t logo_start;  // BIOS tick when the logo had faded in
};

GameMainState gm = {};

// The logo picture is missing: say what to do, wait for a key, stop.
[[noreturn]] void logo_missing() {
  clrscr();
  dos_printf("\n\nProblem!  Unable to access file '%s'.\n\n", LOGO);
  dos_printf("Hint:  be sure to use the EXTRACT feature of WinZip first to extract all\n");
  dos_printf("game files to a new folder before running this program.\n\n");
  dos_printf("For more hints please visit our website at:\n\n");
  dos_printf("\t%s\n\n", "https://fizzpop.example.org/help");
  dos_printf("Winzip is available free at:\n\n");
  dos_printf("\t%s\n\n", "https://www.winzip.com/");
  dos_printf("Thank you!! (Press Any Key)\n");
  // Closing the window here ends the program as the key would.
  dos_set_close_handler([] { dos_exit(1); });
  key_get();
  dos_exit(1);
}

void logo_picture_palette(uint8_t* palette) {
  rixfile_open(LOGO);
  rixfile_palette(palette);
}

}  // namespace

void game_reset() { gm = GameMainState{}; }

void logo_show() {
  FILE* f = dos_fopen(LOGO, "rb");
  if (f == nullptr) logo_missing();
  std::fclose(f);

  Regs r;
  r.x.ax = 0x0013;  // 320x200, 256 colours
  int86(0x10, r);

  Palette palette, black = {};
  logo_picture_palette(palette);
  pal_set(black, 256, 0);
  rixfile_decode(0, 0, 320, 200, vga_target);
  rixfile_close();
  pal_fade(black, palette, LOGO_FADE_STEPS, 0);
  gm.logo_start = tick_now32();
}

void logo_wait() {
  // At least 50 ticks, at most 100; a key after the first 50 ends it.
  for (uint16_t pass = 1;; pass++) {
    uint32_t now = tick_now32();
    tick_wait();
    if (pass > LOGO_MIN_TICKS || now > gm.logo_start + LOGO_MIN_TICKS) {
      if (key_waiting()) break;  // the key stays queued until the end
    } else {
      key_flush();
    }
    if (pass > LOGO_MAX_TICKS || now > gm.logo_start + LOGO_MAX_TICKS) break;
  }

  Palette palette, black = {};
  logo_picture_palette(palette);
  rixfile_close();
  pal_fade(palette, black, LOGO_FADE_STEPS, 0);
  std::memset(vga_target, 0, 64000);
  pal_set(pal_default, 256, 0);
  key_flush();
}

void game_initonce() {
  logo_show();

  dbg_startup();
  dbg_printf("sizeof( OBJ) = %u\n", unsigned(sizeof(PlayObject)));

  cfg_setname("fizzpop.cfg");
  cfg_initonce();
  cfg_check_mouse();
  mou_init();
  // The dialogs' cursor takes its save area now, while memory is plenty.
  cursor_on();
  cursor_off();
  emm_initialize();
  snd_rate = 11025;
  dos_srand(unsigned(dos_time()));
  vdr_ensure();
  vdr_newbackground();

  // Loads both halls of fame and leaves the stored mode current.
  mode_select(mode_extended);
  mode_toggle();
  mode_toggle();
  joy_init();
  art_initonce();
  play_alloc();

  popup_set_help(readme_help);
  vgaprn_artfont(font_vic20);
  snd_startup();
  sfx_load();
  logo_wait();
}

void play_frame() {
  if (play.wave_inited == 0) initwave();
  wave_check();
  erase_all();
  move_criminal();
  move_bombs();
  move_buckets();
  ingame_keys();
  show_status();
  vdr_flush(1);
  taunts_show();
  tick_wait();
}

void game_over() {
  if (play.gameover == 1) {
    vga_target_screen();
    vgaprn_cls(4);
    vgaprn_setcursor(12, 12);
    vgaprn.fg = 15;
    vgaprn_printf("G A M E   O V E R !");
    tick_delay(GAME_OVER_TICKS);
    vgaprn_cls(0);
  }
  vga_target_screen();
  vgaprn_cls(0);
  vga_target_screen();
}

void hall_of_fame() {
  // A cheated game is counted with nothing; the table shows it as played.
  hiscs_last_score = play.cheated ? 0 : play.score;
  hiscs_last_wave = play.cheated ? 0 : uint16_t(play.wave);
  hiscs_screen('2');
  hiscs_last_score = play.score;
  hiscs_last_wave = uint16_t(play.wave);
  hiscs_screen('(');
}

void game_loop() {
  for (;;) {
    title_screen();
    newgame();
    keyb_install();
    do {
      play_frame();
    } while (play.gameover == 0);
    game_over();
    hall_of_fame();
  }
}

void GameMain() {
  dos_set_close_handler(ab_close);
  game_initonce();
  game_loop();
}
