// SPDX-License-Identifier: GPL-3.0-or-later
// Fonts: the two built-in faces, ".fnt" glyph pairs and VTF files, and
// drawing with a loaded font.
#include "text/fonts.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "diag/abort.h"
#include "graphics/shape.h"
#include "support/text.h"
#include "text/console.h"

namespace {

// Creates any parent folders first, so names like "Fonts/Tiny.FNT" can be written, and writes in
// binary mode so the "\r\n" line ends reach the loader unchanged.
void write(const std::string& path, const std::string& bytes) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A ".gso" glyph record: width, height (16-bit little-endian), pixels.
std::string gso_glyph(int w, int h, const std::string& pixels) {
  // Width and height go low byte first, so a 2 x 3 glyph starts with the bytes 2, 0, 3, 0 and its
  // record is 4 + w*h bytes long.
  std::string s{char(w), char(w >> 8), char(h), char(h >> 8)};
  return s + pixels;
}

// A glyph's pixels as rows of hex digits ('#' above 15), e.g. "010\n111\n".
std::string rows(const vgashap* g) {
  std::string s;
  // A null glyph gives "(none)" rather than a crash, so a glyph that was never loaded shows up in
  // the failure message.
  if (!g) return "(none)";
  for (int r = 0; r < g->height; r++) {
    for (int c = 0; c < g->width; c++) {
      // Pixels are stored row by row, and any value of 16 or more prints as '#': the 0xC8 in glyph
      // '1' shows as "7#7".
      uint8_t v = g->pixels[r * g->width + c];
      s += v < 16 ? "0123456789abcdef"[v] : '#';
    }
    s += '\n';
  }
  return s;
}

}  // namespace

class FontsTest : public TextTest {
 protected:
  // Frees the fixture's font after every test, so glyph memory from one test is not counted by the
  // next.
  void TearDown() override {
    vgaprn_font_free(&font);
    TextTest::TearDown();
  }
  // Zero-initialised, so each test starts with an unloaded font.
  ShapeFont font{};
};

TEST_F(FontsTest, BuiltInFontsAreConvertedOnceAndSelected) {
  vgaprn_fonts_init();
  EXPECT_EQ(vgaprn.artfont, font_vic20);
  EXPECT_EQ(vgaprn.cell_w, 8);
  EXPECT_EQ(vgaprn.cell_h, 8);
  EXPECT_EQ(vgaprn.first_code, 32);
  EXPECT_EQ(vgaprn.glyph_count, 96);
  EXPECT_STREQ(font_trs80[6], "TRS-80 Model 100");
  EXPECT_STREQ(font_vic20[6], "Vic-20");
  vgaprn_artfont(font_vic20);  // a second selection must not convert again
  // Each built-in table holds its width and height as text in entries 1 and 2, its name in entry 6
  // and glyph art from entry 10 on. Codes 32 to 127 must each hold only 0 and 1 (the space only
  // 0), and all 96 glyphs must differ.
  for (char** f : {font_trs80, font_vic20}) {
    EXPECT_EQ(f[0][0], 'I') << f[6];
    // One byte per pixel, for example 8 * 8 = 64 bytes for each Vic-20 glyph.
    int cells = std::atoi(f[1]) * std::atoi(f[2]);
    std::set<std::string> faces;
    for (int code = 32; code < 128; code++) {
      std::string art(f[10 + code - 32], size_t(cells));
      std::set<char> values(art.begin(), art.end()), want{0, 1};
      if (code == ' ') want = {0};
      EXPECT_EQ(values, want) << f[6] << ": glyph " << code;
      faces.insert(art);
    }
    EXPECT_EQ(faces.size(), 96u) << f[6] << ": two glyphs look the same";
  }
}

// Choosing a built-in face puts the colours, shade, random range and opacity back to their
// defaults. It leaves the cursor, the scale, proportional spacing and the shadow hook as they
// were.
TEST_F(FontsTest, SelectionResetsColoursAndKeepsCursorScaleAndRenderer) {
  vgaprn_artfont(font_trs80);
  EXPECT_EQ(vgaprn.scale_x, 1);
  EXPECT_EQ(vgaprn.scale_y, 1);
  vgaprn_scale(2, 4);
  vgaprn.cur_x = 33;
  vgaprn.cur_y = 44;
  vgaprn.fg = 3;
  vgaprn.bg = 4;
  vgaprn.shade = 5;
  vgaprn.rand_lo = 1;
  vgaprn.rand_hi = 2;
  vgaprn.opaque = 1;
  vgaprn.proportional = 1;
  vgaprn_shadow_on();
  vgaprn_artfont(font_vic20);
  EXPECT_EQ(vgaprn.fg, 15);
  EXPECT_EQ(vgaprn.bg, 0);
  EXPECT_EQ(vgaprn.shade, 8);
  EXPECT_EQ(vgaprn.rand_lo, 7);
  EXPECT_EQ(vgaprn.rand_hi, 8);
  EXPECT_EQ(vgaprn.opaque, 0);
  EXPECT_EQ(vgaprn.cur_x, 33);
  EXPECT_EQ(vgaprn.cur_y, 44);
  EXPECT_EQ(vgaprn.scale_x, 2);
  EXPECT_EQ(vgaprn.scale_y, 4);
  EXPECT_EQ(vgaprn.proportional, 1);
  EXPECT_EQ(vgaprn.putc_hook, &vgaprn_shadow_putc);
  // A null face changes nothing: the previous face stays selected.
  vgaprn_artfont(nullptr);
  EXPECT_EQ(vgaprn.artfont, font_vic20);
}

// The settings letters come in mixed case ("h5", "n3"): here width 4, height 5, first code 48 and
// 3 glyphs, so codes 48 to 50.
TEST_F(FontsTest, FntFontReadsItsSettingsAndGlyphPair) {
  // Spelled in other cases than the loader asks for.
  write("Fonts/Tiny.FNT", "; three digits\r\nW4\r\nh5\r\nF48\r\nn3\r\n");
  // The offsets follow from the record sizes: 4 bytes of "HEAD", then '0' at 4 (4 + 6 = 10 bytes,
  // ending at 14), then '1' at 14 (4 + 3 = 7 bytes, ending at 21), then '2' at 21.
  std::string gso = "HEAD";                                // offset 0
  gso += gso_glyph(2, 3, std::string("\1\2\3\4\5\6", 6));  // offset 4: '0'
  gso += gso_glyph(3, 1, std::string("\7\xc8\7", 3));      // offset 14: '1'
  // This 2 x 2 glyph needs 4 pixel bytes but has only 1, and the pixels that are missing read as
  // 0, giving "f0\n00\n".
  gso += gso_glyph(2, 2, std::string("\x0f", 1));          // offset 21: '2', cut short
  write("Fonts/TINY.gso", gso);
  // Each line is name_code:offset. The entries for codes 51 and 40 fall outside 48..50 and are
  // skipped. Because the blank line ends the list, the later "zero_48:14" never replaces glyph
  // '0'.
  write("Fonts/tiny.gsk",
        "zero_48:4\r\n"
        "one_49:14\r\n"
        "big_51:4\r\n"  // code outside the table
        "neg_40:4\r\n"  // below it
        "noise\r\n"     // neither '_' nor ':'
        "two_50:21\r\n"
        "\r\n"  // the list ends here
        "zero_48:14\r\n");
  // VTXFONTS gives the folder list, and "fonts" finds the folder "Fonts" whatever its case.
  boot({{"VTXFONTS", "fonts"}});
  vgaprn_font_load(&font, "tiny");
  EXPECT_EQ(font.loaded, 1);
  EXPECT_EQ(font.width, 4);
  EXPECT_EQ(font.height, 5);
  EXPECT_EQ(font.first, 48);
  EXPECT_EQ(font.count, 3);
  EXPECT_EQ(font.upper, 0);
  EXPECT_EQ(rows(font.shapes[0]), "12\n34\n56\n");
  EXPECT_EQ(rows(font.shapes[1]), "7#7\n");
  EXPECT_EQ(rows(font.shapes[2]), "f0\n00\n");

  // A pixel value beyond the colour map draws as blank.
  vgaprn_artfont(font_vic20);
  vgaprn_fontsel(&font, nullptr);
  // Fills the screen with 9 first, so any pixel the glyph leaves undrawn shows as 9.
  std::memset(vga(), 9, 64000);
  vgaprn_puts("1");
  EXPECT_EQ(picture(0, 0, 3, 1), "797\n");
}

// Only W is given, so height 10, first code 32 and 96 glyphs are the defaults. "b_33:0" has no
// line end, so only shapes[0] is filled.
TEST_F(FontsTest, FntDefaultsHoldAndAnUnendedLastLineIsDropped) {
  write("w6.fnt", "W6\n");
  write("w6.gsk", "a_32:0\nb_33:0");
  write("w6.gso", gso_glyph(1, 1, "\x03"));
  vgaprn_font_load(&font, "w6");
  EXPECT_EQ(font.width, 6);
  EXPECT_EQ(font.height, 10);
  EXPECT_EQ(font.count, 96);
  EXPECT_EQ(font.first, 32);
  EXPECT_EQ(rows(font.shapes[0]), "3\n");
  for (int i = 1; i < 96; i++) EXPECT_EQ(font.shapes[i], nullptr) << i;

  // A loaded font is not read again.
  write("w6.fnt", "W7\n");
  vgaprn_font_load(&font, "w6");
  EXPECT_EQ(font.width, 6);
}

// Each case writes only the files it lists, and all of them empty. The clue is the first missing
// path in the order fnt, gsk, gso, with a ".\" in front.
TEST_F(FontsTest, FntFileMissingEndsWithItsPath) {
  const struct {
    const char* present;  // the files that exist, of "f.fnt", "f.gsk", "f.gso"
    const char* clue;
  } cases[] = {
      {"", ".\\f.fnt"},
      {"fnt", ".\\f.gsk"},
      {"fnt gsk", ".\\f.gso"},
  };
  for (auto& c : cases) {
    for (const char* ext : {"fnt", "gsk", "gso"})
      if (std::string(c.present).find(ext) != std::string::npos) write(std::string("f.") + ext, "");
    ShapeFont f{};
    DosExit e = run_to_exit([&] { vgaprn_font_load(&f, "f"); });
    EXPECT_EQ(e.status, AB_NOFILE) << c.clue;
    EXPECT_STREQ(clue_text, c.clue);
    for (const char* ext : {"fnt", "gsk", "gso"}) std::filesystem::remove(std::string("f.") + ext);
    // Boots again before the next case, since the previous one ended in a program exit.
    boot();
  }
}

// After "C" come the code, width and height, then w*h pixel characters that may run over several
// lines. Anything past the last pixel on a line is ignored, so "B" reads 1, 2, 3, 4.
TEST_F(FontsTest, VtfRecordsBuildTheFont) {
  write("demo.vtf",
        "E a demonstration font\n"
        "S6,9\n"
        "U1\n"
        "C65,3,2\n"
        "'010'\n"
        "'111'\n"
        "C66, 2, 2, \"1 2\" \"3\\\n"  // quotes, blanks and a backslash are skipped
        "4\" this rest of the line goes\n"
        "C67,4,1,:?Z/\n"  // past "9": 10 and 15; beyond the map: 0
        "C300,1,1,5\n"    // no such code: skipped
        "# a comment line\n"
        "\n"
        "C68,2,2,9\n");  // the file ends inside the glyph
  loadvtf(&font, "demo");
  EXPECT_EQ(font.loaded, 1);
  EXPECT_EQ(font.width, 6);
  EXPECT_EQ(font.height, 9);
  EXPECT_EQ(font.first, 0);
  EXPECT_EQ(font.count, 256);
  // "U1" sets upper, and a VTF font always covers codes 0 to 255 from first code 0.
  EXPECT_EQ(font.upper, 1);
  EXPECT_EQ(rows(font.shapes['A']), "010\n111\n");
  EXPECT_EQ(rows(font.shapes['B']), "12\n34\n");
  EXPECT_EQ(rows(font.shapes['C']), "af00\n");
  EXPECT_EQ(rows(font.shapes['D']), "90\n00\n");
  // Code 300 is out of range; the check at index 44 shows it did not wrap round to 300 - 256.
  EXPECT_EQ(font.shapes[300 - 256], nullptr);
  int glyphs = 0;
  for (int i = 0; i < 256; i++) glyphs += font.shapes[i] != nullptr;
  EXPECT_EQ(glyphs, 4);
}

// "P1" switches proportional spacing on in the console at load time. Each letter then advances by
// its own width: A is 3 and B is 1, so "ABA" moves 3 + 1 + 3 = 7.
TEST_F(FontsTest, VtfProportionalRecordSetsTheConsole) {
  write("p.vtf", "P1\nC65,3,1,111\nC66,1,1,2\n");
  vgaprn_artfont(font_vic20);
  loadvtf(&font, "p");
  EXPECT_EQ(vgaprn.proportional, 1);
  vgaprn_fontsel(&font, nullptr);
  vgaprn_puts("ABA");
  EXPECT_EQ(vgaprn.cur_x, 3 + 1 + 3);
  vgaprn.proportional = 0;
  vgaprn_puts("B");
  EXPECT_EQ(vgaprn.cur_x, 7 + 8);  // the cell width
}

// The quotes are removed, the empty entry between the semicolons is skipped and names match
// whatever their case, so "Second/Shapes.VTF" is found.
TEST_F(FontsTest, VtfIsFoundAlongTheFolderList) {
  write("Second/Shapes.VTF", "C65,1,1,7\n");
  boot({{"VTXFONTS", "\"nowhere;;second\""}});
  loadvtf(&font, "shapes");
  EXPECT_EQ(rows(font.shapes['A']), "7\n");

  // The current folder comes first.
  write("shapes.vtf", "C65,1,1,3\n");
  loadvtf(&font, "shapes");
  EXPECT_EQ(rows(font.shapes['A']), "3\n");
}

// A VTF with no glyph records ends the program with AB_GENERIC. A name found in none of the
// folders ends it with AB_NOFILE and the bare name as the clue.
TEST_F(FontsTest, VtfFailuresEndTheProgram) {
  write("empty.vtf", "S8,8\nP0\n");
  DosExit e = run_to_exit([&] { loadvtf(&font, "empty"); });
  EXPECT_EQ(e.status, AB_GENERIC);
  EXPECT_STREQ(clue_text, "loadvtf: no 'C' records");

  boot({{"VTXFONTS", "a;b"}});
  e = run_to_exit([&] { loadvtf(&font, "absent"); });
  EXPECT_EQ(e.status, AB_NOFILE);
  EXPECT_STREQ(clue_text, "absent");
}

// Loading the same font again frees the old glyphs first, so free memory stays at the loaded
// level, and freeing brings it back to exactly the starting figure.
TEST_F(FontsTest, ReloadingAndFreeingGiveTheMemoryBack) {
  write("m.vtf", "C65,8,8,1\nC66,8,8,2\n");
  uint32_t before = farcoreleft();
  loadvtf(&font, "m");
  uint32_t loaded = farcoreleft();
  EXPECT_LT(loaded, before);
  loadvtf(&font, "m");
  EXPECT_EQ(farcoreleft(), loaded);
  vgaprn_font_free(&font);
  EXPECT_EQ(font.loaded, 0);
  EXPECT_EQ(farcoreleft(), before);
  vgaprn_font_free(&font);  // freeing twice does nothing
}

// Glyph A has the pixels 1 0 / 2 3, each drawn through colour_map.
TEST_F(FontsTest, LoadedGlyphsAreDrawnThroughTheColourMap) {
  write("c.vtf",
        "S4,3\n"
        "C65,2,2,1023\n"  // 1 0 / 2 3
        "C66,1,1,5\n");
  loadvtf(&font, "c");
  vgaprn_fontsel(&font, nullptr);
  // Kind 2 marks a loaded font; it clears the built-in face and takes its cell size from the "S"
  // record.
  EXPECT_EQ(vgaprn.font_kind, 2);
  EXPECT_EQ(vgaprn.fontp, &font);
  EXPECT_EQ(vgaprn.artfont, nullptr);
  EXPECT_EQ(vgaprn.cell_w, 4);
  EXPECT_EQ(vgaprn.cell_h, 3);
  std::memset(vga(), 9, 64000);
  colour_map[1] = 12;
  colour_map[3] = 14;
  colour_map[0] = 6;
  vgaprn.fg = 1;  // colours of the built-in fonts do not apply
  vgaprn_scale(1, 1);
  vgaprn_puts("A");
  // With opaque off, pixel 0 is skipped and the 9 behind it stays; 1 maps to 12 ('c') and 3 to 14
  // ('e').
  EXPECT_EQ(picture(0, 0, 2, 2), "c9\n2e\n");
  vgaprn.opaque = 1;
  vgaprn_puts("A");
  // The second A lands at x = 4, one 4-wide cell on, and with opaque set its 0 pixel is drawn as
  // colour_map[0] = 6.
  EXPECT_EQ(picture(4, 0, 2, 2), "c6\n2e\n");
  // No glyph for C: nothing drawn, no advance.
  EXPECT_EQ(vgaprn_putc('C'), 0);
  // After two A cells of 4 the cursor is at 8, and the missing C leaves it there.
  EXPECT_EQ(vgaprn.cur_x, 8);
}

// Push saves the loaded font, its kind and the cursor; pop restores them all, including the 5 x 7
// cell size, even though the TRS-80 face was chosen in between.
TEST_F(FontsTest, PopSelectsASavedLoadedFontAgain) {
  write("s.vtf", "S5,7\nC65,1,1,1\n");
  loadvtf(&font, "s");
  vgaprn_artfont(font_vic20);
  vgaprn_fontsel(&font, nullptr);
  vgaprn.cur_x = 17;
  vgaprn_push();
  vgaprn_artfont(font_trs80);
  vgaprn.cur_x = 0;
  vgaprn_pop();
  EXPECT_EQ(vgaprn.font_kind, 2);
  EXPECT_EQ(vgaprn.fontp, &font);
  EXPECT_EQ(vgaprn.cell_w, 5);
  EXPECT_EQ(vgaprn.cell_h, 7);
  EXPECT_EQ(vgaprn.cur_x, 17);
}

// Given a name and an unloaded font, fontsel loads the .fnt set first and then copies its cell
// size, first code and glyph count into the console.
TEST_F(FontsTest, FontselLoadsAFntFontFirst) {
  write("sel.fnt", "W5\nH6\nF65\nN2\n");
  write("sel.gsk", "a_65:0\n");
  write("sel.gso", gso_glyph(1, 1, "\x04"));
  vgaprn_fontsel(&font, "sel");
  EXPECT_EQ(font.loaded, 1);
  EXPECT_EQ(vgaprn.cell_w, 5);
  EXPECT_EQ(vgaprn.cell_h, 6);
  EXPECT_EQ(vgaprn.first_code, 65);
  EXPECT_EQ(vgaprn.glyph_count, 2);
  EXPECT_EQ(rows(font.shapes[0]), "4\n");
}
