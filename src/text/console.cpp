// SPDX-License-Identifier: GPL-3.0-or-later
// console.cpp -- the text console: glyphs into vga_target, control bytes,
// the string printer and the five-deep state stack.
#include "text/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "graphics/screen.h"
#include "graphics/shape.h"
#include "input/keyboard.h"
#include "platform/dos.h"
#include "text/fonts.h"

namespace {

constexpr VgaprnState START = {
    .cur_x = 0,
    .cur_y = 0,
    .fg = 0,
    .bg = 0,
    .shade = 0,
    .rand_lo = 0,
    .rand_hi = 0,
    .opaque = 0,
    .proportional = 0,
    .font_kind = 1,
    .artfont = nullptr,
    .fontp = nullptr,
    .cell_w = 0,
    .cell_h = 0,
    .first_code = 0,
    .glyph_count = 0,
    .upper = 0,
    .scale_x = 0,
    .scale_y = 0,
    .putc_hook = vgaprn_putc,
    .pending = 0,
    .last_char = ' ',
};

constexpr int STACK_DEPTH = 5;
constexpr int16_t AWAIT_ROW = 9;  // pending: the row argument of code 4

// What a push keeps.  pending and last_char belong to the string being
// printed, not to the screen, so they are not saved.
struct Saved {
  int16_t font_kind;
  char** artfont;
  ShapeFont* fontp;
  int16_t cur_x, cur_y, scale_x, scale_y, shade, fg, bg;
  uint8_t opaque, proportional;
  int16_t rand_lo, rand_hi;
  vgaprn_putc_fn putc_hook;
};

struct Console {
  Saved slot[STACK_DEPTH];
  int16_t depth;
};
Console con;

// One block of pixels, cut to the screen: text that runs off an edge is
// dropped there, never wrapped into the next line or beyond the surface.
void fill_block(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t colour) {
  uint8_t* target = vga_target;
  if (!target) return;
  int32_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
  int32_t x1 = x + w > vga_pitch ? vga_pitch : x + w;
  int32_t y1 = y + h > vga_height ? vga_height : y + h;
  for (int32_t py = y0; py < y1; py++) {
    for (int32_t px = x0; px < x1; px++) target[uint16_t(py * vga_pitch + px)] = colour;
  }
}

// Each character of fg -1 gets its own colour from rand_lo..rand_hi.
uint8_t glyph_colour() {
  if (vgaprn.fg != -1) return uint8_t(vgaprn.fg);
  int16_t n = int16_t(vgaprn.rand_hi - vgaprn.rand_lo + 1);
  if (n < 1) n = 1;
  int32_t r = dos_rand();
  return uint8_t(vgaprn.rand_lo + int16_t((int32_t(n) * r) / 32768));
}

// Returns the advance, before the horizontal scale.
int16_t draw_art_glyph(int16_t index) {
  const uint8_t* art = reinterpret_cast<const uint8_t*>(vgaprn.artfont[10 + index]);
  uint8_t colour = glyph_colour();
  int16_t sx = vgaprn.scale_x, sy = vgaprn.scale_y;
  for (int16_t i = 0; i < vgaprn.cell_h; i++) {
    for (int16_t j = 0; j < vgaprn.cell_w; j++) {
      uint8_t v = art[i * vgaprn.cell_w + j];
      int32_t x = int32_t(vgaprn.cur_x) + j * sx, y = int32_t(vgaprn.cur_y) + i * sy;
      if (vgaprn.opaque) {
        fill_block(x, y, sx, sy, v == ART_INK || v == ART_SHADE ? colour : uint8_t(vgaprn.bg));
      } else if (v == ART_INK) {
        fill_block(x, y, sx, sy, colour);
      } else if (v == ART_SHADE) {
        fill_block(x, y, sx, sy, uint8_t(vgaprn.shade));
      }
    }
  }
  return vgaprn.cell_w;
}

// Returns the advance, or 0 when the font has no glyph there.
int16_t draw_shape_glyph(int16_t index) {
  const ShapeFont* font = vgaprn.fontp;
  // The record may have been freed or reloaded since it was selected.
  if (!font || !font->shapes || index >= font->count) return 0;
  const vgashap* g = font->shapes[index];
  if (!g) return 0;
  for (int16_t i = 0; i < g->height; i++) {
    for (int16_t j = 0; j < g->width; j++) {
      uint8_t v = g->pixels[i * g->width + j];
      if (v > 15) v = 0;  // outside the colour map: blank
      if (v == 0 && !vgaprn.opaque) continue;
      fill_block(int32_t(vgaprn.cur_x) + j, int32_t(vgaprn.cur_y) + i, 1, 1, colour_map[v]);
    }
  }
  return vgaprn.proportional ? g->width : vgaprn.cell_w;
}

// The argument byte of a control code.
void apply_argument(int16_t a) {
  int16_t code = vgaprn.pending;
  vgaprn.pending = 0;
  switch (code) {
    case 1:
      vgaprn.fg = a;
      break;
    case 2:
      vgaprn.bg = a;
      break;
    case 3:
      vgaprn.opaque = uint8_t(a);
      break;
    case 4:
      vgaprn.cur_x = int16_t(a * vgaprn.cell_w);
      vgaprn.pending = AWAIT_ROW;
      break;
    case AWAIT_ROW:
      vgaprn.cur_y = int16_t(a * vgaprn.cell_h);
      break;
    default:
      break;  // 5..8: consumed and ignored
  }
}

}  // namespace

VgaprnState vgaprn = START;
uint8_t colour_map[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

void vgaprn_reset() {
  vgaprn = START;
  con = Console{};
  for (int i = 0; i < 16; i++) colour_map[i] = uint8_t(i);
}

int16_t vgaprn_putc(int16_t c) {
  if (vgaprn.pending != 0) {
    apply_argument(c);
    return 0;
  }
  if (c >= 1 && c <= 8) {
    vgaprn.pending = c;
    return 0;
  }
  if (vgaprn.upper && c >= 'a' && c <= 'z') c = int16_t(c - 'a' + 'A');
  int32_t index = int32_t(c) - vgaprn.first_code;
  if (index < 0 || index >= vgaprn.glyph_count) return 0;
  int16_t advance = 0;
  if (vgaprn.font_kind == 1 && vgaprn.artfont)
    advance = draw_art_glyph(int16_t(index));
  else if (vgaprn.font_kind == 2)
    advance = draw_shape_glyph(int16_t(index));
  int16_t moved = int16_t(advance * vgaprn.scale_x);
  vgaprn.cur_x = int16_t(vgaprn.cur_x + moved);
  return moved;
}

void vgaprn_puts(const char* s) {
  if (!s) return;
  for (; *s; s++) {
    int16_t c = uint8_t(*s);
    int16_t step = int16_t(vgaprn.cell_w * vgaprn.scale_x);
    if (vgaprn.pending != 0) {
      // An argument byte goes to the renderer as it is, even 8, 10 or 13.
      vgaprn.putc_hook(c);
    } else if (c == 8) {
      if (vgaprn.cur_x != 0) {
        vgaprn.cur_x = int16_t(vgaprn.cur_x - step);
        vgaprn.putc_hook(' ');
        vgaprn.cur_x = int16_t(vgaprn.cur_x - step);
      }
    } else if (c == 10 || c == 13) {
      vgaprn.cur_x = 0;
      vgaprn.cur_y = int16_t(vgaprn.cur_y + vgaprn.cell_h * vgaprn.scale_y);
    } else {
      vgaprn.putc_hook(c);
    }
    vgaprn.last_char = c;
  }
}

void vgaprn_printf(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  vgaprn_puts(buf);
}

void vgaprn_setcursor(int16_t col, int16_t row) {
  if (col < 1) col = 1;
  if (row < 1) row = 1;
  vgaprn.cur_x = int16_t((col - 1) * vgaprn.cell_w);
  vgaprn.cur_y = int16_t((row - 1) * vgaprn.cell_h);
}

int16_t vgaprn_strlen(const char* s) {
  int16_t n = 0;
  if (!s) return 0;
  while (*s) {
    uint8_t c = uint8_t(*s++);
    int skip = c >= 1 && c <= 3 ? 1 : c == 4 ? 2 : 0;
    if (skip == 0) {
      n++;
      continue;
    }
    // A control byte at the very end has no argument to skip.
    while (skip-- > 0 && *s) s++;
  }
  return n;
}

void vgaprn_center(const char* s) {
  vgaprn.cur_x = int16_t(vgaprn.cur_x - int16_t(vgaprn_strlen(s) * vgaprn.cell_w) / 2);
  vgaprn_printf("%s", s ? s : "");
}

void vgaprn_cls(int16_t c) {
  constexpr uint16_t BLOCK = 6400;
  for (int b = 0; b < 10; b++) {
    if (vga_target) std::memset(vga_target + b * BLOCK, uint8_t(c), BLOCK);
    key_waiting();  // lets the idle hooks run during the fill
  }
  vgaprn.cur_x = vgaprn.cur_y = 0;
  vgaprn.bg = c;
}

void vgaprn_fillcells(int16_t col, int16_t row, int16_t w, int16_t h, int16_t c) {
  for (int16_t i = 0; i < h; i++) {
    vgaprn_setcursor(col, int16_t(row + i));
    for (int16_t k = 0; k < w; k++) vgaprn.putc_hook(c);
  }
}

void vgaprn_push() {
  if (con.depth >= STACK_DEPTH) return;
  const VgaprnState& s = vgaprn;
  con.slot[con.depth++] = Saved{s.font_kind, s.artfont,      s.fontp,   s.cur_x,   s.cur_y,
                                s.scale_x,   s.scale_y,      s.shade,   s.fg,      s.bg,
                                s.opaque,    s.proportional, s.rand_lo, s.rand_hi, s.putc_hook};
}

void vgaprn_pop() {
  if (con.depth <= 0) return;
  const Saved& s = con.slot[--con.depth];
  if (s.font_kind == 1)
    vgaprn_artfont(s.artfont);
  else if (s.font_kind == 2)
    vgaprn_fontsel(s.fontp, nullptr);
  vgaprn.cur_x = s.cur_x;
  vgaprn.cur_y = s.cur_y;
  vgaprn.scale_x = s.scale_x;
  vgaprn.scale_y = s.scale_y;
  vgaprn.shade = s.shade;
  vgaprn.fg = s.fg;
  vgaprn.bg = s.bg;
  vgaprn.opaque = s.opaque;
  vgaprn.proportional = s.proportional;
  vgaprn.rand_lo = s.rand_lo;
  vgaprn.rand_hi = s.rand_hi;
  vgaprn.putc_hook = s.putc_hook;
}

void vgaprn_scale(int16_t sx, int16_t sy) {
  vgaprn.scale_x = sx < 1 ? 1 : sx;
  vgaprn.scale_y = sy < 1 ? 1 : sy;
}

void vgaprn_set_putc(vgaprn_putc_fn fn) { vgaprn.putc_hook = fn ? fn : vgaprn_putc; }

int16_t vgaprn_shadow_putc(int16_t c) {
  // Control bytes and their arguments act once, as with the plain
  // renderer; drawing three times would apply them three times and then
  // put the old colour back.
  if (vgaprn.pending != 0 || (c >= 1 && c <= 8)) return vgaprn_putc(c);
  int16_t x = vgaprn.cur_x, y = vgaprn.cur_y, fg = vgaprn.fg;
  uint8_t opaque = vgaprn.opaque;
  vgaprn_putc(c);
  vgaprn.cur_x = int16_t(x + 1);
  vgaprn.cur_y = int16_t(y + 1);
  vgaprn.fg = 0;
  vgaprn_putc(c);
  vgaprn.cur_x = x;
  vgaprn.cur_y = y;
  vgaprn.fg = fg;
  vgaprn.opaque = 0;
  int16_t moved = vgaprn_putc(c);
  vgaprn.opaque = opaque;
  return moved;
}

void vgaprn_shadow_on() { vgaprn_set_putc(vgaprn_shadow_putc); }
void vgaprn_shadow_off() { vgaprn_set_putc(nullptr); }
