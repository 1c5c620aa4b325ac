// SPDX-License-Identifier: GPL-3.0-or-later
// The VGA: DAC ports, the video BIOS, modes and the retrace bit.
#include "support/machine.h"

class VgaTest : public MachineTest {
 protected:
  static void int10(uint16_t ax, Regs& r) {
    r.x.ax = ax;
    int86(0x10, r);
  }
};

TEST_F(VgaTest, MachineStartsInClearTextMode) {
  EXPECT_EQ(video_mode(), 3);
  EXPECT_EQ(text_row(1), std::string(80, ' '));
  EXPECT_EQ(text_attr(1, 1), 0x07);
  Regs r;
  int10(0x0F00, r);
  EXPECT_EQ(r.h.al, 3);
  EXPECT_EQ(r.h.ah, 80);
}

TEST_F(VgaTest, DacPortsWriteAndReadSixBitEntriesInOrder) {
  outportb(0x3C8, 10);
  for (uint8_t v : {1, 2, 3, 0xFF, 64, 65}) outportb(0x3C9, v);
  EXPECT_EQ(dac(10)[0], 1);
  EXPECT_EQ(dac(10)[2], 3);
  EXPECT_EQ(dac(11)[0], 63);  // 6 bits only
  EXPECT_EQ(dac(11)[1], 0);
  EXPECT_EQ(dac(11)[2], 1);
  outportb(0x3C7, 11);
  EXPECT_EQ(inportb(0x3C9), 63);
  EXPECT_EQ(inportb(0x3C9), 0);
  EXPECT_EQ(inportb(0x3C9), 1);
  EXPECT_EQ(inportb(0x3C9), dac(12)[0]);  // the read index moved on
  // A new index restarts the component count.
  outportb(0x3C8, 255);
  outportb(0x3C9, 5);
  outportb(0x3C8, 255);
  outportb(0x3C9, 6);
  outportb(0x3C9, 7);
  outportb(0x3C9, 8);
  EXPECT_EQ(dac(255)[0], 6);
}

TEST_F(VgaTest, BiosBlockFunctionsMoveThePalette) {
  auto* table = static_cast<uint8_t*>(farmalloc(768));
  for (int i = 0; i < 768; i++) table[i] = uint8_t(i % 64);
  Regs r;
  r.x.bx = 0;
  r.x.cx = 256;
  r.es = FP_SEG(table);
  r.x.dx = FP_OFF(table);
  int10(0x1012, r);
  EXPECT_EQ(dac(100)[1], 301 % 64);
  auto* back = static_cast<uint8_t*>(farcalloc(3, 4));
  r.x.bx = 100;
  r.x.cx = 4;
  r.es = FP_SEG(back);
  r.x.dx = FP_OFF(back);
  int10(0x1017, r);
  for (int i = 0; i < 12; i++) EXPECT_EQ(back[i], table[300 + i]);
}

TEST_F(VgaTest, ModeSetClearsAndKeepsOnRequest) {
  Regs r;
  int10(0x0013, r);
  EXPECT_EQ(video_mode(), 0x13);
  EXPECT_EQ(dac(15)[0], 63);  // the default palette: white
  vga()[5] = 9;
  int10(0x0093, r);  // bit 7: keep memory
  EXPECT_EQ(vga()[5], 9);
  int10(0x0013, r);
  EXPECT_EQ(vga()[5], 0);
  int10(0x0F00, r);
  EXPECT_EQ(r.h.al, 0x13);
  int10(0x0003, r);
  EXPECT_EQ(video_mode(), 3);
}

TEST_F(VgaTest, CursorShapeAndPosition) {
  Regs r;
  r.x.cx = 1543;  // lines 6 to 7
  int10(0x0100, r);
  r.x.dx = 0x0A05;  // row 10, column 5
  int10(0x0200, r);
  int10(0x0300, r);
  EXPECT_EQ(r.x.cx, 0x0607);
  EXPECT_EQ(r.h.dh, 10);
  EXPECT_EQ(wherex(), 6);
  EXPECT_EQ(wherey(), 11);
}

TEST_F(VgaTest, RetraceBitToggles70TimesASecond) {
  // A palette write's waits: first for the end of a retrace, then its start.
  auto wait_edge = [](bool set) {
    while (((inportb(0x3DA) & 8) != 0) != set) {
    }
  };
  wait_edge(true);
  double start = seconds();
  for (int i = 0; i < 70; i++) {
    wait_edge(false);
    wait_edge(true);
  }
  EXPECT_NEAR(seconds() - start, 1.0, 0.001);
  // The bit is set for about 1.4 ms of the frame.
  wait_edge(true);
  double on = seconds();
  wait_edge(false);
  EXPECT_NEAR(seconds() - on, 0.0014, 0.0001);
}

TEST_F(VgaTest, SingleStatusReadsDoNotWait) {
  double start = seconds();
  for (int i = 0; i < 100; i++) {
    inportb(0x3DA);
    inportb(0x80);
  }
  EXPECT_EQ(seconds(), start);
}
