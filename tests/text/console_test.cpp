// SPDX-License-Identifier: GPL-3.0-or-later
// The text console: control bytes, the string printer, colours, the state
// stack and the screen's edges.
#include "text/console.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "input/tick.h"
#include "support/text.h"
#include "text/fonts.h"

namespace {

// A 3x2 font of two glyphs, 'A' and 'B', that folds to upper case and has
// shade pixels, which the built-in faces do not.
struct TinyFont {
  // NUL-ended strings in the order the font array takes them: mark, cell width, height, first
  // code, glyph count and flags; glyph art starts at index 10, as screen_text reads it.
  char mark[2] = ".", w[2] = "3", h[2] = "2", first[3] = "65", count[2] = "2", flags[2] = "U";
  char none[1] = "";
  // Two rows of three: '*' is ink, ' ' is paper, and '.' is a shade pixel, colour 8 when
  // transparent and the ink colour when opaque, as ShadePixelsFollowTheFillMode shows.
  char a[7] = "*. .* ";
  char b[7] = "***   ";
  char* font[12] = {mark, w, h, first, count, flags, none, none, none, none, a, b};
};

int16_t count_calls_c = 0;
// Counts each call and passes the character on to the normal renderer, so the cells are still
// drawn.
int16_t count_calls(int16_t c) {
  count_calls_c++;
  return vgaprn_putc(c);
}

}  // namespace

class ConsoleTest : public TextTest {
 protected:
  // Every test starts with vic20 selected, because the reset in TextTest's SetUp leaves no font.
  void SetUp() override {
    TextTest::SetUp();
    vgaprn_artfont(font_vic20);
  }
};

TEST_F(ConsoleTest, ControlBytesSetColoursModeAndCursor) {
  // After vgaprn_reset fg is 15, bg 0, transparent, cursor (0, 0); code 1 sets fg, 2 bg, 3 the
  // opaque flag, and 4 moves to column, row in 8-pixel cells counted from 0, so 5, 3 gives (40,
  // 24).
  const struct {
    const char* text;
    int16_t fg, bg;
    uint8_t opaque;
    int16_t x, y;
  } cases[] = {
      {"\x01\x0c", 12, 0, 0, 0, 0},
      {"\x02\x05", 15, 5, 0, 0, 0},
      {"\x03\x01", 15, 0, 1, 0, 0},
      {"\x04\x05\x03", 15, 0, 0, 40, 24},
      {"\x05Q\x06Q\x07Q", 15, 0, 0, 0, 0},  // arguments eaten, nothing drawn
      // Arguments that would otherwise be backspace or a line break.
      {"\x01\x08\x02\x0a\x03\x0d", 8, 10, 13, 0, 0},
      {"\x04\x0c\x0a", 15, 0, 0, 96, 80},
      // A colour below 8 does not swallow the line break after it.
      {"\x01\x04\nA", 4, 0, 0, 8, 8},
      {"\x04\x01\x02\b", 15, 0, 0, 0, 16},
  };
  for (auto& c : cases) {
    vgaprn_reset();
    vgaprn_artfont(font_vic20);
    vgaprn_puts(c.text);
    EXPECT_EQ(vgaprn.fg, c.fg) << testing::PrintToString(c.text);
    EXPECT_EQ(vgaprn.bg, c.bg) << testing::PrintToString(c.text);
    EXPECT_EQ(vgaprn.opaque, c.opaque) << testing::PrintToString(c.text);
    EXPECT_EQ(vgaprn.cur_x, c.x) << testing::PrintToString(c.text);
    EXPECT_EQ(vgaprn.cur_y, c.y) << testing::PrintToString(c.text);
    // No code may be left waiting for an argument byte once the string ends.
    EXPECT_EQ(vgaprn.pending, 0) << testing::PrintToString(c.text);
  }
  // The loop never clears the screen, so a Q from the codes 5..7 case would still show at (0, 0),
  // a cell no later case draws in.
  EXPECT_EQ(picture(0, 0, 8, 8), glyph_picture(' ', 0)) << "Q drawn though it was an argument";
}

TEST_F(ConsoleTest, TextLandsInTheColourAndCellItsCodesName) {
  vgaprn_puts("\x01\x0cRED");
  EXPECT_EQ(picture(0, 0, 8, 8), glyph_picture('R', 12));
  EXPECT_EQ(picture(8, 0, 8, 8), glyph_picture('E', 12));
  EXPECT_EQ(picture(16, 0, 8, 8), glyph_picture('D', 12));
  EXPECT_EQ(vgaprn.fg, 12);

  // fg stays 12 from the first string; X lands at (40, 24) and the cursor moves one cell on, to
  // 48.
  vgaprn_puts("\x04\x05\x03X");
  EXPECT_EQ(picture(40, 24, 8, 8), glyph_picture('X', 12));
  EXPECT_EQ(vgaprn.cur_x, 48);
}

TEST_F(ConsoleTest, BackspaceStepsBackOneCell) {
  // Transparent: B lands over A, whose pixels stay.
  vgaprn_puts("A\bB");
  EXPECT_EQ(vgaprn.cur_x, 8);
  // The expected overlay: B's inked pixels written over A's picture.
  std::string a = glyph_picture('A', 15), b = glyph_picture('B', 15), both = a;
  for (size_t i = 0; i < both.size(); i++)
    if (b[i] != '.') both[i] = b[i];
  EXPECT_EQ(picture(0, 0, 8, 8), both);

  // Opaque: the space erases A first.
  vgaprn_puts(
      "\n\x03\x01"
      "A\bB");
  EXPECT_EQ(picture(0, 8, 8, 8), b);

  // Scaled, the step is a scaled cell.
  vgaprn_scale(2, 1);
  // At scale 2 a cell is 16 wide, so 40 steps back to 24.
  vgaprn.cur_x = 40;
  vgaprn_puts("\b");
  EXPECT_EQ(vgaprn.cur_x, 24);
}

TEST_F(ConsoleTest, BackspaceAtTheLeftEdgeDoesNothing) {
  // Fills with 9 so that an opaque erase of the first cell would change pixel (0, 0).
  std::memset(vga(), 9, 64000);
  vgaprn.opaque = 1;
  vgaprn_puts("\b");
  EXPECT_EQ(vgaprn.cur_x, 0);
  EXPECT_EQ(px(0, 0), 9);
}

TEST_F(ConsoleTest, CarriageReturnAndLineFeedEachStartALine) {
  // AB\r\n leaves y at 16, two lines down, so each byte starts a line; C lands at x 0 and the
  // cursor ends at 8.
  vgaprn_puts("AB\r\nC");
  EXPECT_EQ(picture(0, 16, 8, 8), glyph_picture('C', 15));
  EXPECT_EQ(vgaprn.cur_y, 16);
  EXPECT_EQ(vgaprn.cur_x, 8);
  // With scale y 3 a line is 24 pixels, so 16 + 24 = 40.
  vgaprn_scale(1, 3);
  vgaprn_puts("\n");
  EXPECT_EQ(vgaprn.cur_y, 40);
}

TEST_F(ConsoleTest, RandomColourIsChosenPerCharacter) {
  // fg -1 picks a colour per character; over 40 cells only 7 and 8 may appear, and fg itself must
  // stay -1.
  vgaprn.fg = -1;
  for (int i = 0; i < 40; i++) vgaprn_puts("#");
  std::set<uint8_t> seen;
  for (int i = 0; i < 40; i++) {
    std::set<uint8_t> in_cell;
    for (int y = 0; y < 8; y++)
      for (int x = 0; x < 8; x++)
        if (px(i * 8 + x, y)) in_cell.insert(px(i * 8 + x, y));
    // A cell with two colours would mean the pick happened per pixel, not per character.
    ASSERT_EQ(in_cell.size(), 1u) << "cell " << i;
    seen.insert(*in_cell.begin());
  }
  EXPECT_EQ(seen, (std::set<uint8_t>{7, 8}));
  EXPECT_EQ(vgaprn.fg, -1);
}

TEST_F(ConsoleTest, ShadePixelsFollowTheFillMode) {
  TinyFont tiny;
  vgaprn_artfont(tiny.font);
  vgaprn.fg = 12;
  vgaprn_puts("a");  // folded to A
  // '*' draws ink 12, '.' shade draws 8 and ' ' leaves the paper 0 while transparent.
  EXPECT_EQ(picture(0, 0, 3, 2), "c8.\n8c.\n");
  vgaprn.opaque = 1;
  vgaprn.bg = 1;
  vgaprn_puts("b");
  vgaprn.cur_x = 0;
  // B fills the second cell opaque; A then redraws the first opaque, shade taking the ink and
  // blanks taking bg 1, giving cc1 on both rows.
  vgaprn_puts("A");
  EXPECT_EQ(picture(0, 0, 6, 2), "cc1ccc\ncc1111\n");
}

TEST_F(ConsoleTest, StrlenCountsVisibleCharacters) {
  const struct {
    const char* text;
    int16_t len;
  } cases[] = {
      {"\x01\x0f"
       "AB\x04\x02\x03"
       "C",
       3},
      {"", 0},
      {"\x05X\x06", 3},  // 5..8 are visible
      {"AB\x02", 2},     // cut off after its code
      {"AB\x04\x01", 2},
  };
  // Codes 1..4 with their argument bytes count for nothing, and so does a code cut off at the
  // string's end.
  for (auto& c : cases) EXPECT_EQ(vgaprn_strlen(c.text), c.len) << testing::PrintToString(c.text);
}

TEST_F(ConsoleTest, PopRestoresTheMatchingPush) {
  struct Seen {
    char** font;
    int16_t cell_w, x, y, fg, scale;
    uint8_t opaque;
    vgaprn_putc_fn hook;
    bool operator==(const Seen&) const = default;
  };
  auto now = [] {
    return Seen{vgaprn.artfont, vgaprn.cell_w,  vgaprn.cur_x,  vgaprn.cur_y,
                vgaprn.fg,      vgaprn.scale_x, vgaprn.opaque, vgaprn.putc_hook};
  };
  std::vector<Seen> pushed;
  for (int16_t i = 0; i < 6; i++) {  // the sixth push finds the stack full
    vgaprn_artfont(i % 2 ? font_trs80 : font_vic20);
    vgaprn.cur_x = int16_t(10 * i);
    vgaprn.cur_y = int16_t(i);
    vgaprn.fg = int16_t(i + 1);
    vgaprn.opaque = uint8_t(i % 2);
    vgaprn_scale(int16_t(i + 1), 1);
    vgaprn_set_putc(i % 2 ? vgaprn_shadow_putc : nullptr);
    pushed.push_back(now());
    // Five pushes are kept and the sixth is dropped, so the pops return to pushes 4 down to 0.
    vgaprn_push();
  }
  // Changes after the last push must be undone by the first pop.
  vgaprn_artfont(font_trs80);
  vgaprn.cur_x = 999;
  for (int i = 4; i >= 0; i--) {
    vgaprn_pop();
    EXPECT_EQ(now(), pushed[size_t(i)]) << "pop back to push " << i;
  }
  Seen before = now();
  // A pop on the empty stack changes nothing.
  vgaprn_pop();
  EXPECT_EQ(now(), before);
}

TEST_F(ConsoleTest, SetcursorCountsCellsFromOne) {
  const struct {
    int16_t col, row, x, y;
  } cases[] = {{0, 0, 0, 0}, {1, 1, 0, 0}, {-4, -4, 0, 0}, {3, 2, 16, 8}, {40, 25, 312, 192}};
  // Columns and rows below 1 go to the first cell; 3, 2 gives ((3-1) * 8, (2-1) * 8) = (16, 8),
  // and 40, 25 gives (312, 192).
  vgaprn_scale(3, 3);  // cells are counted unscaled
  for (auto& c : cases) {
    vgaprn_setcursor(c.col, c.row);
    EXPECT_EQ(vgaprn.cur_x, c.x) << c.col << "," << c.row;
    EXPECT_EQ(vgaprn.cur_y, c.y) << c.col << "," << c.row;
  }
}

TEST_F(ConsoleTest, TextPastTheEdgesIsCutOff) {
  uint8_t* mem = vga();
  // The bytes past the 64000-byte screen, up to 64 KiB, get 0x55, so any write beyond the screen
  // shows at the end.
  std::memset(mem + 64000, 0x55, 65536 - 64000);
  // A reference copy of W, well inside the screen.
  vgaprn.cur_x = 100;
  vgaprn.cur_y = 100;
  vgaprn_puts("W");

  // At x 316 only 4 of W's 8 columns fit, and the second W must not wrap onto the left of the next
  // rows.
  vgaprn.cur_x = 316;
  vgaprn.cur_y = 0;
  vgaprn_puts("WW");
  EXPECT_EQ(picture(316, 0, 4, 8), picture(100, 100, 4, 8));
  std::string blank;
  for (int r = 0; r < 8; r++) blank += std::string(16, '.') + "\n";
  EXPECT_EQ(picture(0, 1, 16, 8), blank) << "wrapped into the next line";

  vgaprn.cur_x = -4;
  vgaprn.cur_y = 196;
  vgaprn_puts("W");
  // At x -4 the left four columns are cut, leaving the reference's columns 4..7 (x 104..107); at y
  // 196 only the top 4 rows fit.
  EXPECT_EQ(picture(0, 196, 4, 4), picture(104, 100, 4, 4));

  // At scale 9 a cell is 72 pixels square, so this text runs far past the right and bottom edges.
  vgaprn_scale(9, 9);
  vgaprn.cur_x = 290;
  vgaprn.cur_y = 170;
  vgaprn_puts("MW\n\nM");
  for (int i = 64000; i < 65536; i++) ASSERT_EQ(mem[i], 0x55) << "byte " << i;
}

TEST_F(ConsoleTest, PrintfCutsTextAt255Bytes) {
  std::string long_text(300, 'A');
  vgaprn_artfont(font_trs80);
  vgaprn.cur_y = 300;  // off the screen: only the advance is of interest
  vgaprn_printf("%s!", long_text.c_str());
  // trs80 cells are 6 wide, so 255 characters advance 1530; the other As and the '!' are cut.
  EXPECT_EQ(vgaprn.cur_x, 255 * 6);
}

TEST_F(ConsoleTest, CenterPutsTheMiddleOnTheCursor) {
  const struct {
    const char* text;
    int16_t start;
  } cases[] = {{"ABCD", 144},
               {"ABC", 148},
               {"\x01\x0c"
                "AB",
                152}};
  // Text starts half its visible width left of the cursor: ABCD is 32 pixels, so 160 - 16 = 144,
  // and the colour code in the third case counts for nothing, so AB starts at 152.
  for (auto& c : cases) {
    vgaprn.cur_x = 160;
    vgaprn_center(c.text);
    // The cursor ends one visible width past the start.
    EXPECT_EQ(vgaprn.cur_x, c.start + vgaprn_strlen(c.text) * 8) << c.text;
  }
  vgaprn.cur_x = 160;
  vgaprn.cur_y = 20;
  vgaprn.fg = 3;
  vgaprn_center("AB");
  EXPECT_EQ(picture(152, 20, 8, 8), glyph_picture('A', 3));
}

TEST_F(ConsoleTest, ClsFillsTheTargetInTenBlocksAndHomesTheCursor) {
  // Static so the capture-free lambda can reach it; set to 0 on each run.
  static int idle_calls;
  idle_calls = 0;
  idle_add([] { idle_calls++; });
  vgaprn.cur_x = 50;
  vgaprn.cur_y = 60;
  vgaprn_cls(3);
  // One idle call per block, ten blocks for the 64000-byte screen.
  EXPECT_EQ(idle_calls, 10);
  for (int i = 0; i < 64000; i++) ASSERT_EQ(vga()[i], 3) << "byte " << i;
  // The byte just past the screen stays 0.
  EXPECT_EQ(vga()[64000], 0);
  EXPECT_EQ(vgaprn.cur_x, 0);
  EXPECT_EQ(vgaprn.cur_y, 0);
  EXPECT_EQ(vgaprn.bg, 3);
}

TEST_F(ConsoleTest, ScaleBlowsUpBuiltInGlyphs) {
  // Factors below 1 become 1.
  vgaprn_scale(0, -2);
  EXPECT_EQ(vgaprn.scale_x, 1);
  EXPECT_EQ(vgaprn.scale_y, 1);
  vgaprn_scale(2, 3);
  vgaprn.fg = 5;
  // putc returns the advance: 8 pixels times scale 2 is 16.
  EXPECT_EQ(vgaprn_putc('H'), 16);
  std::string want, one = glyph_picture('H', 5);
  // Each art row three times, each pixel twice.
  for (size_t r = 0; r < 8; r++) {
    std::string row;
    // A picture row is 8 characters plus a newline, hence r * 9 + c.
    for (size_t c = 0; c < 8; c++) row += std::string(2, one[r * 9 + c]);
    for (int k = 0; k < 3; k++) want += row + "\n";
  }
  EXPECT_EQ(picture(0, 0, 16, 24), want);
}

TEST_F(ConsoleTest, ShadowDrawsABlackCopyOnePixelDownRight) {
  std::memset(vga(), 9, 64000);
  vgaprn_shadow_on();
  vgaprn.cur_x = 10;
  vgaprn.cur_y = 10;
  vgaprn_puts(
      "\x01\x0e"
      "I");  // codes through the shadow renderer act once
  // The colour code passes through the shadow renderer but sets fg once; the cursor moves one
  // cell, to 18.
  EXPECT_EQ(vgaprn.fg, 14);
  EXPECT_EQ(vgaprn.cur_x, 18);
  std::string ink = glyph_picture('I', 14);
  for (int r = 0; r < 8; r++) {
    for (int c = 0; c < 8; c++) {
      bool here = ink[r * 9 + c] != '.';
      // A pixel not itself inked is shadow, colour 0, when the glyph inks the pixel one up and one
      // left of it; every other pixel keeps the 9 fill.
      bool shadow = r > 0 && c > 0 && ink[(r - 1) * 9 + c - 1] != '.';
      uint8_t want = here ? 14 : shadow ? 0 : 9;
      EXPECT_EQ(px(10 + c, 10 + r), want) << c << "," << r;
    }
  }
  vgaprn_shadow_off();
  // Shadow off puts the normal renderer back as the hook.
  EXPECT_EQ(vgaprn.putc_hook, &vgaprn_putc);
}

TEST_F(ConsoleTest, FillcellsCallsTheRendererForEachCell) {
  vgaprn_set_putc(count_calls);
  count_calls_c = 0;
  // 4 cells across by 2 rows from column 3, row 2 make 8 calls: the first cell at (16, 8), the
  // last at (40, 16), the cursor one cell past it at (48, 16).
  vgaprn_fillcells(3, 2, 4, 2, '=');
  EXPECT_EQ(count_calls_c, 8);
  EXPECT_EQ(picture(16, 8, 8, 8), glyph_picture('=', 15));
  EXPECT_EQ(picture(40, 16, 8, 8), glyph_picture('=', 15));
  EXPECT_EQ(vgaprn.cur_x, 48);
  EXPECT_EQ(vgaprn.cur_y, 16);
}

TEST_F(ConsoleTest, NothingIsDrawnWithoutAFontOrOutsideItsRange) {
  vgaprn_reset();
  // After the reset no font is selected, so putc draws nothing and returns 0.
  EXPECT_EQ(vgaprn_putc('A'), 0);
  vgaprn_artfont(font_vic20);
  // Codes outside the font's range, negatives and values over 255 included, draw nothing and
  // advance 0.
  for (int16_t c : {0, 31, 128, 200, 255, -5, 1000}) EXPECT_EQ(vgaprn_putc(c), 0) << c;
  // High bytes in a string neither draw nor move the cursor.
  vgaprn_puts("\x80\xff");
  EXPECT_EQ(vgaprn.cur_x, 0);
  for (int i = 0; i < 64000; i++) ASSERT_EQ(vga()[i], 0) << "byte " << i;
}
