// A program on the machine, run headless with an input script: the
// machine's self-test, built as a program of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/machine.h"

namespace {

const std::string kSelfTest = std::string(FIZZPOP_BINARY_DIR) + "/tests/selftest_driver";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the program with only these variables (and PATH); its standard
// output and error go to files.  Returns the exit status.
int run_program(const std::map<std::string, std::string>& vars, const std::string& out,
                const std::string& err) {
  std::vector<std::string> env = {std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "")};
  for (auto& [k, v] : vars) env.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    char* argv[] = {const_cast<char*>(kSelfTest.c_str()), nullptr};
    execve(kSelfTest.c_str(), argv, envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  uint32_t at(int x, int y) const {
    const uint8_t* p = &rgb[(y * w + x) * 3];
    return uint32_t(p[0]) << 16 | p[1] << 8 | p[2];
  }
};

Picture read_png(const std::string& path) {
  Picture pic;
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return pic;
  img.format = PNG_FORMAT_RGB;
  pic.rgb.resize(PNG_IMAGE_SIZE(img));
  if (png_image_finish_read(&img, nullptr, pic.rgb.data(), 0, nullptr)) {
    pic.w = int(img.width);
    pic.h = int(img.height);
  }
  return pic;
}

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
  int run(const std::string& shots) {
    std::ofstream(dir() + "/script.txt") << script;
    mkdir(shots.c_str(), 0755);
    return run_program({{"FIZZPOP_SCRIPT", dir() + "/script.txt"},
                        {"FIZZPOP_SHOTS", shots},
                        {"FIZZPOP_EPOCH", "946728000"},
                        {"TZ", "UTC"}},
                       shots + "/stdout", shots + "/stderr");
  }
};

TEST_F(ScenarioTest, SelfTestShowsBothScreensAndEnds) {
  std::string a = dir() + "/a";
  ASSERT_EQ(run(a), 0) << slurp(a + "/stderr");

  Picture gfx = read_png(a + "/gfx.png");
  ASSERT_EQ(gfx.w, 320);
  ASSERT_EQ(gfx.h, 200);
  EXPECT_EQ(gfx.at(85, 29), 0xAA0000u);   // palette square 4, red
  EXPECT_EQ(gfx.at(50, 50), 0xFFFFFFu);   // the pointer at driver position 100,50
  EXPECT_FALSE(std::ifstream(a + "/gfx.txt").good());

  Picture text = read_png(a + "/text.png");
  EXPECT_EQ(text.w, 640);
  EXPECT_EQ(text.h, 400);
  std::ifstream dump(a + "/text.txt");
  std::vector<std::string> rows;
  for (std::string line; std::getline(dump, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[0].rfind("Machine self-test: text mode 80x25", 0), 0u);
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
  std::ofstream(dir() + "/bad.txt") << "wait 1\nshot early\npress f1\n";
  int status = run_program({{"FIZZPOP_SCRIPT", dir() + "/bad.txt"}, {"FIZZPOP_SHOTS", dir()}},
                           dir() + "/out", dir() + "/err");
  EXPECT_EQ(status, 2);
  std::string err = slurp(dir() + "/err");
  EXPECT_NE(err.find("bad.txt:3: unknown command 'press': press f1"), std::string::npos) << err;
  EXPECT_FALSE(std::ifstream(dir() + "/early.png").good());
  EXPECT_EQ(slurp(dir() + "/out"), "");
}
