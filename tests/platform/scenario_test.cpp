// SPDX-License-Identifier: GPL-3.0-or-later
// A program on the machine, run headless with an input script: the
// machine's self-test, built as a program of its own.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/machine.h"
#include "support/program.h"

namespace {

// The self-test driver is a separate executable in the build folder, and every test below runs it
// as a program of its own.
const std::string kSelfTest = std::string(FIZZPOP_BINARY_DIR) + "/tests/selftest_driver";

// Each line is one command; the waits let a screen draw and settle before a shot, Tab makes the
// self-test switch to its text screen, the typed "Hi!" leaves '!' as the last key, and Esc ends
// the program.
const char* const script =
    "# the self-test: graphics screen, then text screen\n"
    "wait 5\n"
    "mouse to 100 50\n"
    "key f1\n"
    "wait 2\n"
    "shot gfx\n"
    "key tab\n"
    "wait 3\n"
    "type \"Hi!\"\n"
    "wait 2\n"
    "shot text\n"
    "key esc\n"
    "wait 5\n";

}  // namespace

class ScenarioTest : public MachineTest {
 protected:
  // Runs the self-test with the script above, its shots and standard
  // output and error in the folder shots.  Returns the exit status.
  int run(const std::string& shots) {
    // The shots and the redirected output and error files are written into this folder, so it has
    // to exist before the run.
    std::filesystem::create_directories(shots);
    // The epoch and time zone are pinned so that two runs of the same script can be compared byte
    // for byte, as SameScriptGivesIdenticalShots does.
    return run_program({.exe = kSelfTest,
                        .folder = dir(),
                        .script = script,
                        .script_file = dir() + "/script.txt",
                        .vars = {{"FIZZPOP_SHOTS", shots},
                                 {"FIZZPOP_EPOCH", "946728000"},
                                 {"TZ", "UTC"}},
                        .output = shots + "/stdout",
                        .errors = shots + "/stderr"})
        .status;
  }
};

TEST_F(ScenarioTest, SelfTestShowsBothScreensAndEnds) {
  std::string a = dir() + "/a";
  ASSERT_EQ(run(a), 0) << slurp(a + "/stderr");

  Shot gfx = read_shot(a + "/gfx.png");
  ASSERT_EQ(gfx.w, 320);
  ASSERT_EQ(gfx.h, 200);
  // Colour c's square starts at x (c % 16) * 20 and y 24 + (c / 16) * 10 and is 19 by 9, so square
  // 4 covers x 80 to 98 and y 24 to 32.
  EXPECT_EQ(gfx.at(85, 29), 0xAA0000u);   // palette square 4, red
  // The self-test halves the driver's x, so driver position 100,50 puts the pointer's centre at
  // pixel 50,50, white while no button is held.
  EXPECT_EQ(gfx.at(50, 50), 0xFFFFFFu);   // the pointer at driver position 100,50
  EXPECT_FALSE(std::ifstream(a + "/gfx.txt").good());

  Shot text = read_shot(a + "/text.png");
  EXPECT_EQ(text.w, 640);
  EXPECT_EQ(text.h, 400);
  std::vector<std::string> rows = lines_of(slurp(a + "/text.txt"));
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0].rfind("Machine self-test: text mode 80x25", 0), 0u);
  // The self-test writes its key line on row 8, and '!' is shown as the character followed by its
  // code.
  EXPECT_EQ(rows[7].rfind("Key: '!' 33 ", 0), 0u);
  EXPECT_EQ(rows[12], std::string(80, ' '));

  std::string out = slurp(a + "/stdout");
  EXPECT_EQ(out, "Machine self-test ended.\n");
}

TEST_F(ScenarioTest, SameScriptGivesIdenticalShots) {
  std::string a = dir() + "/a", b = dir() + "/b";
  ASSERT_EQ(run(a), 0);
  ASSERT_EQ(run(b), 0);
  for (const char* f : {"gfx.png", "text.png", "text.txt"}) {
    std::string x = slurp(a + "/" + f);
    EXPECT_FALSE(x.empty()) << f;
    EXPECT_EQ(x, slurp(b + "/" + f)) << f;
  }
}

TEST_F(ScenarioTest, FaultyScriptStopsBeforeTheProgram) {
  Outcome r = run_program({.exe = kSelfTest,
                           .folder = dir(),
                           .script = "wait 1\nshot early\npress f1\n",
                           .script_file = dir() + "/bad.txt",
                           .vars = {{"FIZZPOP_SHOTS", dir()}},
                           .output = dir() + "/out",
                           .errors = dir() + "/err"});
  // The bad command is on the third line, yet status 2 comes with no earlier shot and no output,
  // so the whole script is checked before the program starts.
  EXPECT_EQ(r.status, 2);
  std::string err = slurp(dir() + "/err");
  EXPECT_NE(err.find("bad.txt:3: unknown command 'press': press f1"), std::string::npos) << err;
  EXPECT_FALSE(std::ifstream(dir() + "/early.png").good());
  EXPECT_EQ(slurp(dir() + "/out"), "");
}
