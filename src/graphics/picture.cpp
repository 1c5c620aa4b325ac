// SPDX-License-Identifier: GPL-3.0-or-later
// picture.cpp -- the LCR picture reader.
#include "graphics/picture.h"

#include <cstdio>
#include <cstring>

#include "diag/abort.h"
#include "graphics/lzss.h"
#include "platform/dos.h"

namespace {

// The palette sits right after the 10-byte header, and the data follows the 768 palette bytes: 10
// + 768 = 778.
constexpr long PALETTE_AT = 10;
constexpr long DATA_AT = 778;  // line table or raw pixels
constexpr uint16_t NO_LINE = 0xFFFF;

enum FetchFor { FOR_DECODE, FOR_GETPIXEL };

// The single open picture. The line table holds height + 1 offsets, so the stream of line y is the
// bytes from llutable[y] up to llutable[y + 1].
struct RixState {
  FILE* file;
  uint8_t header[10];
  uint16_t width, height;
  uint8_t compressed;
  uint32_t* llutable;  // height + 1 line offsets
  uint8_t* oneline;    // the last line decoded
  uint16_t cached;     // its number
};

RixState rix = {};

[[noreturn]] void failing(int16_t code, const char* text) {
  // Static: when no memory is left for a copy, the clue is this buffer.
  static char msg[100];
  std::snprintf(msg, sizeof msg, "rixfile: %s", text);
  ab_fail(code, msg);
}

// A short read zero-fills the rest, so a truncated file reads as zeros instead of leaving stale
// bytes.
size_t read_zero_filled(void* dst, size_t n) {
  size_t got = std::fread(dst, 1, n, rix.file);
  if (got < n) std::memset(static_cast<uint8_t*>(dst) + got, 0, n - got);
  return got;
}

// The cached number is set before decoding. After a successful decode, asking for the same line
// again reads nothing from the file.
void fetch_line(uint16_t y, FetchFor why) {
  if (y == rix.cached) return;
  rix.cached = y;
  // Example: offsets 2000 and 2130 give 130 compressed bytes read from file offset 2000.
  const uint32_t length = rix.llutable[y + 1] - rix.llutable[y];
  if (length == 0) return;
  uint8_t* block = static_cast<uint8_t*>(farmalloc(length));
  if (block == nullptr) {
    // Only the getpixel path fails through failing. The decode path records the requested size in
    // clue_num first.
    if (why == FOR_GETPIXEL) failing(AB_NOMEM, "getpixel");
    clue_num = length;
    ab_nomem("rixfile: input");
  }
  std::fseek(rix.file, static_cast<long>(rix.llutable[y]), SEEK_SET);
  // A table that points past the end of the file yields what is there.
  const size_t got = std::fread(block, 1, length, rix.file);
  // The count actually read is passed, and output is capped at width bytes, so surplus decoded
  // bytes are dropped.
  lzss_unpack(block, static_cast<uint32_t>(got), rix.oneline, rix.width, nullptr);
  farfree(block);
}

// Copies n pixels of a line from column x; columns past the width are 0.
void copy_columns(uint8_t* dst, const uint8_t* line, uint16_t x, uint16_t n) {
  // Example: width 320, x 300, n 40 copies 20 pixels and zeroes the other 20.
  uint16_t inside = x < rix.width ? static_cast<uint16_t>(rix.width - x) : 0;
  if (inside > n) inside = n;
  std::memcpy(dst, line + x, inside);
  std::memset(dst + inside, 0, n - inside);
}

void decode_rows(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t* dst, FetchFor why) {
  // dst advances by w each row, so rows pack with no gaps. line is 32-bit so y + i cannot wrap
  // past 65535.
  for (uint32_t i = 0; i < h; i++, dst += w) {
    const uint32_t line = y + i;
    if (rix.file == nullptr || line >= rix.height) {
      std::memset(dst, 0, w);
    } else if (rix.compressed) {
      fetch_line(static_cast<uint16_t>(line), why);
      copy_columns(dst, rix.oneline, x, w);
    } else {
      uint16_t inside = x < rix.width ? static_cast<uint16_t>(rix.width - x) : 0;
      if (inside > w) inside = w;
      std::fseek(rix.file, DATA_AT + static_cast<long>(line) * rix.width + x, SEEK_SET);
      read_zero_filled(dst, inside);
      std::memset(dst + inside, 0, w - inside);
    }
  }
}

}  // namespace

int16_t rixfile_open(const char* name) {
  rixfile_close();
  rix.file = dos_fopen(name, "rb");
  if (rix.file == nullptr) failing(AB_NOFILE, name);
  read_zero_filled(rix.header, sizeof rix.header);
  // Width and height are little-endian header bytes 4..7, read for both forms. Any other magic
  // leaves compressed at 0, with no line table.
  rix.width = static_cast<uint16_t>(rix.header[4] | (rix.header[5] << 8));
  rix.height = static_cast<uint16_t>(rix.header[6] | (rix.header[7] << 8));
  rix.compressed = 0;
  if (std::memcmp(rix.header, "LCR", 3) != 0) return 0;

  rix.compressed = 1;
  rix.cached = NO_LINE;
  const uint32_t entries = static_cast<uint32_t>(rix.height) + 1;
  // Height 200 gives 201 four-byte entries, read little-endian from the data offset.
  rix.llutable = static_cast<uint32_t*>(farcalloc(entries, 4));
  // Zero-filled, so a line that decodes short shows 0 rather than garbage.
  rix.oneline = static_cast<uint8_t*>(farcalloc(rix.width ? rix.width : 1, 1));
  if (rix.llutable == nullptr || rix.oneline == nullptr) failing(AB_NOMEM, "llutable/oneline");
  std::fseek(rix.file, DATA_AT, SEEK_SET);
  for (uint32_t i = 0; i < entries; i++) {
    uint8_t b[4];
    read_zero_filled(b, 4);
    rix.llutable[i] = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }
  return 0;
}

void rixfile_palette(uint8_t* pal) {
  if (rix.file == nullptr) return;
  std::fseek(rix.file, PALETTE_AT, SEEK_SET);
  read_zero_filled(pal, 768);
}

void rixfile_decode(uint16_t x, uint16_t y, uint16_t w, uint16_t h, uint8_t* dst) {
  decode_rows(x, y, w, h, dst, FOR_DECODE);
}

// dst->pixels must hold w * h bytes.
void rixfile_getshape(uint16_t x, uint16_t y, uint16_t w, uint16_t h, vgashap* dst) {
  dst->width = static_cast<int16_t>(w);
  dst->height = static_cast<int16_t>(h);
  decode_rows(x, y, w, h, dst->pixels, FOR_DECODE);
}

int16_t rixfile_getpixel(uint16_t x, uint16_t y) {
  // Coordinates outside the picture, or no open file, return 0 without touching the file.
  if (rix.file == nullptr || y >= rix.height || x >= rix.width) return 0;
  if (rix.compressed) {
    fetch_line(y, FOR_GETPIXEL);
    return rix.oneline[x];
  }
  uint8_t c = 0;
  std::fseek(rix.file, DATA_AT + static_cast<long>(y) * rix.width + x, SEEK_SET);
  read_zero_filled(&c, 1);
  return c;
}

void rixfile_reset() {
  rix = {};  // the file was closed with the machine
}

void rixfile_close() {
  if (rix.file == nullptr) return;
  std::fclose(rix.file);
  rix.file = nullptr;
  // Pointers are nulled so a later close or open does not free them again.
  farfree(rix.llutable);
  farfree(rix.oneline);
  rix.llutable = nullptr;
  rix.oneline = nullptr;
}
