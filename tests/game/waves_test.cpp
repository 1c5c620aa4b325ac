// SPDX-License-Identifier: GPL-3.0-or-later
// Waves: their parameters, the replay after a miss, the end of a wave and
// the miss sequence.
#include "game/waves.h"

#include "game/bombs.h"
#include "game/buckets.h"
#include "game/game_main.h"
#include "game/mode.h"
#include "input/mouse.h"
#include "support/game.h"

// Drives the wave logic through its public calls and checks the shared play state after each.
// ready_wave sets a wave's bomb count, speeds, drop rate, points and craziness from the wave
// number. failedwave steps the wave back and marks it for a slower replay, and initwave readies
// the next wave. wave_check ends a running wave after enough idle frames. The bomber and the
// buckets are read through gbl_criminal and gbl_you, so each test sets those globals first, and
// the miss test runs whole frames with play_frame until the game ends.
class WavesTest : public GameTest {};

TEST_F(WavesTest, ParametersFollowTheWaveNumber) {
  // Expected values for each wave; the redo columns apply when redo_wave was set before
  // ready_wave. Wave 7, for example, replays with yspeed 3 and droprate 10 instead of 4 and 8
  // while its count stays 20, and from wave 38 on the count stays 100 and only craziness keeps
  // growing.
  const struct {
    int16_t wave, count, yspeed, droprate, redo_yspeed, redo_droprate, craziness;
  } rows[] = {
      {1, 5, 1, 27, 1, 27, 0},     {2, 10, 2, 14, 2, 14, 0},    {3, 10, 2, 14, 2, 14, 0},
      {4, 15, 3, 10, 2, 14, 1},    {5, 15, 3, 10, 2, 14, 1},    {6, 20, 4, 8, 3, 10, 1},
      {7, 20, 4, 8, 3, 10, 1},     {8, 25, 5, 7, 3, 10, 2},     {10, 30, 6, 6, 4, 8, 2},
      {12, 35, 7, 5, 4, 8, 3},     {16, 45, 9, 4, 5, 7, 4},     {22, 60, 12, 4, 7, 5, 5},
      {38, 100, 12, 4, 7, 5, 9},   {200, 100, 12, 4, 7, 5, 50},
  };
  for (const auto& r : rows) {
    for (int16_t redo : {0, 1}) {
      // ready_wave reads the flag and clears it, as the check below shows, so the flag must be set
      // again before each call.
      play.redo_wave = redo;
      ready_wave(r.wave);
      SCOPED_TRACE(testing::Message() << "wave " << r.wave << " redo " << redo);
      EXPECT_EQ(play.wave, r.wave);
      EXPECT_EQ(play.phase, PHASE_READY);
      EXPECT_EQ(play.wave_inited, 1);
      EXPECT_EQ(play.redo_wave, 0);
      EXPECT_EQ(play.bomb_count, r.count);
      EXPECT_EQ(play.bomb_xspeed, 0);
      EXPECT_EQ(play.bomb_yspeed, redo ? r.redo_yspeed : r.yspeed);
      EXPECT_EQ(play.droprate, redo ? r.redo_droprate : r.droprate);
      EXPECT_EQ(play.criminal_xspeed, r.wave);
      EXPECT_EQ(play.points, r.wave);
      EXPECT_EQ(play.craziness, r.craziness);
      // The bomber's speed equals the wave number, but its sign gives the direction, which may be
      // either.
      EXPECT_EQ(abs(gbl_criminal->dx), r.wave);
    }
  }
}

TEST_F(WavesTest, OnlyTheFirstWavePlacesTheBomberAndTheMouse) {
  // A mouse position that the first wave must replace with (80, 100).
  mou_setpos(300, 30);
  gbl_criminal->x = 0;
  ready_wave(1);
  int16_t x = gbl_criminal->x;
  // The first wave puts the bomber somewhere in 100..219; every later wave must keep that x.
  EXPECT_GE(x, 100);
  EXPECT_LT(x, 220);
  EXPECT_EQ(mou_x, 80);
  EXPECT_EQ(mou_y, 100);
  EXPECT_EQ(gbl_criminal->active, 1);

  // Later waves and repeats: same place, mouse untouched, a new direction.
  mou_setpos(300, 30);
  bool left = false, right = false;
  // Over waves 2 to 39 the bomber must set off in each direction at least once.
  for (int16_t w = 2; w < 40; w++) {
    // A leftover active bomb, which ready_wave must clear.
    gbl_bombs[3].active = 1;
    ready_wave(w);
    EXPECT_EQ(gbl_criminal->x, x);
    EXPECT_EQ(gbl_bombs[3].active, 0);  // no bomb survives into a wave
    left |= gbl_criminal->dx == -w;
    right |= gbl_criminal->dx == w;
  }
  EXPECT_EQ(mou_x, 300);
  EXPECT_TRUE(left && right);
}

TEST_F(WavesTest, AMissedWaveIsReplayedSlowerOnce) {
  ready_wave(7);
  play.score = 1234;
  // The miss steps the wave back to 6 and leaves it uninitialised, so the next initwave replays
  // wave 7.
  failedwave();
  EXPECT_EQ(play.wave, 6);
  EXPECT_EQ(play.wave_inited, 0);
  EXPECT_EQ(play.phase, PHASE_READY);

  initwave();
  EXPECT_EQ(play.wave, 7);
  EXPECT_EQ(play.bomb_count, 20);  // all bombs again
  // 3 and 10 are wave 7's redo values from the table above, not its normal 4 and 8.
  EXPECT_EQ(play.bomb_yspeed, 3);
  EXPECT_EQ(play.droprate, 10);
  EXPECT_EQ(play.score, 1234);     // the points of the failed try stay

  // Clearing wave_inited forces another initwave; the replay is spent, so wave 8 gets its normal
  // speed 5 and drop rate 7.
  play.wave_inited = 0;
  initwave();
  EXPECT_EQ(play.wave, 8);
  EXPECT_EQ(play.bomb_yspeed, 5);
  EXPECT_EQ(play.droprate, 7);
}

// Each loss must deactivate the highest remaining bucket index, 2, then 1, then 0, and only the
// third loss sets gameover.
TEST_F(WavesTest, BucketsAreLostFromIndexTwoDownAndTheThirdEndsTheGame) {
  // The heights of the buckets still drawn after each loss.
  const struct {
    uint8_t mode;
    // after[k] lists the y of each still active bucket, in index order, after loss k; the mode
    // moves the first bucket to 139 in mode 0 and to 179 in mode 1.
    std::vector<int16_t> after[3];
  } modes[] = {{0, {{139, 159}, {139}, {}}}, {1, {{179, 159}, {179}, {}}}};
  for (const auto& m : modes) {
    SCOPED_TRACE(int(m.mode));
    cfg_record.game_mode = m.mode;
    // Fresh buckets and counters, so the second mode starts in the same state as the first.
    for (int16_t i = 0; i < YOU_COUNT; i++) gbl_you[i] = object();
    play.buckets_lost = 0;
    play.gameover = 0;
    for (int loss = 0; loss < 3; loss++) {
      ready_wave(3);
      failedwave();
      EXPECT_EQ(gbl_you[2 - loss].active, 0);
      EXPECT_EQ(play.buckets_lost, loss + 1);
      EXPECT_EQ(play.gameover, loss == 2 ? 1 : 0);
      // move_buckets places the remaining buckets, so their heights are read only after it runs.
      move_buckets();
      std::vector<int16_t> ys;
      for (int16_t i = 0; i < YOU_COUNT; i++)
        if (gbl_you[i].active) ys.push_back(gbl_you[i].y);
      EXPECT_EQ(ys, m.after[loss]);
    }
  }
}

TEST_F(WavesTest, ABankedBucketReplacesTheLostOneAtOnce) {
  for (int16_t i = 0; i < YOU_COUNT; i++) gbl_you[i].active = 1;
  play.bonus_buckets = 1;
  play.score = 12000;
  play.bonus_next = 20000;
  ready_wave(4);
  // With one banked bucket the miss spends that instead: bucket 2 stays active and nothing counts
  // as lost, yet the wave still steps back from 4 to 3 with a replay marked.
  failedwave();
  EXPECT_EQ(gbl_you[2].active, 1);
  EXPECT_EQ(play.buckets_lost, 0);
  EXPECT_EQ(play.bonus_buckets, 0);
  EXPECT_EQ(play.wave, 3);
  EXPECT_EQ(play.redo_wave, 1);
}

TEST_F(WavesTest, AWaveEndsSixFramesAfterItsLastBomb) {
  run_wave(2);
  // Runs n frames of wave_check with the given number of bombs in the air.
  auto frames = [](int16_t active, int n) {
    for (int i = 0; i < n; i++) {
      play.bombs_active = active;
      wave_check();
    }
  };
  frames(0, 5);
  frames(1, 1);  // a bomb in the air starts the count again
  // After the reset, five idle frames still leave the wave running, and the sixth ends it.
  frames(0, 5);
  EXPECT_EQ(play.wave_inited, 1);
  frames(0, 1);
  EXPECT_EQ(play.wave_inited, 0);

  // Not while the wave waits or a miss plays out.
  for (int16_t phase : {PHASE_READY, PHASE_MISS}) {
    play.wave_inited = 1;
    // The idle count is zeroed so that only frames in this phase count.
    play.idle_frames = 0;
    play.phase = phase;
    frames(0, 20);
    EXPECT_EQ(play.wave_inited, 1);
  }
}

TEST_F(WavesTest, AMissStandsFortyOneFramesWithTheBlastClimbing) {
  for (int16_t i = 0; i < YOU_COUNT; i++) gbl_you[i].active = 1;
  // Buckets 1 and 2 are already gone, so this miss costs the last bucket and must end the game.
  play.buckets_lost = 2;
  gbl_you[1].active = gbl_you[2].active = 0;
  run_wave(1);
  play.bomb_count = 0;  // no more drops: one bomb, far from the buckets
  PlayObject* bomb = bomb_alloc();
  *bomb = object(40, 190, 0, 5);

  play_frame();  // 190 -> 195
  ASSERT_EQ(play.phase, PHASE_RUNNING);
  int frames = 0;
  // The cap of 100 frames stops a miss that never ends from looping forever.
  do {
    play_frame();
    frames++;
    // Once the miss phase is over, frames holds the number of frames it ran.
    if (play.phase != PHASE_MISS) break;
    EXPECT_EQ(bomb->y, 199);
    // The blast rises 10 pixels a frame from 200 and stops at 0, which it reaches on frame 20; the
    // miss itself goes on until frame 41.
    EXPECT_EQ(play.blast_y, std::max(0, 200 - 10 * frames));
    // The explosion covers the bomb from the frame after the hit on.
    EXPECT_EQ(marker_at(40, 199), frames == 1 ? SHP_BOMB + (bomb->anim & 15) : SHP_EXPLOSION);
  } while (frames < 100);
  EXPECT_EQ(frames, 41);
  EXPECT_EQ(play.gameover, 1);  // the third bucket: over in the same frame
  EXPECT_EQ(bomb->active, 0);
}
