// SPDX-License-Identifier: GPL-3.0-or-later
// memory.cpp -- the real-mode address space and far pointers into it.
#include <cstdlib>
#include <cstring>

#include "platform/core/core.h"
#include "platform/core/sanitizer.h"

// Static storage, so that far pointers are good from the first moment:
// other modules take MK_FP while the program's globals are initialised.
// Paragraph-aligned, so that a pointer's own alignment matches its physical
// address.
alignas(4096) static uint8_t mem_space[MEM_SIZE];
uint8_t* mem_base = mem_space;

void mem_reset() {
  mem_unpoison(mem_base, MEM_SIZE);  // the far heap of the last boot marked its arena
  std::memset(mem_base, 0, MEM_SIZE);
}

void* MK_FP(uint16_t seg, uint16_t off) { return mem_base + linear(seg, off); }

uint32_t FP_LINEAR(const void* p) {
  return uint32_t(static_cast<const uint8_t*>(p) - mem_base);
}
uint16_t FP_SEG(const void* p) { return uint16_t(FP_LINEAR(p) >> 4); }
uint16_t FP_OFF(const void* p) { return uint16_t(FP_LINEAR(p) & 15); }
