// What mkdata built from assets/ loads: every picture decodes, and every
// shape number the game draws has a shape of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/artlist.h"
#include "support/graphics.h"
#include "graphics/picture.h"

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
  std::vector<int16_t> numbers = {10, 11, 50, 51, 52, 240, 500, 501, 520, 521, 540, 541, 600};
  for (int16_t n = 20; n <= 29; n++) numbers.push_back(n);
  for (int16_t n = 100; n <= 104; n++) numbers.push_back(n);
  for (int16_t n = 150; n <= 152; n++) numbers.push_back(n);
  for (int16_t n = 200; n <= 207; n++) numbers.push_back(n);
  for (int16_t n = 220; n <= 227; n++) numbers.push_back(n);
  for (int16_t n = 300; n <= 315; n++) numbers.push_back(n);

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
  for (int16_t n : {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 50, 51, 52})
    EXPECT_LE(artlist_shape(&list, n)->body.height, 8) << n;
  artlist_free(&list);
}

}  // namespace
