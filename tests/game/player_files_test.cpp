// SPDX-License-Identifier: GPL-3.0-or-later
// The player's files survive a save that goes wrong: a full disk, a process
// killed in the middle of writing, a file the player made read-only, a
// read-only folder, something that is no file under a file's name; a save
// through a symbolic link writes the file it names; and a failed save is
// said on standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "game/config.h"
#include "game/mode.h"
#include "halloffame/hiscs_file.h"
#include "input/joystick.h"
#include "support/module_test.h"

namespace {

// One of the player's files: how the program first writes it, how a later
// run changes what it holds, the save that writes the change, how the
// program reads it at start, and whether what it read is the default.
struct PlayerFile {
  const char* name;
  void (*first)();
  void (*change)();
  void (*save)();
  void (*read)();
  bool (*defaults)();
};

void change_hall() {
  hiscs[0].score = 123456;
  hiscs_games = 9;
}

const PlayerFile FILES[] = {
    {"fizzpop.cfg", [] { cfg_reset(), cfg_save(); }, [] { cfg_record.audio_flags = 6; }, cfg_save,
     cfg_initonce, [] { return cfg_record.audio_flags == 1 && cfg_record.flag_a == 1; }},
    {"fpc.dat", mode_set_classic, change_hall, hiscs_save, mode_set_classic,
     [] { return hiscs[0].score == 10000 && hiscs[99].score == 100 && hiscs_games == 0; }},
    {"fp.dat", mode_set_extended, change_hall, hiscs_save, mode_set_extended,
     [] { return hiscs[0].score == 5000 && hiscs[99].score == 100 && hiscs_games == 0; }},
    {"joystick.fp", [] { joy_reset(), joy_savecal(); }, [] { joy_enabled = 1; }, joy_savecal,
     [] { joy_reset(), joy_loadcal(); }, [] { return joy_enabled == 0 && joy_portno == 0x201; }},
};

// A write past this many bytes fails, as on a full disk.
constexpr rlim_t LIMIT = 64;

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
    std::string err = stderr_of(f.save);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, was);

    EXPECT_EQ(err, std::string("Not saved: ") + f.name + ": File too large\n");
    EXPECT_EQ(read_file(f.name), old);
    EXPECT_EQ(files(), before) << "nothing left beside it";
    // The game goes on, and the next save that can write does.
    f.save();
    EXPECT_NE(read_file(f.name), old);
    EXPECT_EQ(read_file(f.name).size(), old.size());
  }
}

TEST_F(PlayerFilesTest, AKilledSaveLosesNothingAndTheNextStartRemovesWhatItLeft) {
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
    std::set<std::string> left = files();
    for (const std::string& n : before) left.erase(n);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(read_file(*left.begin()).size(), LIMIT);

    // Names that are not a save's, and a save of another program still
    // writing (its file locked), stay.
    std::string base = std::string(f.name) + ".";
    std::set<std::string> others = {base + "abc", base + "abcdefghi", base + "abcdefg-", base + "ABCD1234"};
    for (const std::string& n : others) std::ofstream(n) << "x";
    int held = open((base + "ABCD1234").c_str(), O_RDONLY);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::filesystem::create_directory(base + "zzzzzzzz");
    others.insert(base + "zzzzzzzz");

    f.read();
    EXPECT_EQ(read_file(f.name), old);
    std::set<std::string> after = files();
    for (const std::string& n : before) after.erase(n);
    EXPECT_EQ(after, others);
    close(held);
    for (const std::string& n : others) std::filesystem::remove(n);
  }
}

TEST_F(PlayerFilesTest, AReadOnlyFileOrFolderKeepsTheFileAndSaysWhy) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const struct {
    const char* what;
    mode_t file, folder;
  } cases[] = {
      {"read-only file", 0444, 0777},  // the folder may be written: only the file says no
      {"read-only folder", 0644, 0555},
  };
  for (const PlayerFile& f : FILES) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.name) + ", " + c.what);
      std::string old = start(f);
      f.change();
      chmod(f.name, c.file);
      chmod(dir().c_str(), c.folder);
      auto save_as_user = [&] {
        // Root may write anything; the save runs as an ordinary user.
        if (geteuid() == 0 && (setresgid(65534, 65534, 65534) || setresuid(65534, 65534, 65534)))
          _exit(2);
        f.save();
        _exit(0);
      };
      EXPECT_EXIT(save_as_user(), ::testing::ExitedWithCode(0),
                  std::string("^Not saved: ") + f.name + ": Permission denied\n$");
      chmod(dir().c_str(), 0700);
      EXPECT_EQ(read_file(f.name), old);
    }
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

namespace {

// Something that is no file, made under a file's name.
enum class NotAFile { folder, fifo, socket, device };

void make(NotAFile kind, const char* name) {
  switch (kind) {
    case NotAFile::folder:
      ASSERT_TRUE(std::filesystem::create_directory(name));
      break;
    case NotAFile::fifo:
      ASSERT_EQ(mkfifo(name, 0644), 0);
      break;
    case NotAFile::socket: {
      int s = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::snprintf(a.sun_path, sizeof a.sun_path, "%s", name);
      ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
      close(s);
      break;
    }
    case NotAFile::device:  // a link to one: only root may make devices
      std::filesystem::create_symlink("/dev/null", name);
      break;
  }
}

}  // namespace

TEST_F(PlayerFilesTest, WhatIsNoFileIsReadAsNoFileAndNeverReplaced) {
  const struct {
    NotAFile kind;
    const char* reason;
    std::filesystem::file_type stays;
  } kinds[] = {
      {NotAFile::folder, "Is a directory", std::filesystem::file_type::directory},
      {NotAFile::fifo, "Not a regular file", std::filesystem::file_type::fifo},
      {NotAFile::socket, "Not a regular file", std::filesystem::file_type::socket},
      {NotAFile::device, "Not a regular file", std::filesystem::file_type::character},
  };
  for (const PlayerFile& f : FILES) {
    for (const auto& k : kinds) {
      SCOPED_TRACE(std::string(f.name) + ": " + k.reason);
      start(f);
      std::filesystem::remove(f.name);
      make(k.kind, f.name);
      std::set<std::string> before = files();
      // A FIFO with nobody at its other end would hold an open for ever.
      std::string err = stderr_of(f.read);
      EXPECT_TRUE(f.defaults());
      f.change();
      err += stderr_of(f.save);
      EXPECT_NE(err, "");
      for (const std::string& l : lines_of(err))
        EXPECT_EQ(l, std::string("Not saved: ") + f.name + ": " + k.reason);
      EXPECT_EQ(std::filesystem::status(f.name).type(), k.stays);
      EXPECT_EQ(files(), before) << "nothing left beside it";
    }
  }
}

TEST_F(PlayerFilesTest, ASaveThroughALinkReplacesTheFileItNames) {
  std::filesystem::create_directory("shared");
  for (const PlayerFile& f : FILES) {
    SCOPED_TRACE(f.name);
    std::string old = start(f);
    std::string target = std::string("shared/") + f.name;
    std::filesystem::rename(f.name, target);
    std::filesystem::create_symlink(target, f.name);
    f.change();
    EXPECT_EQ(stderr_of(f.save), "");
    EXPECT_TRUE(std::filesystem::is_symlink(f.name));
    EXPECT_EQ(std::filesystem::read_symlink(f.name), target);
    EXPECT_NE(read_file(target), old);
    EXPECT_EQ(read_file(target).size(), old.size());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("shared"), {}), 1);

    // A link to a file not yet there makes it; links that go round fail.
    std::filesystem::remove(target);
    f.save();
    EXPECT_TRUE(std::filesystem::is_symlink(f.name));
    EXPECT_EQ(read_file(target).size(), old.size());
    std::filesystem::remove(f.name);
    std::filesystem::create_symlink(std::string(f.name) + ".b", f.name);
    std::filesystem::create_symlink(f.name, std::string(f.name) + ".b");
    EXPECT_EQ(stderr_of(f.save), std::string("Not saved: ") + f.name + ": Too many levels of symbolic links\n");
    std::filesystem::remove(f.name);
    std::filesystem::remove(std::string(f.name) + ".b");
    std::filesystem::remove(target);
  }
}

TEST_F(PlayerFilesTest, AFullDiskKeepsTheFileAndSaysWhy) {
  // A tiny memory disk for the folder, where the test may mount one.
  std::filesystem::create_directory("disk");
  if (mount("fizzpop-test", "disk", "tmpfs", 0, "size=32k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << strerror(errno)
                 << "); AFailedWriteLeavesThePreviousFileWhole fills the disk with a file-size limit";
  struct Unmount {
    std::string folder;
    ~Unmount() {  // also when an assertion ends the test early
      if (chdir(folder.c_str()) == 0) umount("disk");
    }
  } unmount{dir()};
  ASSERT_EQ(chdir("disk"), 0);
  for (const PlayerFile& f : FILES) {
    SCOPED_TRACE(f.name);
    std::string old = start(f);
    // Fill the rest of the disk.
    std::ofstream("filler", std::ios::binary) << std::string(64 * 1024, 'x');
    f.change();
    EXPECT_EQ(stderr_of(f.save), std::string("Not saved: ") + f.name + ": No space left on device\n");
    EXPECT_EQ(read_file(f.name), old);
    std::filesystem::remove("filler");
    std::filesystem::remove(f.name);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 0) << "nothing left";
}
