// SPDX-License-Identifier: GPL-3.0-or-later
// Random games: the generator is the same for a seed wherever it runs, and
// a fixed handful of seeds plays through against this build's game (the
// sanitizer build's, in that build): damaged player files, damaged data
// files with their fatal exits, machines without EMS, mouse or card, and
// the games that once found a fault.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/program.h"

#if defined(FIZZPOP_EXE)

namespace {

const std::string kRandgame = std::string(FIZZPOP_BINARY_DIR) + "/tools/randgame";

// Runs a command line; its exit status and standard output.
int run(const std::string& cmd, std::string* out) {
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  int rc = pclose(p);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

}  // namespace

TEST(RandomGames, ASeedAlwaysMakesTheSameGame) {
  std::string a, b;
  ASSERT_EQ(run(kRandgame + " --show 12345", &a), 0);
  ASSERT_EQ(run(kRandgame + " --show 12345", &b), 0);
  EXPECT_EQ(a, b);
  EXPECT_NE(a.find("\nwait "), std::string::npos);
  std::string c;
  run(kRandgame + " --show 12346", &c);
  EXPECT_NE(a, c);
}

TEST(RandomGames, AFixedHandfulPlaysThrough) {
  // 1: damaged settings and halls of fame; 5: a damaged database ends with
  // its DB error; 6: no mouse; 316: a damaged art list ends with its
  // generic error; 48, 57, 78, 84, 89 once left a screen copy in TMPDIR.
  const std::string seeds = "1 5 6 316 48 57 78 84 89";
  std::string out;
  int status = run(kRandgame + " --files " + FIZZPOP_DATA_LIST + " " + FIZZPOP_EXE + " " +
                       FIZZPOP_DATA_DIR + " " + seeds,
                   &out);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("9 games in"), std::string::npos) << out;
  EXPECT_NE(out.find("seed 5: status 140"), std::string::npos) << out;
  EXPECT_NE(out.find("seed 316: status 105"), std::string::npos) << out;
}

#endif
