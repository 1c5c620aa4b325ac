// SPDX-License-Identifier: GPL-3.0-or-later
// video_bios.cpp -- the video BIOS, interrupt 10h: the mode and the text
// cursor it keeps in the BIOS data area, and its teletype output, on which
// DOS and the console write too.
//
// Lines that scroll off the top of the text screen are kept until the next
// clear, so that the whole of a long message can be written to the host's
// standard output at exit.
#include <cstring>

#include "platform/bios/bios.h"
#include "platform/core/core.h"
#include "platform/hw/hw.h"

namespace {

constexpr size_t SCROLLBACK_MAX = 5000;

std::vector<std::string> scrollback;

uint8_t* cell(int col, int row) { return mem_at(0xB8000 + uint32_t(row * 160 + col * 2)); }

// What the BIOS keeps of a mode it sets: columns, rows, page size, the
// controller's port, the cursor at the top left in its usual shape.
void mode_data(uint8_t mode) {
  *mem_at(BDA_VIDEO_MODE) = mode;
  mem_wr16(BDA_COLUMNS, mode == 3 ? 80 : 40);
  *mem_at(BDA_ROWS) = 24;
  mem_wr16(BDA_PAGE_BYTES, mode == 3 ? 4096 : 0);
  mem_wr16(BDA_CRTC_PORT, 0x3D4);
  text_set_cursor(0, 0);
  mem_wr16(BDA_CURSOR_SHAPE, 0x0607);
}

void set_mode(uint8_t mode, bool clear) {
  if (!vga_set_mode(mode, clear)) return;
  mode_data(mode);
  if (clear && mode == 3) text_scrollback_clear();
}

// Scrolls the whole screen up by one line, keeping the top line.
void scroll_up(uint8_t fill_attr) {
  std::string top(80, ' ');
  for (int c = 0; c < 80; c++) top[c] = char(*cell(c, 0));
  if (scrollback.size() >= SCROLLBACK_MAX) scrollback.erase(scrollback.begin());
  scrollback.push_back(top);
  std::memmove(cell(0, 0), cell(0, 1), 24 * 160);
  for (int c = 0; c < 80; c++) {
    cell(c, 24)[0] = ' ';
    cell(c, 24)[1] = fill_attr;
  }
}

// Functions 06h/07h: scroll a window up or down by n lines (0 clears it).
void scroll_window(Regs& r, bool up) {
  int top = r.h.ch, left = r.h.cl, bottom = r.h.dh, right = r.h.dl, n = r.h.al;
  if (bottom > 24) bottom = 24;
  if (right > 79) right = 79;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  if (n == 0 || n > height) n = height;
  if (n == height && top == 0 && left == 0 && bottom == 24 && right == 79) text_scrollback_clear();
  int width = (right - left + 1) * 2;
  if (up) {
    for (int row = top; row + n <= bottom; row++) std::memmove(cell(left, row), cell(left, row + n), width);
  } else {
    for (int row = bottom; row - n >= top; row--) std::memmove(cell(left, row), cell(left, row - n), width);
  }
  int first = up ? bottom - n + 1 : top;
  for (int row = first; row < first + n; row++) {
    for (int col = left; col <= right; col++) {
      cell(col, row)[0] = ' ';
      cell(col, row)[1] = r.h.bh;
    }
  }
}

void write_cells(Regs& r, bool with_attr) {
  int col, row;
  text_cursor(&col, &row);
  for (int i = 0; i < r.x.cx && row * 80 + col + i < 2000; i++) {
    int pos = row * 80 + col + i;
    uint8_t* p = cell(pos % 80, pos / 80);
    p[0] = r.h.al;
    if (with_attr) p[1] = r.h.bl;
  }
}

void dac_block(Regs& r, bool set) {
  uint8_t* dac = vga_dac();
  for (uint32_t i = 0; i < r.x.cx && r.x.bx + i < 256; i++) {
    uint8_t* table = mem_at(linear(r.es, uint16_t(r.x.dx + i * 3)));
    for (int k = 0; k < 3; k++) {
      if (set) dac[(r.x.bx + i) * 3 + k] = table[k] & 0x3F;
      else table[k] = dac[(r.x.bx + i) * 3 + k];
    }
  }
}

void palette_functions(Regs& r) {
  uint8_t* dac = vga_dac();
  switch (r.h.al) {
    case 0x03:  // blink or bright backgrounds
      vga_set_blink(r.h.bl != 0);
      break;
    case 0x10:  // set one DAC register
      dac[r.h.bl * 3] = r.h.dh & 0x3F;
      dac[r.h.bl * 3 + 1] = r.h.ch & 0x3F;
      dac[r.h.bl * 3 + 2] = r.h.cl & 0x3F;
      break;
    case 0x12:  // set a block of DAC registers
      dac_block(r, true);
      break;
    case 0x15:  // read one DAC register
      r.h.dh = dac[r.h.bl * 3];
      r.h.ch = dac[r.h.bl * 3 + 1];
      r.h.cl = dac[r.h.bl * 3 + 2];
      break;
    case 0x17:  // read a block of DAC registers
      dac_block(r, false);
      break;
  }
}

void int10(Regs& r) {
  switch (r.h.ah) {
    case 0x00:  // set video mode; bit 7 keeps the memory
      set_mode(r.h.al & 0x7F, !(r.h.al & 0x80));
      break;
    case 0x01:  // set cursor shape
      mem_wr16(BDA_CURSOR_SHAPE, r.x.cx);
      break;
    case 0x02:  // set cursor position
      text_set_cursor(r.h.dl, r.h.dh);
      break;
    case 0x03: {  // get cursor position and shape
      int col, row;
      text_cursor(&col, &row);
      r.h.dl = uint8_t(col);
      r.h.dh = uint8_t(row);
      r.x.cx = text_cursor_shape();
      break;
    }
    case 0x06:  // scroll up
    case 0x07:  // scroll down
      scroll_window(r, r.h.ah == 0x06);
      break;
    case 0x08: {  // read character and attribute at the cursor
      int col, row;
      text_cursor(&col, &row);
      r.h.al = cell(col, row)[0];
      r.h.ah = cell(col, row)[1];
      break;
    }
    case 0x09:  // write character and attribute
    case 0x0A:  // write character
      write_cells(r, r.h.ah == 0x09);
      break;
    case 0x0E:  // teletype output
      text_put(r.h.al, -1, false);
      break;
    case 0x0F:  // get video mode
      r.h.al = vga_mode();
      r.h.ah = vga_mode() == 3 ? 80 : 40;
      r.h.bh = 0;
      break;
    case 0x10:
      palette_functions(r);
      break;
    case 0x1A:  // display combination: VGA with colour monitor
      if (r.h.al == 0) {
        r.h.al = 0x1A;
        r.x.bx = 0x0008;
      }
      break;
  }
}

}  // namespace

void video_bios_reset() {
  scrollback.clear();
  mode_data(3);
  ivt_set(0x10, rom_install(ROM_SEG, 0x1010, int10));
}

void text_cursor(int* col, int* row) {
  *col = *mem_at(BDA_CURSOR_POS);
  *row = *mem_at(BDA_CURSOR_POS + 1);
}
void text_set_cursor(int col, int row) {
  *mem_at(BDA_CURSOR_POS) = uint8_t(col);
  *mem_at(BDA_CURSOR_POS + 1) = uint8_t(row);
}
uint16_t text_cursor_shape() { return mem_rd16(BDA_CURSOR_SHAPE); }

std::string text_row(int r) {
  std::string s(80, ' ');
  for (int c = 0; c < 80; c++) s[c] = char(*cell(c, r));
  return s;
}

void text_scrollback_clear() { scrollback.clear(); }
const std::vector<std::string>& text_scrollback() { return scrollback; }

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
    scroll_up(attr >= 0 ? uint8_t(attr) : 0x07);
  }
  text_set_cursor(col, row);
}
