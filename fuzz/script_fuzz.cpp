// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the headless host's input script.  A faulty script stops
// the start with status 2 and a reason that names its line; any other is
// played to its end against a small program that reads the keyboard, the
// mouse and the stick and switches between the graphics and the text
// screen, so every command (shots included) acts on a running machine.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_machine.h"
#include "platform/dos.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace {

const char* script;
std::string shots;  // emptied after every input: shots may have any name

void set_mode(uint8_t mode) {
  Regs r;
  r.x.ax = mode;
  int86(0x10, r);
}

// Runs until the end of the script (or the tick limit) closes the window.
void program() {
  set_mode(0x13);
  for (int i = 0;; i++) {
    while (kbhit()) getch();
    Regs r;
    r.x.ax = 3;  // mouse position and buttons
    int86(0x33, r);
    r = Regs{};
    r.x.ax = 0x0B;  // mouse motion
    int86(0x33, r);
    outportb(0x201, 0);
    for (int n = 0; n < 50 && (inportb(0x201) & 3); n++) {
    }
    if (i % 300 == 0) set_mode(i % 600 ? 0x03 : 0x13);
    if (i % 7 == 0) cprintf("%d ", i);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_machine_start();
  script = fuzz_path("input.script");
  shots = fuzz_folder() + "/shots";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_write(script, data, size);
  SessionConfig cfg;
  cfg.host = host_headless();
  cfg.trap_exit = true;
  cfg.env = {{"FIZZPOP_EPOCH", "946728000"},
             {"FIZZPOP_SCRIPT", script},
             {"FIZZPOP_SHOTS", shots},
             {"FIZZPOP_MAXTICKS", "400"}};
  std::string why;
  int status = session_boot(cfg, &why);
  if (status != 0) {
    // "<script>:<line>: <reason>: <the line>"
    std::string head = std::string(script) + ":";
    if (status != 2 || why.compare(0, head.size(), head) != 0) abort();
    size_t digits = strspn(why.c_str() + head.size(), "0123456789");
    if (digits == 0 || why[head.size() + digits] != ':') abort();
    return 0;
  }
  std::filesystem::create_directory(shots);
  fuzz_run(program, {0});
  std::filesystem::remove_all(shots);
  return 0;
}
