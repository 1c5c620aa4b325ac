// SPDX-License-Identifier: GPL-3.0-or-later
// lzss.h -- the LZSS coding of picture lines.
//
// A stream is a run of groups: a flag byte whose bits (least significant
// first) say whether each of the next up to 8 items is a literal byte (1) or
// a two-byte reference (0) to 3..18 bytes at an absolute position of a
// 4096-byte ring.  There is no header and no end marker.  Called by the
// picture reader (decode) and by the data tools (both directions).
#pragma once

#include <cstdint>
#include <cstdio>

// A byte source returns the next byte 0..255, or -1 at the end.  A byte sink
// takes one byte; what it returns is ignored.
using lzss_source = int16_t (*)();
using lzss_sink = int16_t (*)(uint8_t c);

// A block of memory for the descriptor adapters.
struct LzssDesc {
  uint32_t length;
  uint8_t* data;
};

// Forgets the working memory without freeing it: the machine has just been
// started afresh.
void lzss_reset();

void lzss_decode(lzss_source get, lzss_sink put);
void lzss_encode(lzss_source get, lzss_sink put);

// Memory to memory.  At most dst_cap bytes are written; *count_out (when not
// null) receives the number of bytes the coder produced, dropped ones
// included.
void lzss_unpack(const void* src, uint32_t src_len, void* dst, uint32_t dst_cap,
                 uint32_t* count_out);
void lzss_pack(const void* src, uint32_t src_len, void* dst, uint32_t dst_cap,
               uint32_t* count_out);

// The same through descriptors; dst->length receives the count produced.
void lzss_unpackdesc(const LzssDesc* src, LzssDesc* dst);
void lzss_packdesc(const LzssDesc* src, LzssDesc* dst);

// Open binary stream to open binary stream.  A null stream reads as empty
// and swallows what is written to it.
void lzss_unpackfile(FILE* in, FILE* out);
void lzss_packfile(FILE* in, FILE* out);
