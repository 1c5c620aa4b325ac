// SPDX-License-Identifier: GPL-3.0-or-later
// The text console and standard output on the text screen.
#include "support/machine.h"

// Columns and rows count from 1 in gotoxy, wherex, wherey, text_char and text_attr, and column 80
// is the last on the line.
class ConioTest : public MachineTest {};

TEST_F(ConioTest, PrintsAtTheCursorInTheAttribute) {
  textattr(0x1E);
  gotoxy(79, 2);
  cprintf("%s", "abc");  // wraps after column 80
  EXPECT_EQ(text_char(79, 2), 'a');
  EXPECT_EQ(text_char(80, 2), 'b');
  EXPECT_EQ(text_char(1, 3), 'c');
  EXPECT_EQ(text_attr(1, 3), 0x1E);
  // After "abc" wrapped, the cursor stands just past the c, at column 2 of row 3.
  EXPECT_EQ(wherex(), 2);
  EXPECT_EQ(wherey(), 3);
  // The carriage return sends z back to column 1 of row 4, and column 2 of that row is left blank.
  cputs("x\ny\rz");
  EXPECT_EQ(text_row(4).substr(0, 2), "z ");
  gotoxy(0, 5);   // outside: ignored
  gotoxy(81, 1);
  // Both calls were outside the 80 by 25 screen, so the cursor stays on row 4, where the last
  // write left it.
  EXPECT_EQ(wherey(), 4);
}

TEST_F(ConioTest, ClearUsesTheAttributeAndHomes) {
  textattr(0x4F);
  clrscr();
  // The bottom-right cell, 80,25, shows the clear filled the whole screen with the attribute.
  EXPECT_EQ(text_attr(80, 25), 0x4F);
  EXPECT_EQ(wherex(), 1);
  EXPECT_EQ(wherey(), 1);
}

TEST_F(ConioTest, BottomLineScrollsTheScreen) {
  gotoxy(1, 25);
  // The newline on the last row scrolls everything up one row, so the word moves to row 24 and the
  // cursor stays on row 25.
  cputs("bottom\n");
  EXPECT_EQ(text_row(24).substr(0, 6), "bottom");
  EXPECT_EQ(wherey(), 25);
}

TEST_F(ConioTest, StandardOutputKeepsTheCellAttributes) {
  textattr(0x1F);
  clrscr();
  gotoxy(1, 1);
  // dos_puts ends with a line end, so the '!' lands at the start of row 2, and the text keeps the
  // attribute clrscr wrote into the cells.
  dos_puts("hi");
  dos_putchar('!');
  EXPECT_EQ(text_row(1).substr(0, 2), "hi");
  EXPECT_EQ(text_attr(1, 1), 0x1F);
  EXPECT_EQ(text_char(1, 2), '!');
}
