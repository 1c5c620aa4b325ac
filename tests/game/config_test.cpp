// SPDX-License-Identifier: GPL-3.0-or-later
// The settings record and its file: defaults, what a load accepts, and the
// file the exit writes.
#include "game/config.h"

#include <cstring>
#include <fstream>

#include "support/module_test.h"

namespace {

void put16(std::string& r, size_t off, uint16_t v) {
  r[off] = char(v & 0xFF);
  r[off + 1] = char(v >> 8);
}

void put_chunk(std::string& r, size_t off, const char* tag, uint16_t size) {
  memcpy(&r[off], tag, 4);
  put16(r, off + 4, size);
}

// The nine tags with their sizes, at their offsets.
std::string stamped(std::string r = std::string(698, '\0')) {
  put_chunk(r, 0, "VCFG", 698);
  put_chunk(r, 6, "VDEO", 12);
  put_chunk(r, 18, "SOUN", 16);
  put_chunk(r, 34, "KEY1", 18);
  put_chunk(r, 52, "KEY2", 18);
  put_chunk(r, 70, "MOUS", 22);
  put_chunk(r, 92, "DIRS", 406);
  put_chunk(r, 498, "FLAG", 134);
  put_chunk(r, 632, "JOYS", 66);
  return r;
}

// The default record, byte for byte.
std::string defaults() {
  std::string r = stamped();
  put16(r, 24, 1);  // audio flags: effects on
  const uint16_t keys[6] = {0x4B, 0x4D, 0x48, 0x50, 0x38, 0x1D};
  for (int i = 0; i < 6; i++) put16(r, 40 + 2 * i, keys[i]);
  put16(r, 624, 1);
  return r;
}

void write(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

}  // namespace

class ConfigTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    start();
  }
  // A fresh machine and the settings module as at program start.
  void start() {
    boot();
    cfg_state_reset();
    cfg_setname("fizzpop.cfg");
  }
  // Loads as the start-up does, lets check look at the record, then exits
  // the way the program does; returns the file the exit hook left.
  std::string run(const std::function<void()>& check = [] {}) {
    DosExit e = run_to_exit([&] {
      cfg_initonce();
      check();
      dos_exit(0);
    });
    EXPECT_EQ(e.status, 0);
    return read_file("fizzpop.cfg");
  }
};

TEST_F(ConfigTest, NoFileGivesTheDefaultsAndTheExitWritesThem) {
  std::string file = run([] {
    EXPECT_EQ(cfg_record.mouse_sens, 0);
    EXPECT_EQ(cfg_record.game_mode, 0);
    EXPECT_EQ(cfg_record.audio_flags, 1);
  });
  ASSERT_EQ(file.size(), 698u);
  EXPECT_EQ(file.substr(0, 6), std::string("VCFG\xBA\x02", 6));
  EXPECT_EQ(file, defaults());
}

TEST_F(ConfigTest, LoadKeepsAValidFileAndResetsABadOne) {
  std::string custom = defaults();
  put16(custom, 24, 6);  // audio flags
  put16(custom, 80, 2);  // mouse sensitivity
  custom[504] = 1;       // Extended mode
  custom[14] = 'v';      // video data nobody here uses
  custom[640] = 'j';     // joystick data
  std::string odd_tags = custom;
  put_chunk(odd_tags, 18, "XXXX", 99);  // only the first chunk is checked
  std::string short_one = stamped().substr(0, 30);
  put16(short_one, 24, 5);
  std::string short_saved = stamped();  // the rest stays zero, not the defaults
  put16(short_saved, 24, 5);
  std::string wrong_size = custom;
  put16(wrong_size, 4, 697);
  std::string wrong_tag = custom;
  wrong_tag[3] = 'X';

  const struct {
    const char* what;
    std::string file, saved;
  } cases[] = {
      {"valid", custom, custom},
      {"later tags wrong", odd_tags, custom},
      {"longer than the record", custom + std::string(300, 'z'), custom},
      {"short but valid", short_one, short_saved},
      {"size field 697", wrong_size, defaults()},
      {"wrong tag", wrong_tag, defaults()},
      {"empty", "", defaults()},
      {"three bytes", "VCF", defaults()},
  };
  for (auto& c : cases) {
    start();
    write("fizzpop.cfg", c.file);
    EXPECT_EQ(run(), c.saved) << c.what;
  }
}

TEST_F(ConfigTest, StartUpAcceptsOnlySensitivitiesZeroToTwo) {
  const struct {
    int16_t stored, used;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {7, 0}, {-1, 0}, {-32768, 0}};
  for (auto& c : cases) {
    start();
    std::string file = defaults();
    put16(file, 80, uint16_t(c.stored));
    write("fizzpop.cfg", file);
    std::string saved = run([&] {
      cfg_check_mouse();
      EXPECT_EQ(cfg_record.mouse_sens, c.used) << c.stored;
    });
    EXPECT_EQ(uint8_t(saved[80]), c.used) << c.stored;
  }
}

TEST_F(ConfigTest, ALongFileNameIsCutToItsBuffer) {
  std::string longname(150, 'n');
  cfg_setname(longname.c_str());
  run();
  EXPECT_EQ(read_file(longname.substr(0, 99)), defaults());
}
