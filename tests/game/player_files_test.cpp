// The player's files survive a save that goes wrong: a full disk, a process
// killed in the middle of writing, a file the player made read-only.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "game/config.h"
#include "game/mode.h"
#include "halloffame/hiscs_file.h"
#include "support/module_test.h"

namespace {

// One of the three files: how the program first writes it, how a later run
// changes what it holds, and the save that writes the change.
struct PlayerFile {
  const char* name;
  void (*first)();
  void (*change)();
  void (*save)();
};

void change_hall() {
  hiscs[0].score = 123456;
  hiscs_games = 9;
}

const PlayerFile FILES[] = {
    {"fizzpop.cfg", [] { cfg_reset(), cfg_save(); }, [] { cfg_record.audio_flags = 6; }, cfg_save},
    {"fpc.dat", mode_set_classic, change_hall, hiscs_save},
    {"fp.dat", mode_set_extended, change_hall, hiscs_save},
};

// A write past this many bytes fails, as on a full disk.
constexpr rlim_t LIMIT = 300;

void limit_file_size(rlim_t limit) {
  rlimit r;
  getrlimit(RLIMIT_FSIZE, &r);
  r.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &r);
}

}  // namespace

class PlayerFilesTest : public ModuleTest {
 protected:
  // A fresh machine and modules, and the file as an earlier run left it.
  std::string start(const PlayerFile& f) {
    boot();
    hiscs_state_reset();
    cfg_state_reset();
    cfg_setname("fizzpop.cfg");
    std::filesystem::remove(f.name);
    f.first();
    std::string old = read_file(f.name);
    EXPECT_GT(old.size(), LIMIT);
    return old;
  }

  std::set<std::string> files() const {
    std::set<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(dir()))
      names.insert(e.path().filename().string());
    return names;
  }
};

TEST_F(PlayerFilesTest, AFailedWriteLeavesThePreviousFileWhole) {
  for (const PlayerFile& f : FILES) {
    SCOPED_TRACE(f.name);
    std::string old = start(f);
    std::set<std::string> before = files();
    f.change();

    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    sighandler_t was = signal(SIGXFSZ, SIG_IGN);
    limit_file_size(LIMIT);
    f.save();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, was);

    EXPECT_EQ(read_file(f.name), old);
    EXPECT_EQ(files(), before) << "nothing left beside it";
    // The game goes on, and the next save that can write does.
    f.save();
    EXPECT_NE(read_file(f.name), old);
    EXPECT_EQ(read_file(f.name).size(), old.size());
  }
}

TEST_F(PlayerFilesTest, AProcessKilledDuringTheSaveLeavesThePreviousFileWhole) {
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const PlayerFile& f : FILES) {
    SCOPED_TRACE(f.name);
    std::string old = start(f);
    std::set<std::string> before = files();
    f.change();

    // The kernel kills the process when the save writes past the limit.
    auto save_and_die = [&] {
      rlimit no_core{};
      setrlimit(RLIMIT_CORE, &no_core);
      signal(SIGXFSZ, SIG_DFL);
      limit_file_size(LIMIT);
      f.save();
      _exit(0);
    };
    EXPECT_EXIT(save_and_die(), ::testing::KilledBySignal(SIGXFSZ), "");

    EXPECT_EQ(read_file(f.name), old);
    // What the dead process was writing is beside it, cut short.
    std::set<std::string> after = files();
    for (const std::string& n : before) after.erase(n);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(read_file(*after.begin()).size(), LIMIT);
    std::filesystem::remove(*after.begin());
  }
}

TEST_F(PlayerFilesTest, AReadOnlyFileIsNotReplaced) {
  GTEST_FLAG_SET(death_test_style, "fast");
  for (const PlayerFile& f : FILES) {
    SCOPED_TRACE(f.name);
    std::string old = start(f);
    f.change();
    chmod(f.name, 0444);
    // The folder stays writable: only the file says no.
    chmod(dir().c_str(), 0777);
    auto save_as_user = [&] {
      // Root may write anything; the save runs as an ordinary user.
      if (geteuid() == 0 && (setresgid(65534, 65534, 65534) || setresuid(65534, 65534, 65534)))
        _exit(2);
      f.save();
      _exit(0);
    };
    EXPECT_EXIT(save_as_user(), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(read_file(f.name), old);
  }
}

TEST_F(PlayerFilesTest, TheSavedFileKeepsItsPermissions) {
  for (const PlayerFile& f : FILES) {
    SCOPED_TRACE(f.name);
    start(f);
    chmod(f.name, 0640);
    f.save();
    struct stat st {};
    ASSERT_EQ(stat(f.name, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
}
