// SPDX-License-Identifier: GPL-3.0-or-later
// The audio flags at start-up, the enable word, and the test tone.
#include "sound/settings.h"

#include "game/config.h"
#include "sound/blaster.h"
#include "support/sound.h"

namespace {

using AudioFlags = SoundTest;

TEST_F(AudioFlags, StartUpTakesTheFlagsFromTheSettingsOrVtxsound) {
  struct Case {
    const char* vtxsound;  // null: unset
    uint16_t word;
    int effects, music, pcspk;
    uint16_t enable;
  } cases[] = {
      {nullptr, 1, 1, 1, 0, 3},  // fresh settings
      {nullptr, 6, 0, 0, 1, 0},  // music off, speaker on, effects off: no digital sound
      {nullptr, 3, 1, 0, 0, 1},
      {"0", 6, 0, 1, 0, 2},  // the card still plays: music counts in the enable word
      {"1", 0, 1, 1, 0, 3},
      {"7", 1, 7, 1, 0, 7},
  };
  for (const Case& c : cases) {
    if (c.vtxsound)
      boot({{"VTXSOUND", c.vtxsound}});
    else
      boot();
    cfg_record.audio_flags = c.word;
    snd_rate = 11025;
    snd_startup();
    const char* what = c.vtxsound ? c.vtxsound : "word";
    EXPECT_EQ(snd_effects, c.effects) << what << c.word;
    EXPECT_EQ(snd_music, c.music) << what << c.word;
    EXPECT_EQ(snd_pcspk, c.pcspk) << what << c.word;
    EXPECT_EQ(sb.enable, c.enable) << what << c.word;
    EXPECT_EQ(sb.running, 1);
    EXPECT_EQ(sb.rate, 11025u);
  }
}

TEST_F(AudioFlags, WithoutBlasterNoCardNoHookNoSound) {
  boot({{"FIZZPOP_SB", "0"}});
  IntVec ctrl_c = getvect(0x23);
  cfg_record.audio_flags = 1;
  snd_startup();
  EXPECT_EQ(sb.present, 0);
  EXPECT_EQ(sb.running, 0);
  EXPECT_EQ(getvect(0x23), ctrl_c);
  key_waiting();  // the idle hook runs and does nothing
  snd_testtone();
  EXPECT_EQ(sb.ring, nullptr);
  EXPECT_EQ(run_to_exit([] { dos_exit(0); }).status, 0);
}

TEST_F(AudioFlags, StartsOnceWhateverCallsItLater) {
  snd_init(11025);
  uint8_t* buf = sb.dma_buf;
  sb.enable = 1;
  snd_init(22050);
  EXPECT_EQ(sb.rate, 11025u);
  EXPECT_EQ(sb.dma_buf, buf);
}

TEST_F(AudioFlags, TestToneIsFourBurstsOfASawtooth) {
  start_card();
  snd_testtone();
  std::vector<int16_t> tone = ring(512, 3675 + 1);
  EXPECT_EQ(tone[3675], 0);  // a third of a second at 11025
  for (uint32_t i = 0; i < 3675; i++) {
    // 512 samples on, 512 off; a rise from -32 every 32 samples.
    int want = (i / 512) % 2 ? 0 : int(2 * i % 64) - 32;
    ASSERT_EQ(tone[i], want) << i;
  }
  EXPECT_NE(tone[3583], 0);  // the fourth burst, then 91 silent samples
  dsp_set_rate(22050);
  sb_clear();
  snd_testtone();
  EXPECT_EQ(ring(512, 7350)[1023], 1023 % 64 - 32);  // one step a sample, 1024 on
  EXPECT_EQ(ring(512, 7350)[1024], 0);
}

}  // namespace
