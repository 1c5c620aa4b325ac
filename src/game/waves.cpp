// SPDX-License-Identifier: GPL-3.0-or-later
// waves.cpp -- every wave's bomb count, fall speed, bomber speed, craziness
// and drop interval follow from the wave number; a missed bomb costs a
// bucket and the wave is played again with slower bombs.
#include "game/waves.h"

#include "diag/debug.h"
#include "game/bomber.h"
#include "game/bombs.h"
#include "game/play.h"
#include "game/score.h"
#include "graphics/display.h"
#include "input/mouse.h"

namespace {

constexpr int16_t MAX_BOMBS = 100;
constexpr int16_t MAX_YSPEED = 12;
constexpr int16_t IDLE_FRAMES_TO_END = 5;
constexpr int16_t MISS_FRAMES = 40;
constexpr int16_t BLAST_STEP = 10;
constexpr int16_t GROUND = 200;

unsigned u16(int16_t v) { return unsigned(uint16_t(v)); }

void place_bomber() {
  PlayObject& c = *gbl_criminal;
  c.active = 1;
  if (c.x == 0) {
    // First wave of a game: a new place, and the buckets to their start.
    c.x = int16_t(100 + random(120));
    mou_setpos(80, 100);
  }
  c.dx = int16_t((random(2) * 2 - 1) * play.criminal_xspeed);
}

}  // namespace

void initwave() {
  if (play.wave_inited != 0) return;
  play.wave_inited = 1;
  play.wave++;
  dbg_printf("*******************************************************************\n"
             "initwave(); wave %u starting...\n",
             u16(play.wave));

  const int16_t half = int16_t(play.wave >> 1);
  play.bomb_count = int16_t(half * 5 + 5);
  if (play.bomb_count > MAX_BOMBS) play.bomb_count = MAX_BOMBS;
  play.bomb_xspeed = 0;
  play.bomb_yspeed = int16_t(half + 1);
  if (play.bomb_yspeed > MAX_YSPEED) play.bomb_yspeed = MAX_YSPEED;
  if (play.redo_wave) {
    play.redo_wave = 0;
    play.bomb_yspeed = int16_t((play.bomb_yspeed >> 1) + 1);
  }
  play.criminal_xspeed = play.wave;
  play.craziness = int16_t(play.wave >> 2);
  play.droprate = int16_t(25 / play.bomb_yspeed + 2);
  play.points = play.wave;
  play.phase = PHASE_READY;

  place_bomber();
  bombs_clear();
  play.idle_frames = 0;
  vdr_clear(0);  // every sprite image goes, the bombs' included

  dbg_printf("bombs: count=%u, xspeed=%u, yspeed=%u, points=%u\n", u16(play.bomb_count),
             u16(play.bomb_xspeed), u16(play.bomb_yspeed), u16(play.points));
  dbg_printf("criminal:  xspeed=%u, craziness=%u, droprate=%u\n", u16(play.criminal_xspeed),
             u16(play.craziness), u16(play.droprate));
  if (play.gameover == 0) taunt_maybe();
}

void failedwave() {
  play.wave--;  // the next initwave comes back to this wave
  dbg_printf("failedwave(): redoing wave %u\n", u16(int16_t(play.wave + 1)));
  play.wave_inited = 0;
  play.phase = PHASE_READY;
  vdr_clear(0);
  bombs_clear();

  // Buckets go from index 2 down.
  int16_t i = int16_t(YOU_COUNT - 1 - play.buckets_lost);
  if (i >= 0 && i < YOU_COUNT) gbl_you[i].active = 0;
  play.buckets_lost++;
  if (play.buckets_lost >= YOU_COUNT) play.gameover = 1;
  play.redo_wave = 1;
  add_score(0);  // a banked bucket comes back at once
}

void wave_check() {
  if (play.phase != PHASE_RUNNING) return;
  if (play.bombs_active == 0) {
    play.idle_frames++;
    if (play.idle_frames > IDLE_FRAMES_TO_END) play.wave_inited = 0;
  } else {
    play.idle_frames = 0;
  }
}

int miss_step() {
  play.miss_frames++;
  int16_t y = int16_t(GROUND - BLAST_STEP * play.miss_frames);
  play.blast_y = y < 0 ? int16_t(0) : y;
  return play.miss_frames > MISS_FRAMES;
}
