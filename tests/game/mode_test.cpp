// SPDX-License-Identifier: GPL-3.0-or-later
// The two rule sets: what each mode operation selects, the start-up's
// choice of the stored mode, and the mode byte in the settings file.
#include "game/mode.h"

#include "game/config.h"
#include "halloffame/hiscs_file.h"
#include "support/module_test.h"

class ModeTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    fresh();
  }
  // The settings and hall-of-fame modules as at program start.
  static void fresh() {
    hiscs_state_reset();
    cfg_state_reset();
    cfg_setname("fizzpop.cfg");
  }
};

TEST_F(ModeTest, StartUpLoadsBothHallsAndKeepsTheStoredMode) {
  const struct {
    uint8_t stored, current;
    const char* path;
    uint32_t best;
  } cases[] = {{0, 0, "fpc.dat", 10000}, {1, 1, "fp.dat", 5000}, {7, 1, "fp.dat", 5000}};
  for (auto& c : cases) {
    boot();
    fresh();
    std::remove("fpc.dat");
    std::remove("fp.dat");
    cfg_reset();
    cfg_record.game_mode = c.stored;

    mode_select(mode_extended);
    mode_toggle();
    mode_toggle();
    EXPECT_EQ(mode_extended, c.current) << int(c.stored);
    EXPECT_EQ(cfg_record.game_mode, c.current);
    EXPECT_STREQ(hiscs_path, c.path);
    EXPECT_EQ(hiscs[0].score, c.best);
    EXPECT_EQ(hiscs_def_min, 100);
    EXPECT_EQ(read_file("fpc.dat").size(), 20016u);
    EXPECT_EQ(read_file("fp.dat").size(), 20016u);
  }
}

TEST_F(ModeTest, TheSettingsFileKeepsTheModeOfTheLastRun) {
  // The title screen toggles to Extended mode; the next run starts in it.
  run_to_exit([] {
    cfg_initonce();
    mode_select(mode_extended);
    mode_toggle();
    dos_exit(0);
  });
  EXPECT_EQ(read_file("fizzpop.cfg")[504], 1);

  boot();
  fresh();
  cfg_initonce();
  EXPECT_EQ(mode_extended, 1);
}
