// SPDX-License-Identifier: GPL-3.0-or-later
// play.h -- what one game is made of: the play objects, the play state, the
// shapes and newgame.
//
// Buckets, bombs and the bomber are all PlayObject records in three arrays
// on the far heap, allocated once at start-up.  The play state is reset by
// newgame and then changed only by the passes of a play frame (waves,
// bomber, bombs, buckets, score) and the in-game keys.
#pragma once

#include <cstdint>

#include "graphics/artlist.h"

// Twelve signed words, the same record for every kind of object.
struct PlayObject {
  int16_t active;        // bucket present / bomb slot in use / bomber placed
  int16_t spare1;
  int16_t caught;        // bomb: caught this frame
  int16_t x, y;          // hotspot of the shape, screen pixels
  int16_t dx, dy;        // motion per frame
  int16_t anim;          // free-running animation counter
  int16_t splash_frame;  // bucket: splash animation counter
  int16_t shape;         // shape drawn in the last frame (the erase pass uses it)
  int16_t spare2;
  int16_t timer;         // bucket: splash timer; bomber: frames since the last drop
};

constexpr int16_t YOU_COUNT = 3;
constexpr int16_t BOMB_COUNT = 20;

extern PlayObject* gbl_you;       // the three buckets
extern PlayObject* gbl_bombs;     // the bomb slots
extern PlayObject* gbl_criminal;  // the bomber

// Phases of a wave.
enum : int16_t {
  PHASE_NEWGAME = 2,  // no wave yet
  PHASE_READY = 3,    // waiting for the player's button
  PHASE_RUNNING = 4,  // the bomber walks and drops
  PHASE_MISS = 5,     // a bomb hit the ground: everything stands, bombs explode
};

struct PlayState {
  int16_t wave;            // 1 for the first wave, 0 before it
  int16_t phase;
  int16_t gameover;        // 1: the game ends at the end of this frame
  int16_t wave_inited;     // 0: initwave runs at the start of the next frame
  int16_t redo_wave;       // the next initwave repeats a failed wave, slower
  int16_t cheated;
  int32_t score;
  int16_t score_factor;
  int32_t bonus_step;      // points between two extra buckets
  int32_t bonus_next;      // score of the next extra bucket
  int16_t bonus_buckets;   // earned and banked
  int16_t buckets_lost;
  // This wave's parameters.
  int16_t bomb_count;      // bombs the bomber still has to drop
  int16_t bomb_xspeed;
  int16_t bomb_yspeed;
  int16_t points;          // per caught bomb
  int16_t criminal_xspeed;
  int16_t craziness;
  int16_t droprate;        // the bomber drops every droprate + 1 frames
  int16_t bombs_active;    // bombs drawn by the last bomb pass
  int16_t idle_frames;     // frames of a running wave with no bomb in the air
  int16_t miss_frames;     // frames since a bomb hit the ground
  int16_t blast_y;         // bombs at or below this line are drawn exploding
};

extern PlayState play;

// Shape numbers in the art list "fp".
enum : int16_t {
  SHP_POINTER = 10,
  SHP_TITLE_POINTER = 11,
  SHP_DIGIT = 20,
  SHP_MARK_1 = 50,
  SHP_MARK_5 = 51,
  SHP_MARK_10 = 52,
  SHP_BUTTON = 100,
  SHP_TITLE_BOMB = 150,
  SHP_BUCKET = 200,
  SHP_SPLASH = 220,
  SHP_BUCKET_ERASER = 240,
  SHP_BOMB = 300,
  SHP_BOMBER_WALK = 500,
  SHP_BOMBER_DROP = 520,
  SHP_BOMBER_MISS = 540,
  SHP_EXPLOSION = 600,
};

// Sound effects by number.
enum : uint16_t {
  SFX_GROUND = 10,     // a bomb hits the ground; also the title's opening
  SFX_OPENING = 15,    // the title's opening on every fourth entry
  SFX_CATCH = 20,      // or 21
  SFX_DROP = 30,       // the bomber drops a bomb
  SFX_CLICK = 30,      // a click or key on the title screen
  SFX_NEWGAME = 35,
  SFX_BONUS = 40,      // an extra bucket
  SFX_TAUNT = 100,     // + the taunt's number
};

// The game's art list.
extern artlist game_art;
// Shape num of the art list (slot 0's, or null, when it has none).
const Shape* art_shape(int16_t num);

// 0 .. n - 1 from the run-time's generator: (r * n) / 32768.
int16_t random(int16_t n);

void newgame();
void art_initonce();

// Allocates the three object arrays, zero-filled; out of memory ends the
// program naming the array.
void play_alloc();

// Back to the state at program start: no arrays, no art, a zero play state.
void play_reset();
