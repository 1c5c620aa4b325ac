// SPDX-License-Identifier: GPL-3.0-or-later
// vgazip.cpp -- screen save and restore.
//
// Two forms of handle.  The memory form is one far block: a form byte, the
// rectangle, the palette and the pixels.  The file form is a small block
// holding the name of a temporary file with the rectangle, the palette and
// the pixels; it is used when keeping the copy in memory would leave less
// than 32000 bytes for the rest of the program.
#include "graphics/vgazip.h"

#include <cstdio>

#include "diag/abort.h"
#include "graphics/screen.h"
#include "input/keyboard.h"
#include "platform/dos.h"

namespace {

constexpr uint8_t FORM_MEMORY = 1;
constexpr uint8_t FORM_FILE = 2;
constexpr uint32_t RECT_BYTES = 8;
constexpr uint32_t PALETTE_BYTES = 768;
constexpr uint32_t MEMORY_PALETTE_AT = 1 + RECT_BYTES;                  // 9
constexpr uint32_t MEMORY_PIXELS_AT = MEMORY_PALETTE_AT + PALETTE_BYTES;  // 777
constexpr uint32_t RESERVE = 32000;
constexpr uint32_t FILE_HANDLE_BYTES = 50;
constexpr size_t NAME_CAP = FILE_HANDLE_BYTES - 1;
constexpr uint16_t IDLE_EVERY = 21;  // rows between two idle calls
constexpr int CLOSE_IDLES = 13;      // idle calls around a file close

struct VgazipState {
  uint8_t with_palette;  // the DAC palette travels with the pixels
};

const VgazipState vz = {1};

struct Rect16 {
  uint16_t x, y, w, h;
};

void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

void put_rect(uint8_t* p, const Rect16& r) {
  put16(p, r.x);
  put16(p + 2, r.y);
  put16(p + 4, r.w);
  put16(p + 6, r.h);
}

Rect16 get_rect(const uint8_t* p) { return {get16(p), get16(p + 2), get16(p + 4), get16(p + 6)}; }

// VGA memory is one 64 KB segment: offsets past its end wrap to its start,
// as a 16-bit offset does, so no rectangle reaches outside it.
uint8_t* vga_byte(const Rect16& r, uint16_t row, uint16_t col) {
  uint16_t off = uint16_t(uint16_t(r.y + row) * uint16_t(vga_pitch) + r.x + col);
  return vga_visible + off;
}

void idle_if_due(uint16_t row) {
  if (row % IDLE_EVERY == 0) key_waiting();
}

void idle_times(int n) {
  for (int i = 0; i < n; i++) key_waiting();
}

void* zip_to_memory(uint8_t* block, const Rect16& r) {
  block[0] = FORM_MEMORY;
  put_rect(block + 1, r);
  if (vz.with_palette) pal_get(block + MEMORY_PALETTE_AT, 256, 0);
  uint8_t* out = block + MEMORY_PIXELS_AT;
  for (uint16_t row = 0; row < r.h; row++) {
    for (uint16_t col = 0; col < r.w; col++) *out++ = *vga_byte(r, row, col);
    idle_if_due(row);
  }
  return block;
}

bool write_all(FILE* f, const uint8_t* p, size_t n) { return std::fwrite(p, 1, n, f) == n; }

// Returns false when any of it could not be written.
bool write_save(FILE* f, const Rect16& r) {
  uint8_t head[RECT_BYTES];
  put_rect(head, r);
  bool ok = write_all(f, head, sizeof head);
  if (vz.with_palette) {
    uint8_t pal[PALETTE_BYTES];
    pal_get(pal, 256, 0);
    ok = write_all(f, pal, sizeof pal) && ok;
  }
  for (uint16_t row = 0; row < r.h; row++) {
    for (uint16_t col = 0; col < r.w; col++) ok = std::fputc(*vga_byte(r, row, col), f) != EOF && ok;
    idle_if_due(row);
  }
  return ok;
}

void* zip_to_file(const Rect16& r) {
  auto* handle = static_cast<uint8_t*>(farmalloc(FILE_HANDLE_BYTES));
  if (!handle) ab_nomem("vgazip(): farmalloc");
  handle[0] = FORM_FILE;
  char* name = reinterpret_cast<char*>(handle + 1);
  // A fresh file nobody else can have named, in the host's temporary folder.
  if (dos_tmpfile(name, NAME_CAP) != 0) {
    farfree(handle);
    return nullptr;
  }
  FILE* f = dos_fopen(name, "wb");
  bool ok = f != nullptr && write_save(f, r);
  if (f) {
    idle_times(CLOSE_IDLES);
    ok = std::fclose(f) == 0 && ok;
  }
  // A copy that cannot be read back whole is no copy: leave nothing behind.
  if (!ok) {
    std::remove(name);
    farfree(handle);
    return nullptr;
  }
  return handle;
}

void unzip_memory(uint8_t* block) {
  Rect16 r = get_rect(block + 1);
  if (vz.with_palette) pal_set(block + MEMORY_PALETTE_AT, 256, 0);
  const uint8_t* in = block + MEMORY_PIXELS_AT;
  for (uint16_t row = 0; row < r.h; row++) {
    for (uint16_t col = 0; col < r.w; col++) *vga_byte(r, row, col) = *in++;
    idle_if_due(row);
  }
  farfree(block);
}

// A byte past the end of the file reads as EOF, whose low byte is FFh.
uint8_t next_byte(FILE* f) { return uint8_t(std::fgetc(f)); }

void unzip_file(uint8_t* handle) {
  char* name = reinterpret_cast<char*>(handle + 1);
  name[NAME_CAP - 1] = '\0';
  if (FILE* f = dos_fopen(name, "rb")) {
    uint8_t head[RECT_BYTES];
    for (uint8_t& b : head) b = next_byte(f);
    Rect16 r = get_rect(head);
    std::fseek(f, long(RECT_BYTES), SEEK_SET);
    if (vz.with_palette) {
      uint8_t pal[PALETTE_BYTES];
      for (uint8_t& b : pal) b = next_byte(f);
      pal_set(pal, 256, 0);
    }
    for (uint16_t row = 0; row < r.h; row++) {
      for (uint16_t col = 0; col < r.w; col++) *vga_byte(r, row, col) = next_byte(f);
      idle_if_due(row);
    }
    idle_times(CLOSE_IDLES);
    std::fclose(f);
    idle_times(CLOSE_IDLES);
  }
  std::remove(name);
  farfree(handle);
}

}  // namespace

void* vgazip(uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
  Rect16 r = {x, y, w, h};
  // Counted in 32 bits: a rectangle larger than the screen must not wrap
  // into a block too small for its pixels.
  uint32_t size = uint32_t(w) * h + MEMORY_PIXELS_AT;
  auto* block = static_cast<uint8_t*>(farmalloc(size));
  void* reserve = farmalloc(RESERVE);
  if (block && reserve) {
    farfree(reserve);
    return zip_to_memory(block, r);
  }
  if (reserve) farfree(reserve);
  if (block) farfree(block);
  return zip_to_file(r);
}

void vgaunzip(void* handle) {
  if (!handle) return;
  auto* block = static_cast<uint8_t*>(handle);
  if (block[0] == FORM_MEMORY)
    unzip_memory(block);
  else if (block[0] == FORM_FILE)
    unzip_file(block);
}
