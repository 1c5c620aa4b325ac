// SPDX-License-Identifier: GPL-3.0-or-later
// mkdata's sound effects: WAV files and their manifest to the database
// that the game loads.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "resources/db.h"
#include "resources/emm.h"
#include "support/sound.h"

namespace {

// The built mkdata tool, run as a separate process.
const std::string kMkdata = std::string(FIZZPOP_BINARY_DIR) + "/tools/mkdata";

class MkdataSounds : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    assets_ = dir() + "/assets";
    std::filesystem::create_directories(assets_ + "/sound");
  }
  // An 8-bit PCM WAV file; a LIST chunk first, as some editors write.
  void wav(const std::string& name, const Bytes& samples, uint32_t rate = 11025,
           uint16_t channels = 1, uint16_t bits = 8) {
    auto word = [](Bytes& b, uint32_t v, int n) {
      for (int i = 0; i < n; i++) b.push_back(uint8_t(v >> (8 * i)));
    };
    Bytes b = {'R', 'I', 'F', 'F'};
    // RIFF size: 4 for "WAVE", 18 for the LIST chunk (8 of header, 9 of body, 1 pad), 24 for "fmt
    // " with its 16-byte body, 8 for the data header, then the samples.
    word(b, uint32_t(4 + 18 + 24 + 8 + samples.size()), 4);
    for (char c : std::string("WAVELIST")) b.push_back(uint8_t(c));
    // An odd 9-byte body, so the pad byte below must be skipped by a reader to find "fmt ".
    word(b, 9, 4);
    for (char c : std::string("INFOabcd\0", 9)) b.push_back(uint8_t(c));
    b.push_back(0);  // padding to an even size
    for (char c : std::string("fmt ")) b.push_back(uint8_t(c));
    word(b, 16, 4);
    word(b, 1, 2);
    word(b, channels, 2);
    word(b, rate, 4);
    // Byte rate: 11025 * 1 * 8 / 8 = 11025 for the default mono 8-bit file.
    word(b, rate * channels * bits / 8, 4);
    word(b, uint32_t(channels * bits / 8), 2);
    word(b, bits, 2);
    for (char c : std::string("data")) b.push_back(uint8_t(c));
    word(b, uint32_t(samples.size()), 4);
    b.insert(b.end(), samples.begin(), samples.end());
    write_bytes(assets_ + "/sound/" + name, b);
  }
  void manifest(const std::string& text) {
    write_bytes(assets_ + "/sound/fpsfx.manifest", Bytes(text.begin(), text.end()));
  }
  int mkdata() {
    int rc =
        std::system((kMkdata + " " + assets_ + " " + dir() + " 2>" + dir() + "/stderr").c_str());
    std::ifstream in(dir() + "/stderr");
    err_ = std::string(std::istreambuf_iterator<char>(in), {});
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }

  std::string assets_, err_;
};

TEST_F(MkdataSounds, BuildsADatabaseTheGameLoads) {
  // ramp steps between 68 and 188 every 100 samples with a 0..2 ripple; noise comes from a linear
  // congruential sequence; tiny holds just three samples.
  Bytes ramp(3000), noise(2000), tiny = {128, 200, 56};
  for (size_t i = 0; i < ramp.size(); i++)
    ramp[i] = uint8_t(128 + 60 * ((i / 100) % 2 ? 1 : -1) + i % 3);
  uint32_t r = 1;
  for (uint8_t& b : noise) b = uint8_t((r = r * 1103515245 + 12345) >> 16);
  wav("ramp.wav", ramp);
  wav("noise.wav", noise);
  wav("tiny.wav", tiny);
  // Comment lines, a blank line, a comment after a record and runs of spaces must all parse; the
  // numbers 40, 7 and 300 leave gaps.
  manifest(
      "# effects\n\n40 ramp.wav  rise  2   # a comment after a record\n7 noise.wav hiss 0\n"
      "300 tiny.wav t 9\n");
  ASSERT_EQ(mkdata(), 0) << err_;

  std::ifstream in(dir() + "/fpsfx.dbk", std::ios::binary);
  std::string key((std::istreambuf_iterator<char>(in)), {});
  // The key file opens with a description ended by 0x1A within its first 80 bytes.
  ASSERT_LT(key.find('\x1A'), 80u);
  EXPECT_NE(key.find("rise,@40,"), std::string::npos) << key;
  EXPECT_NE(key.find(",1,11025,i2\r\n"), std::string::npos)
      << key;  // the smooth one is delta-coded
  EXPECT_NE(key.find("hiss,@7,0,2000,0,11025,i0\r\n"), std::string::npos) << key;  // noise is not

  emm_initialize();
  Db db = {};
  ASSERT_EQ(db_load(&db, "fpsfx", ATNUM | TRYEMM | TOSIGNED | KEEPNAMES), 0);
  // 301 is the highest effect number, 300, plus one: entries are indexed by number, gaps included.
  EXPECT_EQ(db.count, 301);
  for (auto [n, want] : {std::pair{40, &ramp}, {7, &noise}, {300, &tiny}}) {
    uint32_t size = 0;
    uint8_t* p = db_lock(&db, uint16_t(n), &size, 0);
    ASSERT_NE(p, nullptr) << n;
    ASSERT_EQ(size, want->size());
    // Loaded with TOSIGNED, each sample plus 128 must give back the WAV's unsigned byte, even for
    // the delta-coded ramp.
    for (uint32_t i = 0; i < size; i++) ASSERT_EQ(uint8_t(p[i] + 128), (*want)[i]) << n << " " << i;
    db_unlock(&db);
  }
  EXPECT_STREQ(name_of(&db, 40), "rise");
  // lclass carries the manifest's CLASS column, 9 for tiny.wav.
  EXPECT_EQ(db.entries[300].lclass, 9);
}

TEST_F(MkdataSounds, NamesTheBrokenSource) {
  wav("ok.wav", Bytes(100, 128));
  // Each of these three differs from ok.wav in one format field: rate, channels or bits.
  wav("fast.wav", Bytes(100, 128), 22050);
  wav("stereo.wav", Bytes(100, 128), 11025, 2);
  wav("wide.wav", Bytes(100, 128), 11025, 1, 16);
  // Thirty bytes with no RIFF header.
  write_bytes(assets_ + "/sound/junk.wav", Bytes(30, 'x'));
  struct Case {
    std::string manifest, message;
  } cases[] = {
      {"1 ok.wav a\n", "fpsfx.manifest:1: expected NUMBER FILE NAME CLASS"},
      {"1 ok.wav a 0 extra\n", "fpsfx.manifest:1: expected NUMBER FILE NAME CLASS"},
      {"# ok\n1 ok.wav a 0\n1 ok.wav b 0\n", "fpsfx.manifest:3: effect number used twice"},
      {"10000 ok.wav a 0\n", "fpsfx.manifest:1: effect number out of range"},
      {"1 ok.wav a 256\n", "fpsfx.manifest:1: class out of range"},
      {"1 ok.wav a,b 0\n", "fpsfx.manifest:1: NAME must be short and hold no ','"},
      {"1 nosuch.wav a 0\n", "nosuch.wav: cannot read"},
      {"1 junk.wav a 0\n", "junk.wav: not a WAV file"},
      {"1 fast.wav a 0\n", "fast.wav: must be 8-bit unsigned mono PCM at 11025 Hz"},
      {"1 stereo.wav a 0\n", "stereo.wav: must be 8-bit unsigned mono PCM at 11025 Hz"},
      {"1 wide.wav a 0\n", "wide.wav: must be 8-bit unsigned mono PCM at 11025 Hz"},
  };
  for (const Case& c : cases) {
    manifest(c.manifest);
    EXPECT_EQ(mkdata(), 1) << c.manifest;
    EXPECT_NE(err_.find(c.message), std::string::npos) << err_;
    // The message is a single line ending in its newline.
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << "one line: " << err_;
  }
}

}  // namespace
