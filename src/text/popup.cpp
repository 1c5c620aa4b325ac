// SPDX-License-Identifier: GPL-3.0-or-later
// popup.cpp -- popups, their layout and drawing, and the dialogs on them.
//
// A popup is laid out from its texts, centred on the screen, and drawn
// once, straight onto VGA memory, over a saved copy of what it covers.
// The dialogs read keys through the BIOS and show the software cursor: a
// left click reads as the code 999 and is matched against the buttons, a
// right click reads as Esc.
#include "text/popup.h"

#include <cstring>

#include "diag/abort.h"
#include "graphics/cursor.h"
#include "graphics/display.h"
#include "graphics/screen.h"
#include "graphics/vgazip.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/tick.h"
#include "platform/dos.h"
#include "text/console.h"
#include "text/fonts.h"

popup_action_fn popup_help = nullptr;

namespace {

constexpr int16_t SLOTS = 3;
constexpr int16_t KEY_CLICK = 999;
constexpr int16_t MIN_CELLS = 12;  // the narrowest box, in cells

const char* const label_yes = "Yes";
const char* const label_no = "No";
const char* const label_ok = "Ok";

struct Popup {
  uint8_t in_use;
  uint8_t drawn;            // laid out and drawn: it is drawn only once
  void* saved_area;         // vgazip handle of what the box covers
  uint8_t* saved_target;    // vga_target at popup_open
  int16_t text_colour, fill_colour, title_colour, frame_colour;
  int16_t x, y, w, h;
  char* title;
  int16_t line_count;
  char** lines;             // a null line is an empty one
  int16_t button_count;
  char** buttons;
  Rect* button_rects;       // filled when drawn
  int16_t handler_was_on;
  int16_t default_button;   // -1: none
  int16_t pointer_pending;  // the pointer is still to go to the default button
};

struct PopupState {
  Popup slot[SLOTS];
  int16_t cw, ch;  // popup_cw, popup_ch: the layout cell in pixels
};

PopupState pop = {};

// The popup of a setter, or null when n names no open slot.
Popup* open_slot(int16_t n) {
  if (n < 0 || n >= SLOTS || !pop.slot[n].in_use) return nullptr;
  return &pop.slot[n];
}

char* copy_text(const char* text, const char* clue) {
  if (!text) return nullptr;
  size_t len = std::strlen(text);
  auto* copy = static_cast<char*>(farmalloc(uint32_t(len + 1)));
  if (!copy) ab_nomem(clue);
  std::memcpy(copy, text, len + 1);
  return copy;
}

void free_texts(char** texts, int16_t count) {
  if (!texts) return;
  for (int16_t i = 0; i < count; i++) farfree(texts[i]);
  farfree(texts);
}

// Copies of count texts in a fresh array, or null for none.
char** copy_texts(int16_t count, const char* const* texts, const char* clue) {
  if (count <= 0) return nullptr;
  auto** array = static_cast<char**>(farcalloc(uint32_t(count), FAR_PTR_BYTES));
  if (!array) ab_nomem(clue);
  for (int16_t i = 0; i < count; i++) array[i] = copy_text(texts ? texts[i] : nullptr, clue);
  return array;
}

void free_contents(Popup& p) {
  farfree(p.title);
  free_texts(p.lines, p.line_count);
  free_texts(p.buttons, p.button_count);
  farfree(p.button_rects);
  p.title = nullptr;
  p.lines = p.buttons = nullptr;
  p.button_rects = nullptr;
  p.line_count = p.button_count = 0;
}

// A box wider than the screen is cut at its edges.
void plot(int32_t x, int32_t y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= vga_pitch || y >= vga_height || !vga_target) return;
  vga_target[y * vga_pitch + x] = colour;
}

// The outline one pixel wide, without its four corner pixels.
void popup_frame(int16_t x, int16_t y, int16_t w, int16_t h, int16_t colour) {
  for (int32_t c = x + 1; c <= x + w - 2; c++) {
    plot(c, y, uint8_t(colour));
    plot(c, y + h - 1, uint8_t(colour));
  }
  for (int32_t r = y + 1; r <= y + h - 2; r++) {
    plot(x, r, uint8_t(colour));
    plot(x + w - 1, r, uint8_t(colour));
  }
}

// The labels' cells with two between neighbours.
int16_t buttons_width(const Popup& p) {
  int16_t v = 0;
  for (int16_t i = 0; i < p.button_count; i++) v = int16_t(v + vgaprn_strlen(p.buttons[i]));
  if (p.button_count > 1) v = int16_t(v + 2 * (p.button_count - 1));
  return v;
}

void layout(Popup& p) {
  int16_t n = vgaprn_strlen(p.title);
  for (int16_t i = 0; i < p.line_count; i++) {
    if (p.lines[i] && vgaprn_strlen(p.lines[i]) > n) n = vgaprn_strlen(p.lines[i]);
  }
  if (p.button_count > 0 && buttons_width(p) > n) n = buttons_width(p);
  int16_t cells = int16_t(n + 2) > MIN_CELLS ? int16_t(n + 2) : MIN_CELLS;
  p.w = int16_t(cells * pop.cw);
  int16_t rows = int16_t(p.line_count + 2);
  if (p.title) rows = int16_t(rows + 2);
  if (p.button_count > 0) rows = int16_t(rows + 3);
  p.h = int16_t(rows * pop.ch);
  p.x = int16_t((vga_pitch - p.w) / 2);
  p.y = int16_t((vga_height - p.h) / 2);
}

void print_at(int16_t x, int16_t y, int16_t colour, const char* text) {
  vgaprn.cur_x = x;
  vgaprn.cur_y = y;
  vgaprn.fg = colour;
  vgaprn_printf("%s", text);
}

void draw_box(Popup& p) {
  p.saved_area = vgazip(uint16_t(p.x), uint16_t(p.y), uint16_t(p.w), uint16_t(p.h));
  for (int32_t r = p.y + 1; r <= p.y + p.h - 2; r++) {
    for (int32_t c = p.x + 1; c <= p.x + p.w - 2; c++) plot(c, r, uint8_t(p.fill_colour));
  }
  popup_frame(p.x, p.y, p.w, p.h, p.frame_colour);

  vgaprn.opaque = 0;  // text over the fill
  const int16_t cw = pop.cw, ch = pop.ch;
  const int16_t inner = int16_t(p.w - 2 * cw);
  int16_t cx = int16_t(p.x + cw), cy = int16_t(p.y + ch);
  if (p.title) {
    print_at(int16_t(cx + (inner - vgaprn_strlen(p.title) * cw) / 2), cy, p.title_colour, p.title);
    cy = int16_t(cy + 2 * ch);
  }
  for (int16_t i = 0; i < p.line_count; i++) {
    if (p.lines[i]) print_at(cx, cy, p.text_colour, p.lines[i]);
    cy = int16_t(cy + ch);
  }
  cy = int16_t(cy + ch);

  int16_t bx = int16_t(cx + (inner - buttons_width(p) * cw) / 2);
  for (int16_t i = 0; i < p.button_count; i++) {
    int16_t len = vgaprn_strlen(p.buttons[i]);
    print_at(bx, cy, p.text_colour, p.buttons[i]);
    popup_frame(int16_t(bx - 3), int16_t(cy - 3), int16_t(len * cw + 6), int16_t(ch + 6), p.frame_colour);
    p.button_rects[i] = Rect{int16_t(bx - 3), int16_t(cy - 3), int16_t(bx + len * cw + 2), int16_t(cy + ch + 2)};
    bx = int16_t(bx + (len + 2) * cw);
  }

  if (p.pointer_pending) {
    p.pointer_pending = 0;
    if (p.default_button >= 0 && p.default_button < p.button_count) {
      const Rect& r = p.button_rects[p.default_button];
      // The driver counts two units a pixel across.
      mou_setpos(int16_t(r.x1 + r.x2), int16_t((r.y1 + r.y2) / 2));
    }
  }
}

// ------------------------------------------------------------ the dialogs

// A popup with a title and up to two lines, each left out when null.
int16_t open_dialog(int16_t colour, const char* title, const char* line1, const char* line2) {
  int16_t n = popup_open();
  popup_title(n, title);
  if (line1) popup_addline(n, line1);
  if (line2) popup_addline(n, line2);
  if (colour != -1) popup_fillcolour(n, colour);
  return n;
}

void dialog_buttons(int16_t n, int16_t count, const char* const* labels, int16_t def) {
  popup_buttons(n, count, labels);
  popup_defbutton(n, def);
}

// Draws the popup and puts the cursor up for its wait.
void dialog_start(int16_t n) {
  popup_draw(n);
  cursor_on();
  cursor_setleftkey(KEY_CLICK);
  key_flush();
}

// The next key of a dialog; a left click reads as KEY_CLICK.
int16_t dialog_key() {
  for (;;) {
    while (!cursor_poll()) {
    }
    if (key_waiting()) return key_get();
  }
}

// The button under the mouse, for a click.
int16_t clicked_button(int16_t n) { return popup_hit(n, int16_t(mou_x / 2), mou_y); }

void dialog_end(int16_t n) {
  cursor_off();
  popup_close(n);
}

enum class Answer { none, yes, no };

// The keys and clicks common to the Yes/No dialogs.
Answer yes_no_answer(int16_t n, int16_t key) {
  if (key == 'Y' || key == 'y') return Answer::yes;
  if (key == 'N' || key == 'n' || key == KEY_ESC) return Answer::no;
  if (key == KEY_CLICK) {
    int16_t hit = clicked_button(n);
    if (hit == 0) return Answer::yes;
    if (hit == 1) return Answer::no;
  }
  return Answer::none;
}

}  // namespace

void popup_reset() {
  pop = {};
  popup_help = nullptr;
}

int16_t popup_open() {
  pop.cw = int16_t(vgaprn.cell_w * vgaprn.scale_x);
  pop.ch = int16_t(vgaprn.cell_h * vgaprn.scale_y);
  int16_t n = 0;
  while (n < SLOTS && pop.slot[n].in_use) n++;
  if (n == SLOTS) ab_fail(AB_GENERIC, "popup_open");
  Popup& p = pop.slot[n];
  p = Popup{};
  p.in_use = 1;
  p.saved_target = vga_target;
  p.text_colour = 14;
  p.fill_colour = 1;
  p.title_colour = 12;
  p.frame_colour = 15;
  p.default_button = -1;
  p.pointer_pending = 1;
  p.handler_was_on = keyb_installed();
  keyb_remove();  // a popup reads its keys through the BIOS
  vga_target = vga_visible;
  vgaprn_push();
  return n;
}

void popup_close(int16_t n) {
  if (!open_slot(n)) ab_fail(AB_GENERIC, "popup_close: bad popno");
  Popup& p = pop.slot[n];
  if (p.drawn) vgaunzip(p.saved_area);
  vgaprn_pop();
  if (p.handler_was_on) keyb_install();
  p.in_use = 0;
  vga_target = p.saved_target;
  free_contents(p);
  p.saved_area = nullptr;
  p.drawn = 0;
}

void popup_title(int16_t n, const char* text) {
  Popup* p = open_slot(n);
  if (!p) return;
  farfree(p->title);
  p->title = copy_text(text, "popup_title");
}

void popup_addline(int16_t n, const char* text) {
  Popup* p = open_slot(n);
  if (!p) return;
  char* copy = copy_text(text, "popup_addline");
  auto** lines = static_cast<char**>(farrealloc(p->lines, uint32_t(p->line_count + 1) * FAR_PTR_BYTES));
  if (!lines) ab_nomem("popup_addline");
  p->lines = lines;
  p->lines[p->line_count++] = copy;
}

void popup_setlines(int16_t n, int16_t count, const char* const* texts) {
  Popup* p = open_slot(n);
  if (!p) return;
  free_texts(p->lines, p->line_count);
  p->lines = nullptr;
  p->line_count = 0;
  p->lines = copy_texts(count, texts, "popup_setlines");
  p->line_count = count > 0 ? count : 0;
}

void popup_buttons(int16_t n, int16_t count, const char* const* labels) {
  Popup* p = open_slot(n);
  if (!p) return;
  free_texts(p->buttons, p->button_count);
  farfree(p->button_rects);
  p->buttons = nullptr;
  p->button_rects = nullptr;
  p->button_count = 0;
  if (count <= 0) return;
  p->buttons = copy_texts(count, labels, "popup_buttons");
  p->button_count = count;
  p->button_rects = static_cast<Rect*>(farcalloc(uint32_t(count), sizeof(Rect)));
  if (!p->button_rects) ab_nomem("popup_buttons");
}

void popup_fillcolour(int16_t n, int16_t colour) {
  if (Popup* p = open_slot(n)) p->fill_colour = colour;
}

void popup_defbutton(int16_t n, int16_t index) {
  if (Popup* p = open_slot(n)) p->default_button = index;
}

void popup_draw(int16_t n) {
  uint8_t* target = vga_target;
  vga_target = vga_visible;
  vgaprn_fonts_init();
  vgaprn_set_putc(nullptr);
  if (Popup* p = open_slot(n)) {
    layout(*p);
    if (!p->drawn) {
      p->drawn = 1;
      draw_box(*p);
    }
  }
  vga_target = target;
}

int16_t popup_hit(int16_t n, int16_t x, int16_t y) {
  Popup* p = open_slot(n);
  if (!p || !p->drawn) return -1;
  for (int16_t i = 0; i < p->button_count; i++) {
    if (rect_inside(&p->button_rects[i], x, y)) return i;
  }
  return -1;
}

void popup_set_help(popup_action_fn action) { popup_help = action; }

void popup_message(int16_t colour, const char* title, const char* line1, const char* line2,
                   uint16_t ticks) {
  int16_t n = open_dialog(colour, title, line1, line2);
  popup_draw(n);
  for (uint16_t i = 0; i < ticks; i++) {
    tick_wait();
    key_waiting();  // keeps the idle hooks running
  }
  popup_close(n);
}

bool popup_yesno(const char* title, const char* line1, const char* line2) {
  int16_t n = open_dialog(-1, title, line1, line2);
  const char* labels[] = {label_yes, label_no};
  dialog_buttons(n, 2, labels, 0);
  dialog_start(n);
  Answer a;
  while ((a = yes_no_answer(n, dialog_key())) == Answer::none) {
  }
  dialog_end(n);
  return a == Answer::yes;
}

void popup_ok(int16_t colour, const char* title, const char* line1, const char* line2) {
  int16_t n = open_dialog(colour, title, line1, line2);
  const char* labels[] = {label_ok};
  dialog_buttons(n, 1, labels, 0);
  dialog_start(n);
  for (;;) {
    int16_t k = dialog_key();
    if (k == KEY_ENTER || k == KEY_ESC || k == ' ' || k == KEY_CLICK) break;
  }
  dialog_end(n);
}

void confirm_exit() {
  nosound();
  int16_t n = open_dialog(4, nullptr, "Confirm exit to DOS?", "(Use F10 to end game)");
  if (popup_help) popup_addline(n, "(F1 for Help)");
  const char* labels[] = {label_yes, label_no};
  dialog_buttons(n, 2, labels, 1);
  dialog_start(n);
  Answer a = Answer::none;
  while (a == Answer::none) {
    int16_t k = dialog_key();
    if (k == KEY_F10) {
      a = Answer::no;
    } else if (k == KEY_F1) {
      if (popup_help) popup_help();
    } else {
      a = yes_no_answer(n, k);
    }
  }
  dialog_end(n);
  if (a == Answer::yes) ab_exit(AB_QUIT);
}
