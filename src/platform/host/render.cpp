// render.cpp -- turns what the machine shows into pixels, for both hosts.
#include <algorithm>

#include "platform/host/host.h"

namespace {

// The 16 text colours of the colour adapter.
const uint32_t text_colours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

uint32_t dac_rgb(const uint8_t* e) {
  auto c = [](uint8_t v) { return uint32_t(((v & 63) << 2) | ((v & 63) >> 4)); };
  return c(e[0]) << 16 | c(e[1]) << 8 | c(e[2]);
}

void render_text(const HostFrame& f, uint32_t* out) {
  const uint8_t* font = font8x16();
  for (int row = 0; row < 25; row++) {
    for (int col = 0; col < 80; col++) {
      uint8_t ch = f.cells[(row * 80 + col) * 2];
      uint8_t attr = f.cells[(row * 80 + col) * 2 + 1];
      if (col == f.mouse_col && row == f.mouse_row) attr ^= 0x77;  // the driver's pointer
      uint32_t fg = text_colours[attr & 15];
      uint32_t bg = text_colours[(attr >> 4) & (f.blink_enabled ? 7 : 15)];
      if (f.blink_enabled && (attr & 0x80) && !f.blink_visible) fg = bg;
      bool cursor = f.cursor_visible && col == f.cursor_col && row == f.cursor_row;
      for (int y = 0; y < 16; y++) {
        uint8_t bits = font[ch * 16 + y];
        // The cursor's scan lines count in an 8-line cell.
        if (cursor && y / 2 >= f.cursor_start && y / 2 <= f.cursor_end) bits = 0xFF;
        uint32_t* p = out + (row * 16 + y) * 640 + col * 8;
        for (int x = 0; x < 8; x++) p[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
}

}  // namespace

void frame_to_rgb(const HostFrame& f, std::vector<uint32_t>* out, int* w, int* h) {
  if (f.text) {
    *w = 640;
    *h = 400;
    out->assign(640 * 400, 0);
    render_text(f, out->data());
    return;
  }
  *w = 320;
  *h = 200;
  out->resize(64000);
  uint32_t pal[256];
  for (int i = 0; i < 256; i++) pal[i] = dac_rgb(f.dac + i * 3);
  for (int i = 0; i < 64000; i++) (*out)[i] = pal[f.pixels[i]];
}
