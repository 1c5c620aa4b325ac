// SPDX-License-Identifier: GPL-3.0-or-later
// The way out of the program: abort messages, clues, exit status, the
// goodbye screen, and the directory change and chained program.
#include <unistd.h>

#include <filesystem>

#include "support/module_test.h"

namespace {

// Drops every newline, so the search in ALongClueReachesStandardOutputWhole matches message and
// clue as one run of text wherever the output breaks its lines.
std::string without_newlines(std::string s) {
  std::erase(s, '\n');
  return s;
}

// The goodbye screen ends by a key, a click or the end of the script; the
// last shows as status 99.
void close_as_99() { dos_exit(99); }

}  // namespace

// Adds nothing to ModuleTest; each test boots its own machine and runs the exit inside
// run_to_exit, which returns the output, status and chained program.
class AbortTest : public ModuleTest {};

// Known codes print a fixed text and exit with a fixed status; unknown codes print their number
// and exit with it cut to a byte: -3 becomes 0xFD, 253, and 512, whose low byte is 0, becomes 255
// so it cannot read as success.
TEST_F(AbortTest, EveryCodePrintsItsTextAndEndsWithItsStatus) {
  const struct {
    int16_t code;
    const char* output;
    int status;
  } cases[] = {
      {AB_NOINIT, "\nno init\n", 5},
      {AB_NOMEM, "\ninsufficient conventional ram available\n", 10},
      {AB_NOMOUSE, "\nno mouse\n", 15},
      {AB_NOFILE, "\nfile not found\n", 30},
      {AB_NOMATCH, "\nno match\n", 31},
      {AB_FILEERR, "\nfile err\n", 40},
      {AB_SCRNERR, "\nscrn err\n", 50},
      {AB_LBMERR, "\nLBM err\n", 100},
      {AB_GENERIC, "\ngeneric err\n", 105},
      {AB_SVCS_BADOP, "\nsvcs bad op\n", 111},
      {AB_SVCS_INVAL, "\nsvcs inval struct\n", 112},
      {AB_SVCS_MISC, "\nsvcs misc err\n", 113},
      {AB_AIL, "\nAIL error\n", 120},
      {AB_EMS, "\nEMS error\n", 130},
      {AB_DB, "\nDB error\n", 140},
      {AB_VESA,
       "\nerror:  need to run a VESA-compliant SuperVGA driver first.\n"
       "Please check your video card disks.\n",
       150},
      {7, "\nunkn abcode = 7\n", 7},
      {-3, "\nunkn abcode = -3\n", 253},  // DOS keeps the low byte
      {512, "\nunkn abcode = 512\n", 255},  // low byte 0 must not read as success
  };
  // Every case boots afresh, so nothing from one exit is left for the next; streaming the code
  // labels a failed check with its case.
  for (auto& c : cases) {
    boot();
    DosExit e = run_to_exit([&] { ab_exit(c.code); });
    EXPECT_EQ(e.output, c.output) << c.code;
    EXPECT_EQ(e.status, c.status) << c.code;
  }
}

// The script sends 'a' and Enter before Esc, and only Esc ends the wait, so the exit cannot come
// before the tick of the Esc, the third.
TEST_F(AbortTest, LogOffWaitsForEsc) {
  boot_script("wait 1\nkey a\nkey enter\nwait 2\nkey esc\nwait 5\n");
  DosExit e = run_to_exit([] { ab_exit(AB_LOGOFF); });
  EXPECT_EQ(e.output, "\nlog off (esc)\n");
  EXPECT_EQ(e.status, 255);
  EXPECT_GE(ticks(), 3u);
}

// Changing name after ab_clue shows the clue was copied; -1 given to ab_clue_num prints as the
// unsigned 32-bit 4294967295 and stays 0xFFFFFFFF in clue_num.
TEST_F(AbortTest, CluesFollowTheMessage) {
  char name[] = "fpplay.lcr";
  ab_clue(name);
  name[0] = 'X';  // ab_clue keeps a copy
  ab_clue_num(-1);
  DosExit e = run_to_exit([] { ab_exit(AB_NOFILE); });
  EXPECT_EQ(e.output, "\nfile not found\nclue:'fpplay.lcr'\nclue:4294967295\n");
  EXPECT_EQ(e.status, 30);
  EXPECT_EQ(clue_num, 0xFFFFFFFFu);
}

// Taking 1024-byte blocks and then 16-byte blocks until both fail leaves no room for a copy of the
// clue, so clue_text must be the caller's own pointer.
TEST_F(AbortTest, ClueIsTheCallersTextWhenNoCopyCanBeMade) {
  while (farmalloc(1024) != nullptr) {
  }
  while (farmalloc(16) != nullptr) {
  }
  const char* text = "rixfile: input";
  ab_clue(text);
  EXPECT_EQ(clue_text, text);
}

// Each of the 400 pieces is at least nine characters, so the clue is over 3600 characters, more
// than an 80 by 25 screen holds, and the assert keeps it so.
TEST_F(AbortTest, ALongClueReachesStandardOutputWhole) {
  std::string clue;
  for (int i = 0; i < 400; i++) clue += "segment" + std::to_string(i) + "/";
  ASSERT_GT(clue.size(), 80u * 25u);
  ab_clue(clue.c_str());
  DosExit e = run_to_exit([] { ab_exit(AB_GENERIC); });
  EXPECT_NE(without_newlines(e.output).find("generic err" "clue:'" + clue + "'"), std::string::npos);
}

// Text already in text mode stays ahead of the message; then, from mode 0x13 set through BIOS
// interrupt 0x10, the exit brings back mode 3 and the message sits on row 2, after its leading
// newline.
TEST_F(AbortTest, TextModeComesBackAndAnExistingTextScreenStays) {
  cputs("last words");
  DosExit e = run_to_exit([] { ab_exit(AB_EMS); });
  EXPECT_EQ(e.output, "last words\nEMS error\n");

  boot();
  Regs r;
  r.x.ax = 0x0013;
  int86(0x10, r);
  run_to_exit([] { ab_exit(AB_DB); });
  EXPECT_EQ(video_mode(), 3);
  EXPECT_EQ(text_row(2).substr(0, 8), "DB error");
}

TEST_F(AbortTest, ColourAndCursorFromTheEnvironment) {
  boot({{"VTXCOLOR", "31"}, {"VTXCURSOR", "1543"}});
  cputs("old text");
  run_to_exit([] { ab_exit(AB_NOFILE); });
  EXPECT_EQ(text_row(1), std::string(80, ' '));  // cleared in the colour
  EXPECT_EQ(text_row(2).substr(0, 14), "file not found");
  for (int col : {1, 5, 80}) {
    EXPECT_EQ(text_attr(col, 2), 0x1F);
    EXPECT_EQ(text_attr(col, 25), 0x1F);
  }
  Regs r;
  r.h.ah = 0x03;
  int86(0x10, r);
  EXPECT_EQ(r.h.ch, 6);
  EXPECT_EQ(r.h.cl, 7);
}

// The keyboard vector taken before keyb_install must be back and bits 0 and 1 of port 0x61, which
// drive the speaker, must be clear.
TEST_F(AbortTest, KeyboardAndSpeakerAreTakenBackBeforeTheMessage) {
  IntVec bios = getvect(9);
  keyb_install();
  sound(440);
  run_to_exit([] { ab_exit(AB_NOMEM); });
  EXPECT_TRUE(getvect(9) == bios);
  EXPECT_EQ(inportb(0x61) & 3, 0);
}

// The screenshot at tick 7 is taken before the space ends the screen; status 0 and the standard
// output holding only the frame are checked.
TEST_F(AbortTest, GoodbyeScreen) {
  boot_script("wait 7\nshot bye\nkey space\nwait 3\n");
  DosExit e = run_to_exit([] { ab_exit(AB_QUIT); });
  EXPECT_EQ(e.status, 0);

  std::string top = "+" + std::string(78, '-') + "+";
  std::string side = "|" + std::string(78, ' ') + "|";
  std::string thanks = "| Thank you for playing Fizzpop!!";
  std::string expect = top + "\n" + thanks + std::string(80 - 1 - thanks.size(), ' ') + "|\n";
  for (int row = 3; row <= 23; row++) expect += side + "\n";
  expect += top + "\n";
  EXPECT_EQ(e.output, expect);  // and nothing else

  // While it waited the prompt was below the frame.
  std::string shot = read_file(dir() + "/bye.txt");
  EXPECT_NE(shot.find("Press any key to exit"), std::string::npos);
  EXPECT_EQ(text_row(25), std::string(80, ' '));
  EXPECT_EQ(wherex(), 1);
  EXPECT_EQ(wherey(), 24);

  // Attribute 12 is the text; 139 is 12's neighbour 11 with the blink bit 0x80 set.
  EXPECT_EQ(text_attr(1, 1), 7);
  EXPECT_EQ(text_attr(80, 12), 7);
  EXPECT_EQ(text_attr(3, 2), 12);    // "Thank you for playing "
  EXPECT_EQ(text_attr(24, 2), 12);
  EXPECT_EQ(text_attr(25, 2), 139);  // "Fizzpop!" blinks
  EXPECT_EQ(text_attr(32, 2), 139);
  EXPECT_EQ(text_attr(33, 2), 12);   // "!"
  EXPECT_EQ(text_attr(1, 25), 7);    // the prompt's white is wiped
}

// The space at tick 2 is ignored, so only the script's end closes the screen, through close_as_99.
TEST_F(AbortTest, GoodbyeScreenIgnoresKeysOfItsFirstTicks) {
  boot_script("wait 2\nkey space\nwait 20\n");
  dos_set_close_handler(close_as_99);
  DosExit e = run_to_exit([] { ab_exit(AB_NONE); });
  EXPECT_EQ(e.status, 99);
}

// A press and release at tick 8 ends the screen with status 0 before tick 20.
TEST_F(AbortTest, GoodbyeScreenEndsOnAFreshClickButNotOnAHeldButton) {
  boot_script("wait 8\nmouse down left\nwait 1\nmouse up left\nwait 20\n");
  dos_set_close_handler(close_as_99);
  DosExit e = run_to_exit([] { ab_exit(AB_QUIT); });
  EXPECT_EQ(e.status, 0);
  EXPECT_LT(ticks(), 20u);

  // Still held from the click that chose the exit.
  boot_script("mouse down left\nwait 20\n");
  dos_set_close_handler(close_as_99);
  e = run_to_exit([] { ab_exit(AB_QUIT); });
  EXPECT_EQ(e.status, 99);
}

// The chain target is taken as a program name, recorded in e.exec; the working directory is
// restored after so later checks start from dir().
TEST_F(AbortTest, NormalExitChangesDirectoryAndChainsWithoutAShell) {
  std::filesystem::create_directory(dir() + "/next");
  const std::string chain = "true";
  boot_script("wait 8\nkey enter\nwait 2\n", {{"AB_CHDIR", dir() + "/next"}, {"AB_CHAIN", chain}});
  DosExit e = run_to_exit([] { ab_exit(AB_QUIT); });
  EXPECT_EQ(e.status, 0);
  EXPECT_EQ(std::filesystem::path(e.exec).filename(), "true");
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir() + "/next"));
  ASSERT_EQ(::chdir(dir().c_str()), 0);

  // A command line is a name no program has: nothing runs, and the exit
  // goes on with status 0.
  for (const char* line : {"true; touch hacked", "sh -c 'touch hacked'", "$(touch hacked)"}) {
    // Each line has shell syntax; taken whole as a program name, it finds nothing to run, e.exec
    // stays empty and no file is created.
    boot_script("wait 8\nkey enter\nwait 2\n", {{"AB_CHAIN", line}});
    e = run_to_exit([] { ab_exit(AB_QUIT); });
    EXPECT_EQ(e.status, 0) << line;
    EXPECT_EQ(e.exec, "") << line;
    EXPECT_FALSE(std::filesystem::exists(dir() + "/hacked")) << line;
  }
}

// A fatal code ends with its own status, 30 here, and leaves both the directory and the chain
// alone.
TEST_F(AbortTest, FatalExitNeitherChangesDirectoryNorChains) {
  std::filesystem::create_directory(dir() + "/next");
  boot({{"AB_CHDIR", dir() + "/next"}, {"AB_CHAIN", "true"}});
  DosExit e = run_to_exit([] { ab_exit(AB_NOFILE); });
  EXPECT_EQ(e.status, 30);
  EXPECT_EQ(e.exec, "");
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir()));
}
