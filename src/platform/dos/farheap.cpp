// SPDX-License-Identifier: GPL-3.0-or-later
// farheap.cpp -- the far heap in conventional memory below A000:0000.
//
// Blocks are whole paragraphs: one header paragraph, then the caller's
// bytes.  The block list is kept beside the address space, so a program
// that writes over a header cannot mislead the allocator; the header in
// memory is written only so that sizes match the DOS compilers' heap.
//
// Under AddressSanitizer the arena is poisoned except for the bytes each
// block was asked for: the whole address space is one host array, so
// without this a read or write past the end of a far block would go
// unnoticed by the tests, the fuzzers and the random games.
#include <cstring>
#include <iterator>
#include <map>

#include "platform/core/core.h"
#include "platform/core/sanitizer.h"
#include "platform/dos/kernel.h"

namespace {

constexpr uint32_t HEAP_END = 0xA000;  // paragraph of A000:0000

struct Block {
  uint32_t paras;  // header included
  bool used;
  uint32_t size = 0;  // bytes asked for (a used block)
};

struct Heap {
  uint32_t kb = 0;       // free at the start
  bool refused = false;  // a block did not fit
  uint32_t start = 0;  // first paragraph of the arena
  uint32_t top = 0;    // first paragraph above the highest block
  std::map<uint32_t, Block> blocks;  // by first paragraph
};
Heap heap;

uint32_t paras_for(uint32_t size) { return (uint32_t(size) + 15) / 16 + 1; }

void write_header(uint32_t para, uint32_t paras) {
  uint32_t a = para * 16;
  mem_unpoison(mem_at(a), 4);
  mem_wr16(a, uint16_t(paras));
  mem_wr16(a + 2, uint16_t(paras >> 16));
  mem_poison(mem_at(a), 4);
}

void* data_of(uint32_t para) { return mem_at((para + 1) * 16); }

// Only the bytes asked for are the program's to touch.
void expose(uint32_t para, uint32_t paras, uint32_t size) {
  mem_poison(mem_at(para * 16), paras * 16);
  mem_unpoison(data_of(para), size);
}

// The used block whose data starts at p, or end().
std::map<uint32_t, Block>::iterator find_block(void* p) {
  auto* b = static_cast<uint8_t*>(p);
  if (b < mem_base + 16 || b >= mem_base + HEAP_END * 16) return heap.blocks.end();
  uint32_t lin = uint32_t(b - mem_base);
  if (lin % 16) return heap.blocks.end();
  auto it = heap.blocks.find(lin / 16 - 1);
  if (it == heap.blocks.end() || !it->second.used) return heap.blocks.end();
  return it;
}

// Frees trailing free blocks so that the top falls to the highest used one.
void trim_top() {
  while (!heap.blocks.empty()) {
    auto last = std::prev(heap.blocks.end());
    if (last->second.used) {
      heap.top = last->first + last->second.paras;
      return;
    }
    heap.blocks.erase(last);
  }
  heap.top = heap.start;
}

void* alloc_paras(uint32_t size) {
  uint32_t need = paras_for(size);
  for (auto& [para, b] : heap.blocks) {
    if (b.used || b.paras < need) continue;
    if (b.paras > need) heap.blocks[para + need] = Block{b.paras - need, false};
    b = Block{need, true, size};
    write_header(para, need);
    expose(para, need, size);
    return data_of(para);
  }
  if (HEAP_END - heap.top < need) {
    heap.refused = true;
    return nullptr;
  }
  uint32_t para = heap.top;
  heap.blocks[para] = Block{need, true, size};
  heap.top += need;
  write_header(para, need);
  expose(para, need, size);
  return data_of(para);
}

void merge_free(std::map<uint32_t, Block>::iterator it) {
  auto next = std::next(it);
  if (next != heap.blocks.end() && !next->second.used &&
      it->first + it->second.paras == next->first) {
    it->second.paras += next->second.paras;
    heap.blocks.erase(next);
  }
  if (it != heap.blocks.begin()) {
    auto prev = std::prev(it);
    if (!prev->second.used && prev->first + prev->second.paras == it->first) {
      prev->second.paras += it->second.paras;
      heap.blocks.erase(it);
    }
  }
}

}  // namespace

void farheap_reset(uint32_t conv_kb) {
  heap = Heap{};
  heap.kb = conv_kb;
  heap.start = HEAP_END - conv_kb * 64;
  heap.top = heap.start;
  mem_poison(mem_at(heap.start * 16), (HEAP_END - heap.start) * 16);
}

void* farmalloc(uint32_t size) {
  ipoint();
  if (size == 0 || size > 0xFFFF0) return nullptr;
  return alloc_paras(size);
}

void* farcalloc(uint32_t count, uint32_t size) {
  ipoint();
  uint64_t total = uint64_t(count) * size;
  if (total == 0 || total > 0xFFFF0) return nullptr;
  void* p = alloc_paras(uint32_t(total));
  if (p) std::memset(p, 0, total);
  return p;
}

void farfree(void* block) {
  ipoint();
  if (!block) return;
  auto it = find_block(block);
  if (it == heap.blocks.end()) return;  // not ours: ignored, as a guard
  it->second.used = false;
  mem_poison(mem_at(it->first * 16), it->second.paras * 16);
  merge_free(it);
  trim_top();
}

void* farrealloc(void* block, uint32_t size) {
  ipoint();
  if (!block) return size ? alloc_paras(size) : nullptr;
  auto it = find_block(block);
  if (it == heap.blocks.end()) return nullptr;
  if (size == 0) {
    farfree(block);
    return nullptr;
  }
  if (size > 0xFFFF0) return nullptr;
  uint32_t need = paras_for(size), para = it->first, have = it->second.paras;
  if (need <= have) {  // shrink in place
    it->second.size = size;
    if (need < have) {
      it->second.paras = need;
      mem_poison(mem_at((para + need) * 16), (have - need) * 16);
      auto rest = heap.blocks.emplace(para + need, Block{have - need, false}).first;
      merge_free(rest);
      trim_top();
    }
    write_header(para, need);
    expose(para, need, size);
    return block;
  }
  auto next = std::next(it);
  bool last = next == heap.blocks.end();
  if (last && HEAP_END - para >= need) {  // grow into the top
    it->second.paras = need;
    it->second.size = size;
    heap.top = para + need;
    write_header(para, need);
    expose(para, need, size);
    return block;
  }
  if (!last && !next->second.used && next->first == para + have &&
      have + next->second.paras >= need) {  // grow into the free neighbour
    uint32_t spare = have + next->second.paras - need;
    heap.blocks.erase(next);
    it->second.paras = need;
    it->second.size = size;
    if (spare) heap.blocks[para + need] = Block{spare, false};
    trim_top();
    write_header(para, need);
    expose(para, need, size);
    return block;
  }
  void* fresh = alloc_paras(size);
  if (!fresh) return nullptr;
  // The old block's whole paragraphs move, as the DOS heap moves them.
  mem_unpoison(fresh, (have - 1) * 16);
  mem_unpoison(block, (have - 1) * 16);
  std::memmove(fresh, block, (have - 1) * 16);
  farfree(block);
  expose(FP_LINEAR(fresh) / 16 - 1, need, size);
  return fresh;
}

bool farheap_refused(uint32_t* kb) {
  *kb = heap.kb;
  return heap.refused;
}

uint32_t farcoreleft() {
  ipoint();
  return (HEAP_END - heap.top) * 16;
}
