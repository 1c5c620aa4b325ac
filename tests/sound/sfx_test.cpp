// SPDX-License-Identifier: GPL-3.0-or-later
// Sound effects by number: loading "fpsfx", short and long effects, busy
// voices, and the cases in which nothing plays.
#include "sound/sfx.h"

#include "sound/blaster.h"
#include "sound/mixer.h"
#include "support/sound.h"

namespace {

class Sfx : public SoundTest {
 protected:
  // fpsfx with effect 1 of 1000 samples, 2 of 5000 and 3 of 20000; sample
  // i of effect n is n + i % 7.
  void write_effects() {
    Bytes data;
    std::vector<std::string> lines;
    for (auto [n, size] : {std::pair{1, 1000}, {2, 5000}, {3, 20000}}) {
      lines.push_back(line("e" + std::to_string(n), n, uint32_t(data.size()), uint32_t(size)));
      for (int i = 0; i < size; i++) data.push_back(uint8_t(128 + n + i % 7));
    }
    write_db("fpsfx", lines, data);
  }
  static int effect(int n, uint32_t i) { return n + int(i % 7); }
  static uint32_t mix_start() { return (sb.read_pos + SB_BLOCK) % SB_RING; }
  static int voices_busy() {
    std::vector<Voice*> taken;
    while (Voice* v = voice_alloc()) {
      v->active = 1;
      taken.push_back(v);
    }
    for (Voice* v : taken) voice_stop(v);
    return MIX_VOICES - int(taken.size());
  }
};

TEST_F(Sfx, WithoutACardTheFilesAreNeverOpened) {
  boot({{"FIZZPOP_SB", "0"}});
  snd_init(11025);
  sfx_load();  // no fpsfx.dbk or fpsfx.dbo here, and no complaint
  EXPECT_EQ(sfx_db.loaded, 0);
  sfx_play(1);
  EXPECT_EQ(sb.ring, nullptr);
}

TEST_F(Sfx, ShortEffectIsMixedAtOnceLongerOnesTakeAVoice) {
  write_effects();
  start_card();
  sfx_load();
  ASSERT_EQ(sfx_db.loaded, 1);
  sb.read_pos = 2048;
  uint32_t at = mix_start();
  sfx_play(1);
  EXPECT_EQ(voices_busy(), 0);
  for (uint32_t i = 0; i < 1000; i++) ASSERT_EQ(sb.ring[at + i], effect(1, i)) << i;
  EXPECT_EQ(sb.ring[at + 1000], 0);

  // The first feed of a voice queues 3072 samples: the 1536 asked for and
  // 1536 more, as nothing of it was queued yet.  The idle hook adds the rest.
  sfx_stop();
  sfx_play(2);
  EXPECT_EQ(voices_busy(), 1);
  at = mix_start();
  EXPECT_EQ(sb.ring[at + 3071], effect(2, 3071));
  EXPECT_EQ(sb.ring[at + 3072], 0);
  for (int block = 0; block < 8; block++) {
    convert();
    snd_idle();
  }
  EXPECT_EQ(voices_busy(), 0);
  EXPECT_EQ(sb.ring[(at + 4999) % SB_RING], effect(2, 4999));
  EXPECT_EQ(sb.ring[(at + 5000) % SB_RING], 0);
}

TEST_F(Sfx, TheSameEffectTwiceOverlaps) {
  write_effects();
  start_card();
  sfx_load();
  uint32_t at = mix_start();
  sfx_play(1);
  sfx_play(1);
  EXPECT_EQ(sb.ring[at + 10], 2 * effect(1, 10));
  sfx_play(2);
  sfx_play(2);
  EXPECT_EQ(voices_busy(), 2);
  EXPECT_EQ(sb.ring[at + 2000], 2 * effect(2, 2000));
}

TEST_F(Sfx, WithEveryVoiceBusyShortEffectsStillPlayLongOnesDoNot) {
  write_effects();
  start_card();
  sfx_load();
  for (int i = 0; i < MIX_VOICES; i++) voice_alloc()->active = 1;
  uint32_t at = mix_start();
  sfx_play(3);
  EXPECT_TRUE(ring_silent());
  sfx_play(2);  // mixed whole instead
  EXPECT_EQ(sb.ring[at + 4999], effect(2, 4999));
}

TEST_F(Sfx, NothingPlaysWhenSwitchedOffOrMissing) {
  write_effects();
  start_card();
  sfx_load();
  sfx_play(4);
  sfx_play(0);
  EXPECT_TRUE(ring_silent());
  sb.enable = 0;
  sfx_play(1);
  EXPECT_TRUE(ring_silent());
  sb.enable = 2;  // music alone still lets effects through
  sfx_play(1);
  EXPECT_FALSE(ring_silent());
}

}  // namespace
