// SPDX-License-Identifier: GPL-3.0-or-later
// The mixer: one-shot blocks in the ring, voices fed by the idle hook,
// loops, and stopping everything.  The card's interrupt is held back and
// the handler run by hand, one block at a time.
#include "sound/mixer.h"

#include "sound/blaster.h"
#include "sound/sfx.h"
#include "support/sound.h"

namespace {

class Mixer : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    start_card();
    // Record n has n * 100 samples; sample i of each is (i % 40) - 20.
    Bytes data;
    std::vector<std::string> lines;
    for (int n : {3, 50, 200}) {
      lines.push_back(line("r" + std::to_string(n), n, uint32_t(data.size()), uint32_t(n * 100)));
      for (int i = 0; i < n * 100; i++) data.push_back(uint8_t(128 + sample(i)));
    }
    write_db("mix", lines, data);
    ASSERT_EQ(db_load(&db, "mix", ATNUM | TRYEMM | TOSIGNED), 0);
  }
  static int8_t sample(uint32_t i) { return int8_t(int(i % 40) - 20); }

  // What the card is given over the next n blocks, as signed samples; the
  // idle hook runs once before each block, as a polling game does.
  std::vector<int> play(int blocks, bool idle = true) {
    std::vector<int> out;
    for (int b = 0; b < blocks; b++) {
      if (idle) snd_idle();
      const uint8_t* half = sb.dma_buf + sb.half * SB_BLOCK;
      convert();
      for (uint32_t k = 0; k < SB_BLOCK; k++) out.push_back(half[k] - 128);
    }
    return out;
  }
  // Where the sound starts in what play() returns, and how long it lasts.
  static std::pair<size_t, size_t> span(const std::vector<int>& out) {
    size_t first = 0, last = 0;
    bool any = false;
    for (size_t i = 0; i < out.size(); i++) {
      if (out[i] == 0) continue;
      if (!any) first = i;
      any = true;
      last = i;
    }
    return any ? std::pair{first, last + 1 - first} : std::pair{size_t(0), size_t(0)};
  }
  int free_voices() {
    std::vector<Voice*> taken;
    while (Voice* v = voice_alloc()) {
      v->active = 1;
      taken.push_back(v);
    }
    for (Voice* v : taken) voice_stop(v);
    return int(taken.size());
  }

  Db db = {};
};

TEST_F(Mixer, OneShotBlockStopsShortOfTheBlockConvertedNext) {
  std::vector<int8_t> ones(10000, 1);
  sb.read_pos = 1024;
  mix_block(ones.data(), uint32_t(ones.size()));
  EXPECT_EQ(sb.read_snap, 1024u);
  int added = 0;
  for (uint32_t i = 0; i < SB_RING; i++) added += sb.ring[i];
  EXPECT_EQ(added, 7679);
  EXPECT_EQ(sb.ring[1535], 0);
  EXPECT_EQ(sb.ring[1536], 1);
  EXPECT_EQ(sb.ring[8191], 1);
  EXPECT_EQ(sb.ring[0], 1);
  EXPECT_EQ(sb.ring[1022], 1);
  EXPECT_EQ(sb.ring[1023], 0);
  // Sums are kept in 16 bits and clipped only on the way out.
  std::vector<int8_t> loud(600, 100);
  mix_block(loud.data(), 600);
  mix_block(loud.data(), 600);
  EXPECT_EQ(sb.ring[1536], 201);
  sb.enable = 0;
  mix_block(loud.data(), 600);
  EXPECT_EQ(sb.ring[1536], 201);
}

TEST_F(Mixer, VoicePlaysItsRecordWholeAndFreesItself) {
  snd_play(&db, 200, 0);  // 20000 samples: far more than one feed
  EXPECT_EQ(free_voices(), MIX_VOICES - 1);
  std::vector<int> out = play(60);
  auto [first, length] = span(out);
  EXPECT_EQ(length, 20000u);
  for (size_t i = 0; i < 20000; i++) ASSERT_EQ(out[first + i], sample(uint32_t(i))) << i;
  EXPECT_EQ(first, 512u);  // the block after the one converted next
  EXPECT_EQ(free_voices(), MIX_VOICES);
}

TEST_F(Mixer, LoopsPlayThatManyTimesOrUntilStopped) {
  snd_play(&db, 3, 3);
  std::vector<int> out = play(10);
  auto [first, length] = span(out);
  EXPECT_EQ(length, 900u);
  for (size_t i = 0; i < 900; i++) ASSERT_EQ(out[first + i], sample(uint32_t(i % 300))) << i;
  EXPECT_EQ(free_voices(), MIX_VOICES);

  snd_play(&db, 3, 1);
  out = play(100);
  first = span(out).first;
  for (size_t k = first; k < out.size(); k++)
    ASSERT_EQ(out[k], sample(uint32_t((k - first) % 300))) << k;
  EXPECT_EQ(free_voices(), MIX_VOICES - 1);
  snd_stopall();
  EXPECT_EQ(free_voices(), MIX_VOICES);
  EXPECT_TRUE(ring_silent());
  EXPECT_EQ(span(play(20, false)).second, 0u);
}

TEST_F(Mixer, StopAllSilencesTheCardAtOnce) {
  snd_play(&db, 200, 0);
  play(2);
  const uint8_t* buf = sb.dma_buf;
  EXPECT_NE(std::count(buf, buf + 1024, 128), 1024);
  snd_stopall();
  EXPECT_EQ(std::count(buf, buf + 1024, 128), 1024);  // both halves, the one playing too
  EXPECT_EQ(sb.read_pos, 0u);
  EXPECT_TRUE(ring_silent());
  EXPECT_EQ(free_voices(), MIX_VOICES);
}

// A game that stops polling for a while: the handler overtakes the voice,
// which then reads as far ahead and waits for the ring to come round.
TEST_F(Mixer, VoiceOvertakenByTheHandlerWaitsForTheRingToComeRound) {
  snd_play(&db, 200, 0);  // 3072 samples queued from read_pos + 512
  play(8, false);         // 4096 converted: the voice is 1024 behind
  snd_idle();
  EXPECT_TRUE(ring_silent());  // lead 7168: not fed
  play(1, false);
  snd_idle();
  EXPECT_TRUE(ring_silent());  // 6656
  play(1, false);
  snd_idle();
  EXPECT_FALSE(ring_silent());  // 6144: fed again
}

}  // namespace
