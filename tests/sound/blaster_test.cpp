// SPDX-License-Identifier: GPL-3.0-or-later
// The Sound Blaster driver: BLASTER, the controller values it derives, the
// DMA buffer, the interrupt handler, the watchdog and the shutdown.
#include "sound/blaster.h"

#include <algorithm>

#include "platform/core/core.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "sound/mixer.h"
#include "sound/settings.h"
#include "support/sound.h"

namespace {

using Blaster = SoundTest;

TEST_F(Blaster, BlasterLineNamesTheCard) {
  struct Case {
    const char* blaster;  // null: unset
    uint16_t present;
    uint32_t port, irq, dma, type;
    uint32_t vector, mask_port, bit, page_port;
    bool heard;  // the machine's card interrupts where we listen
  } cases[] = {
      {"A220 I5 D1 T3", 1, 0x220, 5, 1, 3, 0x0D, 0x21, 0x20, 0x83, true},
      {"A220 I10 D1 T6", 1, 0x220, 10, 1, 6, 0x72, 0xA1, 0x04, 0x83, true},
      {"t4 d3 i7 a240", 1, 0x240, 7, 3, 4, 0x0F, 0x21, 0x80, 0x82, true},
      {"A2D0 I2 D0 H5 P330", 1, 0x2D0, 2, 0, 0, 0x0A, 0x21, 0x04, 0x87,
       true},  // the D in 2D0 is no channel
      // Our default IRQ is 2, the card's own 5: configured, but never heard.
      {"D1", 1, 0x220, 2, 1, 0, 0x0A, 0x21, 0x04, 0x83, false},
      // No D: channel 7 has no page register in an 8-bit driver; no sound.
      {"A220 I5", 0, 0x220, 5, 7, 0, 0, 0, 0, 0, false},
      {"A220 I5 D5", 0, 0x220, 5, 5, 0, 0, 0, 0, 0, false},
      {"A220 I16 D1", 0, 0x220, 16, 1, 0, 0, 0, 0, 0, false},
      {nullptr, 0, 0x220, 2, 7, 0, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    if (c.blaster)
      boot({{"BLASTER", c.blaster}});
    else
      boot({{"FIZZPOP_SB", "0"}});
    snd_init(11025);
    const char* what = c.blaster ? c.blaster : "unset";
    EXPECT_EQ(sb.present, c.present) << what;
    EXPECT_EQ(sb.enable, c.present) << what;
    EXPECT_EQ(sb.port, c.port) << what;
    EXPECT_EQ(sb.irq, c.irq) << what;
    EXPECT_EQ(sb.dma, c.dma) << what;
    EXPECT_EQ(sb.type, c.type) << what;
    if (!c.present) {
      EXPECT_EQ(sb.running, 0) << what;
      continue;
    }
    EXPECT_EQ(sb.vector, c.vector) << what;
    EXPECT_EQ(sb.pic_mask_port, c.mask_port) << what;
    EXPECT_EQ(sb.pic_bit, c.bit) << what;
    EXPECT_EQ(sb.pic_unmask, 0xFFu ^ c.bit) << what;
    EXPECT_EQ(sb.dma_page_port, c.page_port) << what;
    EXPECT_EQ(sb.dma_mode, 0x58 + c.dma) << what;
    // The card the machine built from the same line interrupts us there.
    advance_ms(200);
    if (c.heard)
      EXPECT_GT(sb.irq_count, 2u) << what;
    else
      EXPECT_EQ(sb.irq_count, 0u) << what;
    EXPECT_EQ(inportb(uint16_t(c.mask_port)) & c.bit, 0u) << what;
  }
}

TEST_F(Blaster, TimeConstantFollowsTheRate) {
  start_card();
  EXPECT_EQ(sb.time_const, 166);  // 256 - 90: the card plays 11111 samples a second
  EXPECT_EQ(sb.rate, 11025u);
  for (auto [rate, tc] : {std::pair{22050u, 211}, {4000u, 6}, {0u, 0}}) {
    dsp_set_rate(rate);
    EXPECT_EQ(sb.time_const, tc) << rate;
  }
}

TEST_F(Blaster, HandlerClipsTheRingIntoTheHalfJustPlayed) {
  start_card();
  sb.read_pos = 1024;
  sb.half = 1;
  sb.ring[1024] = 300;
  sb.ring[1025] = -300;
  sb.ring[1026] = 0;
  sb.ring[1027] = -128;
  sb.ring[1535] = 127;
  sb.ring[1536] = 99;  // the next block waits its turn
  uint32_t count = sb.irq_count;
  convert();
  const uint8_t* half = sb.dma_buf + 512;
  EXPECT_EQ((Bytes(half, half + 4)), (Bytes{255, 0, 128, 0}));
  EXPECT_EQ(half[511], 255);
  EXPECT_EQ(sb.ring[1024], 0);
  EXPECT_EQ(sb.ring[1535], 0);
  EXPECT_EQ(sb.ring[1536], 99);
  EXPECT_EQ(sb.read_pos, 1536u);
  EXPECT_EQ(sb.half, 0u);
  EXPECT_EQ(sb.irq_count, count + 1);
  sb.read_pos = 8192 - 512;
  convert();
  EXPECT_EQ(sb.read_pos, 0u);  // round the ring
  sb.running = 0;
  convert();
  EXPECT_EQ(sb.read_pos, 0u);
  EXPECT_EQ(sb.half, 0u);
}

TEST_F(Blaster, DmaBufferNeverCrossesA64KPage) {
  for (uint32_t filler : {0u, 1000u, 60000u, 63500u, 64000u, 64400u}) {
    boot();
    uint32_t start = FP_LINEAR(farmalloc(16));
    // Puts the buffer's allocation near the next 64 KB boundary.
    uint32_t to_boundary = 0x10000 - (start + 16) % 0x10000;
    farmalloc((to_boundary + filler) % 0x10000);
    start_card();
    uint32_t buf = FP_LINEAR(sb.dma_buf);
    EXPECT_EQ(buf % 16, 0u) << filler;
    EXPECT_LE(buf % 0x10000, 0x10000u - 1024) << filler;
    EXPECT_EQ(FP_LINEAR(sb.ring) % 16, 0u);
  }
}

// The card plays what the mixer put in the ring, in time: a sound mixed at
// once is heard from the block after the next.
TEST_F(Blaster, MixedSoundReachesTheOutput) {
  std::vector<int16_t> heard;
  static std::vector<int16_t>* sink;
  sink = &heard;
  static const Host listener = {"listener",
                                true,
                                true,
                                nullptr,
                                nullptr,
                                nullptr,
                                [](uint64_t until) { return until; },
                                nullptr,
                                [](const int16_t* s, size_t n) {
                                  sink->insert(sink->end(), s, s + n);
                                  return true;
                                }};
  SessionConfig cfg;
  cfg.host = &listener;
  cfg.trap_exit = true;
  cfg.env["FIZZPOP_EPOCH"] = "946728000";
  std::string why;
  ASSERT_EQ(session_boot(cfg, &why), 0);
  sb_state_reset();
  mix_state_reset();
  snd_state_reset();
  tick_reset();
  snd_init(11025);
  sb.enable = 1;
  advance_ms(300);
  audio_update();
  size_t mixed_at = heard.size();
  std::vector<int8_t> square(2200);
  for (size_t i = 0; i < square.size(); i++) square[i] = (i / 20) % 2 ? 100 : -100;
  mix_block(square.data(), uint32_t(square.size()));
  advance_ms(400);
  audio_update();
  auto loud = std::find_if(heard.begin() + long(mixed_at), heard.end(),
                           [](int16_t v) { return v > 20000; });
  ASSERT_NE(loud, heard.end());
  double delay_ms = double(loud - heard.begin() - long(mixed_at)) * 1000 / AUDIO_RATE;
  // Mixed one block ahead of the one converted next, which plays after the
  // half now playing: two to three blocks of 46 ms.
  EXPECT_GT(delay_ms, 90);
  EXPECT_LT(delay_ms, 142);
  EXPECT_EQ(*std::max_element(heard.begin(), heard.end()), 100 * 256);
}

TEST_F(Blaster, WatchdogRestartsASilentCardAFewTimes) {
  snd_init(11025);
  sb.enable = 1;
  advance_ms(200);
  snd_idle();
  ASSERT_GT(sb.irq_count, 0u);
  // The card stops interrupting: its line is masked behind our back.
  outportb(0x21, uint8_t(inportb(0x21) | sb.pic_bit));
  // A restart clears the ring, so a mark left in it shows each one.
  std::vector<int> restarted_at;
  for (int tick = 1; tick <= 40; tick++) {
    sb.ring[100] = 1;
    tick_wait();
    snd_idle();
    if (sb.ring[100] == 0) restarted_at.push_back(tick);
  }
  ASSERT_EQ(restarted_at.size(), 4u);  // four in a row, then it gives up
  EXPECT_GE(restarted_at[0], 4);       // four ticks without an interrupt (one
  EXPECT_LE(restarted_at[0], 5);       // more if some came while masking)
  for (size_t i = 1; i < 4; i++) EXPECT_EQ(restarted_at[i] - restarted_at[i - 1], 4);
  // Restarts reprogram the card but keep our handler on its vector.
  uint32_t seen = sb.irq_count;
  outportb(0x21, uint8_t(inportb(0x21) & ~sb.pic_bit));
  advance_ms(100);
  EXPECT_GT(sb.irq_count, seen);
}

TEST_F(Blaster, ShutdownGivesTheMachineBack) {
  uint32_t free_before = farcoreleft();
  IntVec before = getvect(0x0D);
  snd_init(11025);
  EXPECT_NE(getvect(0x0D), before);
  DosExit e = MachineTest::run_to_exit([] { dos_exit(0); });
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(getvect(0x0D), before);
  EXPECT_NE(inportb(0x21) & 0x20, 0);
  EXPECT_EQ(sb.enable, 0);
  EXPECT_EQ(sb.ring, nullptr);
  EXPECT_EQ(farcoreleft(), free_before);
  uint32_t count = sb.irq_count;
  advance_ms(200);
  EXPECT_EQ(sb.irq_count, count);
}

}  // namespace
