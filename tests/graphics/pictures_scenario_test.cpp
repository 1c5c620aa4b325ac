// SPDX-License-Identifier: GPL-3.0-or-later
// Headless scenario: the three pictures shown through their fades, as the
// player sees them, compared with what the files hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/picture.h"
#include "support/graphics.h"
#include "support/program.h"

namespace {

const std::string kData = FIZZPOP_DATA_DIR;
const std::string kDriver = std::string(FIZZPOP_BINARY_DIR) + "/tests/pictures_driver";

int brightness(uint32_t c) { return (c >> 16 & 255) + (c >> 8 & 255) + (c & 255); }

class PicturesScenario : public GfxTest {};

TEST_F(PicturesScenario, EachPictureFadesInAndShowsWhatItsFileHolds) {
  // The logo fades in over 8 steps, the others over 18 (about 10 ticks);
  // each fades out over as many after its key.
  const char* script =
      "wait 30\n"
      "shot zemo\n"
      "key space\n"
      "wait 30\n"
      "shot fptitle\n"
      "key space\n"
      "wait 15\n"
      "shot fpplay_fading\n"
      "wait 15\n"
      "shot fpplay\n"
      "key space\n"
      "wait 20\n";
  Outcome r = run_program({.exe = kDriver,
                           .folder = kData,
                           .script = script,
                           .script_file = dir() + "/show.script",
                           .vars = {{"FIZZPOP_SHOTS", dir()}},
                           .output = dir() + "/stdout"});
  ASSERT_EQ(r.status, 0) << r.out;

  for (const char* name : {"zemo", "fptitle", "fpplay"}) {
    std::vector<uint8_t> pal(768), px(64000);
    rixfile_open((kData + "/" + name + ".lcr").c_str());
    rixfile_palette(pal.data());
    rixfile_decode(0, 0, 320, 200, px.data());
    rixfile_close();

    Shot shot = read_shot(dir() + "/" + name + ".png");
    ASSERT_EQ(shot.w, 320) << name;
    ASSERT_EQ(shot.h, 200) << name;
    // Every pixel shows its palette entry at full strength: the fade ended
    // on the picture's own palette.
    for (int i = 0; i < 64000; i++) {
      const uint8_t* e = &pal[px[i] * 3];
      const uint32_t c = shot.px[i];
      ASSERT_NEAR(int(c >> 16 & 255), e[0] * 4, 3) << name << " pixel " << i;
      ASSERT_NEAR(int(c >> 8 & 255), e[1] * 4, 3) << name << " pixel " << i;
      ASSERT_NEAR(int(c & 255), e[2] * 4, 3) << name << " pixel " << i;
    }
  }

  // Half-way through its fade the play field is there, but darker.
  std::vector<uint32_t> fading = read_shot(dir() + "/fpplay_fading.png").px;
  std::vector<uint32_t> full = read_shot(dir() + "/fpplay.png").px;
  ASSERT_EQ(fading.size(), full.size());
  long sum_fading = 0, sum_full = 0;
  for (size_t i = 0; i < full.size(); i++) {
    sum_fading += brightness(fading[i]);
    sum_full += brightness(full[i]);
  }
  EXPECT_GT(sum_fading, sum_full / 10);
  EXPECT_LT(sum_fading, sum_full * 9 / 10);
}

}  // namespace
