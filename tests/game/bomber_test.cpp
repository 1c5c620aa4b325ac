// SPDX-License-Identifier: GPL-3.0-or-later
// The bomber: when it drops, where it walks, which way bombs fly, and its
// taunts.
#include "game/bomber.h"

#include <algorithm>
#include <cstring>

#include "game/bombs.h"
#include "game/waves.h"
#include "graphics/display.h"
#include "support/game.h"

// Fixture for the bomber tests, adding one helper that counts the bomb slots in use.
class BomberTest : public GameTest {
 protected:
  // Sums the active flags of every slot, so a rise between two calls marks a drop in that frame;
  // this counts right only while active holds 0 or 1.
  static int bombs_in_use() {
    int n = 0;
    for (int16_t i = 0; i < BOMB_COUNT; i++) n += gbl_bombs[i].active;
    return n;
  }
};

TEST_F(BomberTest, DropsAtOnceThenEveryDroprateAndOneFrames) {
  run_wave(2);  // 10 bombs, droprate 14, no craziness
  gbl_criminal->x = 150;
  gbl_criminal->dx = 2;
  std::vector<int> drops;
  std::string poses;
  for (int frame = 0; frame < 60; frame++) {
    int before = bombs_in_use();
    move_criminal();
    if (bombs_in_use() > before) drops.push_back(frame);
    poses += gbl_criminal->shape == 521 ? 'd' : gbl_criminal->shape == 501 ? 'w' : '?';
  }
  // A drop happens every 15 frames, one more than the droprate of 14, so 60 frames give four drops
  // and leave 10 - 4 = 6 bombs.
  EXPECT_EQ(drops, (std::vector<int>{0, 15, 30, 45}));
  EXPECT_EQ(play.bomb_count, 6);
  // The dropping pose in the frame of a drop and the five after it.
  EXPECT_EQ(poses.substr(0, 16), "ddddddwwwwwwwwwd");

  const PlayObject& first = gbl_bombs[0];
  // The new bomb starts at y 61 and falls 2 pixels a frame with no sideways motion.
  EXPECT_EQ(first.y, 61);
  EXPECT_EQ(first.dy, 2);
  EXPECT_EQ(first.dx, 0);
  EXPECT_EQ(first.x, 152);  // where the bomber stood after that frame's step
}

TEST_F(BomberTest, ADropWithEverySlotBusyIsSkipped) {
  run_wave(3);  // droprate 14
  for (int16_t i = 0; i < BOMB_COUNT; i++) gbl_bombs[i].active = 1;
  move_criminal();
  EXPECT_EQ(play.bomb_count, 10);
  // The drop is skipped and bomb_count stays 10, but the timer still restarts.
  EXPECT_EQ(gbl_criminal->timer, 0);  // reset all the same

  // Freeing slot 7 has no effect until the next drop is due: 14 further calls leave it empty, and
  // the 15th fills it and spends one bomb.
  gbl_bombs[7].active = 0;
  for (int frame = 1; frame <= 14; frame++) {
    move_criminal();
    EXPECT_EQ(gbl_bombs[7].active, 0) << frame;
  }
  move_criminal();
  EXPECT_EQ(gbl_bombs[7].active, 1);
  EXPECT_EQ(play.bomb_count, 9);
}

TEST_F(BomberTest, TurnsAtTheEndsOfItsWalk) {
  const struct {
    int16_t x, dx, want_x, want_dx;
  } cases[] = {{299, 3, 300, -3}, {21, -3, 20, 3}, {150, -3, 147, -3}, {300, -3, 297, -3}};
  for (const auto& c : cases) {
    run_wave(3);
    play.bomb_count = 5;
    gbl_criminal->timer = 0;
    gbl_criminal->x = c.x;
    gbl_criminal->dx = c.dx;
    move_criminal();
    EXPECT_EQ(gbl_criminal->x, c.want_x) << c.x;
    EXPECT_EQ(gbl_criminal->dx, c.want_dx) << c.x;
  }
}

TEST_F(BomberTest, CrazinessTurnsAndPausesOnlyFromWaveFour) {
  for (int16_t wave : {1, 3, 12}) {
    run_wave(wave);
    // Enough bombs that the bomber never runs out during the 400 frames.
    play.bomb_count = 100;
    gbl_criminal->x = 160;
    int turns = 0, pauses = 0;
    for (int frame = 0; frame < 400; frame++) {
      int16_t x = gbl_criminal->x, dx = gbl_criminal->dx;
      gbl_criminal->timer = 0;  // no drops, just walking
      move_criminal();
      // A turn or a stop at 20 or 300 belongs to the walk's ends, so only moves away from the
      // walls count as craziness.
      bool at_wall = gbl_criminal->x == 20 || gbl_criminal->x == 300;
      if (gbl_criminal->dx != dx && !at_wall) turns++;
      if (gbl_criminal->x == x && !at_wall) pauses++;
    }
    if (wave < 4) {
      EXPECT_EQ(turns + pauses, 0) << wave;
    } else {
      EXPECT_GT(turns, 0);
      EXPECT_GT(pauses, 0);
    }
  }
}

TEST_F(BomberTest, StopsWithTheDroppingPoseWhenOutOfBombs) {
  for (int16_t wave : {5, 6}) {
    run_wave(wave);
    // With no bombs left the bomber must not move, and the shape it shows must also be drawn at
    // its spot.
    play.bomb_count = 0;
    gbl_criminal->x = 100;
    for (int frame = 0; frame < 30; frame++) move_criminal();
    EXPECT_EQ(gbl_criminal->x, 100);
    EXPECT_EQ(gbl_criminal->shape, wave == 6 ? 521 : 520);
    EXPECT_EQ(marker_at(100, 43), gbl_criminal->shape);
  }
}

TEST_F(BomberTest, StandsStillAndGloatsDuringAMiss) {
  run_wave(7);
  gbl_criminal->x = 100;
  // In a miss it neither walks nor drops, and shows shape 541.
  play.phase = PHASE_MISS;
  move_criminal();
  EXPECT_EQ(gbl_criminal->x, 100);
  EXPECT_EQ(gbl_criminal->shape, 541);
  EXPECT_EQ(bombs_in_use(), 0);
}

TEST_F(BomberTest, OnlyExtendedModeThrowsBombsSideways) {
  for (uint8_t mode : {0, 1}) {
    cfg_record.game_mode = mode;
    std::vector<int> dxs;
    for (int round = 0; round < 50; round++) {
      run_wave(16);  // craziness 4
      gbl_criminal->x = 160;
      move_criminal();
      // Slot 0 holds the single bomb dropped in a freshly started wave, so 50 rounds sample 50
      // first throws.
      dxs.push_back(gbl_bombs[0].dx);
    }
    auto [lo, hi] = std::minmax_element(dxs.begin(), dxs.end());
    if (mode == 0) {
      EXPECT_EQ(*lo, 0);
      EXPECT_EQ(*hi, 0);
    } else {
      EXPECT_GE(*lo, -4);
      EXPECT_LE(*hi, 4);
      EXPECT_LT(std::count(dxs.begin(), dxs.end(), 0), 50);
    }
  }
}

TEST_F(BomberTest, TauntsOnTheirWavesInExtendedModeOnly) {
  for (uint8_t mode : {0, 1}) {
    cfg_record.game_mode = mode;
    std::string taunted;
    for (int16_t wave = 1; wave <= 24; wave++) {
      // Resetting before each wave keeps a taunt from one wave from carrying over; a timer of 45
      // with a current text marks a taunt just begun.
      bomber_reset();
      ready_wave(wave);
      if (taunt_timer() == 45 && taunt_current() >= 0) taunted += std::to_string(wave) + " ";
    }
    EXPECT_EQ(taunted, mode ? "5 10 13 15 17 19 20 21 22 23 24 " : "") << int(mode);
  }

  // A taunt still on screen is not interrupted; a repeat taunts again.
  bomber_reset();
  ready_wave(5);
  int16_t first = taunt_current();
  // Clearing wave_inited makes initwave set the wave up again, here as wave 4.
  play.wave_inited = 0;
  play.wave = 4;
  initwave();
  EXPECT_EQ(taunt_current(), first);
  // 45 calls run the taunt out, so the next setup starts a new one at 45.
  for (int i = 0; i < 45; i++) taunts_show();
  play.wave_inited = 0;
  play.wave = 4;
  initwave();
  EXPECT_EQ(taunt_timer(), 45);
}

TEST_F(BomberTest, EveryTextIsUsedAsOftenAsAnyOther) {
  // After each of 100 picks, the most used and least used texts differ by at most one use.
  for (int n = 1; n <= 100; n++) {
    taunt_random();
    int16_t lo = taunt_uses(0), hi = lo;
    for (int16_t t = 1; t < MAXTAUNTS; t++) {
      lo = std::min(lo, taunt_uses(t));
      hi = std::max(hi, taunt_uses(t));
    }
    ASSERT_LE(hi - lo, 1) << n;
  }
  EXPECT_EQ(taunt_timer(), 0);  // the voice alone: no text
}

TEST_F(BomberTest, TheTauntFlashesInTheMiddleFor44Frames) {
  cfg_record.game_mode = 1;
  const int16_t chosen = 13;  // "Fizzpop!  I LOVE BOMBS!"
  ASSERT_EQ(std::strlen(taunt_text(chosen)), 23u);
  // Picks are random, so waves restart until text 13 comes up.
  do {
    bomber_reset();
    ready_wave(5);
  } while (taunt_current() != chosen);

  auto strip_ink = [](int x1, int x2) {
    int ink = 0;
    // Rows 96 to 103 hold one line of text; 23 characters at 8 pixels fill columns 67 through 250,
    // and all other columns must stay background.
    for (int y = 96; y <= 103; y++)
      for (int x = x1; x <= x2; x++) ink += vdr_backbuffer()[y * 320 + x] != BG;
    return ink;
  };
  for (int frame = 1; frame <= 44; frame++) {
    taunts_show();
    EXPECT_GT(strip_ink(67, 67 + 23 * 8 - 1), 0) << frame;
    EXPECT_EQ(strip_ink(0, 66) + strip_ink(67 + 23 * 8, 319), 0) << frame;
    EXPECT_EQ(vga_target, vga_visible);
  }
  // The 45th call ends the taunt and clears its strip.
  taunts_show();
  EXPECT_EQ(taunt_current(), -1);
  EXPECT_EQ(strip_ink(0, 319), 0);  // the strip is background again
}
