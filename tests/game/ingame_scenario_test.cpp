// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a player runs it, headless: the help text from play, from
// a dialog and from the title screen, the way back to the very frame the
// game was in, the joystick's calibration screen, and a cheated game.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "halloffame/hiscs_file.h"
#include "support/machine.h"
#include "support/program.h"

#ifdef FIZZPOP_EXE

namespace {

namespace fs = std::filesystem;

const char* const kStatus = "Use cursor keys to scroll UP/DOWN, press ESC to exit (File: README.TXT)";
const std::string kPlaying =  // logo, title, a game whose first wave is running
    "wait 130\nkey enter\nwait 30\nmouse down left\nwait 1\nmouse up left\nwait 20\n";

std::string pad(const std::string& s) { return (s + std::string(80, ' ')).substr(0, 80); }

class InGameScenario : public MachineTest {
 protected:
  // Runs the program in a copy of the data folder, its shots in a folder
  // of their own; returns the exit status.
  int run(const std::string& name, const std::string& script) {
    game_ = dir() + "/" + name;
    copy_game_data(game_);
    return run_program({.exe = FIZZPOP_EXE,
                        .folder = game_,
                        .script = script + "quit\n",
                        .script_file = game_ + "/input.script",
                        .vars = {{"FIZZPOP_SHOTS", "."},
                                 {"FIZZPOP_EPOCH", "946728000"},
                                 {"TZ", "UTC"},
                                 {"_DEBUG", "5"}},
                        .output = game_ + "/stdout"})
        .status;
  }

  std::string file(const std::string& name) const { return slurp(game_ + "/" + name); }
  bool exists(const std::string& name) const { return fs::exists(game_ + "/" + name); }
  std::vector<std::string> text_shot(const std::string& name) const { return lines_of(file(name + ".txt")); }

  // The help text as the viewer shows it from line `top` on.
  static void expect_help(const std::vector<std::string>& shot, size_t top) {
    std::vector<std::string> help = lines_of(slurp(std::string(FIZZPOP_SOURCE_DIR) + "/assets/readme.txt"));
    ASSERT_EQ(shot.size(), 25u);
    for (size_t r = 0; r < 24; r++)
      EXPECT_EQ(shot[r], pad(top + r < help.size() ? help[top + r] : "<<EOF>>")) << "row " << r + 1;
    EXPECT_EQ(shot[24], pad(kStatus));
  }

  std::string game_;
};

}  // namespace

TEST_F(InGameScenario, HelpDuringPlayReturnsToTheSameFrame) {
  const std::string help =
      "key f1\nwait 10\nshot help\nkey pgdn\nwait 10\nshot help_pgdn\nwait 80\nkey esc\n";
  ASSERT_EQ(run("with_help", kPlaying + help + "wait 6\nshot after\nwait 20\n"), 0) << file("stdout");
  expect_help(text_shot("help"), 0);
  expect_help(text_shot("help_pgdn"), 23);
  EXPECT_FALSE(exists("after.txt"));  // back on the graphics screen
  const std::string with_help = file("after.png");
  ASSERT_FALSE(with_help.empty());

  // The same game without the help, a shot after each of its next frames.
  // The picture a few frames after the help is one of them: the game stood
  // still for the hundred ticks the help was up.  (Which one depends on
  // how much of a tick the viewer and the screen's restoring took.)
  std::string frames;
  for (int i = 0; i < 10; i++) frames += "wait 1\nshot after" + std::to_string(i) + "\n";
  ASSERT_EQ(run("without_help", kPlaying + frames + "wait 20\n"), 0) << file("stdout");
  int same = -1;
  for (int i = 0; i < 10; i++)
    if (file("after" + std::to_string(i) + ".png") == with_help) same = i;
  EXPECT_GE(same, 0);
}

TEST_F(InGameScenario, HelpFromTheExitDialogAndTheTitleScreen) {
  const std::string script = kPlaying +
      // Esc during play asks to leave; F1 there shows the help.
      "key esc\nwait 10\nkey f1\nwait 10\nshot dialog_help\nkey esc\nwait 10\nshot dialog_again\n"
      "key n\nwait 10\n"
      // F10 ends the game; a key leaves the hall of fame for the title.
      "key f10\nwait 120\nkey x\nwait 60\n"
      "key e\nwait 10\nshot title_e\nkey esc\nwait 20\n"
      "key f1\nwait 10\nshot title_f1\nkey esc\nwait 20\n"
      // The help button: the fourth, at (197, 162), two driver units a pixel.
      "mouse to 394 162\nwait 2\nmouse down left\nwait 1\nmouse up left\nwait 10\nshot title_button\n"
      "key esc\nwait 20\n";
  ASSERT_EQ(run("help", script), 0) << file("stdout");
  for (const char* shot : {"dialog_help", "title_e", "title_f1", "title_button"}) {
    SCOPED_TRACE(shot);
    expect_help(text_shot(shot), 0);
  }
  EXPECT_FALSE(exists("dialog_again.txt"));  // the dialog's picture again
  EXPECT_TRUE(exists("dialog_again.png"));
}

TEST_F(InGameScenario, CalibrationScreenFromTitleAndPlay) {
  const std::string script =
      "wait 130\njoy x -0.5\njoy y 0.5\ndown lctrl\nkey enter\nup lctrl\nwait 10\nshot title_calibration\n"
      "key esc\nwait 3\nkey x\nwait 20\n"
      "key enter\nwait 30\ndown lctrl\ndown j\nwait 2\nup j\nup lctrl\nwait 10\nshot play_calibration\n"
      "key esc\nwait 3\nkey x\nwait 20\n";
  ASSERT_EQ(run("calibration", script), 0) << file("stdout");
  for (const char* name : {"title_calibration", "play_calibration"}) {
    SCOPED_TRACE(name);
    std::vector<std::string> shot = text_shot(name);
    ASSERT_EQ(shot.size(), 25u);
    EXPECT_EQ(shot[0], pad("Joystick Quick Calibration."));
    EXPECT_EQ(shot[7], pad("Calibration information is in the 'joystick.fp' file."));
    EXPECT_EQ(shot[9], pad("Move joystick to UPPER LEFT corner, press any key or button..."));
    EXPECT_EQ(shot[10], pad("  115,   305"));
  }
  // Esc left the calibration as it was; the exit wrote it.
  EXPECT_EQ(file("joystick.fp"),
            "; joystick calib data\r\n\r\nC0\r\nJ0 ; on/off\r\nP0201H ; portno\r\n"
            "L20\r\nT20\r\nR400\r\nB400\r\nX100\r\nY100\r\nZ210,210\r\n");
}

TEST_F(InGameScenario, CheatedGameGetsItsBucketsBackAndIsRecordedWithNothing) {
  // A Classic table of scores 0: any game with a catch would rank.
  fs::create_directories(dir() + "/cheat");
  hiscs_state_reset();
  hiscs_path = "cheat/fpc.dat";
  hiscs_def_start = hiscs_def_step = hiscs_def_min = 0;
  hiscs_open();

  // Catch a few bombs sweeping, miss some standing still, open the cheat
  // menu and take the buckets, then stand still to the end of the game.
  std::string script = "wait 130\nkey enter\nwait 30\nmouse down left\n";
  for (int sweep = 0; sweep < 16; sweep++)
    for (int step = 0; step < 12; step++) script += std::string("mouse move ") + (sweep % 2 ? "-12" : "12") + " 0\nwait 1\n";
  script += "mouse move 40 0\nwait 300\n";
  script += "down lalt\ndown f3\nwait 2\nup f3\nup lalt\nwait 5\nkey 1\nwait 1500\nkey x\nwait 60\n";
  ASSERT_EQ(run("cheat", script), 0) << file("stdout");

  std::vector<std::string> log = lines_of(file("debug.out"));
  auto count = [&](const std::string& start) {
    return std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
  };
  EXPECT_GT(count("sfx_play(20)") + count("sfx_play(21)"), 0);  // catches: a score above 0
  // Three buckets, and yet more than three misses: the menu gave them back.
  EXPECT_GT(count("failedwave"), 3);

  hiscs_state_reset();
  hiscs_path = "cheat/fpc.dat";
  hiscs_open();
  EXPECT_EQ(hiscs_games, 1u);
  for (int i = 0; i < HISCS_SLOTS; i++) EXPECT_EQ(hiscs[i].score, 0u) << i;
  EXPECT_EQ(hiscs[0].name[0], '\0');
}

#endif
