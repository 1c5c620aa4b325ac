// SPDX-License-Identifier: GPL-3.0-or-later
// The 8237 DMA controller: its registers through the ports, and the bytes
// a device on a channel takes.
#include <vector>

#include "platform/core/core.h"
#include "platform/hw/hw.h"
#include "platform/core/sanitizer.h"
#include "support/machine.h"

namespace {

constexpr uint8_t PAGE_PORT[4] = {0x87, 0x83, 0x81, 0x82};

// Programs a channel as a driver does: mask, flip-flop, mode, address,
// page, count, unmask.
void program(int ch, uint32_t physical, uint16_t count, uint8_t mode_bits) {
  outportb(0x0A, uint8_t(4 | ch));
  outportb(0x0C, 0);
  outportb(0x0B, uint8_t(mode_bits | ch));
  outportb(uint16_t(ch * 2), uint8_t(physical));
  outportb(uint16_t(ch * 2), uint8_t(physical >> 8));
  outportb(PAGE_PORT[ch], uint8_t(physical >> 16));
  outportb(uint16_t(ch * 2 + 1), uint8_t(count));
  outportb(uint16_t(ch * 2 + 1), uint8_t(count >> 8));
  outportb(0x0A, uint8_t(ch));
}

std::vector<int> take(int ch, int n) {
  std::vector<int> got;
  for (int i = 0; i < n; i++) {
    uint8_t b;
    got.push_back(dma_take(ch, &b) ? b : -1);
  }
  return got;
}

uint16_t read_pair(uint16_t port) {
  outportb(0x0C, 0);
  uint8_t lo = inportb(port);
  return uint16_t(lo | inportb(port) << 8);
}

}  // namespace

class DmaTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    boot({{"FIZZPOP_SB", "0"}});  // no card taking bytes of its own
  }
  // Memory the controller reads, whether or not the far heap gave it out.
  static uint8_t* at(uint32_t physical) {
    uint8_t* p = static_cast<uint8_t*>(MK_FP(0, 0)) + physical;
    mem_unpoison(p, 1);
    return p;
  }
};

TEST_F(DmaTest, RegistersReadBackThroughTheFlipFlop) {
  program(3, 0x5ABCD, 0x1234, 0x58);
  EXPECT_EQ(read_pair(0x06), 0xABCD);
  EXPECT_EQ(read_pair(0x07), 0x1234);
  EXPECT_EQ(inportb(0x82), 0x05);
  // Without a clear, the flip-flop goes on from where the last access left it.
  outportb(0x0C, 0);
  EXPECT_EQ(inportb(0x06), 0xCD);
  EXPECT_EQ(inportb(0x07), 0x12);
}

TEST_F(DmaTest, SingleTransferReadsMemoryAndStopsAtTheEnd) {
  for (int i = 0; i < 4; i++) *at(0x20000 + uint32_t(i)) = uint8_t(10 + i);
  program(2, 0x20000, 2, 0x48);  // three bytes, single transfer, memory to device
  EXPECT_EQ(take(2, 4), (std::vector<int>{10, 11, 12, -1}));
  EXPECT_EQ(inportb(0x08) & 0x04, 0x04);  // terminal count of channel 2 ...
  EXPECT_EQ(inportb(0x08) & 0x04, 0);     // ... cleared by the read
  outportb(0x0A, 2);  // unmasking again goes on past the end, as the chip does
  EXPECT_EQ(take(2, 1), (std::vector<int>{13}));
}

TEST_F(DmaTest, AutoInitialiseWrapsToTheStart) {
  for (int i = 0; i < 3; i++) *at(0x30010 + uint32_t(i)) = uint8_t(i + 1);
  program(1, 0x30010, 2, 0x58);
  // A look ahead sees what the device will take, across the wrap, and
  // moves nothing.
  uint8_t ahead[5];
  ASSERT_TRUE(dma_peek(1, ahead, 5));
  EXPECT_EQ(std::vector<int>(ahead, ahead + 5), (std::vector<int>{1, 2, 3, 1, 2}));
  EXPECT_EQ(take(1, 7), (std::vector<int>{1, 2, 3, 1, 2, 3, 1}));
  EXPECT_EQ(read_pair(0x02), 0x0011);
  EXPECT_EQ(read_pair(0x03), 0x0001);
}

TEST_F(DmaTest, AddressesStayInsideTheMegabyte) {
  const struct {
    uint32_t programmed;  // page << 16 | address
    uint8_t mode;
    std::vector<uint32_t> read;  // the physical addresses the bytes come from
  } cases[] = {
      // The address counter wraps inside its 64 KiB page.
      {0x2FFFE, 0x48, {0x2FFFE, 0x2FFFF, 0x20000}},
      // Counting down, too.
      {0x20001, 0x68, {0x20001, 0x20000, 0x2FFFF}},
      // Pages above the megabyte fold back into it.
      {0xFFFFFE, 0x48, {0xFFFFE, 0xFFFFF, 0xF0000}},
  };
  for (const auto& c : cases) {
    for (uint32_t i = 0; i < c.read.size(); i++) *at(c.read[i]) = uint8_t(0x41 + i);
    program(0, c.programmed, 0xFFFF, c.mode);
    EXPECT_EQ(take(0, 3), (std::vector<int>{0x41, 0x42, 0x43})) << std::hex << c.programmed;
  }
}

TEST_F(DmaTest, MaskedChannelsGiveNothing) {
  *at(0x10000) = 7;
  program(3, 0x10000, 0, 0x58);
  outportb(0x0A, 4 | 3);
  EXPECT_EQ(take(3, 1), (std::vector<int>{-1}));
  outportb(0x0E, 0);  // clear every mask
  EXPECT_EQ(take(3, 1), (std::vector<int>{7}));
  outportb(0x0F, 0x08);  // write every mask: channel 3 masked
  EXPECT_EQ(take(3, 1), (std::vector<int>{-1}));
  outportb(0x0E, 0);
  outportb(0x08, 0x04);  // the command register turns the controller off
  EXPECT_EQ(take(3, 1), (std::vector<int>{-1}));
  outportb(0x0D, 0);  // master clear: on again, but every channel masked
  EXPECT_EQ(take(3, 1), (std::vector<int>{-1}));
  EXPECT_FALSE(dma_take(4, nullptr));  // the 16-bit channels are not here
}
