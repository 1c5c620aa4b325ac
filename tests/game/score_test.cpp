// SPDX-License-Identifier: GPL-3.0-or-later
// Score: extra buckets earned, banked and restored; the status line; the
// erase pass.
#include "game/score.h"

#include <algorithm>

#include "graphics/display.h"
#include "support/game.h"

class ScoreTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // Every bucket and the criminal-free state start from a default object, so each test sets only
    // the fields it checks.
    for (int16_t i = 0; i < YOU_COUNT; i++) gbl_you[i] = object();
    // With a factor of 1, add_score adds its argument unchanged, so 9990 plus 12 gives 10002.
    play.score_factor = 1;
  }
};

TEST_F(ScoreTest, ExtraBucketsComeAtEachStepAndFillTheLatestGap) {
  const struct {
    int32_t score, step, add;
    int16_t lost_before;
    int32_t want_score, want_next;
    int16_t want_bank, want_lost;
  } cases[] = {
      {9990, 10000, 12, 0, 10002, 20000, 1, 0},   // earned and banked
      {4999, 5000, 1, 0, 5000, 10000, 1, 0},      // the step itself counts
      {9990, 10000, 9, 0, 9999, 10000, 0, 0},
      {9990, 10000, 12, 1, 10002, 20000, 0, 0},   // earned and used at once
      {9990, 10000, 12, 2, 10002, 20000, 0, 1},
      {500, 10000, 30000, 0, 30500, 20000, 1, 0}, // one bucket per call at most
  };
  for (const auto& c : cases) {
    // The last lost_before buckets are inactive; with one lost, only the highest-numbered bucket
    // is off.
    for (int16_t i = 0; i < YOU_COUNT; i++) gbl_you[i].active = i < YOU_COUNT - c.lost_before;
    play.score = c.score;
    play.bonus_step = c.step;
    // The next threshold is the first multiple of the step above the score: 9990 / 10000 is 0,
    // giving 10000; 4999 / 5000 is 0, giving 5000.
    play.bonus_next = c.step * (c.score / c.step + 1);
    play.bonus_buckets = 0;
    play.buckets_lost = c.lost_before;
    // Tracing 9990 + 12 with two lost: 10002 passes 10000, the threshold moves to 20000, and the
    // earned bucket refills a gap at once, leaving one lost and none banked.
    add_score(c.add);
    SCOPED_TRACE(testing::Message() << c.score << "+" << c.add << " lost " << c.lost_before);
    EXPECT_EQ(play.score, c.want_score);
    EXPECT_EQ(play.bonus_next, c.want_next);
    EXPECT_EQ(play.bonus_buckets, c.want_bank);
    EXPECT_EQ(play.buckets_lost, c.want_lost);
    for (int16_t i = 0; i < YOU_COUNT; i++)
      EXPECT_EQ(gbl_you[i].active, i < YOU_COUNT - c.want_lost) << i;
  }
}

TEST_F(ScoreTest, ABankedBucketWaitsForTheNextLoss) {
  play.bonus_buckets = 2;
  play.buckets_lost = 0;
  // With nothing lost, the banked buckets are left untouched.
  add_score(0);
  EXPECT_EQ(play.bonus_buckets, 2);
  gbl_you[2].active = 0;
  play.buckets_lost = 1;
  // One loss takes one banked bucket and reactivates the bucket that was off.
  add_score(0);
  EXPECT_EQ(play.bonus_buckets, 1);
  EXPECT_EQ(play.buckets_lost, 0);
  EXPECT_EQ(gbl_you[2].active, 1);
}

TEST_F(ScoreTest, TheStatusLineShowsSixDigitsAndTheWavesPlayed) {
  const struct {
    int32_t score;
    const char* digits;  // what each of the six places shows, '.' for nothing
  } scores[] = {{0, ".....0"}, {123456, "123456"}, {1234567, "123456"}, {907, "...907"}};
  for (const auto& c : scores) {
    vdr_clear(0);
    play.score = c.score;
    play.wave = 1;
    show_status();
    std::string shown;
    for (int i = 0; i < 6; i++) {
      // The six digit places sit 16 pixels apart from x 112; a score of 1234567 still shows only
      // its first six digits.
      int at = marker_at(112 + 16 * i, 6);
      shown += at >= SHP_DIGIT && at < SHP_DIGIT + 10 ? char('0' + at - SHP_DIGIT) : '.';
    }
    EXPECT_EQ(shown, c.digits) << c.score;
  }

  // Wave marks: tens, fives and ones for the waves before this one.
  const struct {
    int16_t wave;
    std::vector<std::pair<int, int>> marks;  // x, shape
  } waves[] = {{1, {}},
               {17, {{10, 52}, {22, 51}, {32, 50}}},
               {4, {{10, 50}, {17, 50}, {24, 50}}},
               {26, {{10, 52}, {22, 52}, {34, 51}}}};
  for (const auto& w : waves) {
    vdr_clear(0);
    play.wave = w.wave;
    show_status();
    std::vector<std::pair<int, int>> marks;
    for (int x = 0; x < 112; x++)
      if (int at = marker_at(x, 5)) marks.push_back({x, at});
    EXPECT_EQ(marks, w.marks) << w.wave;
  }
}

TEST_F(ScoreTest, TheErasePassRestoresTheStatusLineAndEverySprite) {
  uint8_t* back = vdr_backbuffer();
  // The first 3200 bytes are the status line's ten rows of 320 pixels, which the erase pass must
  // overwrite.
  std::fill(back, back + 3200, 7);
  gbl_you[1].x = 100;
  gbl_you[1].y = 150;
  gbl_you[1].active = 0;  // lost buckets are erased too
  gbl_bombs[4] = object(60, 70);
  gbl_bombs[4].active = 0;
  gbl_bombs[4].caught = 1;
  gbl_bombs[4].shape = SHP_BOMB + 3;
  gbl_criminal->x = 200;
  gbl_criminal->y = 43;
  gbl_criminal->shape = 500;
  // A colour-9 pixel marks each sprite's position, so any sprite left unerased would keep one.
  for (auto [x, y] : {std::pair{100, 150}, {60, 70}, {200, 43}}) back[y * 320 + x] = 9;
  erase_all();
  EXPECT_EQ(std::count(back, back + 64000, 7), 0);
  EXPECT_EQ(std::count(back, back + 64000, 9), 0);
}
