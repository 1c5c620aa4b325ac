// SPDX-License-Identifier: GPL-3.0-or-later
// artlist.cpp -- key/shape file pairs and whole art lists in memory.
#include "graphics/artlist.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/abort.h"
#include "diag/debug.h"
#include "platform/dos.h"
#include "resources/keyfile.h"

namespace {

constexpr int HEADER_MAX = 32;
constexpr int HOTSPOT_BYTE = 6;
constexpr int LINE_LIMIT = 98;
constexpr int NAME_MAX = 100;

struct LoadatState {
  char gsk_name[NAME_MAX];
  char gso_name[NAME_MAX];
  FILE* gso;
  uint8_t header[HEADER_MAX];
  uint32_t* fileoffsets;  // per @-number; 0 = undefined
  int16_t count;          // highest @-number + 1
  int16_t iter;
};

struct ArtState {
  int16_t autotrim;
  int16_t trim_key;
};

LoadatState la = {};
ArtState art = {};

[[noreturn]] void failf(const char* fmt, unsigned n) {
  // Static: when no memory is left for a copy, the clue is this buffer.
  static char msg[80];
  std::snprintf(msg, sizeof msg, fmt, n);
  ab_fail(AB_GENERIC, msg);
}

// Reads n bytes; what the file does not have reads as 0.
void read_zero_filled(FILE* f, void* dst, size_t n) {
  size_t got = std::fread(dst, 1, n, f);
  if (got < n) std::memset(static_cast<uint8_t*>(dst) + got, 0, n - got);
}

int16_t read_word(FILE* f) {
  uint8_t b[2];
  read_zero_filled(f, b, 2);
  return static_cast<int16_t>(b[0] | (b[1] << 8));
}

bool hotspot_records() { return la.header[HOTSPOT_BYTE] != 0; }

// The @-number after '@', as a 16-bit value.  Only 0..32766 can index the
// table (count = number + 1 must stay positive); others are not shapes.
bool at_number(const char* at, int16_t* num) {
  *num = static_cast<int16_t>(std::strtol(at + 1, nullptr, 10));
  if (*num >= 0 && *num < 32767) return true;
  dbg_printf("loadat: @-number %d out of range, line ignored\n", *num);
  return false;
}

void rewind_key(FILE* key) {
  std::rewind(key);
  skip_ctrlz_header(key);
}

void count_numbers(FILE* key) {
  char line[LINE_LIMIT];
  la.count = -1;
  rewind_key(key);
  while (std::fgets(line, sizeof line, key)) {
    const char* at = std::strchr(line, '@');
    int16_t num;
    if (at && at_number(at, &num) && num >= la.count) la.count = static_cast<int16_t>(num + 1);
  }
}

void read_offsets(FILE* key) {
  char line[LINE_LIMIT];
  rewind_key(key);
  while (std::fgets(line, sizeof line, key)) {
    const char* at = std::strchr(line, '@');
    if (!at) continue;
    const char* colon = std::strchr(at, ':');
    if (!colon) ab_fail(AB_GENERIC, "ill-formed GSK file: missing colon");
    int16_t num;
    if (!at_number(at, &num)) continue;
    if (la.fileoffsets[num] != 0) failf("duplicate @-number:  %u", static_cast<uint16_t>(num));
    la.fileoffsets[num] = static_cast<uint32_t>(std::strtoul(colon + 1, nullptr, 10));
  }
}

// A record without a hotspot becomes a Shape with its hotspot at (0, 0), so
// that every slot of a list can be drawn as a Shape.
Shape* with_hotspot(vgashap* bare) {
  const uint32_t size = vgashap_size(bare->width, bare->height) + 4;
  Shape* shape = static_cast<Shape*>(farmalloc(size));
  if (shape == nullptr) ab_nomem("loadat_loadnum(): newshape");
  shape->hot_x = shape->hot_y = 0;
  std::memcpy(&shape->body, bare, size - 4);
  farfree(bare);
  return shape;
}

}  // namespace

void loadat(const char* name) {
  loadat_close();
  char base[NAME_MAX - 4];
  std::snprintf(base, sizeof base, "%s", name);
  if (char* dot = std::strchr(base, '.')) *dot = '\0';
  char* gsk = la.gsk_name;
  char* gso = la.gso_name;
  std::snprintf(gsk, NAME_MAX, "%s.gsk", base);
  std::snprintf(gso, NAME_MAX, "%s.gso", base);

  FILE* key = dos_fopen(gsk, "rb");
  if (key == nullptr) ab_fail(AB_NOFILE, gsk);
  skip_ctrlz_header(key);
  la.gso = dos_fopen(gso, "rb");
  if (la.gso == nullptr) ab_fail(AB_NOFILE, gso);

  // The header block holds 32 bytes; a longer header is skipped past.
  uint16_t length = static_cast<uint16_t>(read_word(la.gso));
  uint16_t keep = length < HEADER_MAX ? length : HEADER_MAX;
  read_zero_filled(la.gso, la.header, keep);
  std::fseek(la.gso, length - keep, SEEK_CUR);

  count_numbers(key);
  if (la.count == -1) ab_fail(AB_GENERIC, "loadat: opened file without @-numbered shapes");
  la.fileoffsets = static_cast<uint32_t*>(farcalloc(static_cast<uint16_t>(la.count), 4));
  if (la.fileoffsets == nullptr) ab_nomem("loadat_fileoffsets");
  read_offsets(key);
  std::fclose(key);
}

void loadat_loadnum(int16_t num, void** out) {
  if (la.fileoffsets == nullptr) ab_fail(AB_GENERIC, "loadat_loadnum: open not called first");
  if (!loadat_defined(num)) failf("loadat_loadnum: undef @-number: %u", static_cast<uint16_t>(num));
  const uint32_t offset = la.fileoffsets[num];
  const uint32_t head = hotspot_records() ? 4 : 0;
  std::fseek(la.gso, static_cast<long>(offset + head), SEEK_SET);
  int16_t width = read_word(la.gso);
  int16_t height = read_word(la.gso);
  // A damaged record may claim a negative size; it loads as an empty
  // shape.  The size is taken in 32 bits so the block always holds every
  // pixel its header promises.
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  const uint32_t size = vgashap_size(width, height) + head;
  uint8_t* block = static_cast<uint8_t*>(farmalloc(size));
  if (block == nullptr) ab_nomem("loadat_loadnum(): newshape");
  *out = block;
  std::fseek(la.gso, static_cast<long>(offset), SEEK_SET);
  read_zero_filled(la.gso, block, size);
  vgashap* body = reinterpret_cast<vgashap*>(block + head);
  body->width = width;
  body->height = height;
}

int16_t loadat_count() { return la.count; }

int16_t loadat_defined(int16_t num) {
  return la.fileoffsets != nullptr && num >= 0 && num < la.count && la.fileoffsets[num] != 0;
}

int16_t loadat_findfirst(int16_t* num) {
  la.iter = 0;
  return loadat_findnext(num);
}

int16_t loadat_findnext(int16_t* num) {
  if (la.fileoffsets == nullptr) ab_fail(AB_GENERIC, "loadat_findnext: open not called first");
  while (la.iter < la.count) {
    int16_t n = la.iter++;
    if (loadat_defined(n)) {
      *num = n;
      return 0;
    }
  }
  *num = -1;
  return 1;
}

void loadat_close() {
  farfree(la.fileoffsets);
  la.fileoffsets = nullptr;
  if (la.gso) std::fclose(la.gso);
  la.gso = nullptr;
  std::memset(la.header, 0, sizeof la.header);
  la.iter = 0;
  la.count = 0;
}

void loadat_reset() {
  la = {};  // the shape file was closed with the machine
  art = {};
}

void artlist_autotrim(int16_t on) { art.autotrim = on; }

void artlist_load(const char* name, artlist* list) {
  if (list->loaded) ab_fail(AB_GENERIC, "artlist already loaded");
  loadat(name);
  list->hotspot = static_cast<int8_t>(la.header[HOTSPOT_BYTE]);
  list->maxshapes = loadat_count();
  list->shapes = static_cast<Shape**>(farcalloc(static_cast<uint16_t>(list->maxshapes), FAR_PTR_BYTES));
  if (list->shapes == nullptr) ab_nomem("galp->shapes");
  for (int16_t n = 0; n < list->maxshapes; n++) {
    if (!loadat_defined(n)) continue;
    void* block;
    loadat_loadnum(n, &block);
    if (!list->hotspot) {
      list->shapes[n] = with_hotspot(static_cast<vgashap*>(block));
      continue;
    }
    Shape* shape = static_cast<Shape*>(block);
    // The stored hotspot is replaced by the centre.
    shape->hot_x = static_cast<int16_t>(shape->body.width >> 1);
    shape->hot_y = static_cast<int16_t>(shape->body.height >> 1);
    if (art.autotrim) shape = shape_autotrim(shape, art.trim_key, 1);
    list->shapes[n] = shape;
  }
  loadat_close();
  list->loaded = 1;
}

Shape* artlist_shape(const artlist* list, int16_t num) {
  if (list == nullptr || list->shapes == nullptr || list->maxshapes <= 0) return nullptr;
  if (static_cast<uint16_t>(num) < static_cast<uint16_t>(list->maxshapes) && list->shapes[num])
    return list->shapes[num];
  return list->shapes[0];
}

void artlist_free(artlist* list) {
  if (list == nullptr || !list->loaded) return;
  list->loaded = 0;
  if (list->shapes == nullptr) return;
  for (int16_t n = 0; n < list->maxshapes; n++)
    if (list->shapes[n]) farfree(list->shapes[n]);
  farfree(list->shapes);
  list->shapes = nullptr;
}
