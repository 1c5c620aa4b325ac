// SPDX-License-Identifier: GPL-3.0-or-later
// The title screen in-process: the idle bomber, a held button, the
// zooming bomb.
#include "game/title.h"

#include <algorithm>
#include <cstring>

#include "game/bomber.h"
#include "game/config.h"
#include "game/mode.h"
#include "graphics/display.h"
#include "input/tick.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "support/game.h"

namespace {

int taunts_so_far() {
  int n = 0;
  for (int16_t t = 0; t < MAXTAUNTS; t++) n += taunt_uses(t);
  return n;
}

uint64_t first_taunt_tick;
void watch_taunts() {
  if (first_taunt_tick == 0 && taunts_so_far() > 0) first_taunt_tick = machine_ticks();
}

}  // namespace

class TitleTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    use_game_data();
  }
  // Replaces the three title bombs with one shape of this size, every pixel
  // colour 77.
  static void title_bomb_shape(int16_t w, int16_t h) {
    Shape* s = static_cast<Shape*>(farmalloc(uint32_t(sizeof(Shape) + w * h)));
    s->hot_x = s->hot_y = 0;
    s->body.width = w;
    s->body.height = h;
    std::memset(s->body.pixels, 77, size_t(w) * size_t(h));
    for (int n = 0; n < 3; n++) game_art.shapes[SHP_TITLE_BOMB + n] = s;
  }
};

TEST_F(TitleTest, TheIdleBomberWaitsUntilThePointerRests) {
  // The pointer wiggles for 44 seconds, then rests; Enter plays at the end.
  std::string script = "wait 20\n";
  for (int i = 0; i < 400; i++) script += "mouse move 2 0\nwait 1\nmouse move -2 0\nwait 1\n";
  const uint64_t rest = 20 + 800;
  script += "wait 200\nkey enter\nwait 20\n";
  boot_script(script);
  use_game_data();
  first_taunt_tick = 0;
  idle_add(watch_taunts);
  title_screen();

  // Three changes of the seconds clock take the count from 3 to 0; the
  // fourth starts the voice and the bomb.
  ASSERT_GT(first_taunt_tick, rest);
  EXPECT_GE(first_taunt_tick - rest, 54u);  // 3 s
  EXPECT_LE(first_taunt_tick - rest, 74u);  // 4 s
  EXPECT_EQ(taunts_so_far(), 1);
  EXPECT_EQ(taunt_timer(), 0);  // the voice alone, no text
}

TEST_F(TitleTest, AHeldButtonActsOnceAndANewPressIsNeeded) {
  // Press on the mode button and hold it through the rebuilt screen, whose
  // pointer starts on the play button.
  boot_script("wait 20\nmouse to 230 114\nwait 2\nmouse down left\nwait 120\nmouse up left\n"
              "wait 5\nkey enter\nwait 20\n");
  use_game_data();
  uint64_t start = ticks();
  title_screen();
  EXPECT_EQ(mode_extended, 1);   // toggled once
  EXPECT_GT(ticks() - start, 140u);  // only Enter ended it
  EXPECT_EQ(title_entries(), 1);  // the rebuild is not a new entry
}

TEST_F(TitleTest, TheZoomingBombGrowsForFortySixTicksThenVanishes) {
  for (auto [w, h] : {std::pair<int16_t, int16_t>{16, 16}, {400, 300}}) {
    SCOPED_TRACE(w);
    title_bomb_shape(w, h);
    vdr_clear(0);
    vdr_flush(1);
    uint64_t start = ticks();
    title_bombs();
    EXPECT_GE(ticks() - start, 45u);  // 46 tick waits, the first maybe at once
    EXPECT_LE(ticks() - start, 47u);
    // Gone from the back buffer and the screen at the end.
    EXPECT_EQ(std::count(vdr_backbuffer(), vdr_backbuffer() + 64000, 77), 0);
    EXPECT_EQ(std::count(vga(), vga() + 64000, 77), 0);
  }
}

TEST_F(TitleTest, EachStepOfTheZoomIsFiveFourthsAsWideAsHigh) {
  title_bomb_shape(16, 16);
  // The size of what the screen shows, each time it changes.
  static std::vector<std::pair<int, int>> sizes;
  sizes.clear();
  idle_add([] {
    int x1 = 320, y1 = 200, x2 = -1, y2 = -1;
    for (int i = 0; i < 64000; i++) {
      if (machine_vga()[i] != 77) continue;
      x1 = std::min(x1, i % 320);
      x2 = std::max(x2, i % 320);
      y1 = std::min(y1, i / 320);
      y2 = std::max(y2, i / 320);
    }
    std::pair<int, int> size{x2 - x1 + 1, y2 - y1 + 1};
    if (x2 >= 0 && (sizes.empty() || sizes.back() != size)) sizes.push_back(size);
  });
  title_bombs();

  // A step is drawn over the last one, so the screen shows the newest; the
  // last step is seen only by its tick, before the bomb goes.
  std::vector<std::pair<int, int>> want;
  for (int s = 8; s < 188; s += 4) {
    std::pair<int, int> size{(16 * s * 5) >> 8, (16 * s * 4) >> 8};
    if (want.empty() || want.back() != size) want.push_back(size);
  }
  EXPECT_EQ(sizes, want);
}
