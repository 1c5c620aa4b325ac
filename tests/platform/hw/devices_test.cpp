// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker's sound in the recorded output, and the serial ports.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/machine.h"

class DevicesTest : public MachineTest {};

TEST_F(DevicesTest, SpeakerToneIsRecordedAtItsPitch) {
  boot({{"FIZZPOP_WAV", "out.wav"}});
  delay(100);
  sound(440);
  delay(1000);
  nosound();
  delay(100);
  run_to_exit([] { dos_exit(0); });
  std::ifstream in("out.wav", std::ios::binary);
  std::vector<char> wav((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(wav.size(), 44u);
  uint32_t rate, bytes;
  std::memcpy(&rate, &wav[24], 4);
  std::memcpy(&bytes, &wav[40], 4);
  EXPECT_EQ(rate, 48000u);
  EXPECT_EQ(bytes, wav.size() - 44);
  std::vector<int16_t> s(bytes / 2);
  std::memcpy(s.data(), &wav[44], bytes);
  EXPECT_NEAR(double(s.size()), 1.2 * 48000, 2);
  // Silence before and after; 440 rising edges in the second of sound.
  EXPECT_EQ(s[2400], 0);
  EXPECT_EQ(s[s.size() - 100], 0);
  int rising = 0;
  for (size_t i = 4800; i + 1 < 4800 + 48000; i++) rising += s[i] <= 0 && s[i + 1] > 0;
  EXPECT_NEAR(rising, 440, 1);
}

TEST_F(DevicesTest, SerialPortsExistWhereNamed) {
  boot({{"FIZZPOP_COM2", "com2.out"}});
  auto* bda = static_cast<uint16_t*>(MK_FP(0x40, 0));
  EXPECT_EQ(bda[0], 0);
  EXPECT_EQ(bda[1], 0x2F8);
  uint16_t base = bda[1];
  outportb(base + 3, 0x80);  // divisor latch: 9600 bit/s
  outportb(base, 12);
  outportb(base + 1, 0);
  EXPECT_EQ(inportb(base), 12);
  outportb(base + 3, 0x03);
  EXPECT_TRUE(inportb(base + 5) & 0x20);  // ready to send
  for (char c : std::string("\x1b[2J ok\n")) outportb(base, uint8_t(c));
  std::ifstream in("com2.out", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "\x1b[2J ok\n");
  EXPECT_EQ(inportb(0x3F8 + 5), 0xFF);  // COM1 is not there
}
