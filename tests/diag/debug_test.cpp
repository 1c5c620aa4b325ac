// SPDX-License-Identifier: GPL-3.0-or-later
// The diagnostic log and its six destinations.
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/core/sanitizer.h"
#include "support/module_test.h"

namespace {

// The character the log draws as its cursor; the checks below look for it after the last written
// character.
const uint8_t BLOCK = 219;

// Text memory at seg holds 160 bytes a row, a character and an attribute for each of 80 cells; the
// even bytes of 1-based row give its text.
std::string screen_row(uint16_t seg, int row) {
  const uint8_t* p = static_cast<const uint8_t*>(MK_FP(seg, uint16_t((row - 1) * 160)));
  std::string s;
  for (int col = 0; col < 80; col++) s += char(p[col * 2]);
  return s;
}

// The odd byte of a cell, with col and row 1-based.
uint8_t screen_attr(uint16_t seg, int col, int row) {
  return static_cast<const uint8_t*>(MK_FP(seg, 0))[(row - 1) * 160 + (col - 1) * 2 + 1];
}

// The divisor latch of the UART at base, read back as the hardware allows.
uint16_t uart_divisor(uint16_t base) {
  // Bit 7 of the line control register switches base and base + 1 to the divisor latch, low byte
  // then high; restoring the register afterwards keeps later reads on the data registers.
  uint8_t lcr = inportb(base + 3);
  outportb(base + 3, lcr | 0x80);
  uint16_t d = uint16_t(inportb(base) | (inportb(base + 1) << 8));
  outportb(base + 3, lcr);
  return d;
}

// What the log sends first on a freshly opened COM port, as the expected stream in
// ComPortGetsAnsiSequences shows.
const char* const COM_RESET = "\x1b[2J\x1b[0;37;40m\x1b[?7h";

// dbg_pause puts the row back before it returns, so the row shown during the pause is caught by an
// idle hook.
std::string pause_view;
void look_at_row_1() { pause_view = screen_row(0xB800, 1); }

}  // namespace

class DebugLogTest : public ModuleTest {
 protected:
  // The log's destination comes from _DEBUG at boot; other variables ride along in env.
  void boot_debug(const std::string& value, std::map<std::string, std::string> env = {}) {
    env["_DEBUG"] = value;
    boot(env);
  }
  // dos_exit runs the exit hook that closes the log, so the file is whole before it is read.
  std::string exit_and_read(const std::string& name) {
    run_to_exit([] { dos_exit(0); });  // the exit hook closes the log
    return read_file(dir() + "/" + name);
  }
};

// Without _DEBUG every call does nothing: dbg_printf returns 0, no file appears, and neither text
// memory changes.
TEST_F(DebugLogTest, WithoutDebugNothingIsTouched) {
  boot({{"FIZZPOP_COM1", dir() + "/com1.out"}});
  std::string mono = screen_row(0xB000, 1);
  EXPECT_EQ(dbg_printf("hello %d\n", 1), 0);
  dbg_startup();
  dbg_clear();
  dbg_putc('x');
  dbg_gotoxy(5, 5);
  dbg_close();
  run_to_exit([] { dos_exit(0); });
  EXPECT_FALSE(std::filesystem::exists(dir() + "/debug.out"));
  EXPECT_FALSE(std::filesystem::exists(dir() + "/com1.out"));
  EXPECT_EQ(screen_row(0xB000, 1), mono);
  EXPECT_EQ(text_row(1), std::string(80, ' '));
}

// Leading blanks are skipped and a name after the comma replaces debug.out; the file opens with a
// form feed, writes each newline as CR LF, and logs in parentheses the free memory measured just
// before dbg_startup.
TEST_F(DebugLogTest, FileStartsWithAFormFeedAndTheStartupLines) {
  const struct {
    const char* value;
    const char* file;
  } cases[] = {{"5", "debug.out"}, {"5,trace.log", "trace.log"}, {" 5", "debug.out"},
               {"\t 5,trace.log", "trace.log"}};
  for (auto& c : cases) {
    boot_debug(c.value);
    uint32_t free_bytes = farcoreleft();
    dbg_startup();
    dbg_printf("initwave(); wave %u starting...\n", 3u);
    dbg_printf("failedwave(): redoing wave %u\n", 3u);
    std::string log = exit_and_read(c.file);
    EXPECT_EQ(log, "\fFIZZPOP.EXE\r\n\r\n(" + std::to_string(free_bytes) +
                       ")\r\ninitwave(); wave 3 starting...\r\nfailedwave(): redoing wave 3\r\n")
        << c.value;
  }
}

// Writing after dbg_close opens the file again to append, so the first line survives.
TEST_F(DebugLogTest, FileWrittenAfterCloseIsAppendedNotTruncated) {
  boot_debug("5");
  dbg_printf("first\n");
  EXPECT_EQ(read_file(dir() + "/debug.out"), "\ffirst\r\n");  // whole lines reach the disk
  dbg_close();
  dbg_printf("second\n");
  EXPECT_EQ(exit_and_read("debug.out"), "\ffirst\r\nsecond\r\n");
}

// Output is cut to 255 characters and dbg_printf returns that count.
TEST_F(DebugLogTest, LongMessagesAreCutNotOverrun) {
  boot_debug("5");
  std::string big(1000, 'q');
  EXPECT_EQ(dbg_printf("%s", big.c_str()), 255);
  EXPECT_EQ(exit_and_read("debug.out"), "\f" + std::string(255, 'q'));
}

TEST_F(DebugLogTest, ComPortGetsAnsiSequences) {
  boot_debug("4,2,9600", {{"FIZZPOP_COM2", dir() + "/com2.out"}});
  dbg_printf("hi\n");
  // 9600 baud gives divisor 12, that is 115200 / 9600.
  EXPECT_EQ(uart_divisor(0x2F8), 12);
  EXPECT_EQ(inportb(0x2F8 + 3), 0x03);  // 8 bits, no parity, 1 stop bit
  EXPECT_EQ(inportb(0x2F8 + 4), 0x03);  // DTR and RTS
  // Cursor moves go out as escape sequences; the tab at column 70 becomes four spaces and the line
  // feed on row 25 is passed to the terminal to scroll.
  dbg_gotoxy(70, 25);
  dbg_printf("\tA\n");  // the bottom row scrolls with one line feed
  dbg_close();
  EXPECT_EQ(inportb(0x2F8 + 4), 0x00);
  EXPECT_EQ(read_file(dir() + "/com2.out"),
            std::string(COM_RESET) + "hi\x1b[1;1H\x1b[2;1H" + "\x1b[25;70H" + "    A" +
                "\x1b[25;1H\n\x1b[25;1H");
  // The terminal gets bytes only: no block cursor in any text memory.
  EXPECT_EQ(std::string(screen_row(0xB000, 1)).find(char(BLOCK)), std::string::npos);
}

// Without a speed the divisor is 1; 2400 gives 48; speeds 0 and 999999 also give 1.
TEST_F(DebugLogTest, ComSpeedsAndMissingPorts) {
  const struct {
    const char* value;
    uint16_t base;
    uint16_t divisor;
  } speeds[] = {
      {"4", 0x3F8, 1}, {"4,1,2400", 0x3F8, 48}, {"4,1,0", 0x3F8, 1}, {"4,1,999999", 0x3F8, 1},
      {" 4, 1, 2400", 0x3F8, 48},
  };
  for (auto& c : speeds) {
    boot_debug(c.value, {{"FIZZPOP_COM1", dir() + "/com1.out"}});
    dbg_printf("x");
    EXPECT_EQ(uart_divisor(c.base), c.divisor) << c.value;
  }
  // No such port in the BIOS table: the monochrome screen gets the text.
  for (const char* value : {"4,2,9600", "4,9", "4,0"}) {
    // Only COM1 is mapped here, so port 2, 9 and 0 fall back to the monochrome screen and
    // unused.out is never created.
    boot_debug(value, {{"FIZZPOP_COM1", dir() + "/unused.out"}});
    dbg_printf("mono");
    EXPECT_EQ(screen_row(0xB000, 1).substr(0, 5), "mono" + std::string(1, char(BLOCK))) << value;
  }
  EXPECT_FALSE(std::filesystem::exists(dir() + "/unused.out"));
}

TEST_F(DebugLogTest, ScreenNumbersPickTheirTextMemory) {
  const struct {
    const char* value;
    uint16_t seg;
  } cases[] = {{"1", 0xB000}, {"2", 0xB800}, {"0", 0xB000}, {"7", 0xB000}, {"junk", 0xB000},
               {"65540", 0xB000}};
  // 1 picks 0xB000 and 2 picks 0xB800; 0, 7, junk and 65540 all end on 0xB000, in attribute 7.
  for (auto& c : cases) {
    boot_debug(c.value);
    dbg_printf("hi");
    EXPECT_EQ(screen_row(c.seg, 1).substr(0, 3), "hi" + std::string(1, char(BLOCK))) << c.value;
    EXPECT_EQ(screen_attr(c.seg, 1, 1), 7);
  }
}

TEST_F(DebugLogTest, MemoryPageLiesInConventionalMemory) {
  boot_debug("6");
  uint32_t before = farcoreleft();
  dbg_printf("page");
  // At least 4000 bytes, 80 by 25 cells of two bytes, come from the far heap.
  EXPECT_LE(farcoreleft() + 4000, before);
  const char cells[] = "p\x07" "a\x07" "g\x07" "e\x07";
  auto* conv = static_cast<uint8_t*>(MK_FP(0, 0));
  // The search runs over all conventional memory, free heap included, so the sanitizer is told
  // that range may be read.
  mem_unpoison(conv, 0xA0000);  // the search reads the far heap's free space too
  EXPECT_NE(memmem(conv, 0xA0000, cells, 8), nullptr);
  EXPECT_EQ(screen_row(0xB000, 1).substr(0, 4), std::string(4, '\0'));
  EXPECT_EQ(text_row(1).substr(0, 4), "    ");
}

// The 80th character fills row 1 and the next wraps to row 2, with the block after it.
TEST_F(DebugLogTest, WrapScrollAndBlockCursor) {
  boot_debug("2");
  dbg_printf("%s", std::string(79, 'a').c_str());
  dbg_printf("bc");
  EXPECT_EQ(text_row(1), std::string(79, 'a') + "b");
  EXPECT_EQ(text_char(1, 2), 'c');
  EXPECT_EQ(text_char(2, 2), BLOCK);

  dbg_clear();
  for (int i = 1; i <= 30; i++) dbg_printf("line %d\n", i);
  EXPECT_EQ(text_row(1).substr(0, 7), "line 7 ");
  EXPECT_EQ(text_row(24).substr(0, 7), "line 30");
  EXPECT_EQ(text_row(25), char(BLOCK) + std::string(79, ' '));
  EXPECT_EQ(text_attr(40, 25), 7);

  dbg_gotoxy(3, 3);
  dbg_gotoxy(0, 3);  // outside the grid: stays
  dbg_gotoxy(3, 26);
  EXPECT_EQ(text_char(3, 3), BLOCK);
  EXPECT_EQ(text_char(1, 25), ' ');  // the block's old cell got its text back
  dbg_gotoxy(1, 3);
  // After the cursor moved to (1, 3), a return at column 1 does nothing; after Z it starts row 4.
  dbg_printf("\r");  // at the window's left edge: nothing
  EXPECT_EQ(text_char(1, 3), BLOCK);
  dbg_printf("Z\rY");
  EXPECT_EQ(text_char(1, 3), 'Z');
  EXPECT_EQ(text_char(1, 4), 'Y');
}

TEST_F(DebugLogTest, TabsStopEveryFourColumns) {
  boot_debug("2");
  // Stops fall at columns 2, 6, 10 and 14: from column 1 the first tab writes one blank.
  dbg_printf("\tA\tB\t\tC");
  EXPECT_EQ(text_row(1).substr(0, 15), " A   B       C" + std::string(1, char(BLOCK)));
  // A window narrower than a tab still ends the tab, after a tab's width.
  dbg_window(40, 1, 40, 25);
  dbg_clear();
  dbg_printf("\t|");
  // In a window one column wide the tab's four cells wrap down rows 1 to 4, so '|' lands on row 5.
  EXPECT_EQ(text_char(40, 5), '|');
}

TEST_F(DebugLogTest, WindowClearsWrapsAndScrollsOnlyItsCells) {
  boot_debug("2");
  dbg_clear();  // the log starts itself on its first call, clearing the screen
  uint8_t* text = static_cast<uint8_t*>(MK_FP(0xB800, 0));
  for (int i = 0; i < 4000; i += 2) text[i] = 'x';
  dbg_window(10, 5, 20, 8);
  dbg_clear();
  // Eleven columns hold "0123456789A"; B wraps to row 6 inside the window.
  dbg_printf("0123456789AB");
  EXPECT_EQ(text_row(5).substr(8, 13), "x0123456789Ax");
  EXPECT_EQ(text_row(6).substr(8, 4), "xB" + std::string(1, char(BLOCK)) + " ");
  // Six more lines scroll only rows 5 to 8 of columns 10 to 20; every cell around stays 'x'.
  for (int i = 0; i < 6; i++) dbg_printf("\nrow%d", i);
  EXPECT_EQ(text_row(4), std::string(80, 'x'));
  EXPECT_EQ(text_row(9), std::string(80, 'x'));
  EXPECT_EQ(text_row(5).substr(8, 13), "xrow2       x");
  EXPECT_EQ(text_row(8).substr(8, 13), "xrow5" + std::string(1, char(BLOCK)) + "      x");

  dbg_window(-5, 30, -9, 0);  // clamped into the grid, edges kept in order
  dbg_clear();
  EXPECT_EQ(text_char(1, 25), BLOCK);
  EXPECT_EQ(text_row(24), std::string(80, 'x'));
}

// Colour 0x10 becomes 0x17 and 0x18 becomes 0x1F; dbg_bright then clears and sets the bright bit
// 0x08 of 0x17.
TEST_F(DebugLogTest, ColourAndBrightness) {
  boot_debug("2");
  const struct {
    void (*set)();
    uint8_t attr;
  } cases[] = {
      {[] { dbg_color(0x1E); }, 0x1E},
      {[] { dbg_color(0x10); }, 0x17},  // never black text
      {[] { dbg_color(0x18); }, 0x1F},
      {[] { dbg_bright(0); }, 0x17},
      {[] { dbg_bright(1); }, 0x1F},
  };
  int col = 1;
  for (auto& c : cases) {
    c.set();
    dbg_printf("*");
    EXPECT_EQ(text_attr(col, 1), c.attr) << col;
    col++;
  }
}

// The stack keeps three states: the fourth push is dropped, pops bring back rows 3, 2 and 1, and
// the fourth pop, finding it empty, keeps row 1 and colour 1, so 'd' follows 'a'.
TEST_F(DebugLogTest, PushAndPopKeepThreeStates) {
  boot_debug("2");
  for (int16_t n = 1; n <= 4; n++) {
    dbg_color(n);
    dbg_gotoxy(1, n);
    dbg_push();  // the fourth finds the stack full
  }
  dbg_color(5);
  dbg_gotoxy(1, 5);
  for (const char* s : {"c", "b", "a", "d"}) {
    dbg_pop();  // the last one finds it empty
    dbg_printf("%s", s);
  }
  EXPECT_EQ(text_char(1, 5), ' ');  // the block left with the cursor
  const struct {
    int col, row;
    char ch;
    uint8_t attr;
  } cells[] = {{1, 3, 'c', 3}, {1, 2, 'b', 2}, {1, 1, 'a', 1}, {2, 1, 'd', 1}};
  for (auto& c : cells) {
    EXPECT_EQ(text_char(c.col, c.row), c.ch);
    EXPECT_EQ(text_attr(c.col, c.row), c.attr);
  }
  EXPECT_EQ(text_char(3, 1), BLOCK);
}

// The pop brings back the text and cursor of before the push, and printing goes on from there.
TEST_F(DebugLogTest, PushScreenKeepsTheMonochromeText) {
  boot_debug("1");
  dbg_printf("before");
  dbg_push_screen();
  dbg_clear();
  dbg_printf("during\nmore");
  dbg_pop_screen();
  EXPECT_EQ(screen_row(0xB000, 1), "before" + std::string(1, char(BLOCK)) + std::string(73, ' '));
  EXPECT_EQ(screen_row(0xB000, 2), std::string(80, ' '));
  dbg_printf("!");
  EXPECT_EQ(screen_row(0xB000, 1).substr(0, 8), "before!" + std::string(1, char(BLOCK)));
}

TEST_F(DebugLogTest, PauseShowsBlanksAsDotsUntilAKey) {
  // The q arrives after two ticks while dbg_pause waits, and it is the value the pause returns.
  boot_script("wait 2\nkey q\nwait 2\n", {{"_DEBUG", "2"}});
  dbg_printf("a b");
  idle_add(look_at_row_1);
  EXPECT_EQ(dbg_pause(), 'q');
  EXPECT_EQ(pause_view.substr(0, 5), "a\xFA" "b\xDB\xFA");
  EXPECT_EQ(text_row(1).substr(0, 5), "a b\xDB ");
}

// The file's CR LF lines land on rows 1 and 2; the missing file gets a line of its own on row 3.
TEST_F(DebugLogTest, ShowFileCopiesTextOrSaysItCannot) {
  boot_debug("2");
  std::ofstream(dir() + "/notes.txt", std::ios::binary) << "one\r\ntwo\r\n";
  dbg_showfile("notes.txt");
  dbg_showfile("nope.txt");
  EXPECT_EQ(text_row(1).substr(0, 4), "one ");
  EXPECT_EQ(text_row(2).substr(0, 4), "two ");
  EXPECT_EQ(text_row(3).substr(0, 26), "can't show file 'nope.txt'");
}

// The printer stream goes to the file in FIZZPOP_PRINTER, read once the exit has closed it.
TEST_F(DebugLogTest, PrinterGetsLineFeedThenReturn) {
  boot_debug("3", {{"FIZZPOP_PRINTER", dir() + "/prn.out"}});
  dbg_printf("ab\ncd\r\n\tx");
  // A return at the left edge does nothing; a tab is a tab's width of spaces.
  EXPECT_EQ(exit_and_read("prn.out"), "ab\n\rcd\n\r    x");
}
