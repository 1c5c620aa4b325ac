// SPDX-License-Identifier: GPL-3.0-or-later
// The host tools: the lzss command and mkdata on a small fixture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/artlist.h"
#include "support/graphics.h"
#include "graphics/lzss.h"
#include "graphics/picture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The built host tools, each run as a separate process.
const std::string kTools = std::string(FIZZPOP_BINARY_DIR) + "/tools/";
// The source fixture that mkdata builds from.
const std::string kFixture = std::string(FIZZPOP_SOURCE_DIR) + "/tests/graphics/mkdata_fixture";

Bytes read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::string read_text(const std::string& path) {
  Bytes b = read_bytes(path);
  return std::string(b.begin(), b.end());
}

class Tools : public GfxTest {
 protected:
  // Runs a command line; returns its exit status, stderr in err().
  int run(const std::string& cmd) {
    int rc = std::system((cmd + " 2>" + dir() + "/stderr").c_str());
    err_ = read_text(dir() + "/stderr");
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  const std::string& err() const { return err_; }

 private:
  std::string err_;
};

TEST_F(Tools, LzssCommandPacksAndUnpacksFiles) {
  Bytes data;
  // Runs of 50 equal bytes over 7 values, bumped on every 13th byte, so lzss has repeats to find
  // but no single long run.
  for (int i = 0; i < 20000; i++) data.push_back(static_cast<uint8_t>((i / 50) % 7 + (i % 13 == 0)));
  write_bytes(dir() + "/in", data);
  EXPECT_EQ(run(kTools + "lzss pack " + dir() + "/in " + dir() + "/packed"), 0) << err();
  EXPECT_EQ(run(kTools + "lzss unpack " + dir() + "/packed " + dir() + "/out"), 0) << err();
  EXPECT_EQ(read_bytes(dir() + "/out"), data);
  Bytes packed = read_bytes(dir() + "/packed");
  // Sized as the input; lzss_pack writes the packed length to n, and the command's file must match
  // the library's output byte for byte.
  Bytes expect(data.size());
  uint32_t n = 0;
  lzss_pack(data.data(), data.size(), expect.data(), expect.size(), &n);
  expect.resize(n);
  EXPECT_EQ(packed, expect);

  struct Case {
    std::string args, message;
  } failures[] = {
      {"pack " + dir() + "/missing " + dir() + "/x", "lzss: cannot read " + dir() + "/missing"},
      {"unpack " + dir() + "/in " + dir() + "/no/such/folder", "lzss: cannot write " + dir() + "/no/such/folder"},
      {"squash a b", "usage: lzss pack|unpack IN OUT"},
      {"pack onlyone", "usage: lzss pack|unpack IN OUT"},
  };
  for (const Case& c : failures) {
    EXPECT_EQ(run(kTools + "lzss " + c.args), 1) << c.args;
    // rfind with position 0 only matches at the start, so err() must begin with the message.
    EXPECT_EQ(err().rfind(c.message, 0), 0u) << err();
    EXPECT_EQ(err().find('\n'), err().size() - 1) << "one line: " << err();
  }
}

TEST_F(Tools, MkdataBuildsPicturesAndTheArtList) {
  const std::string out = dir() + "/data";
  ASSERT_EQ(run(kTools + "mkdata " + kFixture + " " + out), 0) << err();

  rixfile_open((out + "/fptitle.lcr").c_str());
  Bytes pal(768);
  rixfile_palette(pal.data());
  for (int i = 0; i < 256; i++) {
    // Each channel is expected shifted right by 2 into 0..63: index 100 gives 25, 38 and 144 >> 2
    // = 36.
    EXPECT_EQ(pal[i * 3], i >> 2);
    EXPECT_EQ(pal[i * 3 + 1], (255 - i) >> 2);
    EXPECT_EQ(pal[i * 3 + 2], ((4 * i) % 256) >> 2);
  }
  Bytes screen(64000);
  rixfile_decode(0, 0, 320, 200, screen.data());
  rixfile_close();
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++)
      ASSERT_EQ(screen[y * 320 + x], x == y ? 255 : (x / 16 + y / 8) % 256) << x << "," << y;

  // The key file begins with a description that the loader skips.
  EXPECT_EQ(read_text(out + "/fp.gsk").find('\x1A') < 80, true);
  artlist list = {};
  // Trimming on, so the bar comes back 5x3 instead of its 9x7 rectangle.
  artlist_autotrim(1);
  artlist_load((out + "/fp").c_str(), &list);
  EXPECT_EQ(list.hotspot, 1);
  EXPECT_EQ(list.maxshapes, 13);
  Shape* bar = artlist_shape(&list, 7);  // a 5x3 bar inside a 9x7 rectangle
  EXPECT_EQ(bar->body.width, 5);
  EXPECT_EQ(bar->body.height, 3);
  EXPECT_EQ(bar->hot_x, 2);  // the rectangle's centre (4, 3), counted from the bar
  EXPECT_EQ(bar->hot_y, 1);
  // Index 14 is the last pixel of the 5x3 bar.
  EXPECT_EQ(bar->body.pixels[14], 1);
  Shape* checker = artlist_shape(&list, 3);
  EXPECT_EQ((Bytes(checker->body.pixels, checker->body.pixels + 4)), (Bytes{2, 3, 3, 2}));
  EXPECT_EQ(artlist_shape(&list, 12)->body.pixels[15], 15);
  // maxshapes is 13, yet number 5 has no shape and gives null.
  EXPECT_EQ(artlist_shape(&list, 5), nullptr);
  artlist_free(&list);
}

TEST_F(Tools, MkdataNamesTheBrokenSource) {
  const std::string assets = dir() + "/assets";
  // Only sheet.png is copied, so each case's manifest is the one thing that changes.
  ASSERT_EQ(std::system(("mkdir -p " + assets + "/art && cp " + kFixture + "/art/sheet.png " + assets + "/art/").c_str()), 0);
  struct Case {
    std::string manifest, message;
  } cases[] = {
      {"1 sheet.png 0 0 2 2\n", "fp.manifest:1: expected NUMBER SHEET X Y W H NAME"},
      {"# ok\n1 sheet.png 0 0 2 2 a\n1 sheet.png 2 0 2 2 b\n", "fp.manifest:3: shape number used twice"},
      {"1 sheet.png 19 0 2 2 a\n", "fp.manifest:1: rectangle outside its sheet"},
      {"40000 sheet.png 0 0 2 2 a\n", "fp.manifest:1: shape number out of range"},
      {"1 sheet.png 0 0 2 2 a@b\n", "fp.manifest:1: NAME must be short and hold no '@' or ':'"},
      {"1 nosuch.png 0 0 2 2 a\n", "nosuch.png: cannot read"},
  };
  for (const Case& c : cases) {
    write_bytes(assets + "/art/fp.manifest", Bytes(c.manifest.begin(), c.manifest.end()));
    // Every broken manifest stops mkdata with status 1.
    EXPECT_EQ(run(kTools + "mkdata " + assets + " " + dir() + "/out"), 1) << c.manifest;
    EXPECT_NE(err().find(c.message), std::string::npos) << err();
  }
}

}  // namespace
