// main.cpp -- the program: boots the virtual PC on the chosen host and runs
// the game on it.
#include "platform/host/host.h"
#include "platform/machine.h"

void GameMain();

int main(int argc, char** argv) {
  return machine_main(argc, argv, host_sdl(), GameMain);
}
