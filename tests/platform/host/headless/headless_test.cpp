// SPDX-License-Identifier: GPL-3.0-or-later
// The headless host's input script: checked before the program starts.
#include <fstream>

#include "platform/frontend/session.h"
#include "platform/host.h"
#include "support/machine.h"

class HeadlessTest : public MachineTest {
 protected:
  // Writes the script to s.txt in the current folder and boots a headless session that reads it
  // through FIZZPOP_SCRIPT; a refused script makes session_boot return 2.
  int boot_script(const std::string& text, std::string* why) {
    std::ofstream("s.txt") << text;
    SessionConfig cfg;
    cfg.host = host_headless();
    cfg.trap_exit = true;
    cfg.env["FIZZPOP_SCRIPT"] = "s.txt";
    return session_boot(cfg, why);
  }
};

TEST_F(HeadlessTest, FaultyLinesStopTheRunWithTheirNumber) {
  const struct {
    const char* script;
    const char* line;
  } cases[] = {
      {"wait 1\nkey f13\n", ":2: unknown key name 'f13'"},
      {"# ok\njump 3\n", ":2: unknown command 'jump'"},
      {"wait x\n", ":1: bad number"},
      {"mouse down middle\n", "unknown mouse button"},
      {"joy x 2\n", "bad stick position"},
      {"wait 1\njoy x nan\n", ":2: bad stick position"},
      {"joy y -nan\n", ":1: bad stick position"},
      {"joy y inf\n", ":1: bad stick position"},
      {"joy x -infinity\n", ":1: bad stick position"},
      {"joy x 1e999\n", ":1: bad stick position"},
      {"shot ../up\n", "bad shot name"},
      {"type \"open\n", "unclosed quote"},
  };
  for (auto& c : cases) {
    std::string why;
    EXPECT_EQ(boot_script(c.script, &why), 2) << c.script;
    EXPECT_NE(why.find(c.line), std::string::npos) << why;
  }
}

TEST_F(HeadlessTest, ScriptTypesAtItsTicksAndClosesAtItsEnd) {
  std::string why;
  ASSERT_EQ(boot_script("wait 3\ntype \"Ok\\n\" # comment\nwait 2\nkey esc\nwait 1\n", &why), 0) << why;
  std::string got;
  // The loop never returns on its own: run_to_exit ends when the script runs out, with status 0.
  DosExit e = run_to_exit([&] {
    for (;;) {
      int c = getch();
      got += char(c);
      // 'O' must arrive at tick 3, since the type line follows "wait 3".
      if (c == 'O') {
        EXPECT_EQ(machine_ticks(), 3u);
      }
    }
  });
  // The "\n" typed arrives as a carriage return, and Esc as 0x1B.
  EXPECT_EQ(got, "Ok\r\x1B");
  EXPECT_EQ(e.status, 0);
}

TEST_F(HeadlessTest, ShotWritesPictureAndText) {
  std::string why;
  ASSERT_EQ(boot_script("wait 1\nshot screen\nwait 1\n", &why), 0) << why;
  run_to_exit([] {
    cputs("hello");
    // Polling keeps the program alive while the script's waits and shot run.
    for (;;) kbhit();
  });
  std::ifstream txt("screen.txt");
  std::string first;
  std::getline(txt, first);
  // Each text row is padded to 80 columns: "hello" plus 75 spaces.
  EXPECT_EQ(first, "hello" + std::string(75, ' '));
  std::ifstream png("screen.png", std::ios::binary);
  char magic[4] = {};
  png.read(magic, 4);
  // Bytes 1 to 3 of the PNG signature spell "PNG"; byte 0 is not checked.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}
