// SPDX-License-Identifier: GPL-3.0-or-later
// buckets.cpp -- the buckets follow the mouse along the bottom of the play
// field at one of three sensitivities, or the joystick when it is switched
// on; the left button or a joystick button starts each wave.
#include "game/buckets.h"

#include "diag/debug.h"
#include "game/config.h"
#include "game/mode.h"
#include "game/play.h"
#include "game/waves.h"
#include "graphics/display.h"
#include "input/joystick.h"
#include "input/mouse.h"
#include "platform/dos.h"

namespace {

constexpr int16_t BUCKET_LEFT = 24, BUCKET_RIGHT = 296;
constexpr int16_t BOTTOM_Y = 179, STACK_STEP = 20;
constexpr int16_t SPLASH_FRAMES = 8;
constexpr int16_t START_TIMER = 999;  // the first bomb drops at once

struct BucketState {
  int16_t prev_sens;  // the sensitivity of the last frame
};

BucketState bk = {};

// Mouse x range for each sensitivity; anything else counts as 0.
int16_t range_of(int16_t sens) {
  switch (sens) {
    case 1: return 320;
    case 2: return 640;
    default: return 160;
  }
}

// Shifts as the 16-bit machine does for the counts that can occur; a
// setting out of range shifts everything out.
int16_t shl(int16_t v, int16_t n) { return n >= 0 && n < 16 ? int16_t(uint16_t(v) << n) : 0; }
int16_t sar(int16_t v, int16_t n) {
  if (n < 0) return 0;
  return n < 16 ? int16_t(v >> n) : int16_t(v < 0 ? -1 : 0);
}

}  // namespace

void buckets_reset() { bk = {}; }

void move_buckets() {
  int16_t sens = cfg_record.mouse_sens;
  mou_xmin = 0;
  mou_xmargin = 0;
  mou_ymargin = 0;

  // A new sensitivity rescales the position, so the buckets stay put.
  if (sens != bk.prev_sens) {
    mou_setpos(shl(sar(mou_x, bk.prev_sens), sens), mou_y);
    bk.prev_sens = sens;
  }
  mou_xmax = range_of(sens);
  if (sens < 0 || sens > 2) sens = 0;

  const int16_t held_x = mou_x;
  mou_relpoll();
  const int16_t held_joy_x = joy_x;
  if (joy_enabled) joy_read();

  if (play.phase == PHASE_MISS) {
    int over = miss_step();
    // Nothing moves during a miss; the motion is lost.
    mou_x = held_x;
    joy_x = held_joy_x;
    if (over) failedwave();
  }
  if (play.phase == PHASE_READY && ((joy_enabled && joy_button()) || (mou_buttons & 1))) {
    play.phase = PHASE_RUNNING;
    gbl_criminal->timer = START_TIMER;
    dbg_printf("Starting new wave, freemem = %lu\n", static_cast<unsigned long>(farcoreleft()));
  }

  vdr_clip(8, 60, 311, 195);
  for (int16_t i = 0; i < YOU_COUNT; i++) {
    PlayObject& b = gbl_you[i];
    if (!b.active) continue;
    int16_t bx = joy_enabled ? int16_t(joy_x * 3) : sar(int16_t(mou_x * 2), sens);
    const int16_t k = mode_extended ? i : int16_t(YOU_COUNT - 1 - i);
    const int16_t by = int16_t(BOTTOM_Y - STACK_STEP * k);
    if (bx < BUCKET_LEFT) bx = BUCKET_LEFT;
    if (bx > BUCKET_RIGHT) bx = BUCKET_RIGHT;

    const Shape* splash = nullptr;
    if (b.timer != 0) {
      if (b.timer == 1) b.splash_frame = 0;
      b.timer++;
      if (b.timer > SPLASH_FRAMES) b.timer = 0;
      b.splash_frame++;
      splash = art_shape(int16_t(SHP_SPLASH + (b.splash_frame & 7)));
    }
    // Odd and even buckets animate in opposite directions.
    b.anim = int16_t(i & 1 ? b.anim - 1 : b.anim + 1);
    const int16_t s = int16_t(SHP_BUCKET + (b.anim & 7));

    vdr_draw(bx, by, art_shape(s));
    if (splash) vdr_draw(bx, by, splash);
    b.x = bx;
    b.y = by;
    b.shape = s;
  }
  vdr_clipall();
}
