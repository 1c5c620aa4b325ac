// SPDX-License-Identifier: GPL-3.0-or-later
// The program as a player runs it, headless, with an input script and the
// debug log on: whole games, the title screen's buttons and keys, the ends
// of a run.
#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/machine.h"
#include "support/program.h"

#ifdef FIZZPOP_EXE

namespace {

namespace fs = std::filesystem;

// One line of the log about a wave, read back.
struct WaveLine {
  enum Kind { INIT, FAILED, STARTED } kind;
  int wave = 0, count = 0, yspeed = 0, droprate = 0;
};

std::vector<WaveLine> wave_lines(const std::vector<std::string>& log) {
  std::vector<WaveLine> lines;
  std::smatch m;
  for (const std::string& l : log) {
    if (std::regex_match(l, m, std::regex(R"(initwave\(\); wave (\d+) starting\.\.\.)"))) {
      lines.push_back({WaveLine::INIT, std::stoi(m[1])});
    } else if (std::regex_match(l, m, std::regex(R"(bombs: count=(\d+), xspeed=0, yspeed=(\d+), points=\d+)"))) {
      lines.back().count = std::stoi(m[1]);
      lines.back().yspeed = std::stoi(m[2]);
    } else if (std::regex_match(l, m, std::regex(R"(criminal:  xspeed=\d+, craziness=\d+, droprate=(\d+))"))) {
      lines.back().droprate = std::stoi(m[1]);
    } else if (std::regex_match(l, m, std::regex(R"(failedwave\(\): redoing wave (\d+))"))) {
      lines.push_back({WaveLine::FAILED, std::stoi(m[1])});
    } else if (l.rfind("Starting new wave, freemem = ", 0) == 0) {
      lines.push_back({WaveLine::STARTED});
    }
  }
  return lines;
}

// What the log must say of the first waves: bombs, fall speed and drop
// interval, then fall speed and drop interval when the wave is played again
// after a miss.
struct WaveParams {
  int count, yspeed, droprate, yspeed_again, droprate_again;
};
const std::map<int, WaveParams> kWaves = {
    {1, {5, 1, 27, 1, 27}},  {2, {10, 2, 14, 2, 14}}, {3, {10, 2, 14, 2, 14}},
    {4, {15, 3, 10, 2, 14}}, {5, {15, 3, 10, 2, 14}}, {6, {20, 4, 8, 3, 10}},
    {7, {20, 4, 8, 3, 10}},  {8, {25, 5, 7, 3, 10}},
};

// Checks that the waves of one game follow each other by the rules: each
// next wave after a finished one, the same wave slower after a miss, and
// nothing after the third miss.  Returns the number of misses.
int check_game(const std::vector<WaveLine>& lines) {
  int misses = 0, wave = 0;
  bool repeat = false;
  for (size_t i = 0; i < lines.size(); i++) {
    const WaveLine& l = lines[i];
    if (l.kind == WaveLine::INIT) {
      EXPECT_LT(misses, 3) << "a wave after the game was over";
      EXPECT_EQ(l.wave, repeat ? wave : wave + 1);
      wave = l.wave;
      auto expected = kWaves.find(wave);
      if (expected == kWaves.end()) {
        ADD_FAILURE() << "wave " << wave << " is past the table";
      } else {
        const WaveParams& p = expected->second;
        EXPECT_EQ(l.count, p.count) << wave;
        EXPECT_EQ(l.yspeed, repeat ? p.yspeed_again : p.yspeed) << wave << (repeat ? " again" : "");
        EXPECT_EQ(l.droprate, repeat ? p.droprate_again : p.droprate)
            << wave << (repeat ? " again" : "");
      }
      repeat = false;
    } else if (l.kind == WaveLine::FAILED) {
      EXPECT_EQ(l.wave, wave);
      // The miss happened in a started wave.
      EXPECT_TRUE(i > 0 && lines[i - 1].kind == WaveLine::STARTED);
      misses++;
      repeat = true;
    }
  }
  return misses;
}

class GameScenario : public MachineTest {
 protected:
  // Runs the program in a copy of the data folder (or an empty one) with
  // the debug log in a file.
  Outcome run(const std::string& script, std::map<std::string, std::string> vars = {},
              bool with_data = true) {
    folder_ = dir() + "/game";
    if (with_data) copy_game_data(folder_);
    vars["FIZZPOP_SHOTS"] = dir();
    vars["FIZZPOP_EPOCH"] = "946728000";
    vars["TZ"] = "UTC";
    vars["_DEBUG"] = "5";
    return run_program({.exe = FIZZPOP_EXE,
                        .folder = folder_,
                        .script = script,
                        .script_file = dir() + "/input.script",
                        .vars = vars,
                        .output = dir() + "/stdout"});
  }

  std::string file(const std::string& name) const { return slurp(folder_ + "/" + name); }

 private:
  std::string folder_;
};

}  // namespace

TEST_F(GameScenario, AClassicGameWithTheMouseStillIsLostAfterThreeMisses) {
  // Now and then a key that play ignores takes the player past the hall of
  // fame's table once the game is over.
  std::string script = std::string(TITLE_READY) + "key enter\nwait 30\nmouse down left\n";
  for (int i = 0; i < 30; i++) script += "wait 200\nkey x\n";
  Outcome r = run(script);
  ASSERT_EQ(r.status, 0) << r.out;

  std::vector<WaveLine> lines = wave_lines(r.log);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].kind, WaveLine::INIT);
  EXPECT_EQ(lines[0].wave, 1);
  EXPECT_EQ(check_game(lines), 3);
  EXPECT_EQ(lines.back().kind, WaveLine::STARTED);  // the held button, in the last frame

  // Back on the title screen, where the idle bomber speaks up now and then.
  auto last_miss = std::find_if(r.log.rbegin(), r.log.rend(), [](const std::string& l) {
    return l.rfind("failedwave", 0) == 0;
  });
  EXPECT_TRUE(std::any_of(r.log.rbegin(), last_miss, [](const std::string& l) {
    return l.rfind("Taunting player with '", 0) == 0;
  }));
  EXPECT_EQ(file("fizzpop.cfg").size(), 698u);
}

TEST_F(GameScenario, AnExtendedGameTauntsFromWaveFiveAndReplaysSlower) {
  Outcome r = run(std::string(TITLE_READY) + "key g\nwait 40\nkey enter\nwait 30\n" + sweeping(420));
  ASSERT_EQ(r.status, 0) << r.out;

  // No taunt before wave 5; one right after its start.
  int wave = 0;
  std::vector<int> taunted;
  std::smatch m;
  for (const std::string& l : r.log) {
    if (std::regex_match(l, m, std::regex(R"(initwave\(\); wave (\d+) starting\.\.\.)")))
      wave = std::stoi(m[1]);
    if (wave > 0 && std::regex_match(l, std::regex(R"(Taunting player with '.+')")))
      taunted.push_back(wave);
  }
  ASSERT_FALSE(taunted.empty());
  EXPECT_EQ(taunted[0], 5);

  std::vector<WaveLine> lines = wave_lines(r.log);
  check_game(lines);
  // Misses late enough to be replayed at a slower fall.
  bool slower = false;
  for (size_t i = 0; i + 1 < lines.size(); i++)
    if (lines[i].kind == WaveLine::FAILED && lines[i].wave >= 4) slower = true;
  EXPECT_TRUE(slower);
  EXPECT_EQ(file("fizzpop.cfg")[504], 1);  // Extended mode is kept
}

TEST_F(GameScenario, TheTitleScreensButtonsAndKeysAct) {
  const std::string script = std::string(TITLE_READY) +
                             // just right of the play button: nothing
                             "mouse to 238 100\nwait 2\nclick left\nwait 5\n"
                             // sensitivity C, mode by key, by button, by key
                             "key c\nkey g\nwait 50\n"
                             "mouse to 230 114\nwait 2\nclick left\nwait 50\n"
                             "key g\nwait 50\n"
                             // the play button's right edge, then F10 ends the game
                             "mouse to 236 100\nwait 2\nclick left\nwait 40\nkey f10\nwait 90\n"
                             // past the hall of fame's table
                             "shot table\nkey x\nwait 40\n"
                             // the exit button, and a key on the goodbye screen
                             "mouse to 476 186\nwait 2\nclick left\nwait 20\nshot goodbye\n"
                             "key space\nwait 5\n";
  Outcome r = run(script);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Thank you for playing Fizzpop!!"), std::string::npos) << r.out;
  EXPECT_NE(slurp(dir() + "/goodbye.txt").find("Press any key to exit"), std::string::npos);

  std::vector<WaveLine> lines = wave_lines(r.log);
  ASSERT_EQ(lines.size(), 1u);  // one game, never started: F10 ended it
  EXPECT_EQ(lines[0].kind, WaveLine::INIT);

  std::string cfg = file("fizzpop.cfg");
  ASSERT_EQ(cfg.size(), 698u);
  EXPECT_EQ(cfg[504], 1);  // Classic, Extended, Classic, Extended
  EXPECT_EQ(cfg[80], 2);
  EXPECT_EQ(file("fp.dat").size(), 20016u);
  EXPECT_EQ(file("fpc.dat").size(), 20016u);
}

TEST_F(GameScenario, EscAsksBeforeLeavingOnTheTitleScreenAndInPlay) {
  // No on the title screen, Yes during a game, then a key on the goodbye screen.
  Outcome r = run(std::string(TITLE_READY) +
                  "key esc\nwait 10\nshot asked\nkey n\nwait 10\nkey enter\nwait 40\n"
                  "key esc\nwait 10\nkey y\nwait 20\nshot goodbye\nkey space\nwait 10\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(slurp(dir() + "/goodbye.txt").find("Press any key to exit"), std::string::npos);
  std::vector<WaveLine> lines = wave_lines(r.log);
  ASSERT_EQ(lines.size(), 1u);  // the game began after the No
  EXPECT_EQ(lines[0].wave, 1);
}

TEST_F(GameScenario, AStopInTheMiddleOfAGameSavesTheSettings) {
  Outcome r = run(std::string(TITLE_READY) + "key b\nkey enter\nwait 30\nmouse down left\nwait 100\n",
              {{"FIZZPOP_MAXTICKS", "250"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Thank you for playing Fizzpop!!"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Press any key"), std::string::npos);
  EXPECT_EQ(file("fizzpop.cfg")[80], 1);
  // The log was closed whole: the frames up to the stop are in it.
  EXPECT_TRUE(std::any_of(r.log.begin(), r.log.end(), [](const std::string& l) {
    return l.rfind("Starting new wave", 0) == 0;
  }));
  std::string raw = file("debug.out");
  EXPECT_EQ(raw.substr(raw.size() - 2), "\r\n");
}

TEST_F(GameScenario, WithoutTheLogoItSaysWhyAndEndsWithStatusOne) {
  // The data folder is named, so the build's own is not found instead.
  Outcome r = run("wait 10\nkey space\nwait 5\n", {{"FIZZPOP_DATA", dir() + "/game"}}, false);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Problem!  Unable to access file 'zemo.lcr'."), std::string::npos) << r.out;
  // Standard error, after the hint, says where the data was looked for.
  EXPECT_NE(r.out.find("\nfizzpop: the game's data (zemo.lcr) is in none of " + dir() + "/game; --data DIR"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(r.log.empty());  // nothing had started
  EXPECT_FALSE(fs::exists(dir() + "/game/fizzpop.cfg"));
}

#endif
