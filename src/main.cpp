// main.cpp -- the program: boots the virtual PC on the chosen host and runs
// the entry routine on it.
#include "platform/host/host.h"
#include "platform/machine.h"
#include "platform/selftest.h"

int main(int argc, char** argv) {
  return machine_main(argc, argv, host_sdl(), machine_selftest);
}
