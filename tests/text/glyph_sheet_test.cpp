// SPDX-License-Identifier: GPL-3.0-or-later
// A screen of every glyph of both built-in fonts, with a few samples of
// colours, modes, scaling and the shadow, saved as a shot for people to
// look at: build/shots/text_glyphs.png.
#include <filesystem>
#include <vector>

#include "platform/host/render.h"
#include "support/text.h"

class GlyphSheetTest : public TextTest {
 protected:
  // Prints codes 32..127 in rows of per_row glyphs, centred, from y, white
  // on the blue screen; checks each cell against the font's art.
  void sheet(char** font, int per_row, int16_t y) {
    vgaprn_artfont(font);
    int16_t x0 = int16_t((320 - per_row * vgaprn.cell_w) / 2);
    for (int code = 32; code < 128; code++) {
      int i = code - 32;
      vgaprn.cur_x = int16_t(x0 + i % per_row * vgaprn.cell_w);
      vgaprn.cur_y = int16_t(y + i / per_row * 10);
      int16_t x = vgaprn.cur_x, top = vgaprn.cur_y;
      vgaprn_putc(int16_t(code));
      EXPECT_EQ(picture(x, top, vgaprn.cell_w, vgaprn.cell_h), glyph_picture(code, 15, 1))
          << font[6] << ": glyph " << code;
    }
  }
};

TEST_F(GlyphSheetTest, EveryGlyphOfBothFonts) {
  Regs r;
  r.x.ax = 0x0013;
  int86(0x10, r);
  vgaprn_fonts_init();
  vgaprn_cls(1);

  // Centring counts unscaled cells, so scaled lines are placed by hand.
  vgaprn_scale(2, 2);
  vgaprn_shadow_on();
  vgaprn.cur_x = 160 - 14 * 8;
  vgaprn.cur_y = 3;
  vgaprn_puts(
      "\x01\x0e"
      "Built-in fonts");
  vgaprn_shadow_off();
  vgaprn_scale(1, 1);

  vgaprn_artfont(font_trs80);
  vgaprn.cur_y = 25;
  vgaprn.cur_x = 160;
  vgaprn_center(
      "\x01\x0b"
      "Vic-20: 8x8, codes 32-127");
  sheet(font_vic20, 32, 35);

  vgaprn_artfont(font_trs80);
  vgaprn.cur_y = 70;
  vgaprn.cur_x = 160;
  vgaprn_center(
      "\x01\x0b"
      "TRS-80 Model 100: 6x8, codes 32-127");
  sheet(font_trs80, 48, 80);

  vgaprn_artfont(font_vic20);
  vgaprn_setcursor(2, 14);
  vgaprn_printf("\x01\x0c%s \x01\x0a%s \x01\x0d%s \x01\x0e%s", "Red", "Green", "Magenta", "Yellow");
  vgaprn_setcursor(2, 16);
  vgaprn.fg = -1;
  vgaprn_printf("Random: %s", "7 or 8 each");
  vgaprn_artfont(font_trs80);
  vgaprn_setcursor(3, 19);
  vgaprn.fg = 15;
  vgaprn.bg = 4;
  vgaprn.opaque = 1;
  vgaprn_printf(" Hall of Fame: %d pts; wave %d ", 12345, 7);
  vgaprn_artfont(font_vic20);
  vgaprn_scale(2, 2);
  vgaprn_shadow_on();
  vgaprn.cur_y = 172;
  vgaprn.cur_x = 160 - 14 * 8;
  vgaprn_puts(
      "\x01\x0f"
      "Fizzpop! gjpqy");
  vgaprn_shadow_off();

  HostFrame f = machine_frame();
  ASSERT_FALSE(f.text);
  std::vector<uint32_t> rgb;
  int w, h;
  frame_to_rgb(f, &rgb, &w, &h);
  std::string shots = std::string(FIZZPOP_BINARY_DIR) + "/shots";
  std::filesystem::create_directories(shots);
  EXPECT_TRUE(png_write(shots + "/text_glyphs.png", rgb.data(), w, h));
}
