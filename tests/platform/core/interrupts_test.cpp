// SPDX-License-Identifier: GPL-3.0-or-later
// The vector table, the interrupt flag and the interrupt controllers.
#include "support/machine.h"

namespace {

int hits = 0;
uint8_t last_code = 0;
// Reads the scan code from port 60h and sends the nonspecific EOI (20h to port 20h), without which
// the controller holds further keyboard interrupts.
void counting_isr() {
  hits++;
  last_code = inportb(0x60);
  outportb(0x20, 0x20);
}
// Never acknowledges, so the next keyboard interrupt waits for an EOI from outside.
void no_eoi_isr() {
  hits++;
  inportb(0x60);
}
int chained = 0;
IntVec saved9;
void chaining_isr() {
  chained++;
  last_code = inportb(0x60);
  chainvect(saved9);  // the BIOS handler reads the same byte and sends the EOI
}

}  // namespace

class InterruptTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    hits = 0;
    chained = 0;
  }
  // 0xCF is the IRET opcode.
  static uint8_t byte_at(IntVec v) { return *static_cast<uint8_t*>(MK_FP(v.seg, v.off)); }
};

TEST_F(InterruptTest, MouseVectorIsAnIretWithoutTheDriver) {
  EXPECT_NE(byte_at(getvect(0x33)), 0xCF);
  boot({{"FIZZPOP_MOUSE", "0"}});
  IntVec v = getvect(0x33);
  EXPECT_FALSE(v.null());
  EXPECT_EQ(byte_at(v), 0xCF);
  Regs r;
  r.x.ax = 0;
  int86(0x33, r);  // nothing answers the reset
  EXPECT_EQ(r.x.ax, 0);
}

TEST_F(InterruptTest, OwnHandlersGetStableFarAddresses) {
  setvect(0x60, counting_isr);
  IntVec v = getvect(0x60);
  EXPECT_FALSE(v.null());
  EXPECT_NE(byte_at(v), 0xCF);
  setvect(0x61, counting_isr);
  EXPECT_EQ(getvect(0x61), v);
  // DOS's own functions see and set the same table.
  Regs r;
  // DOS function 35h returns vector 60h in ES:BX; function 25h sets vector 62h from DS:DX.
  r.x.ax = 0x3560;
  int86(0x21, r);
  EXPECT_EQ(r.x.bx, v.off);
  EXPECT_EQ(r.es, v.seg);
  r.x.ax = 0x2562;
  r.x.dx = v.off;
  r.ds = v.seg;
  int86(0x21, r);
  EXPECT_EQ(getvect(0x62), v);
  setvect(0x63, IntVec{});
  int86(0x63, r);  // a null vector does nothing
}

TEST_F(InterruptTest, KeyboardInterruptReachesTheInstalledHandler) {
  setvect(9, counting_isr);
  tap("a");
  settle();
  // A tap is a make and a break, so two interrupts; the break code is 0x1E | 0x80 = 0x9E.
  EXPECT_EQ(hits, 2);
  EXPECT_EQ(last_code, 0x9E);  // release of A
}

TEST_F(InterruptTest, DisabledFlagHoldsInterruptsUntilEnabled) {
  setvect(9, counting_isr);
  disable();
  press("a");
  // Port reads let time pass, but the cleared flag holds the interrupt until enable().
  for (int i = 0; i < 100; i++) inportb(0x80);
  EXPECT_EQ(hits, 0);
  enable();
  EXPECT_EQ(hits, 1);
  EXPECT_EQ(last_code, 0x1E);
}

TEST_F(InterruptTest, MaskedLineWaitsForTheUnmask) {
  setvect(9, counting_isr);
  uint8_t mask = inportb(0x21);
  // Bit 1 of the mask masks IRQ 1, the keyboard line.
  outportb(0x21, mask | 0x02);
  press("a");
  settle();
  EXPECT_EQ(hits, 0);
  outportb(0x21, mask & ~0x02);
  inportb(0x80);
  EXPECT_EQ(hits, 1);
}

TEST_F(InterruptTest, MissingEndOfInterruptBlocksTheLine) {
  setvect(9, no_eoi_isr);
  tap("a");
  settle();
  // Only the make code arrives until the EOI releases the line for the break code.
  EXPECT_EQ(hits, 1);
  outportb(0x20, 0x20);
  settle();
  EXPECT_EQ(hits, 2);
}

TEST_F(InterruptTest, ChainingToTheSavedVectorFeedsTheBios) {
  saved9 = getvect(9);
  setvect(9, chaining_isr);
  tap("x");
  EXPECT_EQ(getch(), 'x');
  // Both codes pass through the chain, and the BIOS turns the make code into 'x'.
  EXPECT_EQ(chained, 2);
}

TEST_F(InterruptTest, UnownedPortsReadFF) {
  EXPECT_EQ(inportb(0x1234), 0xFF);
  outportb(0x1234, 0);  // ignored
  EXPECT_EQ(inportb(0x1234), 0xFF);
}
