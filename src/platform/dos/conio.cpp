// SPDX-License-Identifier: GPL-3.0-or-later
// conio.cpp -- the text console of the run-time library, and standard output.
//
// Both write the 80x25 colour text screen at B800:0000 at the BIOS cursor,
// through the BIOS's teletype.  The console writes its own attribute;
// standard output keeps the attribute of the cell, as DOS's teletype output
// does.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/core/core.h"
#include "platform/dos/kernel.h"

namespace {

struct Console {
  uint8_t attr = 0x07;
};
Console con;

// Each row is 160 bytes of character/attribute pairs, and the pointer is to the character byte,
// with [1] as its attribute; for example, column 3 of row 2 is 0xB8000 + 320 + 6 = 0xB8146.
uint8_t* cell(int col, int row) { return mem_at(0xB8000 + uint32_t(row * 160 + col * 2)); }

// Sends each byte to text_put in order, with the cursor advancing, and always reports all n bytes
// as written.
int write_text(const char* s, size_t n, int attr) {
  for (size_t i = 0; i < n; i++) text_put(uint8_t(s[i]), attr, true);
  return int(n);
}

// The first pass formats into the 512-byte stack buffer from a copy, because vsnprintf uses up its
// va_list. Output of 511 bytes or fewer is copied from there with its terminator. Longer output,
// say 600 bytes, is formatted again from ap into a 601-byte vector. A negative result leaves out
// untouched.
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

// Indexed by the byte minus 0x80.
const char* const cp437_high[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};
const char* const cp437_low[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};

}  // namespace

void conio_reset() { con = Console{}; }

// Bytes 0x20 to 0x7E pass through, control bytes map through cp437_low, and 0x7F becomes a house
// sign.
std::string conio_utf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x80) out += cp437_high[c - 0x80];
    else if (c < 0x20) out += cp437_low[c];
    else if (c == 0x7F) out += "⌂";
    else out += char(c);
  }
  return out;
}

void textattr(uint8_t attr) {
  ipoint();
  con.attr = attr;
}

void clrscr() {
  ipoint();
  // All 2000 cells get a blank in the console's attribute before the cursor goes home.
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
  // Coordinates are one-based; a position off the screen is ignored and the cursor stays where it
  // was.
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
  // A formatting failure returns its negative value and writes nothing.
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
  // The character comes back as an unsigned byte, so -1 returns 255.
  return c & 0xFF;
}

int dos_vprintf(const char* fmt, va_list ap) {
  ipoint();
  std::vector<char> buf;
  int n = vformat(fmt, ap, &buf);
  // An attribute of -1 keeps each cell's attribute. ap stays the caller's to end.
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
  // As puts does, a newline follows the string.
  text_put('\n', -1, true);
  return 0;
}

int dos_putchar(int c) {
  ipoint();
  text_put(uint8_t(c), -1, true);
  return c & 0xFF;
}
