// SPDX-License-Identifier: GPL-3.0-or-later
// The run-time pieces: generator, environment, files, exit and exec.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/machine.h"
#include "support/program.h"

namespace {

// Each hook adds one letter, so order shows which hooks ran and in what sequence.
std::string order;
void hook_a() { order += "a"; }
void hook_b() { order += "b"; }
// Exits again from within an exit hook. The test below shows the remaining hooks still run and the
// status becomes 7.
void hook_exits_again() {
  order += "x";
  dos_exit(7);
}
// closes counts calls of the close handler, and closes_in_isr counts those made while closing_isr
// was running.
int closes = 0, closes_in_isr = 0;
bool in_isr = false;
void count_close() {
  closes++;
  if (in_isr) closes_in_isr++;
}
// Installed as the keyboard interrupt handler. It requests a close mid-handler, reads the scancode
// port and sends the end-of-interrupt command to the interrupt controller.
void closing_isr() {
  in_isr = true;
  machine_close();  // the window closes while the handler runs
  inportb(0x60);
  outportb(0x20, 0x20);
  in_isr = false;
}

}  // namespace

class RuntimeTest : public MachineTest {
 protected:
  // These globals outlive each test, so they are reset here.
  void SetUp() override {
    MachineTest::SetUp();
    order.clear();
    closes = 0;
    closes_in_isr = 0;
  }
};

TEST_F(RuntimeTest, GeneratorFirstValuesForSeedOne) {
  // The generator starts as if seeded with 1, since reseeding with 1 gives the same first value,
  // 346.
  const int expected[] = {346, 130, 10982, 1090, 11656, 7117, 17595, 6415, 22948, 31126};
  for (int v : expected) EXPECT_EQ(dos_rand(), v);
  dos_srand(1);
  EXPECT_EQ(dos_rand(), 346);
}

TEST_F(RuntimeTest, EnvironmentIsTheMachinesWithTheCardLine) {
  // Each boot builds the environment from the map given. BLASTER gets a default card line unless
  // FIZZPOP_SB is 0 or BLASTER itself is given.
  boot({{"VTXSOUND", "1"}});
  EXPECT_STREQ(dos_getenv("VTXSOUND"), "1");
  EXPECT_STREQ(dos_getenv("BLASTER"), "A220 I5 D1 T3");
  EXPECT_EQ(dos_getenv("HOME"), nullptr);  // not inherited by tests
  boot({{"FIZZPOP_SB", "0"}});
  EXPECT_EQ(dos_getenv("BLASTER"), nullptr);
  boot({{"BLASTER", "A240 I7"}});
  EXPECT_STREQ(dos_getenv("BLASTER"), "A240 I7");
}

TEST_F(RuntimeTest, TextStreamsTranslateLineEndsAndStopAtCtrlZ) {
  FILE* f = dos_fopen("t.txt", "wt");
  ASSERT_NE(f, nullptr);
  std::fputs("one\ntwo\n", f);
  std::fclose(f);
  EXPECT_EQ(slurp("t.txt"), "one\r\ntwo\r\n");
  // A CRLF ends a line and a lone CR is kept. Ctrl-Z, 0x1A, ends the stream, so the trailing text
  // is never read.
  std::ofstream("r.txt", std::ios::binary) << "L20\r\nZ1\rX\r\n\x1Atrailing";
  f = dos_fopen("r.txt", "r");
  char line[32];
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "L20\n");
  // The first line is 5 raw bytes on disk, L20\r\n, though fgets gave back 4 characters.
  EXPECT_EQ(std::ftell(f), 5);  // raw offsets, as on DOS
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "Z1\rX\n");  // a lone CR stays
  EXPECT_EQ(std::fgets(line, sizeof line, f), nullptr);
  std::fseek(f, 0, SEEK_SET);
  EXPECT_EQ(std::fgetc(f), 'L');
  std::fclose(f);
  f = dos_fopen("b.bin", "wb");
  std::fputs("a\nb", f);
  std::fclose(f);
  EXPECT_EQ(slurp("b.bin"), "a\nb");
  // A missing file and an unknown mode both give null.
  EXPECT_EQ(dos_fopen("missing.txt", "rt"), nullptr);
  EXPECT_EQ(dos_fopen("t.txt", "q"), nullptr);
}

TEST_F(RuntimeTest, TemporaryFilesAreFreshAndFitTheBuffer) {
  char a[64], b[64], tiny[8];
  // Each call makes a new file and writes its path. A buffer too small for the path makes the call
  // fail with -1.
  ASSERT_EQ(dos_tmpfile(a, sizeof a), 0);
  ASSERT_EQ(dos_tmpfile(b, sizeof b), 0);
  EXPECT_STRNE(a, b);
  EXPECT_EQ(::access(a, F_OK), 0);
  EXPECT_EQ(dos_tmpfile(tiny, sizeof tiny), -1);
  ::unlink(a);
  ::unlink(b);
}

TEST_F(RuntimeTest, PrinterStreamAppendsToItsFile) {
  // FIZZPOP_PRINTER names the file the printer stream goes to, and it holds the page once the
  // program has exited.
  boot({{"FIZZPOP_PRINTER", "lpt.out"}});
  std::fputs("page\n", dos_stdprn());
  DosExit e = run_to_exit([] { dos_exit(0); });
  EXPECT_EQ(slurp("lpt.out"), "page\n");
}

TEST_F(RuntimeTest, ExitRunsHooksLastFirstAndPrintsTheScreen) {
  dos_atexit(hook_a);
  dos_atexit(hook_b);
  // The screen's text is printed at exit, with a final newline added after the last line.
  dos_printf("\nfile not found\nclue:'%s'", "fpplay.lcr");
  DosExit e = run_to_exit([] { dos_exit(30); });
  EXPECT_EQ(e.status, 30);
  EXPECT_EQ(order, "ba");
  EXPECT_EQ(e.output, "\nfile not found\nclue:'fpplay.lcr'\n");
}

TEST_F(RuntimeTest, ExitFromAHookGoesOnWithTheRest) {
  dos_atexit(hook_a);
  dos_atexit(hook_exits_again);
  dos_atexit(hook_b);
  DosExit e = run_to_exit([] { dos_exit(0); });
  // b runs first, then the hook that exits again. That second exit goes on to a without running b
  // again, and its status, 7, replaces 0.
  EXPECT_EQ(order, "bxa");
  EXPECT_EQ(e.status, 7);
}

TEST_F(RuntimeTest, TextThatScrolledOffIsPrintedWhole) {
  for (int i = 1; i <= 40; i++) dos_printf("line %d\n", i);
  DosExit e = run_to_exit([] { dos_exit(1); });
  EXPECT_EQ(e.output.rfind("line 1\nline 2\n", 0), 0u);
  EXPECT_NE(e.output.find("line 40\n"), std::string::npos);
  clrscr();  // a clear forgets what scrolled
  dos_printf("fresh");
  e = run_to_exit([] { dos_exit(1); });
  EXPECT_EQ(e.output, "fresh\n");
}

TEST_F(RuntimeTest, ExecFindsTheProgramOnPathOrFails) {
  dos_atexit(hook_a);
  // A program not found on PATH makes dos_exec return -1 at once, with no exit hooks run. A
  // program found runs the hooks and is reported with its path in e.exec.
  EXPECT_EQ(dos_exec("no-such-program-here"), -1);
  EXPECT_EQ(order, "");  // nothing ran
  DosExit e = run_to_exit([] { dos_exec("sh"); });
  EXPECT_EQ(order, "a");
  EXPECT_NE(e.exec.find("/sh"), std::string::npos);
}

TEST_F(RuntimeTest, CloseRequestCallsTheHandlerAtTheNextCall) {
  dos_set_close_handler(count_close);
  // A close request takes effect only at the machine's next call, here a port read, and calls the
  // handler once.
  machine_close();
  EXPECT_EQ(closes, 0);
  inportb(0x80);
  EXPECT_EQ(closes, 1);
  inportb(0x80);
  EXPECT_EQ(closes, 1);
  dos_set_close_handler(nullptr);
  // With no handler, a pending close ends the program with status 0 at the next call.
  machine_close();
  DosExit e = run_to_exit([] { inportb(0x80); });
  EXPECT_EQ(e.status, 0);
}

TEST_F(RuntimeTest, CloseWaitsForTheInterruptHandlerToEnd) {
  dos_set_close_handler(count_close);
  // The handler requests the close inside the interrupt, yet the close handler runs at a later
  // port read, never while closing_isr is running.
  setvect(9, closing_isr);
  press("a");
  inportb(0x80);
  inportb(0x80);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(closes_in_isr, 0);
}

TEST_F(RuntimeTest, TickLimitClosesTheHeadlessRun) {
  // The headless run is closed once 30 ticks have passed, so the endless delay loop stops at tick
  // 30.
  boot({{"FIZZPOP_MAXTICKS", "30"}});
  DosExit e = run_to_exit([] {
    for (;;) delay(10);
  });
  EXPECT_EQ(ticks(), 30u);
}
