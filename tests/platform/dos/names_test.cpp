// SPDX-License-Identifier: GPL-3.0-or-later
// DOS names on the host: separators, case, and mkdir.
#include <filesystem>
#include <fstream>
#include <string>

#include "support/machine.h"

namespace fs = std::filesystem;

class DosNamesTest : public MachineTest {};

TEST_F(DosNamesTest, NamesTakeTheHostsSpelling) {
  fs::create_directories("Games/FONTS");
  fs::create_directories("Games/fonts");  // an exact match beats another case
  fs::create_directories("Saves/B");
  fs::create_directories("Saves/b2");
  std::ofstream("Games/FONTS/Big.Vtf") << "x";
  std::ofstream("MIX") << "x";
  std::ofstream("Mix") << "x";
  // Backslashes become slashes, doubled separators collapse and a trailing one is kept. Each part
  // takes the spelling of an existing host entry matched without case. A part with no such entry
  // is kept as written.
  const struct {
    const char* dos;
    const char* host;
  } cases[] = {
      {"games\\FONTS\\big.vtf", "Games/FONTS/Big.Vtf"},
      {"games\\fonts\\big.vtf", "Games/fonts/big.vtf"},  // not there: kept as written
      {"GAMES/Fonts", "Games/FONTS"},                    // two candidates: byte order
      {"mix", "MIX"},
      {"saves\\\\b\\new\\", "Saves/B/new/"},
      {".\\games\\..\\saves", "./Games/../Saves"},
      {"", ""},
  };
  for (auto& c : cases) {
    char out[256];
    ASSERT_EQ(dos_hostpath(c.dos, out, sizeof out), 0) << c.dos;
    EXPECT_STREQ(out, c.host) << c.dos;
  }

  // The absolute prefix is left as it is and only the part after it is matched: GAMES becomes
  // Games, while fonts keeps its exact match.
  std::string abs = fs::current_path().string();
  std::string dos = abs + "\\GAMES\\fonts";
  char out[1024];
  ASSERT_EQ(dos_hostpath(dos.c_str(), out, sizeof out), 0);
  EXPECT_EQ(std::string(out), abs + "/Games/fonts");

  // Eight bytes cannot hold the eleven characters of Games/fonts and their terminator, so the call
  // fails with -1.
  char small[8];
  EXPECT_EQ(dos_hostpath("games\\fonts", small, sizeof small), -1);
}

TEST_F(DosNamesTest, MkdirMakesOneFolder) {
  EXPECT_EQ(dos_mkdir("one"), 0);
  EXPECT_TRUE(fs::is_directory("one"));
  // A second mkdir of the same name fails, and so does one whose parent does not exist.
  EXPECT_EQ(dos_mkdir("one"), -1);
  EXPECT_EQ(dos_mkdir("two/three"), -1);
}
