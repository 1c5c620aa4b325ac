// SPDX-License-Identifier: GPL-3.0-or-later
// The game's screen copies in temporary files: however the program ends
// while a dialog holds one (the window closed, a fatal exit, a signal),
// nothing is left in TMPDIR.
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/machine.h"
#include "support/program.h"

#ifdef FIZZPOP_EXE

namespace {

namespace fs = std::filesystem;

size_t files_in(const std::string& folder) {
  return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

class ScreenCopies : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    copy_game_data(dir() + "/game");
    fs::create_directory(dir() + "/tmp");
  }
  // No EMS and little memory: a dialog keeps what it covers in a file.
  std::map<std::string, std::string> vars() const {
    return {{"TMPDIR", dir() + "/tmp"},     {"FIZZPOP_EMS_PAGES", "0"},
            {"FIZZPOP_CONV_KB", "270"},     {"FIZZPOP_EPOCH", "946728000"},
            {"FIZZPOP_MAXTICKS", "100000000"}};
  }
};

TEST_F(ScreenCopies, NoneIsLeftWhenTheWindowClosesOrAFatalExitComesInADialog) {
  const struct {
    const char* what;
    const char* script;  // the end of the script closes the window
    int status;
  } cases[] = {
      {"help viewer", "key e\nwait 40\n", 0},
      {"hall of fame", "key h\nwait 40\n", 0},
      {"audio menu", "key f5\nwait 40\n", 0},
      {"exit question", "key esc\nwait 40\n", 0},
      {"help viewer during play", "key enter\nwait 40\nkey f1\nwait 40\n", 0},
      // A help text too long for the memory left: the viewer's fatal exit.
      {"help viewer out of memory", "key e\nwait 400\n", 10},
  };
  for (const auto& c : cases) {
    if (c.status == 10) {
      std::ofstream help(dir() + "/game/readme.txt");
      for (int i = 0; i < 30000; i++) help << "A line of the help text, number " << i << "\r\n";
    }
    Outcome r = run_program({.exe = FIZZPOP_EXE,
                             .folder = dir() + "/game",
                             .script = std::string(TITLE_READY) + c.script,
                             .script_file = dir() + "/input.script",
                             .vars = vars(),
                             .output = dir() + "/stdout"});
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
    EXPECT_EQ(files_in(dir() + "/tmp"), 0u) << c.what;
  }
}

TEST_F(ScreenCopies, NoneIsLeftWhenASignalEndsTheProgramInADialog) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    std::ofstream(dir() + "/input.script") << TITLE_READY << "key h\nwait 100000000\n";
    std::vector<std::string> env = {"FIZZPOP_SCRIPT=" + dir() + "/input.script"};
    for (auto& [k, v] : vars()) env.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = FIZZPOP_EXE;
    char* argv[] = {exe.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (dir() + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, (dir() + "/game").c_str());
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The hall of fame holds its copy in a file while it waits for a key.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (files_in(dir() + "/tmp") == 0 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(files_in(dir() + "/tmp"), 1u) << sig;
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sig;
    EXPECT_EQ(files_in(dir() + "/tmp"), 0u) << sig;
  }
}

#endif
