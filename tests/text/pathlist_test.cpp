// SPDX-License-Identifier: GPL-3.0-or-later
// Search paths: lists, DOS path normalising, finding and making along them.
#include "text/pathlist.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/machine.h"

namespace fs = std::filesystem;

namespace {

// pathlist_next takes no arguments, so pathlist_start must come first to set the list it walks;
// the loop stops on the first null.
std::vector<std::string> walk(const char* list) {
  std::vector<std::string> out;
  pathlist_start(list);
  while (const char* d = pathlist_next()) out.push_back(d);
  return out;
}

// Parent folders are made first so nested paths such as Lib/Deep/Fonts/X.VTF can be written.
void touch(const std::string& path) {
  if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << "x";
}

}  // namespace

class PathListTest : public MachineTest {};

TEST_F(PathListTest, FixMakesBackslashesSingleAndLowerCase) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"A://Games/FONTS", "a:\\games\\fonts"},
      {"\\\\\\x\\\\y\\", "\\x\\y\\"},
      {"Already\\fine.VTF", "already\\fine.vtf"},
      {"", ""},
  };
  for (auto& c : cases) {
    char buf[64];
    std::strcpy(buf, c.in);
    path_fix(buf);
    EXPECT_STREQ(buf, c.out) << c.in;
  }
}

TEST_F(PathListTest, ListsSplitAtSemicolons) {
  using V = std::vector<std::string>;
  EXPECT_EQ(walk("\"c:\\a;d:\\b\""), (V{"c:\\a", "d:\\b"}));
  // Empty entries are kept, the one after a trailing semicolon too.
  EXPECT_EQ(walk("a;;b;"), (V{"a", "", "b", ""}));
  EXPECT_EQ(walk("\"a;\"b\""), (V{"a", "\"b"}));  // quotes come off the whole list only
  EXPECT_EQ(walk("\""), (V{""}));
  EXPECT_EQ(walk(""), (V{""}));

  // The x entry comes back whole but only 8 y's follow it, so the list is cut as a whole 129
  // characters in, not entry by entry.
  std::string long_list = std::string(120, 'x') + ";" + std::string(79, 'y');
  EXPECT_EQ(walk(long_list.c_str()), (V{std::string(120, 'x'), std::string(8, 'y')}));
  EXPECT_EQ(pathlist_next(), nullptr);
}

TEST_F(PathListTest, JoinNormalisesAndStaysInsideItsBuffer) {
  char out[16];
  // "c:\fonts\big.vt" is 15 characters plus the NUL, filling all 16 bytes: the join is cut to the
  // buffer.
  path_join(out, sizeof out, "C:/Fonts", "Big.VTF");
  EXPECT_STREQ(out, "c:\\fonts\\big.vt");
  char roomy[64];
  // A folder that already ends in a backslash doesn't get a second one.
  path_join(roomy, sizeof roomy, "dir\\", "x");
  EXPECT_STREQ(roomy, "dir\\x");
}

TEST_F(PathListTest, FindLooksHereThenAlongTheList) {
  touch("here.dat");
  touch("Lib/Deep/Fonts/X.VTF");
  const char* name = "here.dat";
  // A name found where it stands comes back as the very pointer passed in.
  EXPECT_EQ(path_find(name, "c:\\f"), name);  // the caller's own text

  EXPECT_STREQ(path_find("fonts\\x.vtf", "c:\\f"), "c:\\f\\x.vtf");
  EXPECT_STREQ(path_find("fonts\\x.vtf", "nowhere;LIB/deep\\FONTS;c:\\f"),
               "lib\\deep\\fonts\\x.vtf");
  EXPECT_STREQ(path_find("fonts\\x.vtf", nullptr), "fonts\\x.vtf");
  // The empty entry after ';' joins to "\x.vtf", and when nothing exists that last candidate is
  // returned.
  EXPECT_STREQ(path_find("x.vtf", "nowhere;"), "\\x.vtf");  // the last path tried

  boot({{"MYFONTS", "lib\\deep\\fonts"}});
  EXPECT_STREQ(path_find_env("X.vtf", "MYFONTS"), "lib\\deep\\fonts\\x.vtf");
  // An unset variable leaves the name as given, capitals included.
  EXPECT_STREQ(path_find_env("X.vtf", "UNSET"), "X.vtf");
}

TEST_F(PathListTest, MkdirsMakesEveryFolderAlongThePath) {
  fs::create_directory("Data");
  // The existing Data folder is matched whatever its case, and the doubled backslash counts as one
  // separator.
  path_mkdirs("data/Save\\\\Slot1");
  EXPECT_TRUE(fs::is_directory("Data/save/slot1"));
  EXPECT_FALSE(fs::exists("data")) << "a second folder beside Data";

  std::string too_long = "long\\" + std::string(130, 'z');
  path_mkdirs(too_long.c_str());
  EXPECT_FALSE(fs::exists("long")) << "a folder made for a path that was cut";
}

TEST_F(PathListTest, FopenFindsDosNamesOnTheHost) {
  touch("Art/Title.LCR");
  // A lower-case DOS name with backslashes opens the host file stored as Art/Title.LCR.
  FILE* fp = path_fopen("art\\title.lcr", "rb");
  ASSERT_NE(fp, nullptr);
  std::fclose(fp);
  EXPECT_EQ(path_fopen("art\\missing.lcr", "rb"), nullptr);
}
