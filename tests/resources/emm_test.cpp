// SPDX-License-Identifier: GPL-3.0-or-later
// The EMS manager's checks and clues, its handles and their release at
// exit, and the Ctrl-Break guard.
#include "resources/emm.h"

#include <cstring>
#include <functional>

#include "diag/abort.h"
#include "platform/core/core.h"
#include "resources/brk.h"
#include "support/sound.h"

namespace {

class Emm : public SoundTest {
 protected:
  // Ctrl-C goes into the BIOS queue and reaches DOS's check at the next
  // console poll; Ctrl-Break reaches vector 1Bh from the keyboard handler.
  void ctrl(const std::string& key) {
    press("lctrl");
    tap(key);
    release("lctrl");
    settle();
    kbhit();
  }
  static uint8_t dos_break_check() {
    Regs r;
    r.x.ax = 0x3300;
    int86(0x21, r);
    return r.h.dl;
  }
};

TEST_F(Emm, WithoutADriverNothingIsSetUp) {
  boot({{"FIZZPOP_EMS_PAGES", "0"}});
  IntVec ctrl_c = getvect(0x23), ctrl_break = getvect(0x1B);
  emm_initialize();
  EXPECT_EQ(emm_ready(), 0);
  EXPECT_EQ(getvect(0x23), ctrl_c);  // no guard
  EXPECT_EQ(getvect(0x1B), ctrl_break);
  Exit e = run_to_exit([] { emm_alloc(1); });
  EXPECT_EQ(e.status, AB_EMS);
  EXPECT_EQ(e.clue, "no EMM driver");
}

TEST_F(Emm, FailedChecksEndTheProgramWithTheirClue) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    bool init;
    std::function<void()> call;
    std::string clue;
  } cases[] = {
      {"alloc before init", {}, false, [] { emm_alloc(1); }, "emm_initialize() not called"},
      {"query before init", {}, false, [] { emm_get_pages(); }, "EMM version: 00, need 30"},
      {"4.0 call on 3.2",
       {{"FIZZPOP_EMS_VERSION", "3.2"}},
       true,
       [] { emm_realloc(emm_alloc(1), 2); },
       "EMM version: 32, need 40"},
      {"freed handle",
       {},
       true,
       [] {
         int16_t h = emm_alloc(1);
         emm_free(h);
         emm_map(h, 0, 0);
       },
       "hdl not ours: 1"},
      {"handle above 127", {}, true, [] { emm_save_map(200); }, "hdl not ours: 200"},
      {"permanent handle",
       {},
       true,
       [] {
         emm_alloc(1);
         int16_t h = emm_alloc(2);
         emm_set_permanent(h);
         emm_free(h);
       },
       "EMM hdl 2 is permanent"},
  };
  for (const Case& c : cases) {
    boot(c.env);
    if (c.init) emm_initialize();
    Exit e = run_to_exit(c.call);
    EXPECT_EQ(e.status, AB_EMS) << c.what;
    EXPECT_EQ(e.clue, c.clue) << c.what;
  }
}

TEST_F(Emm, OlderDriverServesWhatItHas) {
  boot({{"FIZZPOP_EMS_VERSION", "3.2"}});
  emm_initialize();
  EXPECT_EQ(emm_get_version(), 0x32);
  // The driver writes the map at ES:DI, in the machine's memory.
  auto* map = static_cast<uint8_t*>(farmalloc(16));
  emm_get_map(map);
  EXPECT_EQ(emm_status, 0);
  EXPECT_EQ(emm_map_size(), 16);
}

TEST_F(Emm, PagesKeepTheirBytesThroughTheFrame) {
  boot({{"FIZZPOP_EMS_PAGES", "8"}});
  emm_initialize();
  ASSERT_EQ(emm_ready(), 1);
  EXPECT_EQ(emm_free_pages, 8);
  int16_t h = emm_alloc(3);
  ASSERT_GE(h, 0);
  emm_get_pages();
  EXPECT_EQ(emm_free_pages, 5);
  EXPECT_EQ(emm_handle_pages(h), 3);
  for (uint16_t page = 0; page < 3; page++) {
    emm_map(h, 0, page);
    std::memset(emm_frame_ptr(0), 'a' + page, 16384);
  }
  emm_map(h, 3, 2);
  emm_map(h, 1, 0);
  EXPECT_EQ(*static_cast<uint8_t*>(emm_frame_ptr(3)), 'c');
  EXPECT_EQ(static_cast<uint8_t*>(emm_frame_ptr(1))[16383], 'a');
  emm_map(h, 0, 3);  // past the handle's pages: the driver says so, nothing ends
  EXPECT_NE(emm_status, 0);
  EXPECT_EQ(emm_alloc(100), -1);
  EXPECT_NE(emm_status, 0);
}

TEST_F(Emm, ExitGivesBackOurPagesButNotPermanentOnes) {
  boot({{"FIZZPOP_EMS_PAGES", "10"}});
  emm_initialize();
  int16_t mapped = emm_alloc(3);
  int16_t kept = emm_alloc(2);
  emm_alloc(1);
  emm_set_permanent(kept);
  emm_save_map(mapped);  // a saved mapping would stop a plain release
  EXPECT_EQ(ems_free_pages(), 4);
  run_to_exit([] { dos_exit(0); });
  EXPECT_EQ(ems_free_pages(), 8);
}

TEST_F(Emm, CtrlCAndCtrlBreakAreCountedNotObeyed) {
  IntVec ctrl_c = getvect(0x23), ctrl_break = getvect(0x1B);
  uint8_t checking = dos_break_check();
  emm_initialize();
  EXPECT_EQ(dos_break_check(), 0);
  ctrl("c");
  ctrl("break");
  EXPECT_EQ(brk_count(), 2);
  brk_reset();
  EXPECT_EQ(brk_count(), 0);
  brk_install();  // the sound card's start: no second set of vectors
  ctrl("break");
  EXPECT_EQ(brk_count(), 1);
  EXPECT_FALSE(close_pending());  // the program was not asked to stop
  run_to_exit([] { dos_exit(0); });
  EXPECT_EQ(getvect(0x23), ctrl_c);
  EXPECT_EQ(getvect(0x1B), ctrl_break);
  EXPECT_EQ(dos_break_check(), checking);
}

}  // namespace
