// SPDX-License-Identifier: GPL-3.0-or-later
// The command line and the machine's settings: each option, each kind of
// bad value, the status and what is printed; and the program itself, which
// starts nothing and writes nothing when it only answers or refuses.
#include "platform/frontend/options.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/machine.h"
#include "support/program.h"

namespace fs = std::filesystem;

namespace {

// A fixed program description: the help test expects the name and summary to open the usage text,
// as "Usage: fizzpop [OPTION]...\nA game.\n", and the version test expects exactly "fizzpop
// 9.8.7\n".
ProgramInfo game() {
  ProgramInfo p;
  p.name = "fizzpop";
  p.version = "9.8.7";
  p.summary = "A game.";
  p.data_file = "zemo.lcr";
  return p;
}

// Collects the path of every entry under the folder, at any depth, so that taking a listing before
// and after a run shows whether anything was added or removed.
std::set<std::string> listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder)) names.insert(e.path().string());
  return names;
}

}  // namespace

// Each test runs after MachineTest's own setup, with a folder "d" and a readable file "script.txt"
// at relative paths; the cases use these as the folder and file that exist, and names such as
// "nowhere" as ones that do not.
class OptionsTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    fs::create_directories("d");
    // The content only needs to be readable: the same file is a valid --script and --play
    // argument, and the wrong kind of thing for --home, which wants a folder.
    std::ofstream("script.txt") << "quit\n";
  }
};

// The variables give a scale, host and fullscreen, so the empty argument list shows they pass
// through untouched, and each other case shows its option replacing or adding the matching
// variable; a status of -1 with nothing printed is what an accepted line yields.
TEST_F(OptionsTest, EachOptionSetsItsSettingOverTheVariable) {
  const std::map<std::string, std::string> env = {
      {"FIZZPOP_SCALE", "3"}, {"FIZZPOP_HOST", "sdl"}, {"FIZZPOP_FULLSCREEN", "1"}, {"HOME", "/h"}};
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> want;
  } cases[] = {
      {{}, {{"FIZZPOP_SCALE", "3"}, {"FIZZPOP_HOST", "sdl"}, {"FIZZPOP_FULLSCREEN", "1"}}},
      {{"--scale", "2"}, {{"FIZZPOP_SCALE", "2"}}},
      {{"--scale=fit"}, {{"FIZZPOP_SCALE", "fit"}}},
      {{"--scale", "16"}, {{"FIZZPOP_SCALE", "16"}}},
      {{"--renderer", "gpu"}, {{"FIZZPOP_RENDERER", "gpu"}}},
      {{"--renderer=surface"}, {{"FIZZPOP_RENDERER", "surface"}}},
      {{"--window"}, {{"FIZZPOP_FULLSCREEN", "0"}}},
      {{"--window", "--fullscreen"}, {{"FIZZPOP_FULLSCREEN", "1"}}},  // the last one wins
      {{"--headless"}, {{"FIZZPOP_HOST", "headless"}}},
      {{"--script", "script.txt"},
       {{"FIZZPOP_SCRIPT", "script.txt"}, {"FIZZPOP_HOST", "headless"}}},
      {{"--data", "d", "--home=d"}, {{"FIZZPOP_DATA", "d"}, {"FIZZPOP_HOME", "d"}}},
      {{"--shots", "d"}, {{"FIZZPOP_SHOTS", "d"}}},
      {{"--wav", "d/out.wav"}, {{"FIZZPOP_WAV", "d/out.wav"}}},
      {{"--wav=out.wav"}, {{"FIZZPOP_WAV", "out.wav"}}},
      {{"--record", "d/s.rec"}, {{"FIZZPOP_RECORD", "d/s.rec"}}},
      {{"--play", "script.txt", "--speed=16"},
       {{"FIZZPOP_PLAY", "script.txt"}, {"FIZZPOP_SPEED", "16"}}},
  };
  // Only the variables a case names are checked, so a case such as --script can also assert a side
  // effect: it switches the host to headless.
  for (auto& c : cases) {
    std::string line;
    // The arguments joined with spaces, printed with any failure so the failing case can be found.
    for (auto& a : c.args) line += a + " ";
    CommandLine cl = options_read(game(), c.args, env);
    EXPECT_EQ(cl.status, -1) << line << cl.err;
    EXPECT_EQ(cl.out + cl.err, "") << line;
    // operator[] inserts an empty value for a missing key, so a variable that was never set fails
    // here as a mismatch against the wanted value.
    for (auto& [k, v] : c.want) EXPECT_EQ(cl.env[k], v) << line << k;
    // A variable with no FIZZPOP_ prefix is carried over unchanged whatever the options say.
    EXPECT_EQ(cl.env["HOME"], "/h");
  }
}

// Help is tried alone and after a valid option, to show it is answered wherever it stands on the
// line.
TEST_F(OptionsTest, HelpAndVersionAnswerOnStandardOutput) {
  for (auto args : std::vector<std::vector<std::string>>{{"--help"}, {"--scale", "2", "--help"}}) {
    // The status 0 below shows that asking for help skips the check of the settings, since "2x" is
    // refused elsewhere as a scale.
    CommandLine cl = options_read(game(), args, {{"FIZZPOP_SCALE", "2x"}});  // not even looked at
    EXPECT_EQ(cl.status, 0);
    EXPECT_EQ(cl.err, "");
    // rfind with position 0 only matches at the start, so this is a prefix check.
    EXPECT_EQ(cl.out.rfind("Usage: fizzpop [OPTION]...\nA game.\n", 0), 0u) << cl.out;
    for (const char* o :
         {"--fullscreen", "--window", "--scale N|fit", "--renderer auto|surface|gpu", "--data DIR",
          "--home DIR", "--headless", "--script FILE", "--shots DIR", "--wav FILE", "--record FILE",
          "--play FILE", "--speed N", "--version"})
      EXPECT_NE(cl.out.find(std::string("\n  ") + o + " "), std::string::npos) << o;
  }
  CommandLine v = options_read(game(), {"--version"}, {});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "fizzpop 9.8.7\n");
  EXPECT_EQ(v.err, "");
}

// Every refusal shares one shape: status 2, nothing on standard output, standard error opening
// with "fizzpop: " and the reason, then a line pointing to --help; bad variables are refused the
// same way as bad options.
TEST_F(OptionsTest, FaultsNameThemselvesAndPointToHelp) {
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const char* what;
  } cases[] = {
      {{"--bogus"}, {}, "unknown option '--bogus'"},
      {{"-h"}, {}, "unknown option '-h'"},
      {{"play"}, {}, "unexpected argument 'play'"},
      {{"--"}, {}, "unexpected argument '--'"},
      {{"--headless=yes"}, {}, "option '--headless' takes no value"},
      {{"--scale"}, {}, "option '--scale' needs a value (N|fit)"},
      {{"--scale", "0"}, {}, "--scale '0': expected 1..16 or fit"},
      {{"--scale=17"}, {}, "--scale '17': expected 1..16 or fit"},
      {{"--scale", "2x"}, {}, "--scale '2x': expected 1..16 or fit"},
      {{"--scale="}, {}, "--scale '': expected 1..16 or fit"},
      {{"--renderer", "opengl"}, {}, "--renderer 'opengl': expected auto or surface or gpu"},
      {{"--renderer"}, {}, "option '--renderer' needs a value (auto|surface|gpu)"},
      {{"--data", "nowhere"}, {}, "--data 'nowhere': no such folder"},
      {{"--home", "script.txt"}, {}, "--home 'script.txt': no such folder"},
      {{"--shots", "nowhere"}, {}, "--shots 'nowhere': no such folder"},
      {{"--script", "nowhere.txt"},
       {},
       "--script 'nowhere.txt': no such file, or it cannot be read"},
      {{"--script", "d"}, {}, "--script 'd': no such file"},
      {{"--wav", "nowhere/out.wav"}, {}, "--wav 'nowhere/out.wav': no folder to make it in"},
      {{"--wav", "d"}, {}, "--wav 'd': no folder to make it in"},
      {{"--record", "nowhere/s.rec"}, {}, "--record 'nowhere/s.rec': no folder to make it in"},
      {{"--play", "nowhere.rec"}, {}, "--play 'nowhere.rec': no such file, or it cannot be read"},
      {{"--speed", "0"}, {}, "--speed '0': expected 1..16"},
      {{"--speed=17"}, {}, "--speed '17': expected 1..16"},
      {{}, {{"FIZZPOP_SPEED", "fast"}}, "FIZZPOP_SPEED=fast: expected 1..16"},
      {{}, {{"FIZZPOP_SCALE", "2x"}}, "FIZZPOP_SCALE=2x: expected 1..16 or fit"},
      {{}, {{"FIZZPOP_RENDERER", "GPU"}}, "FIZZPOP_RENDERER=GPU: expected auto or surface or gpu"},
      {{}, {{"FIZZPOP_EPOCH", "abc"}}, "FIZZPOP_EPOCH=abc: expected 0..2147483647"},
      {{}, {{"FIZZPOP_EMS_PAGES", "-1"}}, "FIZZPOP_EMS_PAGES=-1: expected 0..2048"},
      {{}, {{"FIZZPOP_CONV_KB", "700"}}, "FIZZPOP_CONV_KB=700: expected 0..600"},
      {{}, {{"FIZZPOP_EMS_VERSION", "x"}}, "FIZZPOP_EMS_VERSION=x: expected 4.0 or 3.2"},
      {{}, {{"FIZZPOP_MAXTICKS", "1e5"}}, "FIZZPOP_MAXTICKS=1e5: expected 0..1000000000000"},
      {{}, {{"FIZZPOP_HOST", "x11"}}, "FIZZPOP_HOST=x11: expected sdl or headless"},
      {{}, {{"FIZZPOP_MOUSE", "no"}}, "FIZZPOP_MOUSE=no: expected 0 or 1"},
      {{}, {{"FIZZPOP_SB", " 1"}}, "FIZZPOP_SB= 1: expected 0 or 1"},
      {{}, {{"FIZZPOP_FULLSCREEN", "yes"}}, "FIZZPOP_FULLSCREEN=yes: expected 0 or 1"},
      {{}, {{"FIZZPOP_DATA", "nowhere"}}, "FIZZPOP_DATA=nowhere: no such folder"},
      {{}, {{"FIZZPOP_SCRIPT", "nowhere"}}, "FIZZPOP_SCRIPT=nowhere: no such file"},
      // The option is checked in place of the variable it beats.
      {{"--scale", "0"}, {{"FIZZPOP_SCALE", "2"}}, "--scale '0': expected"},
  };
  for (auto& c : cases) {
    std::string line;
    for (auto& a : c.args) line += a + " ";
    CommandLine cl = options_read(game(), c.args, c.env);
    EXPECT_EQ(cl.status, 2) << line;
    EXPECT_EQ(cl.out, "") << line;
    // A prefix check, so a case can give only the start of its reason, as the last case does.
    EXPECT_EQ(cl.err.rfind(std::string("fizzpop: ") + c.what, 0), 0u) << line << "\n" << cl.err;
    // The leading newline puts the pointer to help on a line of its own after the reason.
    EXPECT_NE(cl.err.find("\nTry 'fizzpop --help' for more information.\n"), std::string::npos)
        << cl.err;
  }
}

// The first argument is the program name used in messages; an empty value, the top of a range
// (2048 pages), a free-form setting and an existing folder "." all pass with an empty result.
TEST_F(OptionsTest, WellFormedAndEmptySettingsPass) {
  EXPECT_EQ(options_check_settings("x", {{"FIZZPOP_SCALE", ""},
                                         {"FIZZPOP_EPOCH", "0"},
                                         {"FIZZPOP_EMS_PAGES", "2048"},
                                         {"FIZZPOP_CONV_KB", "64"},
                                         {"FIZZPOP_EMS_VERSION", "3.2"},
                                         {"FIZZPOP_PRINTER", "anything at all"},
                                         {"FIZZPOP_SHOTS", "."}}),
            "");
  // A single bad setting yields the whole two-line message, with the given name in both lines.
  EXPECT_EQ(options_check_settings("x", {{"FIZZPOP_SB", "2"}}),
            "x: FIZZPOP_SB=2: expected 0 or 1\nTry 'x --help' for more information.\n");
}

#ifdef FIZZPOP_EXE
// The program answers --help and --version and refuses a bad command line
// in its data folder without starting: no window (there is no display
// here, which would end a start with status 1), no file written.
TEST_F(OptionsTest, TheProgramAnswersOrRefusesWithoutStartingOrWriting) {
  // The game data is copied into a fresh folder, so the listing reflects only what the program
  // itself might write.
  std::string folder = dir() + "/game";
  copy_game_data(folder);
  std::set<std::string> before = listing(folder);
  const struct {
    std::vector<std::string> args;
    std::map<std::string, std::string> vars;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {{"--help"}, {}, 0, "Usage: fizzpop [OPTION]...", ""},
      {{"--version"}, {}, 0, "fizzpop ", ""},
      {{"--scale", "0"}, {}, 2, "", "fizzpop: --scale '0': expected 1..16 or fit"},
      {{"--frobnicate"}, {}, 2, "", "fizzpop: unknown option '--frobnicate'"},
      {{"--headless"}, {{"FIZZPOP_EMS_PAGES", "-1"}}, 2, "", "fizzpop: FIZZPOP_EMS_PAGES=-1"},
      {{}, {{"FIZZPOP_CONV_KB", "700"}, {"_DEBUG", "5"}}, 2, "", "fizzpop: FIZZPOP_CONV_KB=700"},
  };
  for (auto& c : cases) {
    std::map<std::string, std::string> vars = c.vars;
    // Set after copying the case's variables, so the host is always sdl, even in the case that
    // also passes --headless.
    vars["FIZZPOP_HOST"] = "sdl";
    Outcome r = run_program({.exe = FIZZPOP_EXE,
                             .args = c.args,
                             .folder = folder,
                             .vars = vars,
                             .output = dir() + "/stdout",
                             .errors = dir() + "/stderr"});
    // Standard error comes back through a file, so it is read in after the run.
    std::string err = slurp(dir() + "/stderr");
    EXPECT_EQ(r.status, c.status) << c.out << c.err << err;
    EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << r.out;
    // A prefix check against an empty text always passes, so an empty expectation is checked as
    // equality instead.
    if (!*c.out) {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(err.rfind(c.err, 0), 0u) << err;
    if (!*c.err) {
      EXPECT_EQ(err, "");
    }
    // Compared after each case, so any single run that writes a file fails on that case.
    EXPECT_EQ(listing(folder), before);
  }
}
#endif
