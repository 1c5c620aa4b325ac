// SPDX-License-Identifier: GPL-3.0-or-later
// play.cpp -- the play objects, the play state, the game's shapes and the
// start of a game.
#include "game/play.h"

#include <initializer_list>

#include "diag/abort.h"
#include "diag/debug.h"
#include "game/bomber.h"
#include "game/mode.h"
#include "graphics/display.h"
#include "graphics/picture.h"
#include "graphics/screen.h"
#include "input/keyboard.h"
#include "platform/dos.h"
#include "sound/sfx.h"

static_assert(sizeof(PlayObject) == 24, "twelve 16-bit words");

PlayObject* gbl_you;
PlayObject* gbl_bombs;
PlayObject* gbl_criminal;
PlayState play;
artlist game_art;

namespace {

constexpr int32_t BONUS_STEP_CLASSIC = 10000;
constexpr int32_t BONUS_STEP_EXTENDED = 5000;

PlayObject* alloc_objects(uint16_t count, const char* name) {
  void* block = farcalloc(count, sizeof(PlayObject));
  if (block == nullptr) ab_nomem(name);
  return static_cast<PlayObject*>(block);
}

}  // namespace

void play_reset() {
  gbl_you = gbl_bombs = gbl_criminal = nullptr;
  play = PlayState{};
  game_art = artlist{};
}

const Shape* art_shape(int16_t num) { return artlist_shape(&game_art, num); }

// The product is formed in 32 bits so it cannot overflow: r = 20000 and n = 13 give 260000 / 32768
// = 7.
int16_t random(int16_t n) {
  int32_t r = dos_rand();
  return int16_t((r * n) / 32768);
}

void play_alloc() {
  gbl_you = alloc_objects(YOU_COUNT, "gbl_you");
  gbl_bombs = alloc_objects(BOMB_COUNT, "gbl_bombs");
  gbl_criminal = alloc_objects(1, "gbl_criminal");
}

void art_initonce() {
  dbg_printf("art_initonce();\n");
  // Free far memory is read before and after loading, and the difference is reported as the art
  // list's cost.
  uint32_t before = farcoreleft();
  artlist_autotrim(1);
  artlist_load("fp", &game_art);
  dbg_printf("maxshapes = %u\n", unsigned(uint16_t(game_art.maxshapes)));
  // The pointers point with their top-left corner.
  for (int16_t n : {SHP_POINTER, SHP_TITLE_POINTER}) {
    // Both checks skip a pointer shape the list lacks instead of reading past maxshapes or handing
    // a null shape on.
    if (n < game_art.maxshapes && game_art.shapes[n]) shape_sethot(game_art.shapes[n], 0, 0);
  }
  dbg_printf("Total of %lu bytes of memory used up by ART.\n",
             static_cast<unsigned long>(before - farcoreleft()));
}

void newgame() {
  dos_replay_start();  // a kept recording of this game is watched from here
  keyb_remove();

  Palette picture, black = {};
  rixfile_open("fpplay.lcr");
  rixfile_palette(picture);
  // The palette goes black before the picture is decoded into the background and shown, so it
  // appears only through the fade from black.
  pal_set(black, 256, 0);
  rixfile_decode(0, 0, 320, 200, vdr_background);
  vdr_clear(0);
  vdr_flush(1);
  pal_fade(black, picture, 18, 0);
  rixfile_close();

  play.bonus_buckets = 0;
  play.score = 0;
  // Both start at one step: Extended's first extra bucket comes at 5000 points, Classic's at
  // 10000, and each later one a step further.
  play.bonus_step = play.bonus_next = mode_extended ? BONUS_STEP_EXTENDED : BONUS_STEP_CLASSIC;
  play.buckets_lost = 0;
  play.score_factor = 1;
  play.wave = 0;
  play.gameover = 0;
  play.phase = PHASE_NEWGAME;
  play.wave_inited = 0;
  play.cheated = 0;

  for (int16_t i = 0; i < YOU_COUNT; i++) {
    // Each bucket is wholly zeroed first, so nothing of the last game's positions, splash or
    // timers carries over.
    gbl_you[i] = PlayObject{};
    gbl_you[i].active = 1;
  }
  gbl_criminal->x = 0;  // the first initwave places the bomber
  taunts_reset();
  sfx_play(SFX_NEWGAME);
}
