// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and the spine of the main loop, run in-process on the real
// data: the logo's timing, the missing-logo hint, the game-over screen,
// and a whole run ended by a close request.
#include "game/game_main.h"

#include <algorithm>
#include <vector>

#include "diag/abort.h"
#include "game/config.h"
#include "game/mode.h"
#include "halloffame/hiscs_file.h"
#include "halloffame/hiscs_screen.h"
#include "input/keyboard.h"
#include "input/tick.h"
#include "graphics/screen.h"
#include "platform/machine.h"
#include "support/game.h"

namespace {

// The DAC as the logo left it, and the last tick at which it still showed
// that: the wait ends where the fade-out begins (give or take the first
// steps of the fade, which write the same palette again).
uint8_t logo_dac[768];
uint64_t logo_last_tick;

void watch_logo() {
  if (std::equal(logo_dac, logo_dac + 768, machine_dac())) logo_last_tick = machine_ticks();
}

}  // namespace

class GameMainTest : public GameTest {
 protected:
  // Ticks the logo stays on after its fade-in, with this input.
  uint64_t logo_ticks(const std::string& script) {
    boot_script(script);
    use_game_data();
    logo_show();
    std::copy(machine_dac(), machine_dac() + 768, logo_dac);
    uint64_t start = ticks();
    idle_add(watch_logo);
    logo_wait();
    return logo_last_tick - start;
  }
};

TEST_F(GameMainTest, TheLogoStaysFiftyToAHundredTicks) {
  const struct {
    const char* script;
    uint64_t least, most;
  } cases[] = {
      {"wait 200\n", 100, 104},                     // nobody there
      {"wait 3\nkey space\nwait 200\n", 100, 104},  // too early: dropped
      {"down space\nwait 300\n", 50, 54},           // held from the start
      {"wait 80\nkey space\nwait 200\n", 72, 76},   // ends at the next tick
  };
  for (const auto& c : cases) {
    uint64_t t = logo_ticks(c.script);
    EXPECT_GE(t, c.least) << c.script;
    EXPECT_LE(t, c.most) << c.script;
    EXPECT_EQ(video_mode(), 0x13);
    EXPECT_EQ(std::count(vga(), vga() + 64000, 0), 64000);
    EXPECT_TRUE(std::equal(pal_default, pal_default + 768, machine_dac()));
    EXPECT_FALSE(key_waiting());  // whatever was pressed is gone
  }
}

TEST_F(GameMainTest, WithoutTheLogoAHintAndStatusOne) {
  boot_script("wait 5\nkey space\n");
  DosExit e = run_to_exit([] { logo_show(); });
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(video_mode(), 0x03);
  EXPECT_NE(e.output.find("Problem!  Unable to access file 'zemo.lcr'."), std::string::npos)
      << e.output;
  EXPECT_NE(e.output.find("Thank you!! (Press Any Key)"), std::string::npos);
  EXPECT_GE(ticks(), 5u);  // it waited for the key
}

namespace {

// The last screen seen wholly red (the first and the last pixel of it).
std::vector<uint8_t> shown_while_waiting;
void keep_screen() {
  if (machine_vga()[0] == 4 && machine_vga()[63999] == 4)
    shown_while_waiting.assign(machine_vga(), machine_vga() + 64000);
}

}  // namespace

TEST_F(GameMainTest, GameOverShowsItsScreenFor36Ticks) {
  shown_while_waiting.clear();
  idle_add(keep_screen);
  play.gameover = 1;
  uint64_t start = ticks();
  game_over();
  // 36 waits for a tick change (the first may end at the next change,
  // less than a tick away), and a little for the fills of the screen.
  EXPECT_GE(ticks() - start, 35u);
  EXPECT_LE(ticks() - start, 40u);
  EXPECT_EQ(std::count(vga(), vga() + 64000, 0), 64000);
  EXPECT_EQ(vga_target, vga_visible);

  // The words in white on red at column 12, row 12 of the 8x8 font.
  ASSERT_EQ(shown_while_waiting.size(), 64000u);
  int white = 0;
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      uint8_t c = shown_while_waiting[y * 320 + x];
      bool in_words = x >= 88 && x < 88 + 19 * 8 && y >= 88 && y < 96;
      if (!in_words) {
        ASSERT_EQ(c, 4) << x << "," << y;
      }
      white += c == 15;
    }
  EXPECT_GT(white, 50);

  // Any other code goes straight to black.
  play.gameover = 2;
  start = ticks();
  game_over();
  EXPECT_LE(ticks() - start, 1u);
}

TEST_F(GameMainTest, ACheatedGameIsRecordedAsNothingButShownAsPlayed) {
  for (int16_t cheated : {0, 1}) {
    SCOPED_TRACE(cheated);
    // A score of 5000 makes the Classic table: the player is asked a name.
    boot_script(std::string("wait 40\n") + (cheated ? "" : "type \"Ann\\n\"\nwait 40\n") +
                "key x\nwait 40\n");
    std::remove("fpc.dat");
    mode_select(0);
    play.score = 5000;
    play.wave = 7;
    play.cheated = cheated;
    hall_of_fame();
    EXPECT_EQ(hiscs_last_score, 5000);  // the table was shown with the real game
    EXPECT_EQ(hiscs_last_wave, 7);

    hiscs_read();
    EXPECT_EQ(hiscs_games, 1u);
    bool listed = false;
    for (int16_t i = 0; i < HISCS_SLOTS; i++) listed |= hiscs[i].score == 5000 && hiscs[i].wave == 7;
    EXPECT_EQ(listed, !cheated);
  }
}

TEST_F(GameMainTest, AClosedWindowEndsAGameAsAnExitDoesWithoutTheWait) {
  // The whole program from a fresh start, not the test's set-up.
  ModuleTest::boot_script(
      "wait 140\nkey enter\nwait 30\nmouse down left\nwait 40\nkey c\nwait 20\n",
      {{"_DEBUG", "5"}});
  use_game_data();
  DosExit e = run_to_exit(GameMain);
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(video_mode(), 0x03);
  EXPECT_NE(e.output.find("Thank you for playing Fizzpop!!"), std::string::npos) << e.output;
  EXPECT_EQ(e.output.find("Press any key"), std::string::npos);
  EXPECT_EQ(keyb_installed(), 0);

  // The settings were saved with the sensitivity chosen during play.
  std::string cfg = read_file("fizzpop.cfg");
  ASSERT_EQ(cfg.size(), 698u);
  EXPECT_EQ(cfg[80], 2);
  std::string log = read_file("debug.out");
  EXPECT_NE(log.find("Starting new wave"), std::string::npos) << log;
}
