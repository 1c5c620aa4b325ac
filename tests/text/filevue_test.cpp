// SPDX-License-Identifier: GPL-3.0-or-later
// The text viewer: loading (tabs, long lines, odd bytes), the scrolling
// keys, the start line, the missing file, the printout, its optional
// functions, and the wrapper that comes back to the graphics screen.
#include <algorithm>
#include <string>
#include <vector>

#include "input/keyboard.h"
#include "support/text.h"
#include "text/filevue.h"

namespace {

const char* const kStatus = "Use cursor keys to scroll UP/DOWN, press ESC to exit (File: README.TXT)";

std::string pad(const std::string& s, size_t n = 80) { return (s + std::string(n, ' ')).substr(0, n); }

// What the optional functions saw.
struct Seen {
  std::vector<std::string> rows;  // the small screen
  int col = 0, row = 0, firsts = 0, prewaits = 0, waits = 0, keys = 0;
  std::string box_attrs;  // attributes at columns 20..61 of rows 10..13 during the print prompt
} seen;

void small_gotoxy(int16_t col, int16_t row) {
  seen.col = col;
  seen.row = row;
}
void small_puts(const char* s) {
  if (seen.row >= 1 && seen.row <= int(seen.rows.size())) seen.rows[seen.row - 1] = s;
}
void count_first() { seen.firsts++; }
void count_prewait() { seen.prewaits++; }
// Keys come after three turns of the waiting hook each.
void count_wait() { seen.waits++; }
int16_t small_keytest() { return seen.waits >= 2; }
// Down, Down, P and Esc in the print prompt, Esc.
int16_t small_getkey() {
  seen.waits = 0;
  const int16_t keys[] = {256 + 0x50, 256 + 0x50, 'p', 27, 27};
  return keys[std::min(seen.keys++, 4)];
}
// P, and Esc in the print prompt while the box is on the text screen, Esc.
int16_t prompt_getkey() {
  if (seen.keys == 1) {
    // Inside the print prompt: the box is on the text screen.
    auto* text = static_cast<uint8_t*>(MK_FP(0xB800, 0));
    for (int row = 10; row <= 13; row++) {
      for (int col = 20; col <= 61; col++) seen.box_attrs += char(text[((row - 1) * 80 + col - 1) * 2 + 1]);
    }
  }
  const int16_t keys[] = {'P', 27, 27};
  return keys[std::min(seen.keys++, 2)];
}

}  // namespace

class FileVueTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    seen = Seen{};
  }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir() + "/" + name, std::ios::binary) << bytes;
  }

  // Shows the file with the status line of the help screen, worked by the
  // script, which ends in Esc once the rows are drawn (the viewer looks
  // for keys between rows, and empty polls let time pass).
  void view(const std::string& file, const std::string& keys, const char* find = nullptr) {
    write("view.txt", file);
    boot_script(keys + "\nwait 6\nkey esc\nwait 10\n");
    filevue_status(kStatus);
    filevue_find(find);
    filevue("view.txt", 80, 25);
  }

  static std::string numbered(int n) {
    std::string s;
    for (int i = 1; i <= n; i++) s += "line " + std::to_string(i) + "\r\n";
    return s;
  }
};

TEST_F(FileVueTest, EmptyFileShowsEofInEveryRowAndTheStatusLine) {
  view("", "wait 2");
  for (int r = 1; r <= 24; r++) {
    EXPECT_EQ(text_row(r), pad("<<EOF>>")) << r;
    EXPECT_EQ(text_attr(1, r), 0x1E);
    EXPECT_EQ(text_attr(80, r), 0x1E);
  }
  EXPECT_EQ(text_row(25), pad(kStatus));
  EXPECT_EQ(text_attr(1, 25), 0x2F);

  // Without a status line the text has all 25 rows.
  boot_script("wait 6\nkey esc\nwait 10\n");
  filevue_status(nullptr);
  filevue("view.txt", 80, 25);
  EXPECT_EQ(text_row(25), pad("<<EOF>>"));
  EXPECT_EQ(text_attr(1, 25), 0x1E);
}

TEST_F(FileVueTest, ScrollingThirtyLinesInTwentyFourRows) {
  struct Case {
    const char* keys;
    int first;  // line in the first row
  };
  const Case cases[] = {
      {"key end", 7},
      {"key pgdn", 7},
      {"key down\nkey down\nkey down\nkey down\nkey down\nkey down\nkey down\nkey down\nkey down", 7},
      {"key down\nkey down", 3},
      {"key end\nkey up", 6},
      {"key end\nkey pgup", 1},
      {"key up\nkey pgup", 1},
      {"key down\nkey down\nkey home", 1},
      {"key x\nkey f2", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    view(numbered(30), c.keys);
    for (int r = 1; r <= 24; r++) EXPECT_EQ(text_row(r), pad("line " + std::to_string(c.first + r - 1))) << r;
  }
}

TEST_F(FileVueTest, ShortFileDoesNotScroll) {
  for (const char* keys : {"key end", "key pgdn", "key down", "key right", "down lctrl\nkey right\nup lctrl"}) {
    SCOPED_TRACE(keys);
    view(numbered(3), keys);
    EXPECT_EQ(text_row(1), pad("line 1"));
    EXPECT_EQ(text_row(4), pad("<<EOF>>"));
  }
}

TEST_F(FileVueTest, LinesAreShownWithTabsExpandedAndLongLinesSplit) {
  const std::string a(255, 'a'), b(45, 'b');
  std::string file = "a\tb\tc\r\n" + a + b + "\r\n" + "1234\tx\r\n" + std::string("ab\0cd\r\n", 7) +
                     "one\rtwo\r\n" + "\t\r\n" + std::string(60, 'c') + std::string(60, '\t') + "end\n" +
                     "last";
  view(file, "wait 2");
  const char* rows[] = {"a   b   c", nullptr, nullptr, "1234    x", "ab", "one", "", nullptr, "last", "<<EOF>>"};
  for (int r = 1; r <= 10; r++) {
    if (rows[r - 1]) {
      EXPECT_EQ(text_row(r), pad(rows[r - 1])) << r;
    }
  }
  EXPECT_EQ(text_row(2), std::string(80, 'a'));  // the first 255 characters
  EXPECT_EQ(text_row(3), pad(b));                // and the rest on a line of its own
  EXPECT_EQ(text_row(8), pad(std::string(60, 'c')));

  // Scrolled right as far as the longest line allows: 255 - 80 = 175.
  view(file, "down lctrl\nkey right\nkey right\nkey right\nkey right\nkey right\nkey right\nkey right\nup lctrl");
  EXPECT_EQ(text_row(2), std::string(80, 'a'));
  EXPECT_EQ(text_row(1), pad(""));
  view(file, "key right\nkey right\nkey right\nkey right\nkey right\nkey left");
  EXPECT_EQ(text_row(1), pad("b   c"));
  EXPECT_EQ(text_row(8), pad(std::string(56, 'c')));
}

TEST_F(FileVueTest, HomeGoesToTheLeftEdgeFirstThenToTheTop) {
  std::string digits;
  for (int i = 0; i < 20; i++) digits += "0123456789";
  std::string file = "top\r\n" + digits + "\r\n" + numbered(40);

  view(file, "key down\nkey right\nkey right\nkey right");
  EXPECT_EQ(text_row(1), pad(digits.substr(3)));
  view(file, "key down\nkey right\nkey right\nkey home");
  EXPECT_EQ(text_row(1), pad(digits));
  view(file, "key down\nkey right\nkey home\nkey home");
  EXPECT_EQ(text_row(1), pad("top"));
  // Ctrl+Right steps 25, stops at 200 - 80; Ctrl+Left back to 0.
  view(file, "key down\ndown lctrl\nkey right\nup lctrl");
  EXPECT_EQ(text_row(1), pad(digits.substr(25)));
  view(file, "down lctrl\nkey right\nkey right\nkey right\nkey right\nkey right\nkey right\nup lctrl");
  EXPECT_EQ(text_row(2), pad(digits.substr(120)));
  view(file, "down lctrl\nkey right\nkey right\nkey left\nup lctrl");
  EXPECT_EQ(text_row(2), pad(digits.substr(25)));
}

TEST_F(FileVueTest, StartLineIsFoundIgnoringCase) {
  const std::string file = "Intro\r\nkey\r\nKEYS during play\r\nkeys on the title\r\n";
  struct Case {
    const char* find;
    const char* first;
  };
  for (Case c : {Case{"keys", "KEYS during play"}, {"KEY", "key"}, {"nothing", "Intro"},
                 {"keys during play and more", "Intro"}, {nullptr, "Intro"}}) {
    SCOPED_TRACE(c.find ? c.find : "null");
    view(file, "wait 1", c.find);
    EXPECT_EQ(text_row(1), pad(c.first));
  }
}

TEST_F(FileVueTest, MissingFileSaysSoAndWaitsForAKey) {
  boot_script("wait 3\nshot missing\nkey q\nwait 5\n");
  filevue("nothere.txt", 80, 25);
  std::string shot = read_file(dir() + "/missing.txt");
  EXPECT_EQ(shot.substr(0, 81), pad("filevue: file 'nothere.txt' not found") + "\n");
  EXPECT_EQ(shot.substr(81, 81), pad("Press any key...") + "\n");
  EXPECT_EQ(text_attr(1, 1), 0x4E);
  EXPECT_EQ(text_attr(1, 2), 0x4E);
  EXPECT_FALSE(key_waiting());
}

TEST_F(FileVueTest, KeysThatLeave) {
  for (const char* key : {"enter", "esc", "space", "f1", "f10"}) {
    SCOPED_TRACE(key);
    write("view.txt", "x\r\n");
    boot_script(std::string("wait 2\nkey ") + key + "\nwait 2\nkey 7\nwait 5\n");
    filevue("view.txt", 80, 25);
    EXPECT_EQ(key_get(), '7');
  }
}

TEST_F(FileVueTest, PrintPromptPrintsTheExpandedLines) {
  view("a\tb\r\nsecond\r\n", "key p\nwait 2\nshot prompt\nkey x\nkey enter\nwait 2\nshot after");
  EXPECT_EQ(read_file(dir() + "/printer.out"),
            std::string("*** filevue printout ***\n\ra   b\n\rsecond\n\r\f"));
  std::string prompt = read_file(dir() + "/prompt.txt");
  EXPECT_EQ(prompt.substr(81 * 10 + 20, 40), pad("   Ready printer and press [Enter], ", 40));
  EXPECT_EQ(prompt.substr(81 * 11 + 20, 40), pad("   or Press [Esc] to cancel Print.  ", 40));
  EXPECT_EQ(read_file(dir() + "/after.txt").substr(81 * 10, 80), pad("<<EOF>>"));  // the text over the box

  std::remove((dir() + "/printer.out").c_str());
  view("x\r\n", "key p\nwait 2\nkey esc");
  EXPECT_EQ(read_file(dir() + "/printer.out"), "");
  view("x\r\n", "key p\nwait 2\nkey p");
  EXPECT_EQ(read_file(dir() + "/printer.out"), std::string("*** filevue printout ***\n\rx\n\r\f"));
}

TEST_F(FileVueTest, OptionalFunctionsReplaceTheScreenAndTheKeys) {
  write("view.txt", numbered(12));
  seen.rows.assign(6, "");
  filevue_status("status");
  filevue("view.txt", 12, 6, small_getkey, small_keytest, small_puts, small_gotoxy, count_first, count_prewait,
          count_wait);
  // Two Downs: line 3 at the top of five text rows, each padded to 12.
  EXPECT_EQ(seen.rows, (std::vector<std::string>{"line 3      ", "line 4      ", "line 5      ", "line 6      ",
                                                 "line 7      ", "status      "}));
  EXPECT_EQ(seen.firsts, 1);
  EXPECT_EQ(seen.prewaits, 4);
  EXPECT_EQ(seen.keys, 5);

  // The print prompt's box on the text screen: 40 cells bright white on
  // red from column 21, nothing either side.
  seen = Seen{};
  filevue("view.txt", 80, 25, prompt_getkey, [] { return int16_t(1); });
  std::string row = '\x07' + std::string(40, '\x4f') + '\x07';
  EXPECT_EQ(seen.box_attrs, row + row + row + row);
}

TEST_F(FileVueTest, FromTheGraphicsScreenAndBack) {
  write("readme.txt", "Fizzpop\r\n");
  boot_script("wait 3\nshot help\nkey esc\nwait 5\n");
  Regs r;
  r.x.ax = 0x0013;
  int86(0x10, r);
  for (int i = 0; i < 64000; i++) vga()[i] = uint8_t(i * 13 + i / 320);
  std::vector<uint8_t> picture(vga(), vga() + 64000);
  uint8_t black[3] = {0, 0, 0};
  pal_set(black, 1, 7);

  filevue_status(kStatus);
  filevue_text("readme.txt");
  EXPECT_EQ(video_mode(), 0x13);
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), vga()));
  EXPECT_EQ(dac(7)[0], 0);  // the palette came back too
  std::string help = read_file(dir() + "/help.txt");
  EXPECT_EQ(help.substr(0, 81), pad("Fizzpop") + "\n");
  EXPECT_EQ(help.substr(81 * 24, 81), pad(kStatus) + "\n");
}
