// Keys during play: F10 ends the game, A, B and C set the sensitivity.
#include "game/ingame.h"

#include "game/config.h"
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
