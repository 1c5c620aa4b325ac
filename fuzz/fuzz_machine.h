// fuzz_machine.h -- the machine the readers run on, booted once per fuzzer
// process, in a folder of its own.
#pragma once

#include <cstddef>
#include <cstdint>

// Boots a headless machine and makes a fresh temporary folder the current
// one.  Called from LLVMFuzzerInitialize.
void fuzz_machine_start();
// Writes the input as the named file in that folder.
void fuzz_write(const char* name, const uint8_t* data, size_t size);
