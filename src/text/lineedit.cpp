// SPDX-License-Identifier: GPL-3.0-or-later
// lineedit.cpp -- the blinking-cell wait and the one-line editor.
//
// The blink is drawn by swapping the console's colours (and the first two
// entries of the colour map, for loaded fonts) and reprinting the cell
// once a tick; the editor keeps its whole state in locals.
#include "text/lineedit.h"

#include <cctype>
#include <cstring>

#include "input/keyboard.h"
#include "input/tick.h"
#include "text/console.h"

namespace {

constexpr int16_t MAX_LEN = 59;

constexpr int16_t KEY_BACKSPACE = 8;

// Keys that leave the field as Enter does: the next field or screen is
// the caller's business.
bool accepts_like_enter(int16_t key) {
  return (key >= KEY_F1 && key <= KEY_F10) || key == KEY_UP || key == KEY_DOWN || key == KEY_PGUP ||
         key == KEY_PGDN;
}

struct Colours {
  int16_t fg, bg;
  uint8_t map0, map1;
};

void set_colours(const Colours& c) {
  vgaprn.fg = c.fg;
  vgaprn.bg = c.bg;
  colour_map[0] = c.map0;
  colour_map[1] = c.map1;
}

// The field's text as shown: at most len cells of it, padded with spaces
// to width cells.
void draw_field(const char* buf, int16_t len, int16_t width, uint16_t flags, int16_t x0, int16_t y0) {
  char line[MAX_LEN + 2];
  int16_t n = int16_t(std::strlen(buf));
  if (n > len) n = len;
  for (int16_t i = 0; i < width; i++) line[i] = i >= n ? ' ' : (flags & GETS_PASSWORD) ? '*' : buf[i];
  line[width] = '\0';
  vgaprn.cur_x = x0;
  vgaprn.cur_y = y0;
  vgaprn_puts(line);
  vgaprn.cur_x = x0;
  vgaprn.cur_y = y0;
}

void delete_at(char* buf, int16_t pos) { std::memmove(buf + pos, buf + pos + 1, std::strlen(buf + pos + 1) + 1); }

// The character as the flags let it in, or 0 when they do not.
char admitted(char c, uint16_t flags) {
  if (c == ' ' && (flags & GETS_SPACE)) return c;
  if (std::isalpha(static_cast<unsigned char>(c))) {
    if (!(flags & GETS_LETTERS)) return 0;
    if (flags & GETS_UPPER) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (flags & GETS_LOWER) c = char(std::tolower(static_cast<unsigned char>(c)));
    return c;
  }
  if (std::isdigit(static_cast<unsigned char>(c))) return (flags & GETS_DIGITS) ? c : 0;
  return (flags & GETS_OTHERS) ? c : 0;
}

}  // namespace

int16_t vgaprn_blinkwait(int16_t ch, int16_t inv_ticks, int16_t norm_ticks, lineedit_test_fn test) {
  if (!test) test = key_waiting;
  uint8_t opaque = vgaprn.opaque;
  vgaprn.opaque = 1;
  uint8_t map[16];
  std::memcpy(map, colour_map, sizeof map);
  vgaprn.proportional = 0;
  const Colours normal = {vgaprn.fg, vgaprn.bg, map[0], map[1]};
  const Colours inverted = {vgaprn.bg, vgaprn.fg, map[1], map[0]};
  int16_t x = vgaprn.cur_x, y = vgaprn.cur_y;
  int16_t countdown = 0;
  int16_t r;
  for (;;) {
    r = test();
    if (r) set_colours(normal);
    vgaprn.cur_x = x;
    vgaprn.cur_y = y;
    vgaprn_printf("%c", ch);
    if (r) break;
    tick_wait();
    if (--countdown > 0) continue;
    if (vgaprn.bg == normal.bg) {
      set_colours(inverted);
      countdown = inv_ticks;
    } else {
      set_colours(normal);
      countdown = norm_ticks;
    }
  }
  vgaprn.cur_x = x;
  vgaprn.cur_y = y;
  std::memcpy(colour_map, map, sizeof map);
  vgaprn.opaque = opaque;
  return r;
}

int16_t vgaprn_gets(char* buf, int16_t len, uint16_t flags, lineedit_test_fn avail,
                    lineedit_test_fn getkey, lineedit_test_fn blinktest) {
  if (!avail) avail = key_waiting;
  if (!getkey) getkey = key_get;
  if (!blinktest) blinktest = key_waiting;
  if (len < 0) len = 0;
  if (len > MAX_LEN) len = MAX_LEN;
  vgaprn.proportional = 0;
  uint8_t opaque = vgaprn.opaque;
  vgaprn.opaque = 1;
  const int16_t x0 = vgaprn.cur_x, y0 = vgaprn.cur_y;

  bool insert = !(flags & GETS_OVERWRITE);
  bool first_key = true;
  // Cut before measuring, so the cursor never starts past the field.
  buf[len] = '\0';
  int16_t pos = (flags & GETS_AT_END) ? int16_t(std::strlen(buf)) : 0;
  draw_field(buf, len, int16_t(len + 1), flags, x0, y0);

  int16_t result;
  for (;;) {
    buf[len] = '\0';
    const int16_t text_len = int16_t(std::strlen(buf));
    vgaprn.cur_x = int16_t(x0 + pos * vgaprn.cell_w);
    vgaprn.cur_y = y0;
    uint8_t under = pos < len ? uint8_t(buf[pos]) : 0;
    int16_t shown = (under < 32 || under > 127) ? ' ' : under;
    if ((flags & GETS_PASSWORD) && pos < text_len) shown = '*';
    vgaprn_blinkwait(shown, 4, 2, blinktest);

    int16_t key = avail() ? getkey() : 0;
    if (key == KEY_ENTER || key == KEY_ESC) {
      result = key;
      break;
    }
    if (accepts_like_enter(key)) {
      result = KEY_ENTER;
      break;
    }
    bool redraw = false;
    if (key == KEY_BACKSPACE) {
      if (pos > 0) {
        pos--;
        delete_at(buf, pos);
        redraw = true;
      }
    } else if (key == KEY_DEL) {
      if (pos < text_len) {
        delete_at(buf, pos);
        redraw = true;
      }
    } else if (key == KEY_LEFT) {
      if (pos > 0) pos--;
    } else if (key == KEY_RIGHT) {
      if (pos < text_len) pos++;
    } else if (key == KEY_HOME) {
      pos = 0;
    } else if (key == KEY_END) {
      pos = text_len;
    } else if (key == KEY_INS) {
      insert = !insert;
    } else if (key >= 32 && key <= 126) {
      if (pos >= len) {
        if (flags & GETS_FULL_ENDS) {
          result = key;
          break;
        }
      } else if (char c = admitted(char(key), flags)) {
        if (pos == 0 && first_key && (flags & GETS_REPLACE)) buf[0] = '\0';
        size_t tail = std::strlen(buf + pos);
        // In a full field this pushes the last character one past the
        // cut, which the next pass takes off again.
        if (insert) std::memmove(buf + pos + 1, buf + pos, tail + 1);
        buf[pos] = c;
        if (tail == 0) buf[pos + 1] = '\0';
        pos++;
        redraw = true;
      }
    }
    if (redraw) draw_field(buf, len, len, flags, x0, y0);
    first_key = false;
  }
  vgaprn.opaque = opaque;
  return result;
}
