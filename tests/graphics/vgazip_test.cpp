// SPDX-License-Identifier: GPL-3.0-or-later
// Screen save and restore: the memory form with its reserve, the file form
// in the temporary folder, and what each leaves behind.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "graphics/screen.h"
#include "graphics/vgazip.h"
#include "support/graphics.h"

namespace fs = std::filesystem;

namespace {

// Bumped by count_idle once a test hands it to idle_add. SetUp and each loop case zero it, so the
// count covers a single vgazip call.
int idle_calls;
void count_idle() { idle_calls++; }

// Paragraphs a far block of size bytes takes, with its header.
constexpr uint32_t block_bytes(uint32_t size) { return ((size + 15) / 16 + 1) * 16; }

// A full-screen copy and the reserve that must stay free beside it.
constexpr uint32_t FULL_NEED = block_bytes(64777) + block_bytes(32000);

}  // namespace

// Fixture helpers: paint a known screen and palette, snapshot both for comparison, cap the far
// heap at an exact size, and list the temporary folder's entries.
class VgazipTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    idle_calls = 0;
  }

  // Every pixel and every palette entry different from its neighbours.
  void paint_pattern(uint8_t seed) {
    // Pixel i gets i*7 + i/320 + seed, truncated to a byte, so each row is shifted by one from the
    // row above. A new seed repaints every pixel differently, which shows whether a restore really
    // rewrote them.
    for (int i = 0; i < 64000; i++) vga()[i] = uint8_t(i * 7 + i / 320 + seed);
    uint8_t pal[768];
    // Palette bytes are masked to 0..63, the range a VGA DAC component holds.
    for (int i = 0; i < 768; i++) pal[i] = uint8_t((i * 5 + seed) & 63);
    pal_set(pal, 256, 0);
  }

  void fill(int x, int y, int w, int h, uint8_t colour) {
    // Rows are 320 bytes apart, so pixel (x, r) is at r*320 + x. Nothing is clipped, so the
    // rectangle must lie on the 320x200 screen.
    for (int r = y; r < y + h; r++) std::memset(vga() + r * 320 + x, colour, w);
  }
  std::vector<uint8_t> screen() const { return std::vector<uint8_t>(vga(), vga() + 64000); }
  std::vector<uint8_t> palette() const {
    std::vector<uint8_t> p(768);
    // Reads back three bytes per entry through dac(i), in the same 768-byte layout that
    // paint_pattern gives pal_set.
    for (int i = 0; i < 256; i++) std::memcpy(&p[i * 3], dac(i), 3);
    return p;
  }

  // Takes everything but `bytes` of the far heap with one block.
  void* leave_free(uint32_t bytes) {
    uint32_t left = farcoreleft();
    if (left <= bytes) return nullptr;
    // The 16 bytes held back pay for the pad block's own header paragraph. Afterwards exactly
    // `bytes` stay free, which the next line checks. If no more than `bytes` are free, nothing is
    // taken and null comes back.
    void* pad = farmalloc(left - bytes - 16);
    EXPECT_EQ(farcoreleft(), bytes);
    return pad;
  }

  // Entries come back as full paths, the same form as the name vgazip stores in its handle.
  static std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().string());
    return names;
  }
};

// The three sizes bracket the limit. The copy plus its reserve gives the memory form; one
// paragraph less, or room for only 64000 bytes, gives the file form.
TEST_F(VgazipTest, FullScreenGoesToMemoryOnlyWithTheReserveLeft) {
  std::string tmp = dir() + "/tmp";
  fs::create_directory(tmp);
  // TMPDIR points at a fresh, empty folder, so any file counted there was made by vgazip.
  boot({{"TMPDIR", tmp}});
  idle_add(count_idle);
  struct Case {
    uint32_t free_bytes;
    uint8_t form;
  } cases[] = {
      {FULL_NEED, 1},
      {FULL_NEED - 16, 2},  // the copy fits, the reserve does not
      {64000, 2},           // not even the copy fits, though the reserve would
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free_bytes);
    void* pad = leave_free(c.free_bytes);
    paint_pattern(uint8_t(c.free_bytes));
    std::vector<uint8_t> pixels = screen(), pal = palette();
    // Zeroed after painting so that only the idle calls made inside vgazip are counted.
    idle_calls = 0;

    auto* handle = static_cast<uint8_t*>(vgazip(0, 0, 320, 200));
    ASSERT_NE(handle, nullptr);
    // The handle's first byte tells the form apart: 1 for memory, 2 for a file.
    EXPECT_EQ(handle[0], c.form);
    EXPECT_GE(idle_calls, 10);  // the copy let the sound run
    EXPECT_EQ(files_in(tmp).size(), c.form == 2 ? 1u : 0u);
    if (c.form == 1) {
      // Only the copy's block is taken and the reserve stays free. With FULL_NEED = 64800 + 32016
      // = 96816 free, 32016 remain.
      EXPECT_EQ(farcoreleft(), c.free_bytes - block_bytes(64777));
    }

    // A different seed, so that matching pixels and palette after vgaunzip can only come from the
    // saved copy.
    paint_pattern(uint8_t(c.free_bytes + 99));
    vgaunzip(handle);
    EXPECT_EQ(screen(), pixels);
    EXPECT_EQ(palette(), pal);
    EXPECT_TRUE(files_in(tmp).empty());
    // The heap returns to exactly what leave_free left, so vgaunzip has released every block
    // vgazip took, the handle included.
    EXPECT_EQ(farcoreleft(), c.free_bytes);
    // The pad is freed before the next case so that leave_free measures the whole heap again.
    farfree(pad);
  }
}

TEST_F(VgazipTest, FileFormKeepsItsNameInTheHandleAndDeletesTheFile) {
  std::string tmp = dir() + "/tmp";
  fs::create_directory(tmp);
  // FIZZPOP_CONV_KB shrinks the heap enough that a full screen must take the file form, as the
  // next assertions require.
  boot({{"TMPDIR", tmp}, {"FIZZPOP_CONV_KB", "90"}});
  paint_pattern(3);
  std::vector<uint8_t> pixels = screen(), pal = palette();

  auto* handle = static_cast<uint8_t*>(vgazip(0, 0, 320, 200));
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(handle[0], 2);
  // The file's path follows the form byte as a NUL-terminated string.
  std::string name(reinterpret_cast<char*>(handle + 1));
  EXPECT_LT(name.size(), 49u);
  ASSERT_EQ(files_in(tmp), std::vector<std::string>{name});
  // 8 + 768 + 64000 = 64776 bytes: a whole palette and a whole screen plus eight more.
  EXPECT_EQ(fs::file_size(name), 8u + 768u + 64000u);
  struct stat st;
  // stat is used because std::filesystem gives no raw mode bits to mask with 077.
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);  // nobody else can read or swap it

  paint_pattern(77);
  vgaunzip(handle);
  EXPECT_EQ(screen(), pixels);
  EXPECT_EQ(palette(), pal);
  EXPECT_FALSE(fs::exists(name));
}

// Two ways to have no usable folder. The second path exists, but its 60-character name is too long
// for the handle.
TEST_F(VgazipTest, NoPlaceForTheFileGivesNoHandleAndNoFile) {
  struct Case {
    const char* what;
    std::string tmpdir;
  } cases[] = {
      {"missing folder", dir() + "/none"},
      {"name too long for the handle", dir() + "/" + std::string(60, 'd')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The long folder is made in every case, so the second case can fail only on the name's
    // length.
    fs::create_directories(dir() + "/" + std::string(60, 'd'));
    boot({{"TMPDIR", c.tmpdir}, {"FIZZPOP_CONV_KB", "64"}});
    paint_pattern(1);
    std::vector<uint8_t> pixels = screen();
    uint32_t free_before = farcoreleft();
    EXPECT_EQ(vgazip(0, 0, 320, 200), nullptr);
    // A failed save gives back any memory it took along the way.
    EXPECT_EQ(farcoreleft(), free_before);
    EXPECT_TRUE(!fs::exists(c.tmpdir) || fs::is_empty(c.tmpdir));
    // A null handle must restore nothing and leave the screen untouched.
    vgaunzip(nullptr);
    EXPECT_EQ(screen(), pixels);
  }
}

// run_to_exit catches the program's exit, so the status and clue can be checked.
TEST_F(VgazipTest, NoRoomForTheHandleIsFatal) {
  exhaust_far_memory();
  Exit e = run_to_exit([] { vgazip(0, 0, 320, 200); });
  EXPECT_EQ(e.status, AB_NOMEM);
  EXPECT_EQ(e.clue, "vgazip(): farmalloc");
}

TEST_F(VgazipTest, EmptyRectangleStillCarriesThePalette) {
  paint_pattern(5);
  std::vector<uint8_t> pal = palette();
  // A zero-sized rectangle still gives a handle. The pixels are snapshotted after repainting, so
  // the restore must put back the palette alone.
  void* handle = vgazip(100, 50, 0, 0);
  paint_pattern(6);
  std::vector<uint8_t> pixels = screen();
  vgaunzip(handle);
  EXPECT_EQ(palette(), pal);
  EXPECT_EQ(screen(), pixels);
}

// The inner save is taken after the outer area is filled and the palette greyed. Undoing inner and
// then outer gives the first screen only if each handle holds its own palette.
TEST_F(VgazipTest, NestedSavesRestoredInReverseGiveTheFirstScreen) {
  paint_pattern(9);
  std::vector<uint8_t> pixels = screen(), pal = palette();
  void* outer = vgazip(40, 30, 200, 100);
  fill(40, 30, 200, 100, 4);
  uint8_t grey[768] = {};
  pal_set(grey, 256, 0);
  void* inner = vgazip(100, 60, 150, 120);  // overlaps the outer and the edge
  fill(100, 60, 150, 120, 2);
  vgaunzip(inner);
  vgaunzip(outer);
  EXPECT_EQ(screen(), pixels);
  EXPECT_EQ(palette(), pal);
}

TEST_F(VgazipTest, PixelsComeFromTheScreenWhateverTheTarget) {
  paint_pattern(2);
  std::vector<uint8_t> pixels = screen();
  vdr_ensure();
  // With the drawing target switched away, vgazip must still save, and vgaunzip restore, the bytes
  // that vga() shows.
  vga_target_buffer();
  void* handle = vgazip(0, 0, 320, 200);
  std::memset(vga(), 0, 64000);
  vgaunzip(handle);
  EXPECT_EQ(screen(), pixels);
}
