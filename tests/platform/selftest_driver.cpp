// SPDX-License-Identifier: GPL-3.0-or-later
// selftest_driver -- the machine's self-test (selftest.cpp beside it) as a
// program of its own, for the scenario test of the hosts.
#include "platform/frontend/program.h"
#include "platform/selftest.h"

int main(int argc, char** argv) { return program_main(argc, argv, nullptr, machine_selftest); }
