// SPDX-License-Identifier: GPL-3.0-or-later
// What mkdata built from assets/ loads: every picture decodes, and every
// shape number the game draws has a shape of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/play.h"
#include "graphics/artlist.h"
#include "graphics/picture.h"
#include "support/graphics.h"

namespace {

const std::string kData = FIZZPOP_DATA_DIR;

using GameData = GfxTest;

TEST_F(GameData, AllThreePicturesDecode) {
  for (const char* name : {"zemo.lcr", "fptitle.lcr", "fpplay.lcr"}) {
    rixfile_open((kData + "/" + name).c_str());
    std::vector<uint8_t> pal(768), screen(64000, 0xCD);
    rixfile_palette(pal.data());
    rixfile_decode(0, 0, 320, 200, screen.data());
    rixfile_close();
    for (uint8_t c : pal) EXPECT_LT(c, 64) << name;
    // The text colours 0..15 are the standard ones in every picture.
    EXPECT_EQ(pal[15 * 3], 63) << name;
    EXPECT_EQ(pal[14 * 3 + 2], 21) << name;
    EXPECT_EQ(pal[1 * 3 + 2], 42) << name;
    int used = 0;
    std::vector<bool> seen(256);
    for (uint8_t c : screen) used += !seen[c], seen[c] = true;
    EXPECT_GT(used, 8) << name << " decodes to more than a few colours";
  }
}

TEST_F(GameData, EveryShapeTheGameDrawsExists) {
  // Each of the game's shapes with the frames that follow it: the ten
  // digits, the five title buttons, the three title bombs, the eight
  // bucket and splash frames, the sixteen turns of a bomb, and the bomber's
  // two poses of each kind (even and odd waves).
  const struct {
    int16_t first, count;
  } runs[] = {
      {SHP_POINTER, 1},     {SHP_TITLE_POINTER, 1}, {SHP_DIGIT, 10},        {SHP_MARK_1, 1},
      {SHP_MARK_5, 1},      {SHP_MARK_10, 1},       {SHP_BUTTON, 5},        {SHP_TITLE_BOMB, 3},
      {SHP_BUCKET, 8},      {SHP_SPLASH, 8},        {SHP_BUCKET_ERASER, 1}, {SHP_BOMB, 16},
      {SHP_BOMBER_WALK, 2}, {SHP_BOMBER_DROP, 2},   {SHP_BOMBER_MISS, 2},   {SHP_EXPLOSION, 1},
  };
  std::vector<int16_t> numbers;
  for (const auto& run : runs)
    for (int16_t k = 0; k < run.count; k++) numbers.push_back(int16_t(run.first + k));

  artlist list = {};
  artlist_autotrim(1);
  artlist_load((kData + "/fp").c_str(), &list);
  EXPECT_EQ(list.hotspot, 1);
  for (int16_t n : numbers) {
    ASSERT_LT(n, list.maxshapes);
    Shape* s = artlist_shape(&list, n);
    ASSERT_NE(s, nullptr) << n;
    EXPECT_EQ(s, list.shapes[n]) << n << " falls back to slot 0";
    EXPECT_GT(s->body.width, 0) << n;
    EXPECT_GT(s->body.height, 0) << n;
  }
  // Digits and wave marks fit the status strip around their rows.
  std::vector<int16_t> strip = {SHP_MARK_1, SHP_MARK_5, SHP_MARK_10};
  for (int16_t d = 0; d < 10; d++) strip.push_back(int16_t(SHP_DIGIT + d));
  for (int16_t n : strip) EXPECT_LE(artlist_shape(&list, n)->body.height, 8) << n;
  artlist_free(&list);
}

}  // namespace
