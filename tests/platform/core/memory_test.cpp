// SPDX-License-Identifier: GPL-3.0-or-later
// Low memory, far pointers and the far heap.
#include <cstring>

#include "support/machine.h"

class MemoryTest : public MachineTest {};

TEST_F(MemoryTest, FarPointersAddressOneSpace) {
  auto* a = static_cast<uint8_t*>(MK_FP(0xB800, 0x0010));
  auto* b = static_cast<uint8_t*>(MK_FP(0xB801, 0x0000));
  EXPECT_EQ(a, b);
  EXPECT_EQ(FP_LINEAR(a), 0xB8010u);
  EXPECT_EQ(FP_SEG(a), 0xB801);
  EXPECT_EQ(FP_OFF(MK_FP(0x1234, 0x0005)), 5);
  // FFFF:FFFF reaches just below 1 MiB + 64 KiB.
  EXPECT_EQ(FP_LINEAR(MK_FP(0xFFFF, 0xFFFF)), 0x10FFEFu);
}

TEST_F(MemoryTest, HeapBlocksAreParagraphAlignedBelowVideoMemory) {
  uint32_t free0 = farcoreleft();
  EXPECT_EQ(free0, 560u * 1024);
  void* p = farmalloc(100);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(FP_OFF(p), 0);
  EXPECT_LT(FP_LINEAR(p) + 100, 0xA0000u);
  // 100 bytes take 7 paragraphs and the header 1.
  EXPECT_EQ(farcoreleft(), free0 - 8 * 16);
}

TEST_F(MemoryTest, ExhaustionReturnsNullAndFreedBlocksAreReused) {
  boot({{"FIZZPOP_CONV_KB", "64"}});
  EXPECT_EQ(farcoreleft(), 65536u);
  EXPECT_EQ(farmalloc(65536), nullptr);  // the header does not fit
  void* a = farmalloc(30000);
  void* b = farmalloc(30000);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(farmalloc(8000), nullptr);
  EXPECT_EQ(farcalloc(2, 4000), nullptr);
  farfree(a);
  // The hole below b is reused first, and farcoreleft only counts above b.
  uint32_t top_free = farcoreleft();
  void* c = farmalloc(1000);
  EXPECT_EQ(c, a);
  EXPECT_EQ(farcoreleft(), top_free);
  farfree(b);
  farfree(c);
  EXPECT_EQ(farcoreleft(), 65536u);
}

TEST_F(MemoryTest, CallocZeroesAndReallocKeepsContents) {
  auto* p = static_cast<uint8_t*>(farmalloc(64));
  std::memset(p, 0xAB, 64);
  farfree(p);
  auto* z = static_cast<uint8_t*>(farcalloc(16, 4));
  ASSERT_EQ(z, p);
  for (int i = 0; i < 64; i++) ASSERT_EQ(z[i], 0);
  std::memset(z, 7, 64);
  void* blocker = farmalloc(16);
  auto* g = static_cast<uint8_t*>(farrealloc(z, 5000));  // must move past the blocker
  ASSERT_NE(g, nullptr);
  EXPECT_NE(g, z);
  for (int i = 0; i < 64; i++) ASSERT_EQ(g[i], 7);
  EXPECT_EQ(farrealloc(g, 2000000), nullptr);  // fails, the block stays
  EXPECT_EQ(g[0], 7);
  farfree(blocker);
  farfree(g);
  EXPECT_EQ(farcoreleft(), 560u * 1024);
}

TEST_F(MemoryTest, ForeignPointersAreIgnoredByFree) {
  uint32_t before = farcoreleft();
  void* p = farmalloc(32);
  farfree(static_cast<uint8_t*>(p) + 16);  // not a block's start
  farfree(MK_FP(0xA000, 0));
  int local;
  farfree(&local);
  EXPECT_LT(farcoreleft(), before);
  farfree(p);
  EXPECT_EQ(farcoreleft(), before);
}

#include "platform/core/sanitizer.h"

#ifdef FIZZPOP_ASAN
// The address space is one host array: the far heap marks what lies
// outside its blocks, so a reader that runs past a block is caught.
TEST_F(MemoryTest, SanitizerSeesPastTheEndOfAFarBlock) {
  // Forked, not started again: a new start would make a test folder that
  // the dying child never removes.
  GTEST_FLAG_SET(death_test_style, "fast");
  auto* p = static_cast<volatile uint8_t*>(farmalloc(5));
  ASSERT_NE(p, nullptr);
  p[4] = 1;
  EXPECT_DEATH(p[5] = 1, "use-after-poison");
  auto* q = static_cast<volatile uint8_t*>(farrealloc(const_cast<uint8_t*>(p), 40));
  q[39] = 1;
  EXPECT_DEATH((void)q[40], "use-after-poison");
  farfree(const_cast<uint8_t*>(q));
  EXPECT_DEATH((void)q[0], "use-after-poison");
}
#endif
