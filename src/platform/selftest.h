// selftest.h -- the machine's self-test, run by the program until the game
// is there.  Called by src/main.cpp.
#pragma once

void machine_selftest();
