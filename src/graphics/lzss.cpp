// SPDX-License-Identifier: GPL-3.0-or-later
// lzss.cpp -- LZSS coder: a 4096-byte ring, 18-byte matches, greedy
// longest-match encoding over one binary search tree per first byte.
#include "graphics/lzss.h"

#include <cstring>

#include "platform/dos.h"

namespace {

constexpr int N = 4096;          // ring size
constexpr int F = 18;            // longest match
constexpr int THRESHOLD = 2;     // matches this short go out as literals
constexpr int NIL = N;           // empty tree link
constexpr int RING_BYTES = N + F - 1;

enum : uint8_t { ALLOC_NONE = 0, ALLOC_RING = 1, ALLOC_TREES = 2 };

struct LzssState {
  uint8_t* ring;
  uint16_t* lson;  // N + 1
  uint16_t* rson;  // N + 257: entries N+1 .. N+256 are the roots
  uint16_t* dad;   // N + 1
  uint8_t mode;
  int match_position;
  int match_length;

  // Memory adapters.
  const uint8_t* src;
  uint32_t src_len, src_count;
  uint8_t* dst;
  uint32_t dst_cap, dst_count;
  // File adapters.
  FILE* fin;
  FILE* fout;
};

LzssState lz = {};

[[noreturn]] void lzss_nomem() {
  Regs r;
  r.x.ax = 0x0003;
  int86(0x10, r);
  dos_puts("lzss: out of memory");
  dos_exit(1);
}

// The working memory comes from the far heap like every other block, so a
// machine short of conventional memory runs out here too.
void lzss_alloc(uint8_t mode) {
  if (lz.mode != ALLOC_NONE) return;
  lz.mode = mode;
  lz.ring = static_cast<uint8_t*>(farcalloc(RING_BYTES, 1));
  if (lz.ring == nullptr) lzss_nomem();
  if (mode == ALLOC_TREES) {
    lz.lson = static_cast<uint16_t*>(farcalloc(N + 1, sizeof(uint16_t)));
    lz.rson = static_cast<uint16_t*>(farcalloc(N + 257, sizeof(uint16_t)));
    lz.dad = static_cast<uint16_t*>(farcalloc(N + 1, sizeof(uint16_t)));
    if (lz.lson == nullptr || lz.rson == nullptr || lz.dad == nullptr) lzss_nomem();
  }
}

void lzss_free() {
  farfree(lz.ring);
  farfree(lz.lson);
  farfree(lz.rson);
  farfree(lz.dad);
  lz.ring = nullptr;
  lz.lson = lz.rson = lz.dad = nullptr;
  lz.mode = ALLOC_NONE;
}

// Inserts the string of F bytes at r into the tree of its first byte and
// leaves the longest earlier match in match_position / match_length.  An
// equal string of full length is replaced, so the tree keeps the newest.
void insert_node(int r) {
  const uint8_t* key = &lz.ring[r];
  int cmp = 1;
  int p = N + 1 + key[0];
  lz.rson[r] = lz.lson[r] = NIL;
  lz.match_length = 0;
  for (;;) {
    if (cmp >= 0) {
      if (lz.rson[p] != NIL) {
        p = lz.rson[p];
      } else {
        lz.rson[p] = r;
        lz.dad[r] = p;
        return;
      }
    } else {
      if (lz.lson[p] != NIL) {
        p = lz.lson[p];
      } else {
        lz.lson[p] = r;
        lz.dad[r] = p;
        return;
      }
    }
    int i;
    for (i = 1; i < F; i++) {
      cmp = key[i] - lz.ring[p + i];
      if (cmp != 0) break;
    }
    if (i > lz.match_length) {
      lz.match_position = p;
      lz.match_length = i;
      if (i >= F) break;
    }
  }
  lz.dad[r] = lz.dad[p];
  lz.lson[r] = lz.lson[p];
  lz.rson[r] = lz.rson[p];
  lz.dad[lz.lson[p]] = r;
  lz.dad[lz.rson[p]] = r;
  if (lz.rson[lz.dad[p]] == p)
    lz.rson[lz.dad[p]] = r;
  else
    lz.lson[lz.dad[p]] = r;
  lz.dad[p] = NIL;
}

// Removes node p; a node with two children gives way to its in-order
// predecessor.
void delete_node(int p) {
  if (lz.dad[p] == NIL) return;
  int q;
  if (lz.rson[p] == NIL) {
    q = lz.lson[p];
  } else if (lz.lson[p] == NIL) {
    q = lz.rson[p];
  } else {
    q = lz.lson[p];
    if (lz.rson[q] != NIL) {
      do {
        q = lz.rson[q];
      } while (lz.rson[q] != NIL);
      lz.rson[lz.dad[q]] = lz.lson[q];
      lz.dad[lz.lson[q]] = lz.dad[q];
      lz.lson[q] = lz.lson[p];
      lz.dad[lz.lson[p]] = q;
    }
    lz.rson[q] = lz.rson[p];
    lz.dad[lz.rson[p]] = q;
  }
  lz.dad[q] = lz.dad[p];
  if (lz.rson[lz.dad[p]] == p)
    lz.rson[lz.dad[p]] = q;
  else
    lz.lson[lz.dad[p]] = q;
  lz.dad[p] = NIL;
}

int16_t mem_get() {
  if (++lz.src_count > lz.src_len) return -1;
  return *lz.src++;
}

int16_t mem_put(uint8_t c) {
  if (++lz.dst_count > lz.dst_cap) return -1;
  *lz.dst++ = c;
  return c;
}

int16_t file_get() {
  if (lz.fin == nullptr) return -1;
  int c = std::fgetc(lz.fin);
  return c == EOF ? -1 : static_cast<int16_t>(c);
}

int16_t file_put(uint8_t c) {
  if (lz.fout == nullptr) return -1;
  return std::fputc(c, lz.fout) == EOF ? -1 : c;
}

void mem_setup(const void* src, uint32_t src_len, void* dst, uint32_t dst_cap) {
  lz.src = static_cast<const uint8_t*>(src);
  lz.src_len = src_len;
  lz.src_count = 0;
  lz.dst = static_cast<uint8_t*>(dst);
  lz.dst_cap = dst_cap;
  lz.dst_count = 0;
}

}  // namespace

void lzss_reset() { lz = {}; }

void lzss_decode(lzss_source get, lzss_sink put) {
  lzss_alloc(ALLOC_RING);
  std::memset(lz.ring, ' ', N - F);
  int r = N - F;
  uint16_t flags = 0;
  for (;;) {
    flags >>= 1;
    if ((flags & 0x100) == 0) {
      int16_t c = get();
      if (c == -1) break;
      flags = static_cast<uint16_t>(c | 0xFF00);  // the high ones count off 8 items
    }
    if (flags & 1) {
      int16_t c = get();
      if (c == -1) break;
      put(static_cast<uint8_t>(c));
      lz.ring[r] = static_cast<uint8_t>(c);
      r = (r + 1) & (N - 1);
    } else {
      int16_t i = get();
      if (i == -1) break;
      int16_t j = get();
      if (j == -1) break;
      int pos = i | ((j & 0xF0) << 4);
      int count = (j & 0x0F) + THRESHOLD;
      // The copy reads bytes it has just written when the reference
      // overlaps the write position: that repeats short patterns.
      for (int k = 0; k <= count; k++) {
        uint8_t c = lz.ring[(pos + k) & (N - 1)];
        put(c);
        lz.ring[r] = c;
        r = (r + 1) & (N - 1);
      }
    }
  }
  lzss_free();
}

void lzss_encode(lzss_source get, lzss_sink put) {
  lzss_alloc(ALLOC_TREES);
  for (int i = N + 1; i <= N + 256; i++) lz.rson[i] = NIL;
  for (int i = 0; i < N; i++) lz.dad[i] = NIL;

  int s = 0;
  int r = N - F;
  std::memset(lz.ring, ' ', N - F);
  int len = 0;
  int16_t c = 0;
  while (len < F && (c = get()) != -1) lz.ring[r + len++] = static_cast<uint8_t>(c);
  if (len == 0) {
    lzss_free();
    return;
  }
  for (int i = 1; i <= F; i++) insert_node(r - i);
  insert_node(r);

  uint8_t code[17];
  code[0] = 0;
  int code_len = 1;
  uint8_t mask = 1;
  do {
    if (lz.match_length > len) lz.match_length = len;
    if (lz.match_length <= THRESHOLD) {
      lz.match_length = 1;
      code[0] |= mask;
      code[code_len++] = lz.ring[r];
    } else {
      code[code_len++] = static_cast<uint8_t>(lz.match_position);
      code[code_len++] = static_cast<uint8_t>(((lz.match_position >> 4) & 0xF0) |
                                              (lz.match_length - (THRESHOLD + 1)));
    }
    mask = static_cast<uint8_t>(mask << 1);
    if (mask == 0) {
      for (int i = 0; i < code_len; i++) put(code[i]);
      code[0] = 0;
      code_len = 1;
      mask = 1;
    }
    int last = lz.match_length;
    int i;
    for (i = 0; i < last && (c = get()) != -1; i++) {
      delete_node(s);
      lz.ring[s] = static_cast<uint8_t>(c);
      // Mirror the first bytes past the end so comparisons need no wrap.
      if (s < F - 1) lz.ring[s + N] = static_cast<uint8_t>(c);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      insert_node(r);
    }
    while (i++ < last) {
      delete_node(s);
      s = (s + 1) & (N - 1);
      r = (r + 1) & (N - 1);
      if (--len) insert_node(r);
    }
  } while (len > 0);
  if (code_len > 1)
    for (int i = 0; i < code_len; i++) put(code[i]);
  lzss_free();
}

void lzss_unpack(const void* src, uint32_t src_len, void* dst, uint32_t dst_cap,
                 uint32_t* count_out) {
  mem_setup(src, src_len, dst, dst_cap);
  lzss_decode(mem_get, mem_put);
  if (count_out != nullptr) *count_out = lz.dst_count;
}

void lzss_pack(const void* src, uint32_t src_len, void* dst, uint32_t dst_cap,
               uint32_t* count_out) {
  mem_setup(src, src_len, dst, dst_cap);
  lzss_encode(mem_get, mem_put);
  if (count_out != nullptr) *count_out = lz.dst_count;
}

void lzss_unpackdesc(const LzssDesc* src, LzssDesc* dst) {
  lzss_unpack(src->data, src->length, dst->data, dst->length, &dst->length);
}

void lzss_packdesc(const LzssDesc* src, LzssDesc* dst) {
  lzss_pack(src->data, src->length, dst->data, dst->length, &dst->length);
}

void lzss_unpackfile(FILE* in, FILE* out) {
  lz.fin = in;
  lz.fout = out;
  lzss_decode(file_get, file_put);
}

void lzss_packfile(FILE* in, FILE* out) {
  lz.fin = in;
  lz.fout = out;
  lzss_encode(file_get, file_put);
}
