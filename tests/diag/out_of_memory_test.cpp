// SPDX-License-Identifier: GPL-3.0-or-later
// Every out-of-memory exit of the game, brought about for real: the far
// heap is cut down to what the blocks before the one that fails need, and
// the exit's message, clue and status are those of its module.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "graphics/shape.h"
#include "graphics/vgazip.h"
#include "support/module_test.h"
#include "text/fonts.h"

namespace {

// The far heap's cost of a block of size bytes: whole paragraphs and a
// header paragraph.
uint32_t block(uint32_t size) { return ((size + 15) / 16 + 1) * 16; }

// Leaves exactly bytes free on the far heap (a multiple of 16): the holes
// below the top are filled first, then the top is cut down.
void limit_far_heap(uint32_t bytes) {
  // Each one-byte farmalloc takes a block; if the free count did not drop, the block filled a hole
  // below the top, so the loop goes on. A drop means the top was reached and no hole is left, so
  // that block is freed. A failed allocation also ends the loop.
  for (;;) {
    uint32_t before = farcoreleft();
    void* p = farmalloc(1);
    if (p == nullptr) break;
    if (farcoreleft() < before) {  // it came from the top: no hole is left
      farfree(p);
      break;
    }
  }
  // The one block that takes the surplus costs its size plus a 16-byte header, hence the extra 16.
  // Example: 4096 free and bytes 160 gives farmalloc(3920), which costs ((3920+15)/16+1)*16 = 3936
  // and leaves 160.
  if (farcoreleft() > bytes + 16) farmalloc(farcoreleft() - bytes - 16);
  ASSERT_EQ(farcoreleft(), bytes);
}

void write(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// Two bytes, low then high, so word(258) gives the bytes 2 and 1.
std::string word(int v) { return {char(v), char(v >> 8)}; }

// The start of the message most rows expect; each row adds its own clue lines after it.
const char* const NOMEM = "\ninsufficient conventional ram available";

}  // namespace

class OutOfMemory : public ModuleTest {};

TEST_F(OutOfMemory, EveryExitNamesItsBlockAndEndsWithItsStatus) {
  // These are the costs of the two glyph tables. A row whose left equals one of them lets that
  // table be allocated, so the allocation after it is the one that fails.
  const uint32_t glyph_table = block(96 * sizeof(vgashap*));
  const uint32_t vtf_table = block(256 * sizeof(vgashap*));
  // For each row, setup runs on a fresh boot with the whole heap. Then left bytes are kept free,
  // run is called, and its exit must give status and output.
  const struct Case {
    const char* what;
    std::function<void()> setup;  // with all the memory there is (files stay for later rows)
    uint32_t left;                // what the blocks before the failing one take
    std::function<void()> run;
    int status;
    std::string output;
  } cases[] = {
      {"play objects: the buckets", [] {}, 0, play_alloc, 10,
       std::string(NOMEM) + "\nclue:'gbl_you'\n"},
      {"play objects: the bombs", [] {}, block(3 * 24), play_alloc, 10,
       std::string(NOMEM) + "\nclue:'gbl_bombs'\n"},
      {"play objects: the bomber", [] {}, block(3 * 24) + block(20 * 24), play_alloc, 10,
       std::string(NOMEM) + "\nclue:'gbl_criminal'\n"},
      {"art list: the offsets",
       [] {
         // These files stay in the folder, so the two art-list rows that follow load them again
         // with an empty setup.
         write("a.gsk", "@0:2\n@1:12\n");
         write("a.gso", word(2) + word(1) + word(1) + "x" + word(1) + word(1) + "y");
       },
       0, [] { artlist_load("a", &game_art); }, 10, std::string(NOMEM) + "\nclue:'loadat_fileoffsets'\n"},
      {"art list: the slot table", [] {}, block(8), [] { artlist_load("a", &game_art); }, 10,
       std::string(NOMEM) + "\nclue:'galp->shapes'\n"},
      {"art list: a shape", [] {}, block(8) + block(8), [] { artlist_load("a", &game_art); }, 10,
       std::string(NOMEM) + "\nclue:'loadat_loadnum(): newshape'\n"},
      {"shapes: a copy", [] {}, 0,
       [] {
         // A three-word shape in static storage: with no memory left, only the copy's allocation
         // is made, and it fails.
         static const int16_t shape[] = {1, 1, 0};
         vgashap_copy(reinterpret_cast<const vgashap*>(shape));
       },
       10, std::string(NOMEM) + "\nclue:'vgashap_copy'\n"},
      {"popups: a line", [] { popup_open(); }, 0, [] { popup_addline(0, "Hello"); }, 10,
       std::string(NOMEM) + "\nclue:'popup_addline'\n"},
      {"popups: the buttons", [] { popup_open(); }, 0,
       [] {
         // The two labels that popup_buttons is told to lay out.
         static const char* const labels[] = {"Yes", "No"};
         popup_buttons(0, 2, labels);
       },
       10, std::string(NOMEM) + "\nclue:'popup_buttons'\n"},
      // Without its two screen lines the viewer shows nothing and returns.
      {"file viewer: its line buffer", [] { write("t.txt", "one\ntwo\n"); }, 2 * block(257),
       [] { filevue("t.txt", 80, 25); }, 10, std::string(NOMEM) + "\nclue:'filevue: oneline'\n"},
      {"file viewer: the line list", [] {}, 3 * block(257), [] { filevue("t.txt", 80, 25); }, 10,
       std::string(NOMEM) + "\nclue:'fv_textstrs'\n"},
      {"file viewer: a line", [] {}, 3 * block(257) + block(3 * sizeof(char*)),
       [] { filevue("t.txt", 80, 25); }, 10, std::string(NOMEM) + "\nclue:'fv: textstrs'\n"},
      {"fonts: a .fnt font's glyph table",
       [] {
         // The next row reuses these font files with room for exactly the glyph table, so its
         // failure is a glyph's, which prints no clue.
         write("f.fnt", "W3\nH1\n");
         write("f.gsk", "c_65:0\n\n");
         write("f.gso", word(1) + word(1) + "\x01");
       },
       0,
       [] {
         static ShapeFont font;
         vgaprn_font_load(&font, "f");
       },
       10, std::string(NOMEM) + "\nclue:'vgaprn_font_load: can't alloc fontp->shapes'\n"},
      {"fonts: a .fnt glyph, which leaves no clue", [] {}, glyph_table,
       [] {
         // This is the same load as the row above, with glyph_table bytes left.
         static ShapeFont font;
         vgaprn_font_load(&font, "f");
       },
       10, std::string(NOMEM) + "\n"},
      {"fonts: a .vtf font's glyph table", [] { write("v.vtf", "C,65,1,1,1\n"); }, 0,
       [] {
         // This .vtf file stays for the next row, which leaves vtf_table bytes so that a glyph
         // fails.
         static ShapeFont font;
         loadvtf(&font, "v");
       },
       10, std::string(NOMEM) + "\nclue:'fontp->shapes'\n"},
      {"fonts: a .vtf glyph", [] {}, vtf_table,
       [] {
         static ShapeFont font;
         loadvtf(&font, "v");
       },
       10, std::string(NOMEM) + "\nclue:'loadvtf'\n"},
      {"sound card: the DMA buffer", [] { sb_detect(); }, 0, [] { sb_start(11025); }, 10,
       std::string(NOMEM) + "\nclue:'pbdig'\n"},
      {"sound card: the mixing ring", [] { sb_detect(); }, block(2064), [] { sb_start(11025); }, 10,
       std::string(NOMEM) + "\nclue:'pbdig'\n"},
      {"database: the entry table", [] {
         // These are read by the one db_load call, which fails at its entry table.
         write("d.dbk", "a,@3,0,1,0,0\n");
         write("d.dbo", "x");
       },
       0,
       [] {
         static Db db;
         db_load(&db, "d", ATNUM | TRYEMM);
       },
       10, std::string(NOMEM) + "\nclue:'dbp->entries'\n"},
      {"LZSS: the ring", [] {}, 0,
       [] {
         // A two-byte stream: LZSS has a message and a status of its own, 1, and no clue.
         static const uint8_t stream[] = {0x01, 'a'};
         uint8_t out[4];
         lzss_unpack(stream, sizeof stream, out, sizeof out, nullptr);
       },
       1, "lzss: out of memory\n"},
      {"LZSS: the ring, for a line of a picture",
       [] {
         // One line of 3 pixels, stored as three literals.
         std::string lcr = "LCR" + std::string(1, 0) + word(3) + word(1) + word(0) + std::string(768, 0);
         // The header is 10 bytes ("LCR", a zero byte and three words), followed by a 768-byte
         // table, then two 4-byte offsets. The first offset is 786, just past the offsets, and the
         // second is 790. Between them lie the line's 4 bytes.
         uint32_t at = 10 + 768 + 8;
         for (uint32_t v : {at, at + 4}) lcr += word(int(v)) + word(0);
         lcr += std::string("\x07" "abc", 4);
         write("p.lcr", lcr);
         // The picture is opened with the whole heap. The block(4) left room for the line's 4
         // input bytes, whose failure the next row shows with clue 4, so here the LZSS ring is
         // what fails.
         rixfile_open("p.lcr");
       },
       block(4),
       [] {
         uint8_t row[3];
         rixfile_decode(0, 0, 3, 1, row);
       },
       1, "lzss: out of memory\n"},
      {"pictures: a line's bytes", [] { rixfile_open("p.lcr"); }, 0,
       [] {
         // The same decode with nothing left: the line's input bytes fail first.
         uint8_t row[3];
         rixfile_decode(0, 0, 3, 1, row);
       },
       10, std::string(NOMEM) + "\nclue:'rixfile: input'\nclue:4\n"},
      {"hall of fame: the table", [] { hiscs_path = "fp.dat"; }, 0, hiscs_open, 10,
       std::string(NOMEM) + "\nclue:'hiscs'\n"},
      {"screen copies: the handle", [] {}, 0, [] { vgazip(0, 0, 320, 200); }, 10,
       std::string(NOMEM) + "\nclue:'vgazip(): farmalloc'\n"},
      {"the dialogs' cursor", [] {}, 0, cursor_on, 10, std::string(NOMEM) + "\nclue:'mouse_vga_savebuf'\n"},
      {"the display driver", [] {}, 0, vdr_ensure, 10, std::string(NOMEM) + "\nclue:'vdr'\n"},
      {"the display driver's background", [] { vdr_ensure(); }, 0, vdr_newbackground, 10,
       std::string(NOMEM) + "\nclue:'vdr_background'\n"},
      {"the palette stack", [] {}, 0, [] { pal_stack(1); }, 10,
       std::string(NOMEM) + "\nclue:'Can't Push Palette'\n"},
  };
  // Each row boots afresh, so memory taken by one row's setup or exit is not carried into the
  // next. Setup runs before the heap is cut, so its allocations are not part of left.
  for (const Case& c : cases) {
    boot();
    c.setup();
    limit_far_heap(c.left);
    DosExit e = run_to_exit(c.run);
    EXPECT_EQ(e.status, c.status) << c.what;
    EXPECT_EQ(e.output, c.output) << c.what;
  }
}
