// SPDX-License-Identifier: GPL-3.0-or-later
// module_test.h -- a fresh machine and the game's modules as they are at
// program start.
//
// The machine resets its devices at every boot, but module state lives in
// the game's own files; this fixture puts every module back to its start as
// well (support/modules.h), after SetUp and after every boot() a test makes.
#pragma once

#include <fstream>
#include <string>

#include "diag/abort.h"
#include "diag/debug.h"
#include "game/bomber.h"
#include "game/buckets.h"
#include "game/config.h"
#include "game/game_main.h"
#include "game/play.h"
#include "game/title.h"
#include "graphics/artlist.h"
#include "graphics/cursor.h"
#include "graphics/display.h"
#include "graphics/lzss.h"
#include "graphics/picture.h"
#include "graphics/screen.h"
#include "halloffame/hiscs_file.h"
#include "halloffame/hiscs_screen.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "input/mouse.h"
#include "input/tick.h"
#include "resources/brk.h"
#include "resources/db.h"
#include "resources/emm.h"
#include "sound/blaster.h"
#include "sound/mixer.h"
#include "sound/settings.h"
#include "sound/sfx.h"
#include "support/machine.h"
#include "support/modules.h"
#include "support/program.h"
#include "text/console.h"
#include "text/filevue.h"
#include "text/popup.h"

class ModuleTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    modules_reset();
  }

  void boot(const std::map<std::string, std::string>& env = {}) {
    MachineTest::boot(env);
    modules_reset();
  }

  // Boots with an input script for the headless host (commands as in the
  // script files: "wait 3", "key esc", ...).
  void boot_script(const std::string& script, std::map<std::string, std::string> env = {}) {
    std::ofstream(dir() + "/input.script") << script;
    env["FIZZPOP_SCRIPT"] = dir() + "/input.script";
    boot(env);
  }

  static std::string read_file(const std::string& path) { return slurp(path); }
};
