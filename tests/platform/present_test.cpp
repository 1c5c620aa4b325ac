// When the machine presents: only a picture that changed, at its waits, at
// most once a refresh.
#include <cstring>

#include "platform/host/host.h"
#include "support/machine.h"

namespace {

int presents = 0;
void count_present(const HostFrame&) { presents++; }
uint64_t to(uint64_t until) { return until; }
const Host counting_host = {"counting", true, true, nullptr, nullptr, nullptr, to, count_present, nullptr};

}  // namespace

class PresentTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    MachineConfig cfg;
    cfg.host = &counting_host;
    cfg.trap_exit = true;
    cfg.env["FIZZPOP_EPOCH"] = "946728000";
    std::string why;
    ASSERT_EQ(machine_boot(cfg, &why), 0) << why;
    presents = 0;
  }
  void set_mode(uint8_t mode) {
    Regs r;
    r.x.ax = mode;
    int86(0x10, r);
  }
};

TEST_F(PresentTest, AStillGraphicsScreenIsPresentedOnce) {
  set_mode(0x13);
  std::memset(vga(), 4, 64000);
  // 100 ticks, waited one by one as a game's frames do, span many phases
  // of the text cursor's and the blink's flashing, which mode 13h does
  // not show.
  for (int i = 0; i < 100; i++) advance_ticks(1);
  EXPECT_EQ(presents, 1);
  vga()[123] = 5;
  advance_ticks(1);
  EXPECT_EQ(presents, 2);
}

TEST_F(PresentTest, TheTextCursorFlashesOnTheTextScreen) {
  set_mode(0x03);
  cputs("x");
  // About 1.1 s of a program that waits tick by tick: the cursor turns on
  // or off every 8 refreshes (about 9 times), each seen at the next wait.
  for (int i = 0; i < 20; i++) advance_ticks(1);
  EXPECT_GE(presents, 8);
  EXPECT_LE(presents, 1 + 10);
}
