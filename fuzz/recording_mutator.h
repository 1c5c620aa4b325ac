// SPDX-License-Identifier: GPL-3.0-or-later
// recording_mutator.h -- libFuzzer's custom mutator for recording files,
// which the two recording targets share: the body is unpacked, mutated as
// plain bytes (or the header's own numbers are), packed again and both
// checksums made right, so that the fuzzer gets past them to the reader's
// bounds and the playback.  Anything that is no recording is mutated as
// it is.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed);
