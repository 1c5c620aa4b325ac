// SPDX-License-Identifier: GPL-3.0-or-later
// machine.h -- a fresh virtual PC for every test.
//
// Derive the test's fixture from MachineTest.  SetUp boots a headless
// machine on the virtual clock (time moves only when the program waits or
// the test advances it) in a fresh, empty current folder, with dos_exit
// trapped so that exits can be checked in-process:
//
//   class KeyQueueTest : public MachineTest {};
//
//   TEST_F(KeyQueueTest, F10ReadsAsExtended) {
//     tap("f10");                      // press and release
//     EXPECT_EQ(getch(), 0);           // keys arrive at the next dos.h call
//     EXPECT_EQ(getch(), 0x44);
//   }
//
//   TEST_F(KeyQueueTest, WithXtAcknowledge) {
//     boot({{"KBDXT", "1"}});          // a fresh machine with these variables
//     ...
//   }
//
//   TEST_F(AbortTest, FileNotFound) {
//     DosExit e = run_to_exit([] { ab_exit(AB_NOFILE); });
//     EXPECT_EQ(e.status, 30);         // the exit hooks ran; e.output is what
//     EXPECT_NE(e.output.find("file not found"), std::string::npos);  // stdout got
//   }
//
// The DOS environment holds only what boot() is given, plus PATH and
// TMPDIR from the host, FIZZPOP_EPOCH fixed at 2000-01-01 12:00:00 UTC and
// BLASTER as the machine sets it.  Keys are named as in the input script
// ("esc", "enter", "f1".."f12", "a".."z", "0".."9", "up", "lctrl", ...).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"

// The calls tests make most often, as the program makes them: the mouse
// driver (INT 33h) with AX, CX and DX, and the BIOS's tick count (INT 1Ah).
Regs mouse_driver(uint16_t ax, uint16_t cx = 0, uint16_t dx = 0);
uint32_t bios_ticks();

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Boots a fresh machine (the current folder stays) with these variables.
  void boot(const std::map<std::string, std::string>& env = {});
  // The test's own folder, which is the current folder during the test.
  const std::string& dir() const { return dir_; }

  // Keyboard.  Keys go through the keyboard controller and IRQ 1 (to
  // whatever handler vector 9 holds) at the next dos.h call or settle().
  void press(const std::string& key);
  void release(const std::string& key);
  void tap(const std::string& key);
  void type(const std::string& text);  // ASCII, Shift as needed, '\n' is Enter

  // Mouse: motion in mickeys, an absolute position in driver units,
  // buttons 0 (left) and 1 (right).
  void mouse_move(int dx, int dy);
  void mouse_to(int x, int y);
  void mouse_button(int button, bool down);

  // The stick on the game port: positions -1.0 .. 1.0, buttons 1 and 2.
  void stick(double x, double y);
  void stick_button(int button, bool down);

  // Time.  settle() delivers pending interrupts without moving time.
  void settle();
  void advance_ticks(uint64_t n);
  void advance_ms(uint64_t ms);
  uint64_t ticks() const;        // BIOS ticks since boot
  double seconds() const;        // machine time since boot

  // The screen.  Rows and columns count from 1.
  std::string text_row(int row) const;      // 80 characters, code page 437
  std::vector<std::string> text_screen() const;
  uint8_t text_char(int col, int row) const;
  uint8_t text_attr(int col, int row) const;
  uint8_t video_mode() const;
  uint8_t* vga() const;                      // A000:0000, 64000 bytes
  const uint8_t* dac(int index) const;       // r, g, b of one entry

  // Runs fn and expects it to end the program through dos_exit.
  DosExit run_to_exit(const std::function<void()>& fn);
  // Runs fn and returns what it wrote to the host's standard error.
  std::string stderr_of(const std::function<void()>& fn);

 private:
  std::string dir_, old_dir_;
};
