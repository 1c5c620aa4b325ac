// SPDX-License-Identifier: GPL-3.0-or-later
// The game's own sound data as mkdata built it: every effect the game
// plays is there, and the sounds that meet in play do not clip.
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "resources/db.h"
#include "resources/emm.h"
#include "support/sound.h"

namespace {

const std::string kData = FIZZPOP_DATA_DIR;

class SoundData : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // The name is cut at its first dot, so the files are read from here.
    for (const char* f : {"fpsfx.dbk", "fpsfx.dbo"})
      std::filesystem::copy_file(kData + "/" + f, dir() + "/" + f);
    emm_initialize();
    ASSERT_EQ(db_load(&db, "fpsfx", ATNUM | TRYEMM | TOSIGNED), 0);
  }
  std::vector<int> samples(uint16_t n) {
    uint32_t size = 0;
    const int8_t* p = reinterpret_cast<const int8_t*>(db_lock(&db, n, &size, 0));
    if (p == nullptr) return {};
    std::vector<int> out(p, p + size);
    db_unlock(&db);
    return out;
  }
  static int peak(const std::vector<int>& s) {
    int m = 0;
    for (int v : s) m = std::max(m, std::abs(v));
    return m;
  }
  Db db = {};
};

TEST_F(SoundData, EveryEffectTheGamePlaysIsThere) {
  std::vector<uint16_t> numbers = {10, 15, 20, 21, 30, 35, 40};
  for (uint16_t n = 100; n < 124; n++) numbers.push_back(n);
  for (uint16_t n : numbers) {
    EXPECT_EQ(db_has(&db, n), 1) << n;
    std::vector<int> s = samples(n);
    EXPECT_GT(s.size(), 100u) << n;
    EXPECT_GT(peak(s), 16) << n << " is nearly silent";
    EXPECT_LE(std::abs(s.front()) + std::abs(s.back()), 4) << n << " starts or ends with a click";
  }
  // Catches and drops come every few frames: they must be short.
  for (uint16_t n : {20, 21, 30}) EXPECT_LT(samples(n).size(), 11025u / 2) << n;
}

TEST_F(SoundData, SoundsThatMeetInPlayDoNotClip) {
  // A catch, or a drop, with the bomber's voice at any moment.
  for (uint16_t short_one : {20, 21, 30})
    for (uint16_t taunt = 100; taunt < 124; taunt++)
      EXPECT_LE(peak(samples(short_one)) + peak(samples(taunt)), 127) << short_one << "+" << taunt;
  // A catch that earns a bucket starts the jingle on the same sample.
  std::vector<int> jingle = samples(40);
  for (uint16_t c : {20, 21}) {
    std::vector<int> s = samples(c);
    for (size_t i = 0; i < std::min(s.size(), jingle.size()); i++) {
      ASSERT_GE(s[i] + jingle[i], -128) << c << " at " << i;
      ASSERT_LE(s[i] + jingle[i], 127) << c << " at " << i;
    }
  }
}

}  // namespace
