// The dialogs in the running program, headless: the exit confirmation on
// Esc during a game and the F5 audio menu, with the settings file they
// leave and shots of both.
#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/machine.h"

#ifdef FIZZPOP_EXE

namespace {

namespace fs = std::filesystem;

const char* const TITLE_READY = "wait 130\n";  // logo, start-up and the title's fade-in
const char* const PLAYING = "key enter\nwait 30\n";  // the play field, waiting for the first wave
const char* const ON_TITLE = "mouse to 320 100\nwait 2\n";  // the title's pointer in the middle

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A shot as 0xRRGGBB per pixel, 320 x 200; empty when it cannot be read.
std::vector<uint32_t> read_shot(const std::string& path) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  if (image.width != 320 || image.height != 200) return {};
  std::vector<uint32_t> out;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    out.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
  return out;
}

struct Box {
  int x, y, w, h;
  bool has(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

const Box NOWHERE = {0, 0, 0, 0};
// The buckets at the start of a game, which shimmer from frame to frame.
const Box BUCKETS = {136, 130, 48, 50};

// Pixels that differ between two shots: inside the box and outside it,
// leaving out what moves by itself.
struct Changes {
  int inside = 0, outside = 0;
};

Changes changes(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Box& box,
                const Box& lively) {
  Changes c;
  for (int i = 0; i < 64000; i++) {
    int x = i % 320, y = i / 320;
    if (a[i] == b[i] || lively.has(x, y)) continue;
    (box.has(x, y) ? c.inside : c.outside)++;
  }
  return c;
}

struct Outcome {
  int status = -1;
  std::string out;
};

class DialogsScenario : public MachineTest {
 protected:
  // Runs the program in a copy of the data folder, shots in the test's folder.
  Outcome run(const std::string& script) {
    folder_ = dir() + "/game";
    fs::remove_all(folder_);  // each run starts from the data alone
    fs::create_directories(folder_);
    for (const auto& f : fs::directory_iterator(FIZZPOP_DATA_DIR))
      fs::copy_file(f.path(), folder_ + "/" + f.path().filename().string(),
                    fs::copy_options::overwrite_existing);
    std::ofstream(dir() + "/input.script") << script;
    std::vector<std::string> env = {
        std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : ""),
        "FIZZPOP_SCRIPT=" + dir() + "/input.script",
        "FIZZPOP_SHOTS=" + dir(),
        "FIZZPOP_EPOCH=946728000",
        "TZ=UTC",
        "_DEBUG=5",
    };
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);

    const std::string out = dir() + "/stdout";
    pid_t pid = fork();
    if (pid == 0) {
      int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(o, 1);
      dup2(o, 2);
      if (chdir(folder_.c_str()) != 0) _exit(126);
      char* argv[] = {const_cast<char*>(FIZZPOP_EXE), nullptr};
      execve(FIZZPOP_EXE, argv, envp.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Outcome r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(out);
    return r;
  }

  std::string file(const std::string& name) const { return slurp(folder_ + "/" + name); }
  std::vector<uint32_t> shot(const std::string& name) const { return read_shot(dir() + "/" + name + ".png"); }
  uint16_t audio_flags() const {
    std::string cfg = file("fizzpop.cfg");
    return cfg.size() == 698 ? uint16_t(uint8_t(cfg[24]) | uint8_t(cfg[25]) << 8) : 0xFFFF;
  }
  bool logged(const std::string& start) const {
    std::istringstream log(file("debug.out"));
    for (std::string line; std::getline(log, line);)
      if (line.rfind(start, 0) == 0) return true;
    return false;
  }

 private:
  std::string folder_;
};

const Box EXIT_BOX = {68, 68, 184, 64};
const Box AUDIO_BOX = {76, 68, 168, 64};

}  // namespace

TEST_F(DialogsScenario, EscDuringAGameThenNoGoesOnWithTheGame) {
  // The wave waits for the mouse button, so the field stands still until
  // the button after the No starts it.
  Outcome r = run(std::string(TITLE_READY) + PLAYING +
                  "shot playing\nkey esc\nwait 10\nshot exit_confirmation\n"
                  "key n\nwait 10\nshot back\nmouse down left\nwait 20\nmouse up left\n"
                  "key esc\nwait 10\nkey y\nwait 20\nkey space\nwait 10\n");
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<uint32_t> playing = shot("playing"), asked = shot("exit_confirmation"), back = shot("back");
  ASSERT_FALSE(playing.empty());
  ASSERT_FALSE(asked.empty());
  ASSERT_FALSE(back.empty());
  Changes shown = changes(playing, asked, EXIT_BOX, BUCKETS);
  EXPECT_GT(shown.inside, 184 * 64 / 2);
  EXPECT_EQ(shown.outside, 0);
  // All gone, and the buckets where they were, though the dialog's pointer
  // went to its No button.
  Changes left = changes(playing, back, EXIT_BOX, BUCKETS);
  EXPECT_EQ(left.inside + left.outside, 0);
  EXPECT_TRUE(logged("Starting new wave"));  // the game went on after the No
}

TEST_F(DialogsScenario, EscThenYesSaysGoodbyeWithTheSettingsSaved) {
  Outcome r = run(std::string(TITLE_READY) + "key b\n" + PLAYING +
                  "key esc\nwait 10\nkey y\nwait 20\nshot goodbye\nkey space\nwait 10\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(slurp(dir() + "/goodbye.txt").find("Thank you for playing Fizzpop!!"), std::string::npos);
  std::string cfg = file("fizzpop.cfg");
  ASSERT_EQ(cfg.size(), 698u);
  EXPECT_EQ(cfg[80], 1);  // sensitivity B, set before the game
}

TEST_F(DialogsScenario, AudioMenuEntriesAreSavedAtExit) {
  struct Case {
    const char* where;  // what leads to F5: on the title, the pointer goes under the box
    const char* key;
    uint16_t word;
    Box lively;
  } cases[] = {
      {ON_TITLE, "0", 2, NOWHERE},
      {ON_TITLE, "1", 5, NOWHERE},
      {PLAYING, "2", 3, BUCKETS},
      {PLAYING, "3", 1, BUCKETS},
      {PLAYING, "esc", 1, BUCKETS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.where) + c.key);
    Outcome r = run(std::string(TITLE_READY) + c.where +
                    "shot before\nkey f5\nwait 10\nshot audio_menu\nkey " + c.key +
                    "\nwait 20\nshot after\nkey esc\nwait 10\nkey y\nwait 20\nkey space\nwait 10\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(audio_flags(), c.word);
    std::vector<uint32_t> before = shot("before"), menu = shot("audio_menu"), after = shot("after");
    ASSERT_FALSE(menu.empty());
    Changes shown = changes(before, menu, AUDIO_BOX, c.lively);
    EXPECT_GT(shown.inside, 168 * 64 / 2);
    EXPECT_EQ(shown.outside, 0);
    Changes left = changes(before, after, AUDIO_BOX, c.lively);
    EXPECT_EQ(left.inside + left.outside, 0);
  }
}

#endif
