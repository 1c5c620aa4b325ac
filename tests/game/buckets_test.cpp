// SPDX-License-Identifier: GPL-3.0-or-later
// Buckets: the mouse at three sensitivities, the stack, the frozen miss,
// the button that starts a wave, the splash.
#include "game/buckets.h"

#include <algorithm>

#include "game/config.h"
#include "input/joystick.h"
#include "input/mouse.h"
#include "support/game.h"

class BucketsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    for (int16_t i = 0; i < YOU_COUNT; i++) gbl_you[i] = object();
    ready_wave(1);  // the mouse at 80, 100
  }
};

TEST_F(BucketsTest, TheMouseSetsTheBucketsAtEachSensitivity) {
  const struct {
    int16_t sens, mouse_x, bucket_x;
  } cases[] = {{0, 0, 24},   {0, 80, 160},  {0, 160, 296}, {0, 500, 296}, {1, 80, 80},
               {1, 300, 296}, {2, 80, 40},  {2, 640, 296}, {2, 50, 25},   {7, 100, 200}};
  for (const auto& c : cases) {
    cfg_record.mouse_sens = c.sens;
    move_buckets();  // takes the new setting
    mou_setpos(c.mouse_x, 0);
    move_buckets();
    for (int16_t i = 0; i < YOU_COUNT; i++) EXPECT_EQ(gbl_you[i].x, c.bucket_x) << c.sens << " " << c.mouse_x;
    EXPECT_EQ(mou_xmax, c.sens == 1 ? 320 : c.sens == 2 ? 640 : 160);
  }
}

TEST_F(BucketsTest, ChangingTheSensitivityKeepsTheBucketsInPlace) {
  mou_setpos(100, 100);
  move_buckets();
  EXPECT_EQ(gbl_you[0].x, 200);
  for (int16_t sens : {2, 1, 0, 2}) {
    cfg_record.mouse_sens = sens;
    move_buckets();
    EXPECT_EQ(gbl_you[0].x, 200) << sens;
    EXPECT_EQ(mou_x, 100 << sens);
  }
  // From there the mouse moves the buckets at the new rate.
  mouse_move(40, 0);
  move_buckets();
  EXPECT_EQ(gbl_you[0].x, 220);
}

TEST_F(BucketsTest, TheStackOrderFollowsTheMode) {
  for (uint8_t mode : {0, 1}) {
    cfg_record.game_mode = mode;
    move_buckets();
    EXPECT_EQ(gbl_you[0].y, mode ? 179 : 139);
    EXPECT_EQ(gbl_you[1].y, 159);
    EXPECT_EQ(gbl_you[2].y, mode ? 139 : 179);
    EXPECT_EQ(marker_at(160, gbl_you[0].y), gbl_you[0].shape);
  }
}

TEST_F(BucketsTest, NothingMovesDuringAMissAndTheMotionIsLost) {
  move_buckets();
  play.phase = PHASE_MISS;
  play.miss_frames = 0;
  mouse_move(30, 0);
  move_buckets();
  EXPECT_EQ(gbl_you[0].x, 160);
  EXPECT_EQ(play.miss_frames, 1);
  EXPECT_EQ(play.blast_y, 190);

  play.phase = PHASE_RUNNING;
  move_buckets();
  EXPECT_EQ(gbl_you[0].x, 160);
}

TEST_F(BucketsTest, AHeldButtonStartsAWaitingWaveInTheSameFrame) {
  move_buckets();
  EXPECT_EQ(play.phase, PHASE_READY);
  mouse_button(1, true);  // the right button does not
  move_buckets();
  EXPECT_EQ(play.phase, PHASE_READY);
  mouse_button(0, true);
  move_buckets();
  EXPECT_EQ(play.phase, PHASE_RUNNING);
  EXPECT_EQ(gbl_criminal->timer, 999);
}

TEST_F(BucketsTest, ACatchSplashesForEightFrames) {
  move_buckets();
  gbl_you[1].timer = 1;
  std::vector<int> splash;
  for (int frame = 0; frame < 10; frame++) {
    move_buckets();
    int at = marker_at(160, 159);
    splash.push_back(at >= SHP_SPLASH && at < SHP_SPLASH + 8 ? at : 0);
  }
  EXPECT_EQ(splash, (std::vector<int>{221, 222, 223, 224, 225, 226, 227, 220, 0, 0}));
  // Odd and even buckets animate in opposite directions.
  EXPECT_EQ(gbl_you[0].shape, 200 + (11 & 7));
  EXPECT_EQ(gbl_you[1].shape, 200 + (-11 & 7));
}

TEST_F(BucketsTest, TheJoystickTakesOverWhenSwitchedOn) {
  joy_init();
  joy_enabled = 1;
  std::vector<int> xs;
  for (double at : {-1.0, 0.0, 1.0}) {
    stick(at, 0.0);
    move_buckets();
    xs.push_back(gbl_you[0].x);
    EXPECT_EQ(gbl_you[0].x, std::clamp(joy_x * 3, 24, 296)) << at;
  }
  EXPECT_EQ(xs.front(), 24);
  EXPECT_EQ(xs.back(), 296);
  EXPECT_GT(xs[1], 100);
  EXPECT_LT(xs[1], 200);

  // The mouse no longer moves them; a stick button starts the wave.
  mouse_move(40, 0);
  move_buckets();
  EXPECT_EQ(gbl_you[0].x, 296);
  EXPECT_EQ(play.phase, PHASE_READY);
  stick_button(1, true);
  move_buckets();
  EXPECT_EQ(play.phase, PHASE_RUNNING);

  // Nor does the stick during a miss.
  play.phase = PHASE_MISS;
  stick(-1.0, 0.0);
  move_buckets();
  EXPECT_EQ(gbl_you[0].x, 296);
}
