// Keys during play: F2 shows the hall of fame, F10 ends the game, A, B and
// C set the sensitivity.
#include "game/ingame.h"

#include <vector>

#include "game/config.h"
#include "game/mode.h"
#include "graphics/display.h"
#include "graphics/screen.h"
#include "halloffame/hiscs_file.h"
#include "input/keyboard.h"
#include "support/game.h"

class InGameKeysTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    keyb_install();
  }
};

TEST_F(InGameKeysTest, KeysAreSeenEvenAfterTheirRelease) {
  const struct {
    const char* held;  // a modifier held down, or null
    const char* key;
    int16_t sens, gameover;
  } cases[] = {{nullptr, "c", 2, 0}, {nullptr, "b", 1, 0}, {nullptr, "a", 0, 0},
               {"lalt", "c", 5, 0},  {"lctrl", "b", 5, 0}, {nullptr, "f10", 5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    cfg_record.mouse_sens = 5;
    play.gameover = 0;
    if (c.held) press(c.held);
    tap(c.key);
    settle();
    ingame_keys();
    EXPECT_EQ(cfg_record.mouse_sens, c.sens);
    EXPECT_EQ(play.gameover, c.gameover);
    if (c.held) {
      release(c.held);
    } else {
      // Taken once: the press is consumed.
      cfg_record.mouse_sens = 5;
      play.gameover = 0;
      ingame_keys();
      EXPECT_EQ(cfg_record.mouse_sens, 5);
      EXPECT_EQ(play.gameover, 0);
    }
    keyb_remove();  // a fresh key table for the next case
    keyb_install();
  }
}

TEST_F(InGameKeysTest, AKeyThatReachedTheBiosGivesThePlayHandlerBack) {
  tap("scrolllock");  // hands the keyboard to the BIOS
  settle();
  ASSERT_EQ(keyb_installed(), 0);
  tap("x");
  settle();
  ingame_keys();
  EXPECT_EQ(keyb_installed(), 1);
  tap("f10");
  settle();
  ingame_keys();
  EXPECT_EQ(play.gameover, 1);
}

TEST_F(InGameKeysTest, F2ShowsTheHallOfFameAndGivesThePlayFieldBack) {
  // The table waits for a key; the play goes on after it.
  boot_script("wait 40\nkey esc\nwait 20\n");
  mode_select(0);
  vga_target_screen();  // where a frame leaves the target
  std::vector<uint8_t> field(vdr_backbuffer(), vdr_backbuffer() + 64000);
  for (int i = 0; i < 64000; i++) vga()[i] = 0;  // a screen behind the field
  keyb_install();
  tap("f2");
  settle();

  ingame_keys();
  EXPECT_GE(ticks(), 40u) << "the table was up until the key";
  EXPECT_EQ(std::vector<uint8_t>(vga(), vga() + 64000), field);
  EXPECT_EQ(keyb_installed(), 1);
  EXPECT_EQ(key_table[SC_F2], 0);
  hiscs_read();
  EXPECT_EQ(hiscs_games, 0u);  // shown, not counted
}
