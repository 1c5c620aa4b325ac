// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_machine.h -- the machine the readers run on, in a folder of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Boots a headless machine and makes a fresh temporary folder for the
// inputs (the current folder stays, for the fuzzer's corpus and findings).
// Called from LLVMFuzzerInitialize.
void fuzz_machine_start();
// Boots a fresh machine, with these variables over the defaults, and puts
// every module of the game back at its start: each input meets the program
// as it starts, whatever the last one left behind.
void fuzz_reboot(const std::map<std::string, std::string>& env = {});
// The fuzz folder and the full name of a file in it; the text lives until exit.
const std::string& fuzz_folder();
const char* fuzz_path(const char* name);
// Writes the input as that file.
void fuzz_write(const char* path, const uint8_t* data, size_t size);
// Writes data as the file of that name in the fuzz folder.
void fuzz_file(const char* name, std::string_view data);

// Inputs that hold several files separate them with this line; the
// dictionaries of those targets name it.
constexpr std::string_view FUZZ_SEPARATOR = "\n--8<--\n";
// The input cut at its separators into exactly n parts (missing ones empty,
// extra separators stay in the last part).
std::vector<std::string_view> fuzz_split(const uint8_t* data, size_t size, size_t n);

// Runs fn in the fuzz folder.  The program may end while it runs, but only
// with one of the allowed statuses (the fatal exits a damaged file may
// cause); any other status stops the fuzzer as a finding.
void fuzz_run(const std::function<void()>& fn, std::initializer_list<int> allowed);
