// SPDX-License-Identifier: GPL-3.0-or-later
// The play keyboard handler, the key table and the key queue.
#include "support/module_test.h"

class KeyQueueTest : public ModuleTest {};

TEST_F(KeyQueueTest, TableKeepsPressesBetweenFrames) {
  keyb_install();
  tap("a");
  settle();
  // Released again, but the press is still there for a whole-byte test.
  EXPECT_EQ(key_table[SC_A], 2);

  press("j");
  settle();
  EXPECT_EQ(key_table[SC_J], 3);
  key_table[SC_J] = 0;  // the play code consumes the press
  press("j");           // the keyboard repeats a held key
  settle();
  EXPECT_EQ(key_table[SC_J], 3);
  release("j");
  settle();
  EXPECT_EQ(key_table[SC_J], 2);

  // A grey arrow's E0h prefix reads as a release of 60h; the arrow itself
  // lands on the numeric pad's entry.
  tap("up");
  settle();
  EXPECT_EQ(key_table[0x48], 2);
  EXPECT_EQ(key_table[0x60], 0);
}

TEST_F(KeyQueueTest, InstallForgetsEarlierKeysAndRemoveRestoresTheVector) {
  IntVec bios = getvect(9);
  tap("x");
  settle();
  key_unget('y');
  keyb_install();
  EXPECT_EQ(keyb_installed(), 1);
  EXPECT_FALSE(getvect(9) == bios);
  EXPECT_EQ(key_waiting(), 0);  // neither the queued nor the pushed-back key

  press("b");
  settle();
  keyb_install();  // again while installed: the table is kept
  EXPECT_EQ(key_table[SC_B], 3);

  keyb_remove();
  EXPECT_EQ(keyb_installed(), 0);
  EXPECT_TRUE(getvect(9) == bios);
  keyb_remove();  // harmless when out
  EXPECT_TRUE(getvect(9) == bios);
  tap("c");
  EXPECT_EQ(key_get(), 'c');  // the BIOS has the keyboard again
}

TEST_F(KeyQueueTest, ScrollLockGivesTheKeyboardBack) {
  IntVec bios = getvect(9);
  keyb_install();
  tap("scrolllock");
  settle();
  EXPECT_EQ(keyb_installed(), 0);
  EXPECT_TRUE(getvect(9) == bios);
}

TEST_F(KeyQueueTest, QueueCodes) {
  const struct {
    const char* key;
    bool ctrl;
    int16_t code;
  } cases[] = {
      {"f10", false, KEY_F10}, {"f1", false, KEY_F1},  {"esc", false, KEY_ESC},
      {"enter", true, KEY_CTRL_ENTER}, {"enter", false, KEY_ENTER}, {"a", false, 'a'},
      {"space", false, ' '},   {"up", false, 256 + 0x48},
  };
  for (auto& c : cases) {
    if (c.ctrl) press("lctrl");
    tap(c.key);
    if (c.ctrl) release("lctrl");
    EXPECT_EQ(key_get(), c.code) << c.key << (c.ctrl ? " with Ctrl" : "");
  }
  EXPECT_EQ(key_waiting(), 0);
}

TEST_F(KeyQueueTest, PushedBackKeyComesFirstWithoutTakingTheHandlerOut) {
  keyb_install();
  uint64_t start = ticks();
  key_unget('q');
  key_unget(KEY_F2);  // one slot: the second call wins
  EXPECT_EQ(key_waiting(), 1);
  EXPECT_EQ(key_get(), KEY_F2);
  EXPECT_EQ(keyb_installed(), 1);
  EXPECT_EQ(ticks(), start);
  EXPECT_EQ(key_waiting(), 0);
}

TEST_F(KeyQueueTest, KeyGetTakesTheHandlerOutAndWaits) {
  boot_script("wait 3\nkey x\nwait 2\n");
  keyb_install();
  EXPECT_EQ(key_get(), 'x');
  EXPECT_EQ(keyb_installed(), 0);
  EXPECT_GE(ticks(), 3u);
}

TEST_F(KeyQueueTest, FlushEmptiesQueueAndSlot) {
  type("abc");
  key_unget('z');
  key_flush();
  EXPECT_EQ(key_waiting(), 0);
}

TEST_F(KeyQueueTest, ExitHookTakesTheHandlerOut) {
  IntVec bios = getvect(9);
  keyb_install();
  keyb_remove();
  // A hook added after the first installation runs before the keyboard's,
  // last added first; it finds the handler still in only if the second
  // installation added no hook of its own.
  static int16_t installed_at_marker;
  installed_at_marker = -1;
  dos_atexit([] { installed_at_marker = keyb_installed(); });
  keyb_install();
  DosExit e = run_to_exit([] { dos_exit(0); });
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(installed_at_marker, 1) << "the exit hook was added again";
  EXPECT_TRUE(getvect(9) == bios);
}

TEST_F(KeyQueueTest, XtAcknowledgeLeavesTheOtherBitsOfPort61) {
  boot({{"KBDXT", ""}});  // its presence is enough
  keyb_install();
  sound(440);
  tap("c");
  settle();
  EXPECT_EQ(key_table[SC_C], 2);
  EXPECT_EQ(inportb(0x61) & 3, 3);  // the speaker still sounds
  nosound();
}
