// memory.cpp -- the real-mode address space and far pointers into it.
#include <cstdlib>
#include <cstring>

#include "platform/core.h"

uint8_t* mem_base = [] {
  // Paragraph-aligned, so that a pointer's own alignment matches its
  // physical address.
  void* p = std::aligned_alloc(4096, MEM_SIZE);
  std::memset(p, 0, MEM_SIZE);
  return static_cast<uint8_t*>(p);
}();

void mem_reset() { std::memset(mem_base, 0, MEM_SIZE); }

void* MK_FP(uint16_t seg, uint16_t off) { return mem_base + linear(seg, off); }

uint32_t FP_LINEAR(const void* p) {
  return uint32_t(static_cast<const uint8_t*>(p) - mem_base);
}
uint16_t FP_SEG(const void* p) { return uint16_t(FP_LINEAR(p) >> 4); }
uint16_t FP_OFF(const void* p) { return uint16_t(FP_LINEAR(p) & 15); }
