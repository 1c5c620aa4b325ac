// SPDX-License-Identifier: GPL-3.0-or-later
// Keys during play: F10 ends the game, A, B and C set the sensitivity, J
// and Ctrl+J the joystick, F1 the help text, F2 the hall of fame, Alt+F3
// the cheat menu.
#include "game/ingame.h"

#include <algorithm>
#include <vector>

#include "game/config.h"
#include "game/mode.h"
#include "graphics/display.h"
#include "graphics/screen.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "support/game.h"
#include "support/text.h"

namespace {

// The screens the idle hook saw while a sub-screen was open.
std::vector<std::vector<uint8_t>> seen;
void keep_screen() {
  if (seen.size() < 300) seen.emplace_back(vga_visible, vga_visible + 64000);
}

}  // namespace

class InGameKeysTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    keyb_install();
    seen.clear();
  }

  // A fresh machine worked by the script, in play: mode 13h with the play
  // screen up, the play handler in.
  void play_with(const std::string& script) {
    boot_script(script + "\nwait 30\n");
    Regs r;
    r.x.ax = 0x0013;
    int86(0x10, r);
    vdr_dirtyall();
    vdr_flush(1);
    vga_target_screen();  // as between two frames
    keyb_install();
  }

  std::vector<uint8_t> screen() const { return std::vector<uint8_t>(vga(), vga() + 64000); }

  // Whether one of the screens seen shows text in white at text row r.
  static bool shown(int row, const std::string& text) {
    return std::any_of(seen.begin(), seen.end(), [&](const std::vector<uint8_t>& s) {
      return screen_text(s.data(), 0, row * 8, int(text.size()), 15) == text;
    });
  }
};

TEST_F(InGameKeysTest, KeysAreSeenEvenAfterTheirRelease) {
  const struct {
    const char* held;  // a modifier held down, or null
    const char* key;
    int16_t sens, gameover;
  } cases[] = {{nullptr, "c", 2, 0}, {nullptr, "b", 1, 0}, {nullptr, "a", 0, 0},
               {"lalt", "c", 5, 0},  {"lalt", "a", 5, 0},  {"lctrl", "b", 5, 0}, {nullptr, "f10", 5, 1}};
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

TEST_F(InGameKeysTest, JSwitchesTheJoystickOnlyWhileDown) {
  joy_init();
  joy_calibrated = 1;
  // Pressed and released before the frame looks: missed.
  tap("j");
  settle();
  ingame_keys();
  EXPECT_EQ(joy_enabled, 0);
  EXPECT_NE(key_table[SC_J], 0);

  for (int16_t expected : {1, 0}) {
    press("j");
    settle();
    ingame_keys();
    EXPECT_EQ(joy_enabled, expected);
    EXPECT_EQ(keyb_installed(), 1);
    EXPECT_EQ(key_table[SC_J], 0);
    release("j");
    settle();
  }
}

TEST_F(InGameKeysTest, CtrlJCalibratesWithoutSwitching) {
  play_with("wait 1\nup lctrl\nup j\nwait 3\nkey esc\nwait 3\nkey x");
  joy_init();
  std::vector<uint8_t> before = screen();
  press("lctrl");
  press("j");
  settle();
  ingame_keys();
  EXPECT_EQ(joy_enabled, 0);
  EXPECT_EQ(joy_calibrated, 0);
  EXPECT_EQ(video_mode(), 0x13);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(keyb_installed(), 1);
  EXPECT_EQ(key_table[SC_J], 0);
  EXPECT_EQ(key_table[SC_CTRL], 0);
}

TEST_F(InGameKeysTest, AltF3OpensTheCheatMenuF3AloneDoesNot) {
  play_with("wait 5\nkey 0");
  press("f3");
  settle();
  ingame_keys();
  EXPECT_EQ(play.cheated, 0);
  press("lalt");
  settle();
  ingame_keys();
  EXPECT_EQ(play.cheated, 1);
  EXPECT_EQ(keyb_installed(), 1);
}

TEST_F(InGameKeysTest, CheatMenuKeys) {
  struct Case {
    const char* keys;
    bool restored;
    int prompts;
  };
  const Case cases[] = {{"key 1", true, 1},    {"key 0", false, 1},    {"key esc", false, 1},
                        {"key space", false, 1}, {"key f3", false, 1}, {"key x\nwait 3\nkey 2\nwait 3\nkey 1", true, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    play_with(std::string("wait 5\n") + c.keys);
    gbl_you[0].active = 1;
    gbl_you[1].active = gbl_you[2].active = 0;
    play.buckets_lost = 2;
    play.bonus_buckets = 0;
    std::vector<uint8_t> before = screen();
    seen.clear();
    idle_add(keep_screen);

    cheat_menu();
    EXPECT_EQ(play.cheated, 1);
    EXPECT_EQ(gbl_you[2].active, c.restored ? 1 : 0);
    EXPECT_EQ(gbl_you[1].active, c.restored ? 1 : 0);
    EXPECT_EQ(play.buckets_lost, c.restored ? 0 : 2);
    EXPECT_EQ(play.bonus_buckets, 0);
    EXPECT_EQ(screen(), before);
    EXPECT_EQ(vga_target, vdr_backbuffer());
    EXPECT_EQ(keyb_installed(), 1);

    EXPECT_TRUE(shown(0, "Cheat Menu:"));
    EXPECT_TRUE(shown(3, "  1) Add 3 buckets"));
    EXPECT_TRUE(shown(5, "(score ineligible for hall of fame)"));
    for (int i = 0; i < 3; i++) EXPECT_EQ(shown(7 + 2 * i, "Select cheat:"), i < c.prompts) << i;
    EXPECT_EQ(shown(6 + 2 * c.prompts, "all buckets restored"), c.restored);
  }
}

TEST_F(InGameKeysTest, F1ShowsTheHelpTextAndComesBack) {
  std::ofstream(dir() + "/readme.txt", std::ios::binary) << "Fizzpop help\r\n\r\nsecond paragraph\r\n";
  play_with("wait 3\nshot help\nkey pgdn\nwait 10\nkey esc");
  tap("f1");
  settle();
  std::vector<uint8_t> before = screen();
  ingame_keys();
  EXPECT_EQ(video_mode(), 0x13);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(keyb_installed(), 1);
  EXPECT_EQ(key_table[SC_F1], 0);

  std::string help = read_file(dir() + "/help.txt");
  auto row = [&](int r) { return help.substr(size_t(r - 1) * 81, 80); };
  EXPECT_EQ(row(1), "Fizzpop help" + std::string(68, ' '));
  EXPECT_EQ(row(3), "second paragraph" + std::string(64, ' '));
  EXPECT_EQ(row(4), "<<EOF>>" + std::string(73, ' '));
  EXPECT_EQ(row(25).substr(0, 71), "Use cursor keys to scroll UP/DOWN, press ESC to exit (File: README.TXT)");
}

TEST_F(InGameKeysTest, F2ShowsTheHallOfFameAndRepaintsThePlayScreen) {
  play_with("wait 60\nkey esc");
  mode_select(0);
  // Whatever the screen showed, the play screen comes back from the back buffer.
  std::fill(vga(), vga() + 64000, uint8_t(7));
  seen.clear();
  idle_add(keep_screen);
  tap("f2");
  settle();
  uint64_t start = ticks();
  ingame_keys();
  EXPECT_GT(ticks() - start, 10u) << "the hall of fame waited for its key";
  EXPECT_TRUE(std::equal(vga(), vga() + 64000, vdr_backbuffer()));
  EXPECT_EQ(keyb_installed(), 1);
  EXPECT_EQ(key_table[SC_F2], 0);
  // The table was up meanwhile: its frame of "=" in the 6x8 font.
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::vector<uint8_t>& s) { return s[0] != 7; }));
}
