// SPDX-License-Identifier: GPL-3.0-or-later
// filevue.cpp -- the text-file viewer.
//
// The file is loaded whole, a heap copy a line, with its tabs expanded, and
// each screen row is drawn padded or cut to the view's width straight into
// text memory.  A key that arrives while the rows are drawn stops the
// drawing, so holding a cursor key scrolls without lagging behind.
#include "text/filevue.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "diag/abort.h"
#include "graphics/vgazip.h"
#include "input/keyboard.h"
#include "platform/dos.h"

namespace {

constexpr uint16_t BUF_BYTES = 257;  // a line of 256 characters and its end
constexpr int READ_BYTES = 256;      // fgets takes 255 characters at most
constexpr int16_t MAX_WIDTH = 256;
constexpr int16_t TAB = 4;
constexpr int16_t SCREEN_COLS = 80, SCREEN_ROWS = 25;

constexpr uint8_t ATTR_TEXT = 0x1E;     // yellow on blue
constexpr uint8_t ATTR_STATUS = 0x2F;   // bright white on green
constexpr uint8_t ATTR_MISSING = 0x4E;  // yellow on red
constexpr uint8_t ATTR_PROMPT = 0x4F;   // bright white on red

constexpr int16_t KEY_SPACE = 32;

struct FileVue {
  char** textstrs;     // the lines, each a heap copy; one spare null entry
  int16_t count;       // lines in textstrs
  int16_t maxlen;      // longest line, counted before tab expansion
  int16_t top;         // line shown in the first row
  int16_t left;        // characters cut from the start of each line
  int16_t attr;        // attribute of the text-mode output
  const char* status;  // status line, or null
  const char* find;    // start at the first line beginning with this, or null
  int16_t row, col;    // text-mode cursor, from 1
};

FileVue fv = {};

struct Functions {
  filevue_key_fn getkey, keytest;
  filevue_puts_fn puts;
  filevue_gotoxy_fn gotoxy;
  filevue_hook_fn first, prewait, waiting;
};

void nothing() {}

// The default output: characters and fv.attr into colour text memory at
// the cursor, tabs to the next multiple of four, 80 cells at most, never
// past the end of the screen.  The cursor stays where it is.
void text_puts(const char* text) {
  if (fv.row < 1 || fv.col < 1 || fv.row > SCREEN_ROWS || fv.col > SCREEN_COLS) return;
  auto* screen = static_cast<uint8_t*>(MK_FP(0xB800, 0));
  int32_t cell = int32_t(fv.row - 1) * SCREEN_COLS + (fv.col - 1);
  const int32_t end = int32_t(SCREEN_COLS) * SCREEN_ROWS;
  int16_t written = 0;
  auto put = [&](uint8_t c) {
    if (written >= SCREEN_COLS || cell >= end) return;
    screen[cell * 2] = c;
    screen[cell * 2 + 1] = uint8_t(fv.attr);
    cell++;
    written++;
  };
  int16_t column = 0;
  for (const char* p = text; *p; p++) {
    if (*p == '\t') {
      do put(' ');
      while (++column % TAB != 0);
    } else {
      put(uint8_t(*p));
      column++;
    }
    if (written >= SCREEN_COLS) break;
  }
}

void text_gotoxy(int16_t col, int16_t row) {
  fv.col = col;
  fv.row = row;
}

// Cuts the read at its first line feed and its first carriage return.
void cut_line_end(char* s) {
  s[std::strcspn(s, "\n")] = '\0';
  s[std::strcspn(s, "\r")] = '\0';
}

// Each tab becomes one space and as many more as bring the text before it
// to a multiple of four.  What would pass 256 characters is cut.
void expand_tabs(const char* in, char* out) {
  int16_t n = 0;
  for (const char* p = in; *p && n < MAX_WIDTH; p++) {
    if (*p == '\t') {
      do out[n++] = ' ';
      while (n % TAB != 0 && n < MAX_WIDTH);
    } else {
      out[n++] = *p;
    }
  }
  out[n] = '\0';
}

char* copy_line(const char* s) {
  size_t len = std::strlen(s);
  auto* copy = static_cast<char*>(farmalloc(uint32_t(len + 1)));
  if (!copy) ab_nomem("fv: textstrs");
  std::memcpy(copy, s, len + 1);
  return copy;
}

// Reads the whole file into fv.textstrs.  A file that cannot be opened
// leaves the list empty.
void load(const char* path, char* expanded) {
  auto* line = static_cast<char*>(farmalloc(BUF_BYTES));
  if (!line) ab_nomem("filevue: oneline");
  fv.count = 0;
  fv.maxlen = 0;
  FILE* f = dos_fopen(path, "rt");
  if (f) {
    while (fv.count < INT16_MAX - 1 && std::fgets(line, READ_BYTES, f)) fv.count++;
  }
  fv.textstrs = static_cast<char**>(farcalloc(uint32_t(fv.count) + 1, FAR_PTR_BYTES));
  if (!fv.textstrs) ab_nomem("fv_textstrs");
  if (f) {
    std::rewind(f);
    int16_t n = 0;
    while (n < fv.count && std::fgets(line, READ_BYTES, f)) {
      cut_line_end(line);
      int16_t len = int16_t(std::strlen(line));
      if (len > fv.maxlen) fv.maxlen = len;
      expand_tabs(line, expanded);
      fv.textstrs[n++] = copy_line(expanded);
    }
    fv.count = n;  // the file may have shrunk since the count
    std::fclose(f);
  }
  farfree(line);
}

void unload() {
  if (fv.textstrs) {
    for (int16_t i = 0; i < fv.count; i++) farfree(fv.textstrs[i]);
    farfree(fv.textstrs);
  }
  fv.textstrs = nullptr;
  fv.count = 0;
}

// Text of a row: the line less its first fv.left characters.
const char* shown_part(int16_t index) {
  if (index >= fv.count) return "<<EOF>>";
  const char* s = fv.textstrs[index];
  size_t len = std::strlen(s);
  return size_t(fv.left) < len ? s + fv.left : "";
}

void print_row(const Functions& fn, char* buf, int16_t width, int16_t row, const char* text) {
  std::snprintf(buf, BUF_BYTES, "%-*.*s", width, width, text);
  fn.gotoxy(1, row);
  fn.puts(buf);
}

// Draws the text rows; false when a key cut the drawing short.
bool draw(const Functions& fn, char* buf, int16_t width, int16_t rows) {
  for (int16_t r = 1; r <= rows; r++) {
    print_row(fn, buf, width, r, shown_part(int16_t(fv.top + r - 1)));
    if (fn.keytest()) return false;
  }
  return true;
}

int16_t starting_line() {
  if (!fv.find) return 0;
  size_t n = std::strlen(fv.find);
  for (int16_t i = 0; i < fv.count; i++) {
    const char* s = fv.textstrs[i];
    size_t k = 0;
    while (k < n && s[k] && std::tolower(uint8_t(s[k])) == std::tolower(uint8_t(fv.find[k]))) k++;
    if (k == n) return i;
  }
  return 0;
}

void print_file() {
  FILE* prn = dos_stdprn();
  if (!prn) return;
  std::fprintf(prn, "*** filevue printout ***\n\r");
  for (int16_t i = 0; i < fv.count; i++) std::fprintf(prn, "%s\n\r", fv.textstrs[i]);
  std::fprintf(prn, "%c", 12);
  std::fflush(prn);
}

void print_prompt(const Functions& fn, char* buf) {
  static const char* const box[] = {"", "   Ready printer and press [Enter], ",
                                     "   or Press [Esc] to cancel Print.  ", ""};
  int16_t attr = fv.attr;
  fv.attr = ATTR_PROMPT;
  for (int16_t i = 0; i < 4; i++) {
    std::snprintf(buf, BUF_BYTES, "%-40.40s", box[i]);
    fn.gotoxy(21, int16_t(10 + i));
    fn.puts(buf);
  }
  fv.attr = attr;
  for (;;) {
    int16_t k = fn.getkey();
    if (k == KEY_ENTER || k == 'P' || k == 'p') {
      print_file();
      return;
    }
    if (k == KEY_ESC) return;
  }
}

void scroll_to(int16_t top, int16_t rows) {
  int32_t last = int32_t(fv.count) - rows;
  if (top > last) top = int16_t(last);
  fv.top = top < 0 ? 0 : top;
}

// Acts on one key; false when it leaves the viewer.  Sets redraw when the
// view moved.
bool act(const Functions& fn, char* buf, int16_t key, int16_t width, int16_t rows, bool* redraw) {
  const int16_t step = int16_t(width / 3 - 1);
  switch (key) {
    case KEY_ENTER: case KEY_ESC: case KEY_SPACE: case KEY_F1: case KEY_F10:
      return false;
    case KEY_UP:
      if (fv.top > 0) fv.top--, *redraw = true;
      break;
    case KEY_DOWN:
      if (fv.top + rows < fv.count) fv.top++, *redraw = true;
      break;
    case KEY_PGUP:
      fv.top = int16_t(fv.top - (rows - 1) < 0 ? 0 : fv.top - (rows - 1));
      *redraw = true;
      break;
    case KEY_PGDN: {
      int32_t top = int32_t(fv.top) + (rows - 1);
      if (top >= int32_t(fv.count) - rows) top = int32_t(fv.count) - rows;
      fv.top = int16_t(top < 0 ? 0 : top);
      *redraw = true;
      break;
    }
    case KEY_HOME:
      if (fv.left > 0) fv.left = 0;
      else fv.top = 0;
      *redraw = true;
      break;
    case KEY_END:
      scroll_to(INT16_MAX, rows);
      *redraw = true;
      break;
    case KEY_LEFT:
      if (fv.left > 0) fv.left--, *redraw = true;
      break;
    case KEY_RIGHT:
      if (fv.left + width < fv.maxlen) fv.left++, *redraw = true;
      break;
    case KEY_CTRL_LEFT:
      fv.left = int16_t(fv.left - step < 0 ? 0 : fv.left - step);
      *redraw = true;
      break;
    case KEY_CTRL_RIGHT: {
      int32_t left = int32_t(fv.left) + step;
      if (left > int32_t(fv.maxlen) - width) left = int32_t(fv.maxlen) - width;
      fv.left = int16_t(left < 0 ? 0 : left);
      *redraw = true;
      break;
    }
    case 'P': case 'p':
      print_prompt(fn, buf);
      *redraw = true;
      break;
    default:
      break;
  }
  return true;
}

void set_mode(uint8_t mode) {
  Regs r;
  r.x.ax = mode;
  int86(0x10, r);
}

}  // namespace

// The lines of a viewer that never returned belong to a heap that is gone.
void filevue_reset() { fv = {}; }

void filevue_status(const char* text) { fv.status = text; }

void filevue_find(const char* text) { fv.find = text; }

void filevue_text(const char* path) {
  void* saved = vgazip(0, 0, 320, 200);
  set_mode(0x03);
  filevue(path, 80, 25);
  set_mode(0x13);
  vgaunzip(saved);
}

void filevue(const char* path, int16_t width, int16_t height, filevue_key_fn getkey,
             filevue_key_fn keytest, filevue_puts_fn puts, filevue_gotoxy_fn gotoxy,
             filevue_hook_fn first, filevue_hook_fn prewait, filevue_hook_fn waiting) {
  const Functions fn = {getkey ? getkey : key_get, keytest ? keytest : key_waiting,
                        puts ? puts : text_puts,  gotoxy ? gotoxy : text_gotoxy,
                        first ? first : nothing,  prewait ? prewait : nothing,
                        waiting ? waiting : nothing};
  auto* buf = static_cast<char*>(farmalloc(BUF_BYTES));
  auto* expanded = static_cast<char*>(farmalloc(BUF_BYTES));
  if (!buf || !expanded) {
    farfree(buf);
    farfree(expanded);
    return;
  }
  if (width > MAX_WIDTH) width = MAX_WIDTH;
  if (width < 0) width = 0;

  FILE* probe = dos_fopen(path, "rt");
  if (!probe) {
    fv.attr = ATTR_MISSING;
    std::snprintf(buf, BUF_BYTES, "filevue: file '%s' not found", path);
    fn.gotoxy(1, 1);
    fn.puts(buf);
    fn.gotoxy(1, 2);
    fn.puts("Press any key...");
    fn.getkey();
    farfree(buf);
    farfree(expanded);
    return;
  }
  std::fclose(probe);

  load(path, expanded);
  fn.first();
  fv.top = starting_line();

  int16_t rows = height;
  if (fv.status) {
    fv.attr = ATTR_STATUS;
    print_row(fn, buf, width, height, fv.status);
    rows = int16_t(height - 1);
  }
  fv.attr = ATTR_TEXT;
  fv.left = 0;

  bool redraw = true;
  for (;;) {
    if (redraw) redraw = !draw(fn, buf, width, rows);
    if (!fn.keytest()) {
      fn.prewait();
      while (!fn.keytest()) fn.waiting();
    }
    if (!act(fn, buf, fn.getkey(), width, rows, &redraw)) break;
  }

  unload();
  farfree(buf);
  farfree(expanded);
}
