// SPDX-License-Identifier: GPL-3.0-or-later
// The dialogs in the running program, headless: the exit confirmation on
// Esc during a game and the F5 audio menu, with the settings file they
// leave and shots of both.
#include <filesystem>
#include <string>
#include <vector>

#include "support/machine.h"
#include "support/program.h"

#ifdef FIZZPOP_EXE

namespace {

namespace fs = std::filesystem;

const char* const PLAYING = "key enter\nwait 30\n";  // the play field, waiting for the first wave
const char* const ON_TITLE = "mouse to 320 100\nwait 2\n";  // the title's pointer in the middle

struct Box {
  int x, y, w, h;
  bool has(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

const Box NOWHERE = {0, 0, 0, 0};
// The buckets at the start of a game, which shimmer from frame to frame.
const Box BUCKETS = {136, 130, 48, 50};

// Pixels that differ between two shots: inside the box and outside it,
// leaving out what moves by itself.
struct Changes {
  int inside = 0, outside = 0;
};

Changes changes(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Box& box,
                const Box& lively) {
  Changes c;
  for (int i = 0; i < 64000; i++) {
    int x = i % 320, y = i / 320;
    if (a[i] == b[i] || lively.has(x, y)) continue;
    (box.has(x, y) ? c.inside : c.outside)++;
  }
  return c;
}

class DialogsScenario : public MachineTest {
 protected:
  // Runs the program in a copy of the data folder, shots in the test's folder.
  Outcome run(const std::string& script) {
    folder_ = dir() + "/game";
    fs::remove_all(folder_);  // each run starts from the data alone
    copy_game_data(folder_);
    return run_program({.exe = FIZZPOP_EXE,
                        .folder = folder_,
                        .script = script,
                        .script_file = dir() + "/input.script",
                        .vars = {{"FIZZPOP_SHOTS", dir()},
                                 {"FIZZPOP_EPOCH", "946728000"},
                                 {"TZ", "UTC"},
                                 {"_DEBUG", "5"}},
                        .output = dir() + "/stdout"});
  }

  std::string file(const std::string& name) const { return slurp(folder_ + "/" + name); }
  // A shot's 320 x 200 pixels; none when it cannot be read.
  std::vector<uint32_t> shot(const std::string& name) const {
    Shot s = read_shot(dir() + "/" + name + ".png");
    return s.w == 320 && s.h == 200 ? s.px : std::vector<uint32_t>{};
  }
  uint16_t audio_flags() const {
    std::string cfg = file("fizzpop.cfg");
    return cfg.size() == 698 ? uint16_t(uint8_t(cfg[24]) | uint8_t(cfg[25]) << 8) : 0xFFFF;
  }
  bool logged(const std::string& start) const {
    for (const std::string& line : lines_of(file("debug.out")))
      if (line.rfind(start, 0) == 0) return true;
    return false;
  }

 private:
  std::string folder_;
};

const Box EXIT_BOX = {68, 68, 184, 64};
const Box AUDIO_BOX = {76, 68, 168, 64};

}  // namespace

TEST_F(DialogsScenario, EscDuringAGameThenNoGoesOnWithTheGame) {
  // The wave waits for the mouse button, so the field stands still until
  // the button after the No starts it.
  Outcome r = run(std::string(TITLE_READY) + PLAYING +
                  "shot playing\nkey esc\nwait 10\nshot exit_confirmation\n"
                  "key n\nwait 10\nshot back\nmouse down left\nwait 20\nmouse up left\n"
                  "key esc\nwait 10\nkey y\nwait 20\nkey space\nwait 10\n");
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<uint32_t> playing = shot("playing"), asked = shot("exit_confirmation"), back = shot("back");
  ASSERT_FALSE(playing.empty());
  ASSERT_FALSE(asked.empty());
  ASSERT_FALSE(back.empty());
  Changes shown = changes(playing, asked, EXIT_BOX, BUCKETS);
  EXPECT_GT(shown.inside, 184 * 64 / 2);
  EXPECT_EQ(shown.outside, 0);
  // All gone, and the buckets where they were, though the dialog's pointer
  // went to its No button.
  Changes left = changes(playing, back, EXIT_BOX, BUCKETS);
  EXPECT_EQ(left.inside + left.outside, 0);
  EXPECT_TRUE(logged("Starting new wave"));  // the game went on after the No
}

TEST_F(DialogsScenario, EscThenYesSaysGoodbyeWithTheSettingsSaved) {
  Outcome r = run(std::string(TITLE_READY) + "key b\n" + PLAYING +
                  "key esc\nwait 10\nkey y\nwait 20\nshot goodbye\nkey space\nwait 10\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(slurp(dir() + "/goodbye.txt").find("Thank you for playing Fizzpop!!"), std::string::npos);
  std::string cfg = file("fizzpop.cfg");
  ASSERT_EQ(cfg.size(), 698u);
  EXPECT_EQ(cfg[80], 1);  // sensitivity B, set before the game
}

TEST_F(DialogsScenario, AudioMenuEntriesAreSavedAtExit) {
  struct Case {
    const char* where;  // what leads to F5: on the title, the pointer goes under the box
    const char* key;
    uint16_t word;
    Box lively;
  } cases[] = {
      {ON_TITLE, "0", 2, NOWHERE},
      {ON_TITLE, "1", 5, NOWHERE},
      {PLAYING, "2", 3, BUCKETS},
      {PLAYING, "3", 1, BUCKETS},
      {PLAYING, "esc", 1, BUCKETS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.where) + c.key);
    Outcome r = run(std::string(TITLE_READY) + c.where +
                    "shot before\nkey f5\nwait 10\nshot audio_menu\nkey " + c.key +
                    "\nwait 20\nshot after\nkey esc\nwait 10\nkey y\nwait 20\nkey space\nwait 10\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(audio_flags(), c.word);
    std::vector<uint32_t> before = shot("before"), menu = shot("audio_menu"), after = shot("after");
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(menu.empty());
    ASSERT_FALSE(after.empty());
    Changes shown = changes(before, menu, AUDIO_BOX, c.lively);
    EXPECT_GT(shown.inside, 168 * 64 / 2);
    EXPECT_EQ(shown.outside, 0);
    Changes left = changes(before, after, AUDIO_BOX, c.lively);
    EXPECT_EQ(left.inside + left.outside, 0);
  }
}

#endif
