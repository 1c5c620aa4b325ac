// SPDX-License-Identifier: GPL-3.0-or-later
// The program's DOS current folder as the overlay of the player folder over
// the data folder: reads fall back to the data, writes, renames and deletes
// land in the player folder, and the data folder is never written.  And
// how the two folders are found.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/core/core.h"
#include "platform/frontend/folders.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "support/machine.h"
#include "support/program.h"

namespace fs = std::filesystem;

namespace {

std::string read_all(FILE* f) {
  std::string s;
  if (!f) return "<none>";
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

// Gives every entry below folder, files and subfolders alike, as paths relative to it. TearDown
// compares two such sets to show the data folder gained, lost or renamed nothing.
std::set<std::string> listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(e.path(), folder).string());
  return names;
}

}  // namespace

class OverlayTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Both folders sit inside dir(), which TearDown then checks holds only these two.
    data_ = dir() + "/data";
    home_ = dir() + "/home";
    fs::create_directories(data_);
    fs::create_directories(home_);
    std::ofstream(data_ + "/only-data.txt") << "data's";
    // both.dat is in each folder with different contents, so a read shows which folder won.
    std::ofstream(data_ + "/both.dat") << "data's";
    std::ofstream(home_ + "/both.dat") << "player's";
    std::ofstream(data_ + "/README.TXT") << "guide";
    start(true);
  }
  // Boots a session over the two folders. When player_ok is false, no player folder is given and
  // every write through the overlay is refused. The data listing is taken after each boot, so a
  // second start sets the baseline again.
  void start(bool player_ok) {
    SessionConfig cfg;
    cfg.host = host_headless();
    cfg.trap_exit = true;
    cfg.env = {{"FIZZPOP_EPOCH", "946728000"}};
    cfg.data_folder = data_;
    cfg.player_folder = player_ok ? home_ : "";
    cfg.player_ok = player_ok;
    std::string why;
    ASSERT_EQ(session_boot(cfg, &why), 0) << why;
    data_before_ = listing(data_);
  }
  void TearDown() override {
    // Whatever a test did, the data folder is as it was and nothing went
    // to the current folder.
    EXPECT_EQ(listing(data_), data_before_);
    // listing sees only names, so the data's both.dat is also checked by its contents.
    EXPECT_EQ(slurp(data_ + "/both.dat"), "data's");
    std::set<std::string> here;
    // Entries are compared by name only, so any extra file or folder in dir() fails the test.
    for (const auto& e : fs::directory_iterator(dir())) here.insert(e.path().filename().string());
    EXPECT_EQ(here, (std::set<std::string>{"data", "home"}));
    MachineTest::TearDown();
  }
  std::string data_, home_;
  std::set<std::string> data_before_;
};

TEST_F(OverlayTest, ReadsFallBackToTheDataAndThePlayersCopyWins) {
  // only-data.txt is only in the data folder, so the read falls through to it. both.dat is found
  // in the player folder first.
  EXPECT_EQ(read_all(dos_fopen("only-data.txt", "rb")), "data's");
  EXPECT_EQ(read_all(dos_fopen("both.dat", "rb")), "player's");
  EXPECT_EQ(read_all(dos_fopen("nowhere.txt", "rb")), "<none>");
  // DOS names find the host's spelling in either folder.
  char host[256];
  // The name found is the data folder's README.TXT spelling, returned as a relative name that
  // dos_fopen then finds through the overlay.
  ASSERT_EQ(dos_hostpath("readme.txt", host, sizeof host), 0);
  EXPECT_STREQ(host, "README.TXT");
  EXPECT_EQ(read_all(dos_fopen(host, "rt")), "guide");
  // BOTH.DAT matches both.dat, the spelling the two folders share.
  ASSERT_EQ(dos_hostpath("BOTH.DAT", host, sizeof host), 0);
  EXPECT_STREQ(host, "both.dat");
  EXPECT_EQ(machine_player_folder(), home_);
}

TEST_F(OverlayTest, WritesAndRenamesLandInThePlayerFolder) {
  // Text mode turns each \n into \r\n on disk, as the raw bytes read back by slurp show.
  FILE* f = dos_fopen("new.txt", "wt");
  ASSERT_NE(f, nullptr);
  std::fputs("mine\n", f);
  std::fclose(f);
  EXPECT_EQ(slurp(home_ + "/new.txt"), "mine\r\n");

  // The settings' and halls of fame's way: a new file beside, renamed over.
  char tmp[64];
  // The temporary file is made in the player folder, named after only-data.txt plus a dot and
  // more. Its name is written into tmp, which holds 64 bytes here.
  f = dos_fcreate_beside("only-data.txt", tmp, sizeof tmp);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::string(tmp).rfind("only-data.txt.", 0), 0u) << tmp;  // the program's own name
  EXPECT_TRUE(fs::exists(home_ + "/" + tmp));
  std::fputs("saved", f);
  // The temporary is renamed over the name in the player folder. The data copy stays as it was,
  // and the player's copy now shadows it for reads.
  EXPECT_EQ(dos_freplace(f, tmp, "only-data.txt"), 0);
  EXPECT_EQ(slurp(home_ + "/only-data.txt"), "saved");
  EXPECT_EQ(slurp(data_ + "/only-data.txt"), "data's");
  EXPECT_EQ(read_all(dos_fopen("only-data.txt", "rb")), "saved");

  f = dos_fcreate_beside("both.dat", tmp, sizeof tmp);
  ASSERT_NE(f, nullptr);
  // dos_fdiscard closes the temporary and removes it, leaving both.dat untouched.
  dos_fdiscard(f, tmp);
  EXPECT_FALSE(fs::exists(home_ + "/" + tmp));

  // Appending starts from the data's copy, in the player folder.
  f = dos_fopen("README.TXT", "ab");
  ASSERT_NE(f, nullptr);
  std::fputs("+", f);
  std::fclose(f);
  // The append first copied the data's guide into the player folder, then added to it there.
  EXPECT_EQ(slurp(home_ + "/README.TXT"), "guide+");

  // A new folder goes to the player folder.
  EXPECT_EQ(dos_mkdir("saves"), 0);
  EXPECT_TRUE(fs::is_directory(home_ + "/saves"));
  // The printer stream also writes into the player folder, in printer.out, once flushed.
  std::fputs("page", dos_stdprn());
  std::fflush(dos_stdprn());
  EXPECT_EQ(slurp(home_ + "/printer.out"), "page");
}

TEST_F(OverlayTest, WithoutAPlayerFolderTheDataIsReadAndNothingWritten) {
  // This second start replaces the session SetUp booted, now without a player folder, and takes
  // the data baseline again.
  start(false);
  EXPECT_EQ(read_all(dos_fopen("both.dat", "rb")), "data's");
  // Every kind of write fails with no player folder, even an append to a file the data folder has,
  // so nothing reaches the data.
  EXPECT_EQ(dos_fopen("new.txt", "wb"), nullptr);
  EXPECT_EQ(dos_fopen("only-data.txt", "ab"), nullptr);
  char tmp[64];
  EXPECT_EQ(dos_fcreate_beside("fizzpop.cfg", tmp, sizeof tmp), nullptr);
  EXPECT_EQ(dos_mkdir("saves"), -1);
  EXPECT_EQ(machine_player_folder(), "");
}

// ------------------------------------------------------------ the folders

class FoldersTest : public MachineTest {
 protected:
  // Lays out a tree under dir(). It has installed data in usr/share/games/fizzpop beside an
  // executable path in usr/games, and a build tree with data in build/data beside build/fizzpop.
  // There are also folders for HOME and XDG_DATA_HOME. Only the two data folders hold zemo.lcr,
  // the file named as the program's data_file.
  void SetUp() override {
    MachineTest::SetUp();
    for (const char* f : {"usr/share/games/fizzpop", "usr/games", "build/data", "elsewhere", "mine", "xdg"})
      fs::create_directories(dir() + "/" + f);
    std::ofstream(dir() + "/usr/share/games/fizzpop/zemo.lcr") << "logo";
    std::ofstream(dir() + "/build/data/zemo.lcr") << "logo";
    program_.name = "fizzpop";
    program_.data_file = "zemo.lcr";
  }
  ProgramInfo program_;
};

TEST_F(FoldersTest, DataAndPlayerFoldersAreFoundInTheirOrder) {
  const std::string d = dir();
  const std::string installed = d + "/usr/games/fizzpop", built = d + "/build/fizzpop";
  // Each case gives the folder to start in, relative to dir(), the executable path and the
  // environment. It also gives the data and player folders expected, where an empty one means the
  // current folder, and whether the player folder is still to be made.
  const struct {
    const char* cwd;
    std::string exe;
    std::map<std::string, std::string> env;
    std::string data, player;
    bool make;
    const char* why;
  } cases[] = {
      // clang-format off
      {"build/data", built, {{"HOME", d + "/mine"}}, "", "", false, "the way the game always ran"},
      {"build/data", built, {{"FIZZPOP_HOME", d + "/mine"}}, "", d + "/mine", false, "--home wins"},
      {"build/data", built, {{"FIZZPOP_DATA", "."}}, "", "", false, "--data naming the current folder"},
      {"elsewhere", installed, {{"HOME", d + "/mine"}}, d + "/usr/share/games/fizzpop",
       d + "/mine/.local/share/fizzpop", true, "an install"},
      {"elsewhere", installed, {{"HOME", d + "/mine"}, {"XDG_DATA_HOME", d + "/xdg"}},
       d + "/usr/share/games/fizzpop", d + "/xdg/fizzpop", true, "XDG_DATA_HOME"},
      {"elsewhere", installed, {{"HOME", d + "/mine"}, {"XDG_DATA_HOME", "xdg"}},
       d + "/usr/share/games/fizzpop", d + "/mine/.local/share/fizzpop", true, "a relative XDG_DATA_HOME"},
      {"elsewhere", built, {{"XDG_DATA_HOME", d + "/xdg"}}, d + "/build/data", d + "/xdg/fizzpop", true,
       "a build tree"},
      {"elsewhere", installed, {{"FIZZPOP_DATA", "../build/data"}, {"FIZZPOP_HOME", "../mine"}},
       d + "/elsewhere/../build/data", d + "/elsewhere/../mine", false, "both named, relative"},
      {"usr/share/games/fizzpop", installed, {{"XDG_DATA_HOME", d + "/xdg"}}, "", "", false,
       "started in the installed data folder"},
      // clang-format on
  };
  for (auto& c : cases) {
    // folders_find depends on the current folder, so each case changes into its own first.
    ASSERT_EQ(::chdir((d + "/" + c.cwd).c_str()), 0);
    Folders f = folders_find(program_, c.env, c.exe);
    EXPECT_TRUE(f.found) << c.why;
    EXPECT_EQ(f.data, c.data) << c.why;
    EXPECT_EQ(f.player, c.player) << c.why;
    EXPECT_EQ(f.make_player, c.make) << c.why;
    // player_ok holds even where player is empty, as when the game runs in the folder that holds
    // its data.
    EXPECT_TRUE(f.player_ok) << c.why;
  }
  ASSERT_EQ(::chdir(d.c_str()), 0);
  // Looking made nothing.
  EXPECT_FALSE(fs::exists(d + "/xdg/fizzpop"));
  EXPECT_FALSE(fs::exists(d + "/mine/.local"));
}

TEST_F(FoldersTest, NoDataAnywhereSaysWhereItLooked) {
  ASSERT_EQ(::chdir((dir() + "/elsewhere").c_str()), 0);
  // No data exists near this executable. The search tries the current folder, then
  // opt/share/games/fizzpop beside the install, then opt/games/data as a build tree, in the order
  // the message lists them.
  Folders f = folders_find(program_, {{"HOME", dir() + "/mine"}}, dir() + "/opt/games/fizzpop");
  EXPECT_FALSE(f.found);
  EXPECT_EQ(f.data, "");  // the current folder, as the game always ran
  EXPECT_EQ(f.player, "");
  // The message lists each place tried, comma separated, and names the --data option.
  EXPECT_EQ(folders_not_found(program_, f),
            "fizzpop: the game's data (zemo.lcr) is in none of " + dir() + "/elsewhere, " + dir() +
                "/opt/share/games/fizzpop, " + dir() + "/opt/games/data; --data DIR names its folder");
  ASSERT_EQ(::chdir(dir().c_str()), 0);
}

TEST_F(FoldersTest, ThePlayerFolderIsMadeOrItsFaultReported) {
  Folders f;
  f.data = dir() + "/usr/share/games/fizzpop";
  f.player = dir() + "/xdg/new/fizzpop";
  f.make_player = true;
  // The player folder is made with its missing parent xdg/new and mode 0700, and an empty string
  // means success.
  EXPECT_EQ(folders_prepare(program_, &f), "");
  struct stat st;
  ASSERT_EQ(::stat(f.player.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A regular file on the path makes the creation fail. The message carries the system's reason
  // and says what will not be saved.
  std::ofstream(dir() + "/afile") << "x";
  f.player = dir() + "/afile/fizzpop";
  EXPECT_EQ(folders_prepare(program_, &f),
            "fizzpop: cannot make the player folder " + f.player +
                " (Not a directory); settings and halls of fame will not be saved");

  // With no environment at all, no player folder can be chosen, so player_ok is false and prepare
  // says why.
  Folders none = folders_find(program_, {}, dir() + "/usr/games/fizzpop");
  EXPECT_FALSE(none.player_ok);
  std::string problem = folders_prepare(program_, &none);
  EXPECT_EQ(problem.rfind("fizzpop: no player folder (neither XDG_DATA_HOME nor HOME", 0), 0u);
}
