// conio.cpp -- the text console of the run-time library, and standard output.
//
// Both write the 80x25 colour text screen at B800:0000 at the BIOS cursor.
// The console writes its own attribute; standard output keeps the attribute
// of the cell, as DOS's teletype output does.  Lines that scroll off the top
// are kept until the next clear, so that the whole of a long message can be
// written to the host's standard output at exit.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/core/core.h"

namespace {

constexpr size_t SCROLLBACK_MAX = 5000;

struct Console {
  uint8_t attr = 0x07;
  std::vector<std::string> scrollback;
};
Console con;

uint8_t* cell(int col, int row) { return mem_at(0xB8000 + uint32_t(row * 160 + col * 2)); }

int write_text(const char* s, size_t n, int attr) {
  for (size_t i = 0; i < n; i++) text_put(uint8_t(s[i]), attr, true);
  return int(n);
}

int vformat(const char* fmt, va_list ap, std::vector<char>* out) {
  va_list copy;
  va_copy(copy, ap);
  char small[512];
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return n;
  out->resize(size_t(n) + 1);
  if (size_t(n) < sizeof small) {
    std::memcpy(out->data(), small, size_t(n) + 1);
  } else {
    std::vsnprintf(out->data(), out->size(), fmt, ap);
  }
  return n;
}

}  // namespace

void conio_reset() { con = Console{}; }

void text_scrollback_clear() { con.scrollback.clear(); }
const std::vector<std::string>& text_scrollback() { return con.scrollback; }

void text_scroll_up(uint8_t fill_attr) {
  std::string top(80, ' ');
  for (int c = 0; c < 80; c++) top[c] = char(*cell(c, 0));
  if (con.scrollback.size() >= SCROLLBACK_MAX) con.scrollback.erase(con.scrollback.begin());
  con.scrollback.push_back(top);
  std::memmove(cell(0, 0), cell(0, 1), 24 * 160);
  for (int c = 0; c < 80; c++) {
    cell(c, 24)[0] = ' ';
    cell(c, 24)[1] = fill_attr;
  }
}

void text_put(uint8_t c, int attr, bool lf_is_newline) {
  int col, row;
  text_cursor(&col, &row);
  if (col > 79) col = 79;
  if (row > 24) row = 24;
  bool line_feed = false;
  switch (c) {
    case '\r':
      col = 0;
      break;
    case '\n':
      if (lf_is_newline) col = 0;
      line_feed = true;
      break;
    case '\b':
      if (col > 0) col--;
      break;
    case '\a':
      break;
    default:
      cell(col, row)[0] = c;
      if (attr >= 0) cell(col, row)[1] = uint8_t(attr);
      if (++col > 79) {
        col = 0;
        line_feed = true;
      }
  }
  if (line_feed && ++row > 24) {
    row = 24;
    text_scroll_up(attr >= 0 ? uint8_t(attr) : 0x07);
  }
  text_set_cursor(col, row);
}

void textattr(uint8_t attr) {
  ipoint();
  con.attr = attr;
}

void clrscr() {
  ipoint();
  for (int r = 0; r < 25; r++) {
    for (int c = 0; c < 80; c++) {
      cell(c, r)[0] = ' ';
      cell(c, r)[1] = con.attr;
    }
  }
  text_set_cursor(0, 0);
  text_scrollback_clear();
}

void gotoxy(int col, int row) {
  ipoint();
  if (col < 1 || col > 80 || row < 1 || row > 25) return;
  text_set_cursor(col - 1, row - 1);
}

int wherex() {
  ipoint();
  int col, row;
  text_cursor(&col, &row);
  return col + 1;
}

int wherey() {
  ipoint();
  int col, row;
  text_cursor(&col, &row);
  return row + 1;
}

int cprintf(const char* fmt, ...) {
  ipoint();
  std::vector<char> buf;
  va_list ap;
  va_start(ap, fmt);
  int n = vformat(fmt, ap, &buf);
  va_end(ap);
  return n < 0 ? n : write_text(buf.data(), size_t(n), con.attr);
}

int cputs(const char* s) {
  ipoint();
  write_text(s, std::strlen(s), con.attr);
  return 0;
}

int putch(int c) {
  ipoint();
  text_put(uint8_t(c), con.attr, true);
  return c & 0xFF;
}

int dos_vprintf(const char* fmt, va_list ap) {
  ipoint();
  std::vector<char> buf;
  int n = vformat(fmt, ap, &buf);
  return n < 0 ? n : write_text(buf.data(), size_t(n), -1);
}

int dos_printf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int n = dos_vprintf(fmt, ap);
  va_end(ap);
  return n;
}

int dos_puts(const char* s) {
  ipoint();
  write_text(s, std::strlen(s), -1);
  text_put('\n', -1, true);
  return 0;
}

int dos_putchar(int c) {
  ipoint();
  text_put(uint8_t(c), -1, true);
  return c & 0xFF;
}
