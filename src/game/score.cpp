// SPDX-License-Identifier: GPL-3.0-or-later
// score.cpp -- points, extra buckets, the status line, and the pass that
// takes the last frame's sprites off the play field.
#include "game/score.h"

#include <cstdio>
#include <cstring>

#include "game/play.h"
#include "graphics/display.h"
#include "sound/sfx.h"

namespace {

constexpr uint16_t STATUS_BYTES = 3200;  // screen lines 0..9
constexpr int16_t DIGITS = 6;
constexpr int16_t DIGIT_X = 112, DIGIT_STEP = 16, DIGIT_Y = 6;
constexpr int16_t MARK_X = 10, MARK_Y = 5;

}  // namespace

void add_score(int32_t n) {
  // Wraps as the 32-bit arithmetic of the original machine does.
  uint32_t added = uint32_t(n) * uint32_t(int32_t(play.score_factor));
  play.score = int32_t(uint32_t(play.score) + added);
  if (play.score >= play.bonus_next) {
    play.bonus_buckets++;
    play.bonus_next = int32_t(uint32_t(play.bonus_next) + uint32_t(play.bonus_step));
    sfx_play(SFX_BONUS);
  }
  // A banked bucket fills the place of the bucket lost most recently.
  if (play.bonus_buckets > 0 && play.buckets_lost > 0) {
    play.bonus_buckets--;
    play.buckets_lost--;
    int16_t i = int16_t(YOU_COUNT - 1 - play.buckets_lost);
    if (i >= 0 && i < YOU_COUNT) gbl_you[i].active = 1;
  }
}

void show_status() {
  char text[16];
  std::snprintf(text, sizeof text, "%6lu", static_cast<unsigned long>(uint32_t(play.score)));
  for (int16_t i = 0; i < DIGITS; i++) {
    char ch = text[i];
    if (ch >= '0' && ch <= '9')
      vdr_draw(int16_t(DIGIT_X + DIGIT_STEP * i), DIGIT_Y, art_shape(int16_t(SHP_DIGIT + ch - '0')));
  }

  // One mark per wave played before this one: tens, fives, then ones.
  int16_t n = int16_t(play.wave - 1);
  int16_t x = MARK_X;
  while (n > 0) {
    if (n >= 10) {
      vdr_draw(x, MARK_Y, art_shape(SHP_MARK_10));
      x += 12;
      n -= 10;
    } else if (n >= 5) {
      vdr_draw(x, MARK_Y, art_shape(SHP_MARK_5));
      x += 10;
      n -= 5;
    } else {
      vdr_draw(x, MARK_Y, art_shape(SHP_MARK_1));
      x += 7;
      n -= 1;
    }
  }
}

void erase_all() {
  // Not marked: the digits and marks drawn next mark the cells they touch.
  std::memcpy(vdr_backbuffer(), vdr_background, STATUS_BYTES);
  for (int16_t i = 0; i < YOU_COUNT; i++)
    vdr_erase(gbl_you[i].x, gbl_you[i].y, art_shape(SHP_BUCKET_ERASER));
  for (int16_t i = 0; i < BOMB_COUNT; i++)
    vdr_erase(gbl_bombs[i].x, gbl_bombs[i].y, art_shape(gbl_bombs[i].shape));
  vdr_erase(gbl_criminal->x, gbl_criminal->y, art_shape(gbl_criminal->shape));
}
