// SPDX-License-Identifier: GPL-3.0-or-later
// selftest.cpp -- the machine's self-test screens: a mode 13h screen with
// every colour of the palette and the mouse pointer, a text-mode screen
// with the colours, blink and line characters, and the keys echoed on both.
// Tab switches screens, Esc ends.  It uses the seam only, as the game does.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/render.h"
#include "platform/selftest.h"

namespace {

// State that outlives each screen; last_tick holds the low word of the BIOS tick count last seen
// by next_tick.
struct SelfTest {
  std::vector<uint8_t> background;
  int mouse_x = -1, mouse_y = -1;
  std::string last_key = "none";
  uint16_t last_tick = 0;
};
SelfTest st;

// The mode 13h frame buffer: 320 by 200 bytes, one palette index per pixel.
uint8_t* vga() { return static_cast<uint8_t*>(MK_FP(0xA000, 0)); }

// Glyphs are 16 bytes each, one per row, with the top bit as the leftmost pixel; only the right
// and bottom edges are clipped.
void draw_text(uint8_t* surface, int x, int y, const std::string& s, uint8_t colour) {
  const uint8_t* font = font8x16();
  for (size_t i = 0; i < s.size(); i++) {
    for (int row = 0; row < 16; row++) {
      uint8_t bits = font[uint8_t(s[i]) * 16 + row];
      for (int col = 0; col < 8; col++) {
        int px = x + int(i) * 8 + col, py = y + row;
        if ((bits & (0x80 >> col)) && px < 320 && py < 200) surface[py * 320 + px] = colour;
      }
    }
  }
}

void set_mode(uint8_t mode) {
  Regs r;
  r.x.ax = mode;
  int86(0x10, r);
}

uint16_t tick_low() {
  Regs r;
  int86(0x1A, r);
  return r.x.dx;
}

// Waits for the next BIOS tick, as the game's frame does.
void next_tick() {
  // Any change of the low word marks a new tick, so the high word is never needed.
  while (tick_low() == st.last_tick) {
  }
  st.last_tick = tick_low();
}

std::string describe(int c, int scan) {
  char buf[48];
  // A key read after a 0 or E0h prefix shows that prefix and its hex scan code; printable
  // characters show as quoted character and code, for example "'!' 33".
  if (scan >= 0) std::snprintf(buf, sizeof buf, "%s %02Xh", c ? "E0h" : "0", scan);
  else if (c >= 32 && c < 127) std::snprintf(buf, sizeof buf, "'%c' %d", c, c);
  else std::snprintf(buf, sizeof buf, "%d", c);
  return buf;
}

// Takes every waiting key; returns 27 for Esc, 9 for Tab, else 0.
int read_keys() {
  int action = 0;
  while (kbhit()) {
    int c = getch(), scan = -1;
    if (c == 0 || c == 0xE0) scan = getch();
    st.last_key = describe(c, scan);
    // Only plain Esc and Tab act; if several are waiting, the last one read wins.
    if (scan < 0 && (c == 27 || c == 9)) action = c;
  }
  return action;
}

void graphics_background() {
  st.background.assign(64000, 0);
  uint8_t* bg = st.background.data();
  for (int c = 0; c < 256; c++) {
    // Squares sit on a 20 by 10 pitch, leaving a 1-pixel gap; the sixteenth row ends at y 183,
    // just above the help line at 184.
    int x0 = (c % 16) * 20, y0 = 24 + (c / 16) * 10;
    for (int y = y0; y < y0 + 9; y++) std::memset(bg + y * 320 + x0, c, 19);
  }
  draw_text(bg, 4, 4, "Machine self-test: mode 13h", 15);
  draw_text(bg, 4, 184, "Tab: text screen   Esc: end", 7);
}

void graphics_frame() {
  uint8_t* screen = vga();
  // Copying the whole background each frame erases the previous pointer and key text before they
  // are drawn again.
  std::memcpy(screen, st.background.data(), 64000);
  std::string key = "Key: " + st.last_key;
  draw_text(screen, 320 - 8 * int(key.size()) - 4, 4, key, 14);
  Regs r;
  r.x.ax = 3;
  int86(0x33, r);
  int x = r.x.cx / 2, y = r.x.dx;
  // Red while the left button is held, green for the right, otherwise white.
  uint8_t colour = (r.x.bx & 1) ? 12 : (r.x.bx & 2) ? 10 : 15;
  for (int d = -4; d <= 4; d++) {
    if (x + d >= 0 && x + d < 320 && y < 200) screen[y * 320 + x + d] = colour;
    if (y + d >= 0 && y + d < 200 && x < 320) screen[(y + d) * 320 + x] = colour;
  }
}

int graphics_screen() {
  set_mode(0x13);
  graphics_background();
  for (;;) {
    graphics_frame();
    next_tick();
    int action = read_keys();
    if (action) return action;
  }
}

void text_screen_draw() {
  textattr(0x07);
  clrscr();
  textattr(0x0F);
  cputs("Machine self-test: text mode 80x25\r\n\r\n");
  for (int a = 0; a < 16; a++) {
    // Background a, with white text on the eight dark backgrounds and black on the light ones.
    textattr(uint8_t(a << 4 | (a < 8 ? 15 : 0)));
    cprintf(" %X ", a);
  }
  textattr(0x07);
  cputs("\r\n\r\n");
  // Bit 7 makes the text blink; the low bits give yellow on black.
  textattr(0x8E);
  cputs("Blinking");
  textattr(0x07);
  cputs("  ");
  const char box[] = "\xC9\xCD\xCD\xCB\xCD\xCD\xBB \xDA\xC4\xC2\xC4\xBF \xB0\xB1\xB2\xDB\xDC\xDF";
  cputs(box);
  gotoxy(1, 25);
  cputs("Tab: graphics screen   Esc: end   (the mouse pointer is the driver's own)");
  Regs r;
  r.x.ax = 1;
  // The text screen shows the driver's own pointer and hides it again before leaving, since mode
  // 13h draws its pointer itself.
  int86(0x33, r);
}

int text_screen() {
  set_mode(0x03);
  text_screen_draw();
  for (;;) {
    gotoxy(1, 8);
    textattr(0x0E);
    // Padding to 20 characters overwrites a longer name left from the previous key.
    cprintf("Key: %-20s", st.last_key.c_str());
    next_tick();
    int action = read_keys();
    if (action) {
      Regs r;
      r.x.ax = 2;
      int86(0x33, r);
      return action;
    }
  }
}

}  // namespace

void machine_selftest() {
  st = SelfTest{};
  Regs r;
  r.x.ax = 0;
  // Resets the mouse driver before the first screen asks for its position.
  int86(0x33, r);
  bool graphics = true;
  for (;;) {
    int action = graphics ? graphics_screen() : text_screen();
    if (action == 27) break;
    // Any action other than Esc is Tab, which flips between the two screens.
    graphics = !graphics;
  }
  set_mode(0x03);
  dos_puts("Machine self-test ended.");
  dos_exit(0);
}
