// SPDX-License-Identifier: GPL-3.0-or-later
// mkdata's help text: readme.txt to the data folder with CR LF line ends,
// and the slips it refuses.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/module_test.h"

namespace {

// The built mkdata tool, run as a separate process.
const std::string kMkdata = std::string(FIZZPOP_BINARY_DIR) + "/tools/mkdata";

class MkdataHelpText : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    std::filesystem::create_directories(dir() + "/assets");
    std::filesystem::create_directories(dir() + "/data");
  }
  // The readme is written in binary so its own line ends reach mkdata unchanged; stderr lands in
  // err_, and a process that didn't exit normally gives -1.
  int mkdata(const std::string& readme) {
    std::ofstream(dir() + "/assets/readme.txt", std::ios::binary) << readme;
    std::string cmd = kMkdata + " " + dir() + "/assets " + dir() + "/data 2>" + dir() + "/stderr";
    int rc = std::system(cmd.c_str());
    err_ = read_file(dir() + "/stderr");
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::string built() const { return read_file(dir() + "/data/readme.txt"); }

  std::string err_;
};

}  // namespace

TEST_F(MkdataHelpText, LinesEndInCrLf) {
  // Both LF and CR LF become CR LF, and a last line without an ending gets none added.
  ASSERT_EQ(mkdata("one\ntwo\r\n\tthree\n\nlast"), 0) << err_;
  EXPECT_EQ(built(), "one\r\ntwo\r\n\tthree\r\n\r\nlast");

  // 80 columns fit, with a tab counted to its stop.
  std::string widest = "\t" + std::string(76, 'x') + "\n" + std::string(80, 'y') + "\n";
  // Tab stops every 4 columns fit both this and the slip below: a tab plus 76 is 80 columns, two
  // tabs plus 73 is 81.
  ASSERT_EQ(mkdata(widest), 0) << err_;
}

TEST_F(MkdataHelpText, SlipsStopTheBuild) {
  struct Case {
    std::string text, message;
  };
  for (const Case& c : {Case{"ok\n" + std::string(81, 'x') + "\n", "readme.txt:2: wider than 80 columns"},
                        {"ok\nok\n\t\t" + std::string(73, 'x'), "readme.txt:3: wider than 80 columns"},
                        {"caf\xc3\xa9\n", "readme.txt:1: not a printable ASCII character"},
                        {std::string("a\0b\n", 4), "readme.txt:1: not a printable ASCII character"},
                        {"lone\rreturn\n", "readme.txt:1: not a printable ASCII character"}}) {
    SCOPED_TRACE(c.message);
    // Every slip fails the build with status 1 and names the file and line.
    EXPECT_EQ(mkdata(c.text), 1);
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
  }
}
