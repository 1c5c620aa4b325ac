// SPDX-License-Identifier: GPL-3.0-or-later
// Bombs: slots, the catch window, walls, the ground, animation.
#include "game/bombs.h"

#include "support/game.h"

class BombsTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    run_wave(3);  // 3 points a bomb, fall speed 2
    play.bomb_count = 0;
    for (int16_t i = 0; i < YOU_COUNT; i++) gbl_you[i] = object();
    // Classic stack at x 160: index 0 on top.
    for (int16_t i = 0; i < YOU_COUNT; i++) {
      gbl_you[i].x = 160;
      gbl_you[i].y = int16_t(139 + 20 * i);
    }
  }
  static PlayObject* bomb_at(int16_t x, int16_t y, int16_t dx = 0, int16_t dy = 2) {
    PlayObject* b = bomb_alloc();
    *b = object(x, y, dx, dy);
    return b;
  }
};

TEST_F(BombsTest, SlotsAreTakenLowestFirstAndZeroed) {
  for (int16_t i = 0; i < BOMB_COUNT; i++) {
    gbl_bombs[i] = PlayObject{1, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  }
  EXPECT_EQ(bomb_alloc(), nullptr);
  gbl_bombs[12].active = 0;
  gbl_bombs[5].active = 0;
  PlayObject* b = bomb_alloc();
  ASSERT_EQ(b, &gbl_bombs[5]);
  EXPECT_EQ(b->x, 0);
  EXPECT_EQ(b->timer, 0);
  bombs_clear();
  for (int16_t i = 0; i < BOMB_COUNT; i++) EXPECT_EQ(gbl_bombs[i].shape, 0);
}

TEST_F(BombsTest, TheCatchWindowIncludesItsEdges) {
  // The bottom bucket (index 2) is at 160, 179: the window is x 138..182,
  // y 166..202 around 160, 184.  Only the bottom bucket is present here.
  gbl_you[0].active = gbl_you[1].active = 0;
  const struct {
    int16_t x, y;
    bool caught;
  } cases[] = {{138, 166, true},  {182, 202, true},  {160, 184, true},
               {137, 184, false}, {183, 184, false}, {160, 165, false}};
  for (const auto& c : cases) {
    bombs_clear();
    play.score = 0;
    gbl_you[2].timer = 0;
    PlayObject* b = bomb_at(c.x, c.y);
    move_bombs();
    EXPECT_EQ(b->caught, c.caught) << c.x << "," << c.y;
    EXPECT_EQ(b->active, !c.caught);
    EXPECT_EQ(play.score, c.caught ? 3 : 0);
    EXPECT_EQ(gbl_you[2].timer, c.caught ? 1 : 0);
    EXPECT_EQ(play.bombs_active, c.caught ? 0 : 1);
  }
}

TEST_F(BombsTest, TheLowerIndexGetsTheCatchOnce) {
  // y 152 is inside the windows of bucket 0 (144) and bucket 1 (164).
  PlayObject* b = bomb_at(150, 152);
  move_bombs();
  EXPECT_EQ(gbl_you[0].timer, 1);
  EXPECT_EQ(gbl_you[1].timer, 0);
  EXPECT_EQ(play.score, 3);

  // A caught bomb is not drawn but keeps its place and shape for the erase.
  EXPECT_EQ(b->active, 0);
  EXPECT_EQ(b->y, 154);
  EXPECT_EQ(b->shape, SHP_BOMB + (b->anim & 15));
  EXPECT_EQ(marker_at(150, 154), 0);
  move_bombs();
  EXPECT_EQ(play.score, 3);
}

TEST_F(BombsTest, WallsBounce) {
  gbl_you[0].active = gbl_you[1].active = gbl_you[2].active = 0;
  PlayObject* left = bomb_at(17, 80, -3);
  PlayObject* right = bomb_at(302, 80, 4);
  move_bombs();
  EXPECT_EQ(left->x, 16);
  EXPECT_EQ(left->dx, 3);
  EXPECT_EQ(right->x, 304);
  EXPECT_EQ(right->dx, -4);
  move_bombs();
  EXPECT_EQ(left->x, 19);
  EXPECT_EQ(right->x, 300);
}

TEST_F(BombsTest, TheFirstBombOnTheGroundStopsEverything) {
  gbl_you[0].active = gbl_you[1].active = gbl_you[2].active = 0;
  PlayObject* first = bomb_at(40, 195, 0, 12);
  PlayObject* second = bomb_at(80, 190, 0, 12);
  PlayObject* high = bomb_at(120, 100, 0, 12);
  move_bombs();
  EXPECT_EQ(play.phase, PHASE_MISS);
  EXPECT_EQ(play.miss_frames, 0);
  EXPECT_EQ(play.blast_y, 200);
  EXPECT_EQ(first->y, 199);
  EXPECT_EQ(marker_at(40, 199), SHP_BOMB + (first->anim & 15));
  // Later slots no longer move in that frame.
  EXPECT_EQ(second->y, 190);
  EXPECT_EQ(high->y, 100);
  EXPECT_EQ(play.bombs_active, 3);

  // Nothing moves during the miss; bombs under the blast line explode.
  play.blast_y = 150;
  move_bombs();
  EXPECT_EQ(second->y, 190);
  EXPECT_EQ(marker_at(40, 199), SHP_EXPLOSION);
  EXPECT_EQ(marker_at(80, 190), SHP_EXPLOSION);
  EXPECT_EQ(marker_at(120, 100), SHP_BOMB + (high->anim & 15));
}

TEST_F(BombsTest, OddAndEvenSlotsSpinOppositeWays) {
  gbl_you[0].active = gbl_you[1].active = gbl_you[2].active = 0;
  play.phase = PHASE_READY;  // standing bombs are animated all the same
  bomb_at(60, 80);
  bomb_at(100, 80);
  std::vector<int> even, odd;
  for (int frame = 0; frame < 17; frame++) {
    move_bombs();
    even.push_back(gbl_bombs[0].shape);
    odd.push_back(gbl_bombs[1].shape);
  }
  EXPECT_EQ(even[0], 315);
  EXPECT_EQ(even[1], 314);
  EXPECT_EQ(even[16], 315);
  EXPECT_EQ(odd[0], 301);
  EXPECT_EQ(odd[14], 315);
  EXPECT_EQ(odd[15], 300);
  EXPECT_EQ(gbl_bombs[0].y, 80);
}
