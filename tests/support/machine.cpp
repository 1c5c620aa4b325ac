// SPDX-License-Identifier: GPL-3.0-or-later
// machine.cpp -- the test fixture's machine, on the headless host.
#include "support/machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/core.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "platform/hw/hw.h"

namespace {

void key_event(const std::string& name, bool down) {
  uint8_t scan;
  bool ext;
  ASSERT_TRUE(machine_key_by_name(name, &scan, &ext)) << "no key named " << name;
  machine_key(scan, ext, down);
}

}  // namespace

// Works in a fresh temporary folder made by mkdtemp and remembers the old one. It boots last, so
// the machine starts in that folder.
void MachineTest::SetUp() {
  char buf[4096];
  old_dir_ = ::getcwd(buf, sizeof buf) ? buf : "/";
  std::string tmpl = (std::filesystem::temp_directory_path() / "fizzpop-test-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  dir_ = tmpl;
  ASSERT_EQ(::chdir(dir_.c_str()), 0);
  boot();
}

void MachineTest::TearDown() {
  // Leaves the folder before removing it. The error_code overload keeps a failed removal from
  // throwing.
  if (::chdir(old_dir_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << old_dir_;
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

// Only PATH and TMPDIR come from the host. The fixed FIZZPOP_EPOCH makes the clock known, and
// entries in env are applied last so they can override it.
void MachineTest::boot(const std::map<std::string, std::string>& env) {
  SessionConfig cfg;
  cfg.host = host_headless();
  cfg.trap_exit = true;
  for (const char* name : {"PATH", "TMPDIR"}) {
    if (const char* v = std::getenv(name)) cfg.env[name] = v;
  }
  cfg.env["FIZZPOP_EPOCH"] = "946728000";
  for (auto& [k, v] : env) cfg.env[k] = v;
  std::string why;
  ASSERT_EQ(session_boot(cfg, &why), 0) << why;
}

void MachineTest::press(const std::string& key) { key_event(key, true); }
void MachineTest::release(const std::string& key) { key_event(key, false); }
void MachineTest::tap(const std::string& key) {
  key_event(key, true);
  key_event(key, false);
}

void MachineTest::type(const std::string& text) {
  for (char c : text) {
    uint8_t scan;
    bool shift = false;
    // A newline is sent as scan code 0x1C directly; for any other character the shift key is held
    // around the key when machine_key_for_char asks for it.
    if (c == '\n') scan = 0x1C;
    else ASSERT_TRUE(machine_key_for_char(c, &scan, &shift)) << "no key types " << c;
    if (shift) machine_key(0x2A, false, true);
    machine_key(scan, false, true);
    machine_key(scan, false, false);
    if (shift) machine_key(0x2A, false, false);
  }
}

void MachineTest::mouse_move(int dx, int dy) { machine_mouse_move(dx, dy); }
void MachineTest::mouse_to(int x, int y) { machine_mouse_to(x, y); }
void MachineTest::mouse_button(int button, bool down) { machine_mouse_button(button, down); }

void MachineTest::stick(double x, double y) {
  machine_joy_axis(0, x);
  machine_joy_axis(1, y);
}
void MachineTest::stick_button(int button, bool down) { machine_joy_button(button, down); }

// Services the machine until the keyboard controller is idle and no interrupt waits while
// interrupts are enabled, giving up after 10000 rounds.
void MachineTest::settle() {
  for (int i = 0; i < 10000; i++) {
    machine_service();
    if (!kbc_busy() && !(cpu_if && pic_pending())) return;
  }
}

// Loops because one wait can end short of the target; settle after each wait lets pending
// interrupts run before the tick count is read again.
void MachineTest::advance_ticks(uint64_t n) {
  uint64_t target = machine_ticks() + n;
  while (machine_ticks() < target) {
    clock_wait(machine_time_of_tick(target));
    settle();
  }
}

void MachineTest::advance_ms(uint64_t ms) {
  uint64_t target = clock_now() + clock_ms(ms);
  while (clock_now() < target) {
    clock_wait(target);
    settle();
  }
}

uint64_t MachineTest::ticks() const { return machine_ticks(); }
double MachineTest::seconds() const { return machine_seconds(); }

// Rows are numbered from 1 here but from 0 by machine_text_row.
std::string MachineTest::text_row(int row) const { return machine_text_row(row - 1); }

std::vector<std::string> MachineTest::text_screen() const {
  std::vector<std::string> rows;
  for (int r = 0; r < 25; r++) rows.push_back(machine_text_row(r));
  return rows;
}

uint8_t MachineTest::text_char(int col, int row) const {
  // Each cell is two bytes, character then attribute, 80 to a row: (1, 1) is byte 0 and (2, 1) is
  // byte 2.
  return machine_text()[((row - 1) * 80 + col - 1) * 2];
}
uint8_t MachineTest::text_attr(int col, int row) const {
  return machine_text()[((row - 1) * 80 + col - 1) * 2 + 1];
}
uint8_t MachineTest::video_mode() const { return machine_video_mode(); }
uint8_t* MachineTest::vga() const { return static_cast<uint8_t*>(MK_FP(0xA000, 0)); }
const uint8_t* MachineTest::dac(int index) const { return machine_dac() + index * 3; }

std::string MachineTest::stderr_of(const std::function<void()>& fn) {
  std::string path = dir_ + "/.stderr";
  // Flushed first so that earlier buffered output does not land in the captured file.
  std::fflush(stderr);
  struct Redirect {
    int saved;
    explicit Redirect(const std::string& to) : saved(::dup(2)) {
      int file = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(file, 2);
      ::close(file);
    }
    // The destructor flushes and puts the saved descriptor back on 2, even when fn leaves by
    // throwing DosExit.
    ~Redirect() {  // also when fn ends the program
      std::fflush(stderr);
      ::dup2(saved, 2);
      ::close(saved);
    }
  };
  {
    Redirect r(path);
    fn();
  }
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  std::remove(path.c_str());
  return text;
}

DosExit MachineTest::run_to_exit(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const DosExit& e) {
    return e;
  }
  // Reaching here means fn returned normally, so the test fails and status -1 marks it.
  ADD_FAILURE() << "the program did not exit";
  return DosExit{-1, "", ""};
}

Regs mouse_driver(uint16_t ax, uint16_t cx, uint16_t dx) {
  Regs r;
  r.x.ax = ax;
  r.x.cx = cx;
  r.x.dx = dx;
  int86(0x33, r);
  return r;
}

uint32_t bios_ticks() {
  Regs r;
  int86(0x1A, r);
  // The tick count comes back split, CX holding the high half and DX the low.
  return uint32_t(r.x.cx) << 16 | r.x.dx;
}
