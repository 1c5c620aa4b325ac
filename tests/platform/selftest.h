// SPDX-License-Identifier: GPL-3.0-or-later
// selftest.h -- the machine's self-test, a program of the tests of its own
// (tests/platform/selftest_driver.cpp, run by the hosts' scenario test) and
// the load of the machine's benchmark.  The game program never runs it.
#pragma once

void machine_selftest();
