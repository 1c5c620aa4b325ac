// fuzz_machine.h -- the machine the readers run on, booted once per fuzzer
// process, in a folder of its own.
#pragma once

#include <cstddef>
#include <cstdint>

// Boots a headless machine and makes a fresh temporary folder for the
// inputs (the current folder stays, for the fuzzer's corpus and findings).
// Called from LLVMFuzzerInitialize.
void fuzz_machine_start();
// The full name of a file in that folder; the text lives until exit.
const char* fuzz_path(const char* name);
// Writes the input as that file.
void fuzz_write(const char* path, const uint8_t* data, size_t size);
