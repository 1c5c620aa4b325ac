// SPDX-License-Identifier: GPL-3.0-or-later
// bombs.cpp -- bombs fall and bounce off the side walls; a bucket that a
// bomb touches catches it, and the first bomb to reach the ground stops the
// wave.
#include "game/bombs.h"

#include <cstring>

#include "game/score.h"
#include "graphics/display.h"
#include "sound/sfx.h"

namespace {

constexpr int16_t WALL_LEFT = 16;
constexpr int16_t WALL_RIGHT = 304;
constexpr int16_t GROUND = 200;
constexpr int16_t CATCH_DX = 22;      // catch window around a bucket's x
constexpr int16_t CATCH_DY = 18;      //   and around its y + 5
constexpr int16_t CATCH_Y_OFFSET = 5;

int16_t abs16(int16_t v) { return v < 0 ? int16_t(-v) : v; }

// Tests the bomb where it was shown in the last frame against the buckets,
// lowest index first; the first that holds it gets it.
void catch_test(PlayObject& bomb) {
  for (int16_t j = 0; j < YOU_COUNT; j++) {
    PlayObject& bucket = gbl_you[j];
    if (!bucket.active) continue;
    if (!point_near(bomb.x, bomb.y, bucket.x, int16_t(bucket.y + CATCH_Y_OFFSET), CATCH_DX,
                    CATCH_DY))
      continue;
    bomb.caught = 1;
    bucket.timer = 1;  // starts the splash
    add_score(play.points);
    sfx_play(uint16_t(SFX_CATCH + random(2)));
    return;
  }
}

}  // namespace

PlayObject* bomb_alloc() {
  for (int16_t i = 0; i < BOMB_COUNT; i++) {
    if (gbl_bombs[i].active == 0) {
      gbl_bombs[i] = PlayObject{};
      return &gbl_bombs[i];
    }
  }
  return nullptr;
}

void bombs_clear() { std::memset(gbl_bombs, 0, sizeof(PlayObject) * BOMB_COUNT); }

void move_bombs() {
  int16_t count = 0;
  for (int16_t i = 0; i < BOMB_COUNT; i++) {
    PlayObject& b = gbl_bombs[i];
    if (b.active == 0) continue;

    int16_t nx = b.x, ny = b.y;
    if (play.phase == PHASE_RUNNING) {
      nx = int16_t(b.x + b.dx);
      ny = int16_t(b.y + b.dy);
    }
    // Odd slots spin one way, even slots the other.
    b.anim = int16_t(i & 1 ? b.anim + 1 : b.anim - 1);
    const int16_t s = int16_t(SHP_BOMB + (b.anim & 15));

    catch_test(b);
    if (b.caught) b.active = 0;

    if (nx < WALL_LEFT) {
      nx = WALL_LEFT;
      b.dx = abs16(b.dx);
    }
    if (nx > WALL_RIGHT) {
      nx = WALL_RIGHT;
      b.dx = int16_t(-abs16(b.dx));
    }

    if (b.active) {
      if (ny >= GROUND) {
        ny = GROUND - 1;
        if (play.phase != PHASE_MISS) {
          sfx_play(SFX_GROUND);
          play.phase = PHASE_MISS;
          play.miss_frames = 0;
          play.blast_y = GROUND;
        }
      }
      vdr_draw(nx, ny, art_shape(s));
      if (play.phase == PHASE_MISS && ny >= play.blast_y) vdr_draw(nx, ny, art_shape(SHP_EXPLOSION));
      count++;
    }
    // A caught bomb keeps its last place and shape, so the next erase pass
    // removes its image.
    b.x = nx;
    b.y = ny;
    b.shape = s;
  }
  play.bombs_active = count;
}
