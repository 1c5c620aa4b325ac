// sdl_host.cpp -- placeholder for the SDL2 front end, which is written
// against host.h separately.  Until it lands the program says so and the
// headless host is the one that runs.
#include "platform/host/host.h"

namespace {

int start(std::string* why) {
  *why = "the window front end is not built yet; run with FIZZPOP_HOST=headless";
  return 1;
}

const Host sdl_host = {"sdl", false, false, start, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

const Host* host_sdl() { return &sdl_host; }
