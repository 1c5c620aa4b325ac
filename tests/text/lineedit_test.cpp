// SPDX-License-Identifier: GPL-3.0-or-later
// The blinking-cell wait and the line editor: the blink's rhythm, every
// flag of the editor, and what the field shows.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "input/tick.h"
#include "support/text.h"
#include "text/lineedit.h"

namespace {

enum : int16_t {
  K_BS = 8,
  K_ENTER = 13,
  K_ESC = 27,
  K_F1 = 256 + 0x3B,
  K_HOME = 256 + 0x47,
  K_UP = 256 + 0x48,
  K_LEFT = 256 + 0x4B,
  K_RIGHT = 256 + 0x4D,
  K_END = 256 + 0x4F,
  K_DOWN = 256 + 0x50,
  K_INS = 256 + 0x52,
  K_DEL = 256 + 0x53,
};

// Keys handed to the editor in place of the keyboard; Enter once they run out.
std::deque<int16_t> keys;
// Both callbacks always say a key is ready, so the editor never waits on a keyboard; with keys_get
// answering Enter on an empty queue, every case ends even if its own keys leave the field open.
int16_t keys_avail() { return 1; }
int16_t keys_get() {
  if (keys.empty()) return K_ENTER;
  int16_t k = keys.front();
  keys.pop_front();
  return k;
}
// The blink test for ordinary cases: a nonzero answer ends the blink wait at its first check, as
// watch_cell's final 7 does below, so the editor goes straight on to read a key.
int16_t ready() { return 1; }

// One key per character, in order: typed("AB") gives 'A' then 'B'.
std::vector<int16_t> typed(const std::string& s) { return std::vector<int16_t>(s.begin(), s.end()); }
// Takes a by value and appends b, so key sequences chain as typed("AB") + {K_LEFT} + typed("X").
std::vector<int16_t> operator+(std::vector<int16_t> a, const std::vector<int16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What the blink test saw: the cell's top-left pixel at each call.
std::vector<int> seen;
int calls_left;
// Logs the top-left pixel of the first cell at (16, 10), then returns 0 to keep waiting until
// calls_left counts down to zero, and 7 on that call; with calls_left = 3 the log gets three
// entries.
int16_t watch_cell() {
  seen.push_back(vga_visible[10 * 320 + 16]);
  return --calls_left > 0 ? 0 : 7;
}

}  // namespace

class LineEditTest : public TextTest {
 protected:
  // The fonts are set up and both queues emptied before every test, so one test's leftover keys or
  // pixels never reach the next.
  void SetUp() override {
    TextTest::SetUp();
    vgaprn_fonts_init();
    keys.clear();
    seen.clear();
  }

  // Runs the editor at (16, 10) in yellow on blue.
  int16_t edit(char* buf, int16_t len, uint16_t flags, const std::vector<int16_t>& k,
               lineedit_test_fn blink = ready) {
    keys.assign(k.begin(), k.end());
    vgaprn.cur_x = 16;
    vgaprn.cur_y = 10;
    vgaprn.fg = 14;
    vgaprn.bg = 1;
    return vgaprn_gets(buf, len, flags, keys_avail, keys_get, blink);
  }

  // The 8x8 picture of the i-th character cell of the field: cell 2 starts at x = 16 + 16 = 32.
  std::string cell(int i) const { return picture(16 + 8 * i, 10, 8, 8); }
};

TEST_F(LineEditTest, EditsAsTheFlagsAndKeysSay) {
  // result is what vgaprn_gets returns: the key that ended the edit, Enter or Esc here, or 'D'
  // when a full field with 0x0800 ends on the key that did not fit.
  struct Case {
    const char* what;
    const char* start;
    int16_t len;
    uint16_t flags;
    std::vector<int16_t> keys;
    const char* text;
    int16_t result;
  } cases[] = {
      {"insert before the cursor", "", 10, 0xFF, typed("AB") + std::vector<int16_t>{K_LEFT} + typed("X"),
       "AXB", K_ENTER},
      {"backspace leaves the cursor after A", "", 10, 0xFF,
       typed("AB") + std::vector<int16_t>{K_LEFT} + typed("X") + std::vector<int16_t>{K_BS} + typed("Z"),
       "AZB", K_ENTER},
      {"Esc keeps what was typed", "", 10, 0xFF, typed("HI") + std::vector<int16_t>{K_ESC}, "HI", K_ESC},
      {"full field ignores more", "", 3, 0xFF, typed("ABCD"), "ABC", K_ENTER},
      {"full field ends the edit", "", 3, 0xFF | 0x0800, typed("ABCD"), "ABC", 'D'},
      {"first key replaces", "OLD", 10, 0xFF | 0x2000, typed("N"), "N", K_ENTER},
      {"only the first key replaces", "OLD", 10, 0xFF | 0x2000,
       std::vector<int16_t>{K_RIGHT} + typed("N"), "ONLD", K_ENTER},
      {"letters folded up, others refused", "", 10, 0x0001 | 0x0100, typed("a1!"), "A", K_ENTER},
      {"upper then lower gives lower", "", 10, 0x0001 | 0x0100 | 0x0200, typed("aB"), "ab", K_ENTER},
      {"digits only", "", 10, 0x0002, typed("a1 2."), "12", K_ENTER},
      {"space by its own flag", "", 10, 0x0008, typed("a b"), " ", K_ENTER},
      {"space as another character", "", 10, 0x0004, typed("a b."), " .", K_ENTER},
      {"Down accepts like Enter", "", 10, 0xFF, typed("Q") + std::vector<int16_t>{K_DOWN}, "Q", K_ENTER},
      {"F1 accepts like Enter", "", 10, 0xFF, typed("Q") + std::vector<int16_t>{K_F1, 'R'}, "Q", K_ENTER},
      {"overwrite mode", "ABC", 10, 0xFF | 0x4000, typed("X"), "XBC", K_ENTER},
      {"Ins toggles to overwrite", "ABC", 10, 0xFF, std::vector<int16_t>{K_INS} + typed("XY"), "XYC", K_ENTER},
      {"cursor starts at the end", "AB", 10, 0xFF | 0x1000, typed("C"), "ABC", K_ENTER},
      {"Home, End and Del", "ABC", 10, 0xFF | 0x1000,
       std::vector<int16_t>{K_HOME, K_DEL, K_END} + typed("D"), "BCD", K_ENTER},
      {"Right stops at the end", "AB", 10, 0xFF, std::vector<int16_t>{K_RIGHT, K_RIGHT, K_RIGHT} + typed("C"),
       "ABC", K_ENTER},
      {"insert into a full field pushes the last out", "ABC", 3, 0xFF, std::vector<int16_t>{K_HOME} + typed("X"),
       "XAB", K_ENTER},
      {"a start longer than the field is cut", "ABCDEF", 4, 0xFF | 0x1000, typed("Z"), "ABCD", K_ENTER},
      {"unknown keys do nothing", "A", 10, 0xFF, std::vector<int16_t>{K_UP - 1, 127, 1} + typed("B"), "BA",
       K_ENTER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Zeroed so that whatever the editor leaves past the start text still reads as a terminated
    // string.
    char buf[64] = {};
    std::strcpy(buf, c.start);
    EXPECT_EQ(edit(buf, c.len, c.flags, c.keys), c.result);
    EXPECT_STREQ(buf, c.text);
  }
}

TEST_F(LineEditTest, FieldShowsTheTextAndLeavesTheConsoleAsItWas) {
  char buf[8] = "ABC";
  // A marked value, so the last check shows the editor puts colour_map[0] back as it found it.
  colour_map[0] = 9;
  edit(buf, 3, 0xFF, std::vector<int16_t>{K_HOME} + typed("X"));
  EXPECT_EQ(cell(0), glyph_picture('X', 14, 1));
  EXPECT_EQ(cell(2), glyph_picture('B', 14, 1));
  EXPECT_EQ(cell(3), glyph_picture(' ', 14, 1));  // the pushed-out C is not shown
  EXPECT_EQ(vgaprn.fg, 14);
  EXPECT_EQ(vgaprn.bg, 1);
  EXPECT_EQ(vgaprn.opaque, 0);
  EXPECT_EQ(colour_map[0], 9);
}

TEST_F(LineEditTest, PasswordShowsAsterisksEvenUnderTheCursor) {
  char buf[8] = "abc";
  calls_left = 3;  // the third pass draws the cursor inverted
  edit(buf, 5, 0xFF | 0x0400, {K_ENTER}, watch_cell);
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 14}));
  EXPECT_STREQ(buf, "abc");
  // All three characters show as asterisks after the last pass drew the cursor inverted, and the
  // cell past the text is blank.
  for (int i = 0; i < 3; i++) EXPECT_EQ(cell(i), glyph_picture('*', 14, 1)) << i;
  EXPECT_EQ(cell(3), glyph_picture(' ', 14, 1));
}

TEST_F(LineEditTest, BlinkShowsNormalOneTickThenInvertedAndNormalInTurn) {
  vgaprn.cur_x = 16;
  vgaprn.cur_y = 10;
  vgaprn.fg = 15;
  vgaprn.bg = 1;
  // Set so the checks at the end show the wait leaves it 0.
  vgaprn.proportional = 1;
  // Fourteen calls give the fourteen log entries checked below, and the last call's 7 is what
  // blinkwait returns.
  calls_left = 14;
  uint16_t start = tick_wait();
  // With 4 and 2 the log holds one normal pass, then four inverted and two normal passes in turn;
  // the leading 0 is the cell before the wait drew it.
  EXPECT_EQ(vgaprn_blinkwait(' ', 4, 2, watch_cell), 7);
  // Each entry is the cell as the pass before drew it; a space shows the
  // background when normal and a solid block when inverted.
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 15, 15, 15, 15, 1, 1, 15, 15, 15, 15, 1, 1}));
  // The uint16_t cast keeps the difference right if the tick counter wraps between start and end.
  EXPECT_GE(uint16_t(tick_now() - start), 13);  // a tick a pass
  EXPECT_EQ(picture(16, 10, 8, 8), glyph_picture(' ', 15, 1));  // left normal
  EXPECT_EQ(vgaprn.fg, 15);
  EXPECT_EQ(vgaprn.bg, 1);
  EXPECT_EQ(vgaprn.cur_x, 16);
  EXPECT_EQ(vgaprn.opaque, 0);
  EXPECT_EQ(vgaprn.proportional, 0);
}
