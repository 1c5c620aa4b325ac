// SPDX-License-Identifier: GPL-3.0-or-later
// The hall of fame as a player meets it, headless: a Classic game that
// makes the table, the name typed, the table with the new entry; then a
// second run that finds the entry and the game count in the file, shows
// the table from the title screen and from play, and counts its own game.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "halloffame/hiscs_file.h"
#include "support/machine.h"
#include "support/program.h"
#include "text/fonts.h"

#ifdef FIZZPOP_EXE

namespace {

// Row r (from 1) of a shot read back through the 6x8 font, 53 cells,
// trailing blanks dropped; '?' where no glyph matches.  The paper is the
// colour of the last two pixel columns, which no cell reaches.
std::string shot_row(const std::vector<uint32_t>& px, int r) {
  if (px.empty()) return "(no shot)";
  uint32_t paper = px[100 * 320 + 319];
  std::string t;
  for (int col = 0; col < 53; col++) {
    char found = '?';
    for (int code = 32; code < 128 && found == '?'; code++) {
      const char* art = font_trs80[10 + code - 32];
      bool same = true;
      for (int i = 0; i < 48 && same; i++)
        same = (px[((r - 1) * 8 + i / 6) * 320 + col * 6 + i % 6] != paper) == (art[i] == ART_INK);
      if (same) found = char(code);
    }
    t += found;
  }
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

struct Table {
  std::vector<HiscRecord> slots;
  uint32_t games = 0;
};

// The Classic file as the game wrote it.
Table read_table(const std::string& path) {
  Table t;
  std::string f = slurp(path);
  if (f.size() != 20016) return t;
  t.slots.resize(HISCS_SLOTS);
  for (int i = 0; i < HISCS_SLOTS; i++) {
    memcpy(&t.slots[i], f.data() + 8 + 200 * i, 200);
    hiscs_scramble(&t.slots[i]);
  }
  memcpy(&t.games, f.data() + 20008, 4);
  return t;
}

class HiscsScenario : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    vgaprn_fonts_init();  // the font the shots are read with
    folder_ = dir() + "/game";
    copy_game_data(folder_);
  }

  // Runs the program in the game folder, which keeps its files from run to
  // run; returns the exit status.
  int run(const std::string& name, const std::string& script) {
    const std::string shots = dir() + "/" + name;
    std::filesystem::create_directories(shots);
    return run_program({.exe = FIZZPOP_EXE,
                        .folder = folder_,
                        .script = script,
                        .script_file = shots + "/input.script",
                        .vars = {{"FIZZPOP_SHOTS", shots},
                                 {"FIZZPOP_EPOCH", "946728000"},
                                 {"TZ", "UTC"},
                                 {"USER", "tester"}},
                        .output = shots + "/stdout"})
        .status;
  }

  // A shot's 320 x 200 pixels; none when it cannot be read.
  std::vector<uint32_t> shot(const std::string& run, const std::string& name) const {
    Shot s = read_shot(dir() + "/" + run + "/" + name + ".png");
    return s.w == 320 && s.h == 200 ? s.px : std::vector<uint32_t>{};
  }
  std::string file(const std::string& name) const { return folder_ + "/" + name; }

 private:
  std::string folder_;
};

}  // namespace

TEST_F(HiscsScenario, AGameMakesTheTableAndASecondRunFindsIt) {
  // First run: sweep for points, end the game with F10, give the name.
  ASSERT_EQ(run("first", std::string(TITLE_READY) + "key enter\nwait 30\n" + sweeping(60) +
                             "mouse up left\n"
                             "key f10\nwait 90\nshot congratulations\n"
                             "type \"Scenario Player\\n\"\nwait 40\nshot table\n"
                             "key esc\nwait 60\n"),
            0);

  Table t = read_table(file("fpc.dat"));
  ASSERT_EQ(t.slots.size(), 100u);
  EXPECT_EQ(t.games, 1u);
  // The Classic defaults: 10000 down to 2000, then 100s; a score between
  // 100 and 2000 comes sixth.
  const HiscRecord& e = t.slots[5];
  ASSERT_STREQ(e.name, "Scenario Player");
  EXPECT_GT(e.score, 100u);
  EXPECT_LT(e.score, 2000u);
  EXPECT_GE(e.wave, 2);
  EXPECT_STREQ(e.userid, "tester");
  EXPECT_EQ(t.slots[4].score, 2000u);
  EXPECT_EQ(t.slots[6].score, 100u);

  const std::string score = std::to_string(e.score);
  auto congrats = shot("first", "congratulations");
  EXPECT_EQ(shot_row(congrats, 2), "         Congratulations!!!");
  EXPECT_EQ(shot_row(congrats, 5), "   Your score of " + score + " ranks #6 among the top 100!");
  EXPECT_EQ(shot_row(congrats, 12), "       Please enter your name:");

  // The entry on its line: rank, score, name and wave, date.
  char line[80];
  snprintf(line, sizeof line, " 6.%8s Scenario Player          /%4u  01/01/00", score.c_str(),
           unsigned(e.wave));
  auto table = shot("first", "table");
  EXPECT_EQ(shot_row(table, 2), "        *** Classic Fizzpop! Hall Of Fame ***");
  EXPECT_EQ(shot_row(table, 9), line);
  EXPECT_EQ(shot_row(table, 23).substr(0, 32),
            "Last Score: " + std::string(8 - score.size(), ' ') + score + " [Ranked #6]");

  // Second run: the table from the title screen, then from play, then the
  // second game counted on top of the first.
  ASSERT_EQ(
      run("second", std::string(TITLE_READY) +
                        "key h\nwait 30\nshot title_h\nkey esc\nwait 60\n"
                        "key enter\nwait 40\nkey f2\nwait 30\nshot play_f2\nkey esc\nwait 20\n"
                        "shot play_again\nkey f10\nwait 90\nshot after_game\nkey esc\nwait 60\n"),
      0);
  auto title_h = shot("second", "title_h");
  auto play_f2 = shot("second", "play_f2");
  auto after = shot("second", "after_game");
  for (int r = 1; r <= 22; r++) {
    EXPECT_EQ(shot_row(title_h, r), shot_row(table, r)) << "row " << r;
    EXPECT_EQ(shot_row(play_f2, r), shot_row(table, r)) << "row " << r;
    EXPECT_EQ(shot_row(after, r), shot_row(table, r)) << "row " << r;
  }
  EXPECT_EQ(shot_row(title_h, 23),
            "                                       [Avg:" + shot_row(table, 23).substr(44));
  // Play goes on after the table, on the play field.
  EXPECT_NE(shot_row(shot("second", "play_again"), 2), shot_row(table, 2));

  Table again = read_table(file("fpc.dat"));
  ASSERT_EQ(again.slots.size(), 100u);
  EXPECT_EQ(again.games, 2u);
  EXPECT_EQ(memcmp(&again.slots[5], &t.slots[5], sizeof(HiscRecord)), 0);
}

#endif
