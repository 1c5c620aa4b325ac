// SPDX-License-Identifier: GPL-3.0-or-later
// The hall-of-fame screens: which games qualify and where they land, the
// table's layout and its browse keys, the maker keys, the quarters screen,
// the name entry and its defaults, and the printout's bytes.
#include "halloffame/hiscs_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "game/mode.h"
#include "graphics/screen.h"
#include "halloffame/hiscs_file.h"
#include "input/keyboard.h"
#include "input/tick.h"
#include "support/text.h"
#include "text/fonts.h"

namespace {

constexpr int32_t EPOCH = 946728000;  // 2000-01-01 12:00:00 UTC, the machine's start

using Screen = std::vector<uint8_t>;

// The screen each time a key arrived in the BIOS queue, before the program
// took it: what the player was looking at when pressing it.
std::vector<Screen> seen;
bool key_was_waiting;
bool watching;  // only while the screens under test run

void watch_keys() {
  // The BIOS queue's head and tail, read without polling the keyboard (a
  // poll lets the virtual clock run on).
  const uint16_t* bda = static_cast<const uint16_t*>(MK_FP(0x40, 0x1A));
  bool waiting = bda[0] != bda[1];
  if (watching && waiting && !key_was_waiting) seen.emplace_back(vga_visible, vga_visible + 64000);
  key_was_waiting = waiting;
}

// The character in a 6x8 cell (columns and rows from 1) drawn on paper
// colour bg, read back through the font; '?' when no glyph matches.
char cell_char(const Screen& s, int col, int row, uint8_t bg) {
  int x0 = (col - 1) * 6, y0 = (row - 1) * 8;
  for (int code = 32; code < 128; code++) {
    const char* art = font_trs80[10 + code - 32];
    bool same = true;
    for (int i = 0; i < 48 && same; i++)
      same = (s[(y0 + i / 6) * 320 + x0 + i % 6] != bg) == (art[i] == ART_INK);
    if (same) return char(code);
  }
  return '?';
}

// A row of 53 cells as text, trailing spaces dropped.
std::string row(const Screen& s, int r, uint8_t bg = 0) {
  std::string t;
  for (int c = 1; c <= 53; c++) t += cell_char(s, c, r, bg);
  return t.substr(0, t.find_last_not_of(' ') + 1);
}

// The colour of the first inked pixel of a cell.
int ink(const Screen& s, int col, int row) {
  for (int i = 0; i < 48; i++) {
    uint8_t v = s[((row - 1) * 8 + i / 6) * 320 + (col - 1) * 6 + i % 6];
    if (v != 0) return v;
  }
  return -1;
}

void put(int slot, uint32_t score, const char* name, uint16_t wave = 1, int32_t when = EPOCH,
         const char* userid = "", const char* note = "") {
  HiscRecord& r = hiscs[slot];
  r.score = score;
  r.wave = wave;
  r.when = when;
  hiscs_putfield(r.name, name, sizeof r.name);
  hiscs_putfield(r.note, note, sizeof r.note);
  hiscs_putfield(r.userid, userid, sizeof r.userid);
}

int slot_named(const char* name) {
  for (int s = 0; s < HISCS_SLOTS; s++)
    if (strcmp(hiscs[s].name, name) == 0) return s;
  return -1;
}

}  // namespace

class HiscsScreenTest : public TextTest {
 protected:
  void SetUp() override {
    // Dates and times of the entries read the same everywhere.
    const char* tz = std::getenv("TZ");
    old_tz_ = tz ? std::optional<std::string>(tz) : std::nullopt;
    setenv("TZ", "UTC", 1);
    tzset();
    TextTest::SetUp();
    start();
  }

  void TearDown() override {
    TextTest::TearDown();
    if (old_tz_)
      setenv("TZ", old_tz_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

  // The machine as the game has it between games: mode 13h with a picture
  // on it, the mouse driver, the fonts, Classic mode with its default table.
  void start() {
    hiscs_state_reset();
    hiscs_screen_reset();
    std::remove("fpc.dat");
    std::remove("fp.dat");
    std::remove("printer.out");
    Regs r;
    r.x.ax = 0x0013;
    int86(0x10, r);
    mou_init();
    vgaprn_fonts_init();
    for (int i = 0; i < 64000; i++) vga()[i] = uint8_t(32 + (i * 7 + i / 320) % 200);
    mode_set_classic();
    for (int s = 0; s < HISCS_SLOTS; s++) hiscs[s].when = EPOCH;
    hiscs_save();
    seen.clear();
    key_was_waiting = false;
    watching = true;
    idle_add(watch_keys);
  }

  // A fresh machine whose player does what the script says, starting at
  // tick LEAD: the start-up and the screens' own file work take a few ticks
  // before the first key is read.  The script runs on a while after its
  // last key, as its end closes the window.
  static constexpr int LEAD = 40;
  void boot_with(const std::string& script, const std::map<std::string, std::string>& env = {},
                 int lead = LEAD) {
    boot_script("wait " + std::to_string(lead) + "\n" + script + "\nwait 40\n", env);
    start();
  }

  Screen screen() const { return Screen(vga(), vga() + 64000); }

  // Runs the record step of the main loop for a game with this score.
  void record(int32_t score, uint16_t wave = 7) {
    hiscs_last_score = score;
    hiscs_last_wave = wave;
    hiscs_screen('2');
  }

  // The table and game count as the file now holds them.
  void reread() {
    watching = false;
    hiscs_read();
  }

 private:
  std::optional<std::string> old_tz_;
};

TEST_F(HiscsScreenTest, WhichGamesQualifyAndWhereTheyLand) {
  // The Classic default table: 10000, 8000, 6000, 4000, 2000, then 100s.
  const struct {
    int32_t score;
    int rank;  // 0: does not qualify
    uint32_t stored;
  } cases[] = {
      {0, 0, 0},
      {100, 0, 0},  // a tie with the last place
      {101, 6, 101},
      {10000, 2, 10000},  // a tie with the best stays below it
      {123456789, 1, 99999999},
      {int32_t(0xFFFFFFF0u), 1, 99999999},  // a huge unsigned score
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    boot_with(c.rank ? "type \"Ann\\n\"" : "");
    std::string before_file = read_file("fpc.dat");
    Screen before = screen();
    record(c.score);
    EXPECT_EQ(screen(), before);
    EXPECT_FALSE(keyb_installed());
    reread();
    EXPECT_EQ(hiscs_games, 1u);

    if (!c.rank) {
      EXPECT_TRUE(seen.empty());
      EXPECT_EQ(slot_named("Ann"), -1);
      // Only the game count changed.
      std::string after = read_file("fpc.dat");
      EXPECT_EQ(after.substr(0, 20008), before_file.substr(0, 20008));
      continue;
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(row(seen[0], 5), "   Your score of " + std::to_string(c.stored) + " ranks #" +
                                   std::to_string(c.rank) + " among the top 100!");
    EXPECT_EQ(row(seen[0], 24), "");  // no total line at game 1
    int s = slot_named("Ann");
    EXPECT_EQ(s, c.rank - 1);
    ASSERT_GE(s, 0);
    EXPECT_EQ(hiscs[s].score, c.stored);
    EXPECT_EQ(hiscs[s].wave, 7);
    EXPECT_EQ(hiscs[HISCS_SLOTS - 1].score, 100u);
    if (c.score == 10000) {
      EXPECT_EQ(hiscs[0].name[0], 0) << "the older entry stays first";
    }
  }
}

TEST_F(HiscsScreenTest, CongratulationsScreenAndTheBestScoreLines) {
  const std::set<std::string> named = {"   Can you beat that score again?",
                                       "   New top scorer on the charts!",
                                       "   'Old Champ' is beaten!"};
  const std::set<std::string> unnamed = {"   Can you beat that score again?",
                                         "   New top scorer on the charts!",
                                         "   The old top scorer falls at last!"};
  for (const char* champ : {"Old Champ", ""}) {
    std::set<std::string> lines;
    for (unsigned run = 1; run <= 12; run++) {
      boot_with("type \"Z\\n\"");
      put(0, 10000, champ);
      hiscs_save();
      dos_srand(run * 2654435761u);  // seeds far apart: small ones start alike
      record(20000);
      ASSERT_EQ(seen.size(), 1u);
      const Screen& s = seen[0];
      lines.insert(row(s, 7));
      if (run > 1) continue;
      EXPECT_EQ(row(s, 1), std::string(53, '='));
      EXPECT_EQ(row(s, 2), "         Congratulations!!!");
      EXPECT_EQ(row(s, 3), std::string(53, '='));
      EXPECT_EQ(row(s, 9), std::string(53, '='));
      EXPECT_EQ(row(s, 12), "       Please enter your name:");
      EXPECT_EQ(ink(s, 10, 2), 12);
      EXPECT_EQ(ink(s, 4, 5), 11);
      EXPECT_EQ(ink(s, 4, 7), 10);
      EXPECT_EQ(ink(s, 8, 12), 10);
      // The empty field: 31 cells of paper 8 from column 8 of row 14.
      EXPECT_EQ(s[13 * 8 * 320 + 7 * 6 + 6], 8);
      EXPECT_EQ(s[13 * 8 * 320 + 38 * 6 - 1], 8);
      EXPECT_EQ(s[13 * 8 * 320 + 38 * 6], 0);
    }
    EXPECT_EQ(lines, *champ ? named : unnamed);
  }
}

TEST_F(HiscsScreenTest, TableLayoutColoursAndTheScreenGivenBack) {
  boot_with("key esc");
  put(0, 12345, "Alice", 7, EPOCH);
  put(1, 12345, "A name that is longer than thirty characters", 1234,
      1118131750);  // 2005-06-07 08:09:10
  put(2, 9000, "Carol", 3, EPOCH);
  hiscs_save();
  Screen before = screen();
  uint8_t palette_before[3] = {dac(40)[0], dac(40)[1], dac(40)[2]};
  keyb_install();

  hiscs_last_score = 12345;
  hiscs_screen('(');
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(dac(40)[0], palette_before[0]);
  EXPECT_EQ(dac(40)[2], palette_before[2]);
  EXPECT_FALSE(keyb_installed());

  ASSERT_EQ(seen.size(), 1u);
  const Screen& s = seen[0];
  const std::string rule(53, '=');
  EXPECT_EQ(row(s, 1), rule);
  EXPECT_EQ(row(s, 2), "        *** Classic Fizzpop! Hall Of Fame ***");
  EXPECT_EQ(row(s, 3), rule);
  EXPECT_EQ(row(s, 4), " 1.   12345 Alice                    /   7  01/01/00");
  EXPECT_EQ(row(s, 5), " 2.   12345 A name that is longer tha/1234  06/07/05");
  EXPECT_EQ(row(s, 6), " 3.    9000 Carol                    /   3  01/01/00");
  EXPECT_EQ(row(s, 7), " 4.    4000                          /   1  01/01/00");
  EXPECT_EQ(row(s, 21), "18.     100                          /   1  01/01/00");
  EXPECT_EQ(row(s, 22), rule);
  // Equal scores: the lowest-placed is named.  (12345 * 2 + 9000 + 4000 +
  // 2000 + 95 * 100) / 100 = 491.
  EXPECT_EQ(row(s, 23), "Last Score:    12345 [Ranked #2]       [Avg:     491]");
  EXPECT_EQ(row(s, 24), rule);
  EXPECT_EQ(row(s, 25).substr(0, 46), "Scroll up/down or press any key to continue...");

  const struct {
    int col, row, colour;
  } colours[] = {{1, 1, 7},   {9, 2, 12},  {2, 4, 10},   {8, 4, 14},  {14, 4, 11}, {38, 4, 11},
                 {45, 4, 14}, {1, 23, 13}, {22, 23, 13}, {40, 23, 8}, {1, 25, 12}};
  for (const auto& c : colours) EXPECT_EQ(ink(s, c.col, c.row), c.colour) << c.col << "," << c.row;
}

TEST_F(HiscsScreenTest, BrowseKeys) {
  // The first rank shown, row 4's date column and row 4's name column, as
  // the screen stood when each key was pressed.
  const struct {
    const char* key;
    const char* first;  // rank in row 4 before the key
  } steps[] = {
      {"end", " 1."},  {"down", "83."}, {"up", "83."},   {"up", "82."},   {"pgdn", "81."},
      {"down", "83."}, {"pgup", "83."}, {"pgup", "66."}, {"home", "49."}, {"pgup", " 1."},
      {"t", " 1."},    {"w", " 1."},    {"esc", " 1."},
  };
  std::string script;
  for (const auto& st : steps) script += std::string("key ") + st.key + "\nwait 3\n";
  boot_with(script);
  put(0, 12345, "Alice", 7, 1118131750);
  hiscs_save();
  hiscs_screen('(');

  ASSERT_EQ(seen.size(), std::size(steps));
  for (size_t i = 0; i < seen.size(); i++)
    EXPECT_EQ(row(seen[i], 4).substr(0, 3), steps[i].first) << i;
  // At the bottom, slot 99's rank fills all three cells.
  EXPECT_EQ(row(seen[1], 21), "100     100                          /   1  01/01/00");
  EXPECT_EQ(row(seen[10], 4), " 1.   12345 Alice                    /   7  06/07/05");
  EXPECT_EQ(row(seen[11], 4), " 1.   12345 Alice                    /   7  08:09:10");
  EXPECT_EQ(row(seen[12], 4), " 1.   12345 Alice                           08:09:10");
  // No last score: only the average in row 23.
  EXPECT_EQ(row(seen[0], 23), "                                       [Avg:     418]");
}

TEST_F(HiscsScreenTest, MakerKeys) {
  const struct {
    std::map<std::string, std::string> env;
    const char* keys;
    bool stays;    // the browse loop goes on after the keys
    bool overlay;  // the user identity is shown at the esc
    bool printed;
  } cases[] = {
      {{}, "key i", false, false, false},
      {{{"VTX", "0"}}, "key i", false, false, false},
      {{{"VTX", "1"}}, "key i", true, true, false},
      {{}, "down lctrl\nkey k\nup lctrl\nwait 2\nkey i", true, true, false},
      {{}, "down lctrl\nkey t\nup lctrl", false, false, false},
      {{{"VTX", "1"}}, "down lctrl\nkey t\nup lctrl", true, false, false},
      {{}, "down lctrl\nkey l\nup lctrl", false, false, false},
      {{{"VTX", "7"}}, "down lctrl\nkey l\nup lctrl", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    SCOPED_TRACE(c.env.empty() ? "no VTX" : "VTX=" + c.env.begin()->second);
    boot_with(std::string(c.keys) + "\nwait 10\nkey esc", c.env);
    put(0, 12345, "Alice", 7, EPOCH, "maker");
    put(1, 11000, "Bob", 7, EPOCH, "a very long user identity indeed");
    hiscs_save();
    hiscs_screen('(');
    bool left_early = ticks() < LEAD + 8;
    EXPECT_EQ(!left_early, c.stays);
    if (c.stays) {
      ASSERT_FALSE(seen.empty());
      const Screen& s = seen.back();
      if (c.overlay) {
        EXPECT_EQ(row(s, 4), " 1.   12345 maker-                   /   7  01/01/00");
        EXPECT_EQ(row(s, 5), " 2.   11000 a very long user identity-   7  01/01/00");
      } else {
        EXPECT_EQ(row(s, 4), " 1.   12345 Alice                    /   7  01/01/00");
      }
    }
    EXPECT_EQ(read_file("printer.out").empty(), !c.printed);
  }
}

TEST_F(HiscsScreenTest, QuartersScreenEveryFortiethGame) {
  const struct {
    uint32_t games_before;
    int32_t score;
    const char* saved;  // null: no quarters screen
  } cases[] = {
      {38, 0, nullptr},
      {39, 0, "$10.00"},
      {79, 0, "$20.00"},
      {39, 50000, "$10.00"},  // and then the name entry
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.games_before);
    // A key in the screen's first second (it is up within a few ticks and
    // takes keys from about tick 19) is dropped; the second one closes it.
    std::string script = "key a\nwait 40\nkey b";
    if (c.score) script += "\nwait 5\ntype \"Q\\n\"";
    boot_with(script, {}, 10);
    hiscs_games = c.games_before;
    hiscs_save();
    Screen before = screen();
    record(c.score);
    EXPECT_EQ(screen(), before);
    reread();
    EXPECT_EQ(hiscs_games, c.games_before + 1);
    if (!c.saved) {
      EXPECT_TRUE(seen.empty());
      continue;
    }
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(row(seen[0], 8), "         *** HEY!!!  Guess what??? ***");
    EXPECT_EQ(row(seen[0], 12), std::string("         You have now saved ") + c.saved + " in");
    EXPECT_EQ(row(seen[0], 13), "         quarters by playing this game!");
    EXPECT_EQ(row(seen[0], 20), "         Press any key...");
    // Still up at the second key, with the mouse cursor at the centre.
    EXPECT_EQ(row(seen[1], 12), row(seen[0], 12));
    EXPECT_NE(row(seen[1], 13), row(seen[0], 13));
    EXPECT_EQ(ink(seen[0], 10, 8), 12);
    EXPECT_EQ(ink(seen[0], 10, 12), 15);
    EXPECT_EQ(ink(seen[0], 10, 20), 11);
    if (c.score) {
      ASSERT_EQ(seen.size(), 3u);
      EXPECT_EQ(row(seen[2], 23), std::string(53, '='));
      EXPECT_EQ(row(seen[2], 24), std::string("Total of ") + std::to_string(c.games_before + 1) +
                                      " games played which equals " + c.saved + " saved.");
      EXPECT_EQ(slot_named("Q"), 0);
    } else {
      EXPECT_EQ(seen.size(), 2u);
      EXPECT_EQ(slot_named("Q"), -1);
    }
  }
}

TEST_F(HiscsScreenTest, NamesAreKeptAsTypedAndShownBackAsTyped) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"  Bob  ", "Bob  "},
      {"%s%n%x %d", "%s%n%x %d"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcd"},
      {"\\\"'~`", "\\\"'~`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string typed;
    for (const char* p = c.typed; *p; p++)
      typed += *p == '"' || *p == '\\' ? std::string("\\") + *p : std::string(1, *p);
    boot_with("type \"" + typed + "\\n\"\nwait 30\nkey esc", {{"USER", "pat"}});
    record(50000, 9);
    hiscs_last_score = 50000;
    hiscs_screen('(');
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_STREQ(hiscs[0].name, c.stored);
    EXPECT_STREQ(hiscs[0].userid, "pat");
    EXPECT_EQ(hiscs[0].wave, 9);
    EXPECT_EQ(hiscs[0].note[0], 0);
    EXPECT_EQ(hiscs[0].spare[0], 0);
    EXPECT_GE(hiscs[0].when, EPOCH);
    char expected[64];
    snprintf(expected, sizeof expected, " 1.   50000 %-25.25s/   9  01/01/00", c.stored);
    EXPECT_EQ(row(seen[1], 4), expected);
  }
}

TEST_F(HiscsScreenTest, NoNameGetsADefaultNotOnTheFirstScreen) {
  const struct {
    const char* input;
    std::vector<int> in_view;  // defaults already in slots 0, 1, ...
    std::vector<int> below;    // defaults in slots 18, 19, ... (not in view)
    std::set<std::string> allowed;
  } cases[] = {
      {"key esc", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}, {"Ace Q. Player", "VTX + QRN"}},
      {"type \"   \\n\"", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {9, 10}, {"Ace Q. Player", "VTX + QRN"}},
      {"type \"Pat\"\nkey esc", {2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, {"No name given!", "Anonymous"}},
      // With every one on the screen the last choice is taken anyway.
      {"key esc", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, {hiscs_defnames, hiscs_defnames + 11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    for (unsigned seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(seed);
      boot_with(c.input);
      for (size_t i = 0; i < c.in_view.size(); i++)
        put(int(i), hiscs[i].score, hiscs_defnames[c.in_view[i]]);
      for (size_t i = 0; i < c.below.size(); i++) put(int(18 + i), 100, hiscs_defnames[c.below[i]]);
      hiscs_save();
      dos_srand(seed);
      record(50000);
      reread();
      EXPECT_TRUE(c.allowed.count(hiscs[0].name)) << hiscs[0].name;
    }
  }
}

TEST_F(HiscsScreenTest, UserIdentityFromTheEnvironment) {
  const struct {
    std::map<std::string, std::string> env;
    const char* stored;
  } cases[] = {
      {{{"MAIL_NAME", "mail"}, {"USER", "user"}, {"NETID", "net"}}, "mail"},
      {{{"USERID", "userid"}, {"UID", "1000"}}, "userid"},
      {{{"NETID", "net"}}, "net"},
      {{}, "<No ID>"},
      {{{"USER", "bell\x07 and \x1b esc and a very long tail"}}, "bell  and   esc and a very lon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    boot_with("type \"Pat\\n\"", c.env);
    record(50000);
    reread();
    EXPECT_STREQ(hiscs[0].userid, c.stored);
  }
}

TEST_F(HiscsScreenTest, PrintoutBytes) {
  boot_with("down lctrl\nkey l\nup lctrl\nwait 5\ndown lctrl\nkey e\nup lctrl\nwait 5\nkey esc",
            {{"VTX", "1"}});
  put(0, 99999999, "Top of the table", 65535, 1118131750, "", "A note");  // 2005-06-07 08:09:10
  put(1, 7000, "Bea", 12, EPOCH);
  hiscs_save();
  hiscs_screen('(');

  std::string rows, rows_extra;
  rows += "\n\r 1: 99999999 Top of the table                65535  06/07/05 - 08:09:10";
  rows_extra = rows + " A note";
  rows += "\n\r 2:     7000 Bea                               12  01/01/00 - 12:00:00";
  rows_extra += "\n\r 2:     7000 Bea                               12  01/01/00 - 12:00:00 ";
  const uint32_t rest[] = {6000, 4000, 2000};
  for (int s = 2; s < 100; s++) {
    char line[100];
    snprintf(line, sizeof line, "\n\r%2d: %8u %30s     1  01/01/00 - 12:00:00", s + 1,
             s < 5 ? rest[s - 2] : 100u, "");
    rows += line;
    rows_extra += line + std::string(" ");
  }
  const std::string head =
      "High score listing from file:  fpc.dat\n\r\n\rPrintout dated:  01/01/00\n\r";
  const std::string columns =
      "\n\rNo.   Score         Name/Description         Wave       Date/Time     ";
  const std::string rules =
      "\n\r==== ======= ============================== ====== ===================";
  const std::string end = "\n\r\n\r**** End Of High Score List.\n\r";
  std::string expected = head + columns + rules + rows + end;
  expected += "\x0F\x1B\x30[Extra] " + head + columns + "  Extra Information" + rules +
              " ==========================" + rows_extra + end;
  EXPECT_EQ(read_file("printer.out"), expected);
}

TEST_F(HiscsScreenTest, AFailedSaveIsToldOnTheTableThatFollows) {
  // Esc at the name entry, then at each table.
  boot_with("key esc\nwait 30\nkey esc\nwait 30\nkey esc");
  // A folder where the file should be: the save cannot replace it.
  std::remove("fpc.dat");
  std::filesystem::create_directory("fpc.dat");
  keyb_install();
  const std::string line = "Not saved: fpc.dat: Is a directory";
  std::string err = stderr_of([&] {
    record(150);
    hiscs_screen('(');
  });
  // Standard error says it at each failed save (the default table made for
  // a file that cannot be read, the name entry's and the record's saves).
  EXPECT_NE(err, "");
  for (const std::string& l : lines_of(err)) EXPECT_EQ(l, line);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(row(seen[1], 24), line);
  EXPECT_EQ(ink(seen[1], 1, 24), 14);
  EXPECT_EQ(row(seen[1], 23).substr(0, 20), "Last Score:      150");
  EXPECT_EQ(row(seen[1], 25).substr(0, 14), "Scroll up/down");

  // Once seen and with the folder gone, the next table has its rule again.
  std::filesystem::remove("fpc.dat");
  err = stderr_of([] { hiscs_screen('('); });
  EXPECT_EQ(err, "");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(row(seen[2], 24), std::string(53, '='));
}
