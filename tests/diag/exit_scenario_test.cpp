// SPDX-License-Identifier: GPL-3.0-or-later
// Whole runs on the headless host, from a start-up that opens the debug log
// to the end of the process: a normal exit through the goodbye screen and
// a fatal one with a clue.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/module_test.h"
#include "support/program.h"

namespace {

int idle_turns;
void count_idle() { idle_turns++; }

// What a program does before it plays: the log first, then the services
// that add their exit hooks, then a game with the play keyboard.
void start_up() {
  dbg_startup();
  dbg_printf("sizeof( OBJ) = %u\n", 24u);
  mou_init();
  idle_add(count_idle);
  keyb_install();
  for (int frame = 0; frame < 5; frame++) tick_wait();
  dbg_printf("initwave(); wave %u starting...\n", 1u);
}

}  // namespace

class ExitScenarioTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    idle_turns = 0;
  }
};

TEST_F(ExitScenarioTest, QuitThroughTheGoodbyeScreen) {
  boot_script("wait 14\nshot goodbye\nkey space\nwait 5\n", {{"_DEBUG", "5"}});
  IntVec bios_keyboard = getvect(9);
  uint32_t free_bytes = farcoreleft();
  DosExit e = run_to_exit([] {
    start_up();
    ab_exit(AB_QUIT);
  });
  EXPECT_EQ(e.status, 0);
  EXPECT_GT(idle_turns, 5);  // the goodbye screen's waits fed the hooks

  std::vector<std::string> dump = lines_of(read_file(dir() + "/goodbye.txt"));
  ASSERT_EQ(dump.size(), 25u);
  std::string edge = "+" + std::string(78, '-') + "+";
  EXPECT_EQ(dump[0], edge);
  EXPECT_EQ(dump[1], "| Thank you for playing Fizzpop!!" + std::string(46, ' ') + "|");
  for (int row = 2; row < 23; row++) EXPECT_EQ(dump[row], "|" + std::string(78, ' ') + "|");
  EXPECT_EQ(dump[23], edge);
  EXPECT_EQ(dump[24], "Press any key to exit" + std::string(59, ' '));

  // Standard output keeps the frame; the prompt was wiped.
  std::vector<std::string> out = lines_of(e.output);
  ASSERT_EQ(out.size(), 24u);
  EXPECT_EQ(out[1], dump[1]);

  // The exit hooks ran: the keyboard is the BIOS's and the log is whole.
  EXPECT_TRUE(getvect(9) == bios_keyboard);
  EXPECT_EQ(read_file(dir() + "/debug.out"),
            "\fFIZZPOP.EXE\r\n\r\n(" + std::to_string(free_bytes) +
                ")\r\nsizeof( OBJ) = 24\r\ninitwave(); wave 1 starting...\r\n");
}

TEST_F(ExitScenarioTest, MissingFileEndsWithItsClue) {
  boot_script("wait 50\n", {{"_DEBUG", "5"}});
  Regs r;
  r.x.ax = 0x0013;  // the game runs in the graphics mode
  int86(0x10, r);
  DosExit e = run_to_exit([] {
    start_up();
    ab_clue("fpplay.lcr");
    ab_exit(AB_NOFILE);
  });
  EXPECT_EQ(e.status, 30);
  EXPECT_EQ(e.output, "\nfile not found\nclue:'fpplay.lcr'\n");
  EXPECT_EQ(video_mode(), 3);
  EXPECT_LT(ticks(), 50u);  // no wait for a key
  EXPECT_NE(read_file(dir() + "/debug.out").find("wave 1 starting...\r\n"), std::string::npos);
}

// The game itself, quit through the goodbye screen with AB_CHAIN naming a
// program: one that starts takes over (its status is the one that counts);
// one that cannot start leaves a line on standard error and the exit ends
// with status 0, the goodbye screen on standard output.
TEST_F(ExitScenarioTest, ChainedProgramThatCannotStartEndsTheExitWithStatusZero) {
  const struct {
    const char* name;
    const char* text;  // null: no such file
    std::filesystem::perms mode;
    const char* reason;  // "" for the one that starts
  } cases[] = {
      {"starts", "#!/bin/sh\necho chained > started\nexit 3\n", std::filesystem::perms(0755), ""},
      {"no_hash_bang", "echo chained > started\n", std::filesystem::perms(0755), "Exec format error"},
      {"no_interpreter", "#!/no/such/interpreter\n", std::filesystem::perms(0755),
       "its interpreter is missing"},
      {"no_run_bit", "#!/bin/sh\necho chained > started\n", std::filesystem::perms(0644),
       "Permission denied"},
      {"missing", nullptr, std::filesystem::perms::none, "No such file or directory"},
  };
  copy_game_data(dir() + "/game");
  for (const auto& c : cases) {
    std::string program = dir() + "/" + c.name;
    if (c.text) {
      std::ofstream(program) << c.text;
      std::filesystem::permissions(program, c.mode);
    }
    std::filesystem::remove(dir() + "/game/started");
    Outcome r = run_program({.exe = FIZZPOP_EXE,
                             .folder = dir() + "/game",
                             .script = std::string(TITLE_READY) +
                                       "key esc\nwait 10\nkey y\nwait 20\nkey space\nwait 10\n",
                             .script_file = dir() + "/input.script",
                             .vars = {{"AB_CHAIN", program}},
                             .output = dir() + "/stdout",
                             .errors = dir() + "/stderr"});
    std::string err = slurp(dir() + "/stderr");
    EXPECT_NE(r.out.find("Thank you for playing Fizzpop!!"), std::string::npos) << c.name;
    if (!*c.reason) {
      EXPECT_EQ(r.status, 3);
      EXPECT_EQ(slurp(dir() + "/game/started"), "chained\n");
      EXPECT_EQ(err, "");
      continue;
    }
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_FALSE(std::filesystem::exists(dir() + "/game/started")) << c.name;
    EXPECT_EQ(err, "fizzpop: cannot start " + program + ": " + c.reason + "\n") << c.name;
  }
}
