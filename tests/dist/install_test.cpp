// SPDX-License-Identifier: GPL-3.0-or-later
// The install tree and the Debian package: what gets installed, that the
// desktop's files are valid, and that the installed game plays from any
// folder, reading its data where it was installed and writing only to the
// player folder.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/machine.h"
#include "support/program.h"

#ifdef FIZZPOP_EXE

namespace fs = std::filesystem;

namespace {

// Runs a shell command line; its status, with standard output and error in
// *out.  The words in it are ours (temporary folders and build paths).
int shell(const std::string& line, std::string* out) {
  std::string file = fs::temp_directory_path() / ("fizzpop-cmd-" + std::to_string(::getpid()));
  int rc = std::system((line + " >'" + file + "' 2>&1").c_str());
  *out = slurp(file);
  fs::remove(file);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

bool have(const char* tool) {
  std::string out;
  return shell(std::string("command -v ") + tool, &out) == 0;
}

std::set<std::string> tree(const std::string& root) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root))
    names.insert(fs::relative(e.path(), root).string());
  return names;
}

const int ICON_SIZES[] = {16, 32, 48, 64, 128, 256};

// The files an install tree holds under its prefix.
std::set<std::string> installed_files() {
  std::set<std::string> files = {"games/fizzpop",
                                 "share/applications/fizzpop.desktop",
                                 "share/metainfo/org.example.fizzpop.metainfo.xml",
                                 "share/man/man6/fizzpop.6.gz",
                                 "share/doc/fizzpop/README.md",
                                 "share/doc/fizzpop/guide.txt",
                                 "share/doc/fizzpop/changelog.gz",
                                 "share/doc/fizzpop/copyright",
                                 "share/lintian/overrides/fizzpop",
                                 "share/bash-completion/completions/fizzpop"};
  for (const std::string& f : game_data_files()) files.insert("share/games/fizzpop/" + f);
  // The documents beside the README, with its picture.
  for (const auto& e : fs::directory_iterator(std::string(FIZZPOP_SOURCE_DIR) + "/docs"))
    if (e.path().extension() == ".md" || e.path().extension() == ".png")
      files.insert("share/doc/fizzpop/docs/" + e.path().filename().string());
  for (int n : ICON_SIZES) {
    std::string s = std::to_string(n);
    files.insert("share/icons/hicolor/" + s + "x" + s + "/apps/fizzpop.png");
  }
  return files;
}

std::set<std::string> regular_files(const std::string& root) {
  std::set<std::string> files;
  for (const std::string& n : tree(root))
    if (fs::is_regular_file(root + "/" + n)) files.insert(n);
  return files;
}

// A game from the title screen: G for the other mode, a game started and
// ended at once with F10, then the table after it left with Esc.
const char* const SHORT_GAME =
    "wait 130\nkey g\nwait 5\nkey enter\nwait 40\nkey f10\nwait 150\nkey esc\nwait 40\n";

}  // namespace

class InstallTest : public MachineTest {
 protected:
  // Installs the build into prefix as the README says (the program
  // stripped); the output of cmake --install in *log.
  void install(const std::string& prefix, std::string* log) {
    int rc = shell(std::string("'") + FIZZPOP_CMAKE + "' --install '" + FIZZPOP_BINARY_DIR +
                       "' --strip --prefix '" + prefix + "'",
                   log);
    ASSERT_EQ(rc, 0) << *log;
  }

  // Plays the short game with the installed program from an unrelated
  // folder, the player folder under XDG_DATA_HOME; returns the status.
  int play(const std::string& exe, const std::string& xdg) {
    Outcome r = run_program({.exe = exe,
                             .folder = dir() + "/elsewhere",
                             .script = SHORT_GAME,
                             .script_file = dir() + "/game.script",
                             .vars = {{"XDG_DATA_HOME", xdg},
                                      {"HOME", dir() + "/home"},
                                      {"FIZZPOP_EPOCH", "946728000"},
                                      {"TZ", "UTC"},
                                      {"_DEBUG", "5"}},
                             .output = dir() + "/stdout"});
    EXPECT_EQ(r.out.find("Problem!"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Thank you for playing Fizzpop!!"), std::string::npos) << r.out;
    return r.status;
  }

  // The player's files are in the player folder and nowhere else.
  void expect_player_files(const std::string& player) {
    EXPECT_EQ(fs::file_size(player + "/fizzpop.cfg"), 698u);
    for (const char* f : {"fpc.dat", "fp.dat", "joystick.fp", "debug.out"})
      EXPECT_TRUE(fs::is_regular_file(player + "/" + f)) << f;
    // Extended mode (the G) was saved.
    EXPECT_NE(slurp(player + "/fizzpop.cfg")[504], 0);
    EXPECT_TRUE(tree(dir() + "/elsewhere").empty());
    EXPECT_FALSE(fs::exists(dir() + "/home"));
  }
};

TEST_F(InstallTest, TheInstalledGamePlaysFromAnyFolderAndWritesOnlyItsPlayerFolder) {
  std::string prefix = dir() + "/prefix", log;
  install(prefix, &log);
  // The game, its data, the desktop's files, the manual and documents; no
  // developer tool.
  EXPECT_EQ(regular_files(prefix), installed_files()) << log;
  for (int n : ICON_SIZES) {
    std::string s = std::to_string(n);
    Shot icon = read_shot(prefix + "/share/icons/hicolor/" + s + "x" + s + "/apps/fizzpop.png");
    EXPECT_EQ(icon.w, n);
    EXPECT_EQ(icon.h, n);
  }
  for (const std::string& f : game_data_files())
    EXPECT_EQ(slurp(prefix + "/share/games/fizzpop/" + f), slurp(std::string(FIZZPOP_DATA_DIR) + "/" + f))
        << f;
  if (have("file")) {
    std::string what;
    shell("file -b '" + prefix + "/games/fizzpop'", &what);
    EXPECT_NE(what.find(", stripped"), std::string::npos) << what;
  }
  // The manual names the folders of this install, and nothing is left for
  // a reader to fill in.
  std::string page;
  ASSERT_EQ(shell("gzip -dc '" + prefix + "/share/man/man6/fizzpop.6.gz'", &page), 0) << page;
  EXPECT_NE(page.find(prefix + "/share/games/fizzpop/"), std::string::npos);
  EXPECT_NE(page.find(prefix + "/share/doc/fizzpop/"), std::string::npos);
  EXPECT_EQ(page.find("PREFIX"), std::string::npos);
  EXPECT_EQ(page.find('@'), std::string::npos);

  // The data folder is read-only, as a packaged game's is (for root too:
  // the test looks at what is there afterwards, not at a refused write).
  std::string data = prefix + "/share/games/fizzpop";
  std::set<std::string> before = tree(data);
  for (const std::string& n : before)
    fs::permissions(data + "/" + n,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  fs::permissions(data, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);

  EXPECT_EQ(play(prefix + "/games/fizzpop", dir() + "/xdg"), 0);
  expect_player_files(dir() + "/xdg/fizzpop");
  EXPECT_EQ(tree(data), before);
  fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
}

TEST_F(InstallTest, WithoutAHomeTheGameSaysOnceThatItSavesNothing) {
  std::string prefix = dir() + "/prefix", log;
  install(prefix, &log);
  // Neither HOME nor XDG_DATA_HOME: a game that enters the hall of fame and
  // an exit, each of which would save.
  Outcome r = run_program({.exe = prefix + "/games/fizzpop",
                           .folder = dir() + "/elsewhere",
                           .script = SHORT_GAME + std::string("key esc\nwait 10\nkey y\nwait 100\nkey enter\n"),
                           .script_file = dir() + "/game.script",
                           .vars = {{"FIZZPOP_EPOCH", "946728000"}, {"TZ", "UTC"}},
                           .output = dir() + "/stdout",
                           .errors = dir() + "/stderr"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(slurp(dir() + "/stderr"),
            "fizzpop: no player folder (neither XDG_DATA_HOME nor HOME is set; --home DIR names one); "
            "settings and halls of fame will not be saved\n");
  EXPECT_TRUE(tree(dir() + "/elsewhere").empty());
}

TEST_F(InstallTest, TheDesktopEntryMetainfoAndManualAreValid) {
  std::string src = FIZZPOP_SOURCE_DIR, out;
  if (!have("desktop-file-validate") || !have("appstreamcli") || !have("groff"))
    GTEST_SKIP() << "desktop-file-utils, appstream or groff is not installed";
  EXPECT_EQ(shell("desktop-file-validate '" + src + "/dist/fizzpop.desktop'", &out), 0) << out;
  EXPECT_EQ(out, "");
  EXPECT_EQ(shell(std::string("appstreamcli validate --no-net --pedantic '") + FIZZPOP_BINARY_DIR +
                      "/org.example.fizzpop.metainfo.xml'",
                  &out),
            0)
      << out;
  EXPECT_EQ(out.find("W:"), std::string::npos) << out;
  EXPECT_EQ(out.find("E:"), std::string::npos) << out;
  // Every warning groff has, on the text man renders: the page as the
  // build makes it from the manual.
  std::string page = std::string(FIZZPOP_BINARY_DIR) + "/man/fizzpop.6";
  EXPECT_EQ(shell("groff -ww -man -Tutf8 -z '" + page + "'", &out), 0) << out;
  EXPECT_EQ(out, "");
  if (have("man")) {
    // Its warnings alone, the page itself thrown away.
    shell("MANWIDTH=80 man --warnings -l '" + page + "' 2>&1 >/dev/null | cat", &out);
    EXPECT_EQ(out, "");
  }
}

// The completion offers every option --help names, and values where they
// are words.
TEST_F(InstallTest, BashCompletesEveryOption) {
  if (!have("bash")) GTEST_SKIP() << "bash is not installed";
  std::string help, offered;
  ASSERT_EQ(shell(std::string(FIZZPOP_EXE) + " --help", &help), 0) << help;
  std::set<std::string> options;
  for (const std::string& line : lines_of(help))
    if (line.rfind("  --", 0) == 0) options.insert(line.substr(2, line.find(' ', 2) - 2));
  EXPECT_GE(options.size(), 15u) << help;
  auto complete = [&](const std::string& words, int at) {
    std::string out;
    shell(std::string("bash -c 'source ") + FIZZPOP_SOURCE_DIR + "/dist/fizzpop.bash-completion; COMP_WORDS=(" +
              words + "); COMP_CWORD=" + std::to_string(at) + "; _fizzpop; printf \"%s\\n\" \"${COMPREPLY[@]}\"'",
          &out);
    std::vector<std::string> got = lines_of(out);
    return std::set<std::string>(got.begin(), got.end());
  };
  EXPECT_EQ(complete("fizzpop --", 1), options);
  EXPECT_EQ(complete("fizzpop --renderer \"\"", 2), (std::set<std::string>{"auto", "surface", "gpu"}));
  EXPECT_TRUE(complete("fizzpop --scale f", 2).count("fit"));
}

TEST_F(InstallTest, TheDebianPackageHoldsTheInstallAndRuns) {
  if (!have("dpkg-deb") || !have("dpkg-shlibdeps")) GTEST_SKIP() << "dpkg-dev is not installed";
  std::string out;
  ASSERT_EQ(shell(std::string("cd '") + dir() + "' && '" + FIZZPOP_CPACK + "' -G DEB --config '" +
                      FIZZPOP_BINARY_DIR + "/CPackConfig.cmake' -B '" + dir() + "/pkg'",
                  &out),
            0)
      << out;
  std::vector<fs::path> debs;
  for (const auto& e : fs::directory_iterator(dir() + "/pkg"))
    if (e.path().extension() == ".deb") debs.push_back(e.path());
  ASSERT_EQ(debs.size(), 1u) << out;
  std::string deb = debs[0].string();

  ASSERT_EQ(shell("dpkg-deb -f '" + deb + "' Package Depends Section", &out), 0) << out;
  EXPECT_NE(out.find("Package: fizzpop"), std::string::npos) << out;
  EXPECT_NE(out.find("Section: games"), std::string::npos) << out;
  for (const char* lib : {"libsdl2-2.0-0", "libpng16-16", "libc6"})
    EXPECT_NE(out.find(lib), std::string::npos) << lib << " in " << out;

  // Unpacked into a scratch root: the same files under /usr, and the game
  // runs from there.
  std::string root = dir() + "/root";
  ASSERT_EQ(shell("dpkg-deb -x '" + deb + "' '" + root + "'", &out), 0) << out;
  EXPECT_EQ(regular_files(root + "/usr"), installed_files());
  // The changelog is Debian's, of this version; lintian finds no error
  // and no warning (only what it tells for information).
  if (have("dpkg-parsechangelog")) {
    std::string log = root + "/usr/share/doc/fizzpop/changelog.gz";
    ASSERT_EQ(shell("gzip -dc '" + log + "' | dpkg-parsechangelog -l - -S Version", &out), 0) << out;
    EXPECT_EQ(out, std::string(FIZZPOP_VERSION) + "\n");
  }
  if (have("lintian")) {
    // Lintian leaves a file of its own in TMPDIR: given one that goes with the test's folder.
    fs::create_directory(dir() + "/lintian-tmp");
    EXPECT_EQ(shell("TMPDIR='" + dir() + "/lintian-tmp' lintian --fail-on error,warning --pedantic '" + deb +
                        "' 2>/dev/null",
                    &out),
              0)
        << out;
    for (const char* bad : {"E: ", "W: "}) EXPECT_EQ(out.find(bad), std::string::npos) << out;
  }

  EXPECT_EQ(play(root + "/usr/games/fizzpop", dir() + "/xdg"), 0);
  expect_player_files(dir() + "/xdg/fizzpop");
}

#endif  // FIZZPOP_EXE
