// SPDX-License-Identifier: GPL-3.0-or-later
// sanitizer.h -- marking parts of the address space off limits under
// AddressSanitizer; nothing in other builds.
//
// Called by the far heap (its free space, headers and the slack after each
// block) and by the reset of the address space.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define FIZZPOP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FIZZPOP_ASAN 1
#endif
#endif

#ifdef FIZZPOP_ASAN
#include <sanitizer/asan_interface.h>
inline void mem_poison(void* p, size_t n) { __asan_poison_memory_region(p, n); }
inline void mem_unpoison(void* p, size_t n) { __asan_unpoison_memory_region(p, n); }
#else
inline void mem_poison(void*, size_t) {}
inline void mem_unpoison(void*, size_t) {}
#endif
