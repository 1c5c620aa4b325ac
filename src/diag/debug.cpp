// SPDX-License-Identifier: GPL-3.0-or-later
// debug.cpp -- the diagnostic log.
//
// Inert unless _DEBUG is set; then every module's dbg_printf lines go to
// one destination: a monochrome or colour text screen, the printer, a
// terminal on a COM port (ANSI sequences), a file, or a text page kept in
// memory.  The screen-like ones share a small console of their own: a
// window in an 80x25 grid, a block cursor, wrapping, scrolling, tab stops.
#include "diag/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "input/keyboard.h"
#include "platform/dos.h"

namespace {

constexpr int COLS = 80;
constexpr int ROWS = 25;
constexpr int SCREEN_BYTES = COLS * ROWS * 2;
constexpr int STACK_SLOTS = 3;
constexpr uint16_t SEG_MONO = 0xB000;
constexpr uint16_t SEG_COLOR = 0xB800;
constexpr int32_t UART_CLOCK = 115200;  // divisor-latch base rate
constexpr const char* DEFAULT_FILE = "debug.out";

// UART registers, as offsets from the port's base.
enum : uint16_t {
  UART_DATA = 0,   // transmit/receive; divisor low while DLAB is set
  UART_IER = 1,    // divisor high while DLAB is set
  UART_IIR = 2,
  UART_LCR = 3,
  UART_MCR = 4,
  UART_LSR = 5,
  UART_MSR = 6,
};
constexpr uint8_t LSR_THR_EMPTY = 0x20;

// What push and pop keep.
struct DbgSaved {
  int16_t col, row, attr, tab, dest;
  int16_t left, top, right, bottom;
  int16_t block_char;
  uint16_t text_seg, page_seg;
  int16_t com;
  uint16_t uart;
  int32_t baud;
  uint8_t* screen;  // text memory kept by dbg_push_screen, or null
};

struct DbgConsole {
  int16_t initialised, enabled, dest;
  int16_t col, row, attr, tab;
  int16_t left, top, right, bottom;
  int16_t block_char;
  uint16_t text_seg, page_seg;
  int16_t com;
  uint16_t uart;
  int32_t baud;
  const char* file_name;
  FILE* file;
  uint8_t file_was_open;  // a reopen after dbg_close appends instead
  int16_t block_depth, under_block;
  uint8_t block_on;            // the block is drawn at block_seg/col/row
  uint16_t block_seg;
  int16_t block_col, block_row;
  int16_t depth;
  DbgSaved saved[STACK_SLOTS];
};

constexpr DbgConsole DBG_START = {
    0, 0, 0,            // initialised, enabled, dest
    1, 1, 7, 4,         // col, row, attr, tab
    1, 1, COLS, ROWS,   // window
    219,                // block_char
    SEG_MONO, 0,        // text_seg, page_seg
    1, 0, UART_CLOCK,   // com, uart, baud
    DEFAULT_FILE, nullptr, 0,
    0, 0, 0, 0, 0, 0, 0, {}};

DbgConsole dc = DBG_START;

bool dbg_ready() {
  if (!dc.initialised) dbg_init();
  return dc.enabled == 1;
}

// ------------------------------------------------------------- text cells

uint8_t* dbg_screen(uint16_t seg) { return static_cast<uint8_t*>(MK_FP(seg, 0)); }
uint8_t* dbg_screen() { return dbg_screen(dc.text_seg); }

// The cell at (col, row) of the text memory at seg; null outside the grid.
uint8_t* dbg_cell(uint16_t seg, int col, int row) {
  if (col < 1 || col > COLS || row < 1 || row > ROWS) return nullptr;
  return dbg_screen(seg) + (row - 1) * COLS * 2 + (col - 1) * 2;
}
uint8_t* dbg_cell(int col, int row) { return dbg_cell(dc.text_seg, col, row); }

void dbg_store(int col, int row, uint8_t ch, uint8_t attr) {
  if (uint8_t* cell = dbg_cell(col, row)) {
    cell[0] = ch;
    cell[1] = attr;
  }
}

// --------------------------------------------------------------- COM port

void uart_send(uint8_t byte) {
  while (!(inportb(dc.uart + UART_LSR) & LSR_THR_EMPTY)) {
  }
  outportb(dc.uart + UART_DATA, byte);
}

void uart_send(const char* s) {
  while (*s) uart_send(static_cast<uint8_t>(*s++));
}

void dbg_position_terminal() {
  if (dc.dest != DBG_COM) return;
  char seq[24];
  std::snprintf(seq, sizeof seq, "\x1b[%u;%uH", unsigned(dc.row), unsigned(dc.col));
  uart_send(seq);
}

// ------------------------------------------------------------ block cursor

// While no output is in progress the cell at the cursor shows the block.
// Hiding and showing nest; the block is taken off where it was drawn, so a
// change of cursor, screen or destination in between cannot smear it.
void dbg_hide_block() {
  if (dc.block_depth == 0 && dc.block_on) {
    if (uint8_t* cell = dbg_cell(dc.block_seg, dc.block_col, dc.block_row)) {
      cell[0] = uint8_t(dc.under_block);
    }
    dc.block_on = 0;
  }
  dc.block_depth++;
}

void dbg_show_block() {
  dc.block_depth--;
  if (dc.block_depth != 0 || dc.block_char == 0 || !dc.enabled || dc.dest == DBG_COM) return;
  if (uint8_t* cell = dbg_cell(dc.col, dc.row)) {
    dc.under_block = cell[0];
    cell[0] = uint8_t(dc.block_char);
    dc.block_on = 1;
    dc.block_seg = dc.text_seg;
    dc.block_col = dc.col;
    dc.block_row = dc.row;
  }
}

// ------------------------------------------------------ console movements

void dbg_scroll() {
  if (dc.dest == DBG_COM) {
    uart_send(uint8_t('\n'));
    return;
  }
  for (int row = dc.top; row < dc.bottom; row++) {
    for (int col = dc.left; col <= dc.right; col++) {
      uint8_t* to = dbg_cell(col, row);
      uint8_t* from = dbg_cell(col, row + 1);
      if (to && from) {
        to[0] = from[0];
        to[1] = from[1];
      }
    }
  }
  for (int col = dc.left; col <= dc.right; col++) dbg_store(col, dc.bottom, ' ', uint8_t(dc.attr));
}

void dbg_line_feed() {
  dc.row++;
  if (dc.row > dc.bottom) {
    dc.row = dc.bottom;
    dbg_scroll();
  }
  dbg_position_terminal();
}

// Spaces to the next tab stop: never more than a tab's width, so a window
// narrower than a tab cannot keep the loop going.
void dbg_tab(void (*put)(int16_t)) {
  int16_t width = dc.tab > 0 ? dc.tab : 1;
  for (int16_t n = 0; n < width; n++) {
    put(' ');
    if ((dc.col - dc.left - 1) % width == 0) break;
  }
}

// ------------------------------------------------------- the destinations

void dbg_file_putc(int16_t c) {
  if (dc.file == nullptr) {
    // A failed open drops the character and is tried again at the next.
    dc.file = dos_fopen(dc.file_name, dc.file_was_open ? "at" : "wt");
    if (dc.file == nullptr) return;
    dc.file_was_open = 1;
  }
  std::fputc(uint8_t(c), dc.file);
  if (c == '\n') std::fflush(dc.file);  // whole lines survive a crash
}

void dbg_printer_putc(int16_t c) {
  FILE* prn = dos_stdprn();
  if (prn == nullptr) return;
  switch (c) {
    case '\t':
      // Ordinary bytes do not move the column on the printer, so this
      // always comes to one tab's width of spaces.
      dbg_tab(dbg_printer_putc);
      return;
    case '\r':
      if (dc.col <= dc.left) return;
      [[fallthrough]];
    case '\n':
      std::fputc('\n', prn);
      std::fputc('\r', prn);
      dc.col = dc.left;
      std::fflush(prn);
      return;
    default:
      std::fputc(uint8_t(c), prn);
  }
}

void dbg_screen_putc(int16_t c) {
  dbg_hide_block();
  switch (c) {
    case 7:
      dos_putchar(7);  // the PC console beeps
      break;
    case '\t':
      dbg_tab(dbg_putc);
      break;
    case '\n':
      dc.col = dc.left;
      dbg_position_terminal();
      dbg_line_feed();
      break;
    case '\f':
      dbg_clear();
      break;
    case '\r':
      if (dc.col > dc.left) dbg_putc('\n');
      dbg_position_terminal();
      break;
    default:
      if (dc.dest == DBG_COM) {
        uart_send(uint8_t(c));
      } else {
        dbg_store(dc.col, dc.row, uint8_t(c), uint8_t(dc.attr));
      }
      dc.col++;
      if (dc.col > dc.right) {
        dc.col = dc.left;
        dbg_line_feed();
      }
  }
  dbg_show_block();
}

// --------------------------------------------------------------- parsing

// The leading decimal number at *p (0 when there is none); *p moves past it.
// Blanks before it are skipped, as the run-time's conversion skips them.
// Huge values stop growing, so they cannot wrap round to a small one.
int32_t parse_number(const char** p) {
  while (**p == ' ' || (**p >= '\t' && **p <= '\r')) (*p)++;
  int32_t n = 0;
  while (**p >= '0' && **p <= '9') {
    if (n < 100000000) n = n * 10 + (**p - '0');
    (*p)++;
  }
  return n;
}

int16_t parse_word(const char** p) {
  int32_t n = parse_number(p);
  return int16_t(n < 0x7FFF ? n : 0x7FFF);
}

void dbg_parse(const char* v) {
  int16_t n = parse_word(&v);
  if (n == DBG_COM && *v == ',') {
    v++;
    dc.com = parse_word(&v);
    if (*v == ',') {
      v++;
      dc.baud = parse_number(&v);
    }
  }
  if (n == DBG_FILE) {
    const char* comma = std::strchr(v, ',');
    if (comma != nullptr && comma[1] != '\0') dc.file_name = comma + 1;
  }
  dbg_select(1, n);
}

// The base port of a COM port from the BIOS data area; 0 = absent.  Only
// COM1..COM4 have an entry there.
uint16_t dbg_com_base(int16_t com) {
  if (com < 1 || com > 4) return 0;
  const uint8_t* p = static_cast<const uint8_t*>(MK_FP(0x40, uint16_t((com - 1) * 2)));
  return uint16_t(p[0] | (p[1] << 8));
}

void dbg_program_uart() {
  // The latch only takes divisors 1..65535; other speeds run at the default.
  if (dc.baud < 2 || dc.baud > UART_CLOCK) dc.baud = UART_CLOCK;
  uint16_t divisor = uint16_t(UART_CLOCK / dc.baud);
  outportb(dc.uart + UART_LCR, 0x80);  // divisor latch access
  outportb(dc.uart + UART_DATA, uint8_t(divisor));
  outportb(dc.uart + UART_IER, uint8_t(divisor >> 8));
  outportb(dc.uart + UART_LCR, 0x03);  // 8 data bits, no parity, 1 stop bit
  outportb(dc.uart + UART_MCR, 0x03);  // DTR and RTS on
  // Clear whatever the UART holds from before.
  inportb(dc.uart + UART_MSR);
  inportb(dc.uart + UART_LSR);
  inportb(dc.uart + UART_DATA);
  inportb(dc.uart + UART_DATA);
  inportb(dc.uart + UART_IIR);
}

}  // namespace

// ------------------------------------------------------------- operations

void dbg_reset() {
  // Screens kept by dbg_push_screen belong to the far heap of the run that
  // is over, and the log file was closed with it: both are dropped.
  dc = DBG_START;
}

void dbg_init() {
  dos_atexit(dbg_close);
  dc.initialised = 1;
  dc.depth = 0;
  dc.attr = 7;
  dc.tab = 4;
  dc.block_char = 219;
  dc.text_seg = SEG_MONO;
  const char* v = dos_getenv("_DEBUG");
  if (v == nullptr) {
    dc.enabled = 0;
  } else {
    dbg_parse(v);
  }
  dc.left = 1, dc.top = 1, dc.right = COLS, dc.bottom = ROWS;
  dbg_clear();
}

void dbg_select(int16_t enabled, int16_t dest) {
  if (!dc.initialised) dbg_init();
  dbg_hide_block();
  dc.enabled = enabled;
  dc.dest = dest;
  switch (dest) {
    case DBG_MONO:
    case DBG_PRINTER:
      dc.text_seg = SEG_MONO;
      break;
    case DBG_COLOR:
      dc.text_seg = SEG_COLOR;
      break;
    case DBG_MEMORY:
      if (dc.page_seg == 0) {
        if (void* page = farmalloc(SCREEN_BYTES + 16)) {
          dc.page_seg = uint16_t(FP_SEG(page) + (FP_OFF(page) + 15) / 16);
        }
      }
      if (dc.page_seg != 0) dc.text_seg = dc.page_seg;
      break;
  }
  if (dest == DBG_COM) {
    dc.uart = dbg_com_base(dc.com);
    if (dc.uart == 0) {
      dc.dest = DBG_MONO;
      dc.text_seg = SEG_MONO;
    } else {
      dbg_program_uart();
    }
  }
  dbg_show_block();
}

int dbg_printf(const char* fmt, ...) {
  if (!dbg_ready()) return 0;
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n < 0) return n;
  if (n > int(sizeof buf) - 1) n = sizeof buf - 1;  // a longer message is cut
  for (int i = 0; i < n; i++) dbg_putc(static_cast<uint8_t>(buf[i]));
  return n;
}

void dbg_putc(int16_t c) {
  if (!dbg_ready()) return;
  switch (dc.dest) {
    case DBG_FILE:
      dbg_file_putc(c);
      break;
    case DBG_PRINTER:
      dbg_printer_putc(c);
      break;
    default:
      dbg_screen_putc(c);
  }
}

void dbg_startup() {
  dbg_printf("%s\n\n(%lu)\n", dos_argv0(), static_cast<unsigned long>(farcoreleft()));
}

void dbg_clear() {
  if (!dbg_ready()) return;
  if (dc.dest == DBG_FILE) {
    dbg_putc('\f');
  } else if (dc.dest == DBG_COM) {
    uart_send("\x1b[2J");       // clear screen
    uart_send("\x1b[0;37;40m");  // white on black
    uart_send("\x1b[?7h");       // wrap at the right edge
  }
  // The block comes off before the fill, so the character it covered is
  // not put back over the cleared window afterwards.
  dbg_hide_block();
  if (dc.dest != DBG_FILE && dc.dest != DBG_COM) {
    for (int row = dc.top; row <= dc.bottom; row++) {
      for (int col = dc.left; col <= dc.right; col++) dbg_store(col, row, ' ', uint8_t(dc.attr));
    }
  }
  dc.col = dc.left;
  dc.row = dc.top;
  dbg_show_block();
}

void dbg_close() {
  if (!dbg_ready()) return;
  dbg_hide_block();
  if (dc.dest == DBG_COM) outportb(dc.uart + UART_MCR, 0);  // drop DTR and RTS
  if (dc.file != nullptr) {
    std::fclose(dc.file);
    dc.file = nullptr;
  }
}

// ------------------------------------------------------------ the state stack

namespace {

DbgSaved dbg_save() {
  return DbgSaved{dc.col,  dc.row,        dc.attr,     dc.tab,      dc.dest,     dc.left,
                  dc.top,  dc.right,      dc.bottom,   dc.block_char, dc.text_seg, dc.page_seg,
                  dc.com,  dc.uart,       dc.baud,     nullptr};
}

void dbg_restore(const DbgSaved& s) {
  dc.col = s.col, dc.row = s.row, dc.attr = s.attr, dc.tab = s.tab, dc.dest = s.dest;
  dc.left = s.left, dc.top = s.top, dc.right = s.right, dc.bottom = s.bottom;
  dc.block_char = s.block_char;
  dc.text_seg = s.text_seg, dc.page_seg = s.page_seg;
  dc.com = s.com, dc.uart = s.uart, dc.baud = s.baud;
}

}  // namespace

void dbg_push() {
  if (!dbg_ready() || dc.depth >= STACK_SLOTS) return;
  dc.saved[dc.depth++] = dbg_save();
}

void dbg_pop() {
  if (!dbg_ready() || dc.depth == 0) return;
  dbg_hide_block();
  dbg_restore(dc.saved[--dc.depth]);
  dbg_position_terminal();
  dbg_show_block();
}

void dbg_push_screen() {
  if (!dbg_ready() || dc.depth >= STACK_SLOTS) return;
  uint8_t* keep = nullptr;
  if (dc.dest == DBG_MONO) {
    // Kept without the block, which belongs to the cursor, not the text.
    keep = static_cast<uint8_t*>(farmalloc(SCREEN_BYTES));
    if (keep != nullptr) {
      dbg_hide_block();
      std::memcpy(keep, dbg_screen(), SCREEN_BYTES);
      dbg_show_block();
    }
  }
  dbg_push();
  dc.saved[dc.depth - 1].screen = keep;
}

void dbg_pop_screen() {
  if (!dbg_ready() || dc.depth == 0) return;
  DbgSaved& slot = dc.saved[dc.depth - 1];
  uint8_t* keep = slot.screen;
  slot.screen = nullptr;
  dbg_hide_block();
  if (keep != nullptr) {
    std::memcpy(static_cast<uint8_t*>(MK_FP(slot.text_seg, 0)), keep, SCREEN_BYTES);
    farfree(keep);
  }
  dbg_pop();
  dbg_show_block();
}

// ------------------------------------------------------------ the rest

int16_t dbg_pause() {
  if (!dbg_ready()) return 0;
  // Blanks show as dots while the log waits, so the window's extent and
  // trailing spaces can be seen.
  uint8_t keep[SCREEN_BYTES];
  uint8_t* screen = dbg_screen();
  std::memcpy(keep, screen, SCREEN_BYTES);
  for (int i = 0; i < SCREEN_BYTES; i += 2) {
    if (screen[i] == ' ' || screen[i] == 0) screen[i] = 250;
  }
  int16_t key = key_get();
  std::memcpy(screen, keep, SCREEN_BYTES);
  return key;
}

void dbg_gotoxy(int16_t col, int16_t row) {
  if (!dbg_ready()) return;
  if (col < 1 || col > COLS || row < 1 || row > ROWS) return;
  dbg_hide_block();
  dc.col = col;
  dc.row = row;
  dbg_position_terminal();
  dbg_show_block();
}

void dbg_color(int16_t attr) {
  if (!dbg_ready()) return;
  if ((attr & 7) == 0) attr |= 7;  // the text never goes black or dark grey
  dc.attr = attr;
}

void dbg_bright(int16_t flag) {
  if (!dbg_ready()) return;
  if (flag) {
    dc.attr |= 8;
  } else {
    dc.attr &= ~8;
  }
}

namespace {
int16_t clamp16(int16_t v, int16_t lo, int16_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
}  // namespace

void dbg_window(int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (!dbg_ready()) return;
  dc.left = clamp16(left, 1, COLS);
  dc.top = clamp16(top, 1, ROWS);
  dc.right = clamp16(right, 1, COLS);
  dc.bottom = clamp16(bottom, 1, ROWS);
  if (dc.right < dc.left) dc.right = dc.left;
  if (dc.bottom < dc.top) dc.bottom = dc.top;
}

void dbg_showfile(const char* name) {
  if (!dbg_ready()) return;
  FILE* f = dos_fopen(name, "rt");
  if (f == nullptr) {
    dbg_printf("can't show file '%s'\n", name);
    return;
  }
  for (int ch; (ch = std::fgetc(f)) != EOF;) dbg_putc(int16_t(ch));
  std::fclose(f);
}
