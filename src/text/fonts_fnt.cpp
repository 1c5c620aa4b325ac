// SPDX-License-Identifier: GPL-3.0-or-later
// fonts_fnt.cpp -- fonts loaded from a ".fnt" file (cell size, first code,
// glyph count) and its glyph pair ".gsk" (code and offset a line) and ".gso"
// (the glyphs), in the folder VTXFONTS names.
#include "text/fonts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diag/abort.h"
#include "graphics/shape.h"
#include "platform/dos.h"
#include "text/fonts_glyph.h"
#include "text/pathlist.h"

namespace {

// Reads the glyph at offset of the ".gso" file: width, height (16-bit
// little-endian), pixels.  A record cut short by the file's end reads as
// 0; one with no header or an impossible size gives no glyph.
vgashap* read_gso_glyph(FILE* gso, int32_t offset) {
  uint8_t head[4];
  if (offset < 0 || std::fseek(gso, offset, SEEK_SET) != 0) return nullptr;
  if (std::fread(head, 1, 4, gso) != 4) return nullptr;
  int16_t w = int16_t(head[0] | head[1] << 8), h = int16_t(head[2] | head[3] << 8);
  if (!font_glyph_fits(w, h)) return nullptr;
  vgashap* g = font_glyph_new(w, h);
  if (!g) ab_exit(AB_NOMEM);  // this step leaves no clue of its own
  // A glyph cut short keeps the rest as font_glyph_new left it.
  [[maybe_unused]] size_t got = std::fread(g->pixels, 1, size_t(w) * size_t(h), gso);
  return g;
}

void put_glyph(ShapeFont* font, int32_t slot, vgashap* g) {
  farfree(font->shapes[slot]);
  font->shapes[slot] = g;
}

}  // namespace

void vgaprn_font_load(ShapeFont* font, const char* name) {
  if (!font || font->loaded || !name) return;
  const char* dir = dos_getenv("VTXFONTS");
  if (!dir) dir = ".";
  char base[FONT_NAME_BUF], path[FONT_NAME_BUF + 4];
  std::snprintf(base, sizeof base, "%s\\%s", dir, name);
  font->width = 8;
  font->height = 10;
  font->count = 96;
  font->first = 32;
  font->upper = 0;

  std::snprintf(path, sizeof path, "%s.fnt", base);
  FILE* fnt = path_fopen(path, "rt");
  if (!fnt) ab_fail(AB_NOFILE, path);
  char line[99];  // 98 characters and the terminator
  while (std::fgets(line, sizeof line, fnt)) {
    int16_t value = font_decimal(line + 1);
    switch (line[0]) {
      case 'F':
      case 'f':
        font->first = value;
        break;
      case 'H':
      case 'h':
        font->height = value;
        break;
      case 'N':
      case 'n':
        font->count = value;
        break;
      case 'W':
      case 'w':
        font->width = value;
        break;
      default:
        break;
    }
  }
  std::fclose(fnt);

  font->loaded = 1;
  // At least one slot, so that a count of 0 is not mistaken for no memory.
  uint32_t slots = font->count > 0 ? uint32_t(font->count) : 1;
  font->shapes = static_cast<vgashap**>(farcalloc(slots, FAR_PTR_BYTES));
  if (!font->shapes) ab_nomem("vgaprn_font_load: can't alloc fontp->shapes");

  std::snprintf(path, sizeof path, "%s.gsk", base);
  FILE* gsk = path_fopen(path, "rt");
  if (!gsk) ab_fail(AB_NOFILE, path);
  std::snprintf(path, sizeof path, "%s.gso", base);
  FILE* gso = path_fopen(path, "rb");
  if (!gso) {
    std::fclose(gsk);
    ab_fail(AB_NOFILE, path);
  }
  while (std::fgets(line, sizeof line, gsk)) {
    size_t n = std::strlen(line);
    // The list ends at an empty line; a last line without its line break
    // does not count.
    if (line[0] == '\n') break;
    if (n == 0) continue;  // a line that starts with a zero byte
    if (line[n - 1] != '\n' && std::feof(gsk)) break;
    const char* code = std::strchr(line, '_');
    const char* offset = std::strchr(line, ':');
    if (!code || !offset) continue;
    // A code outside the table has no slot; the line is passed over.
    int32_t slot = int32_t(font_decimal(code + 1)) - font->first;
    if (slot < 0 || slot >= font->count) continue;
    vgashap* g = read_gso_glyph(gso, int32_t(std::strtol(offset + 1, nullptr, 10)));
    if (g) put_glyph(font, slot, g);
  }
  std::fclose(gsk);
  std::fclose(gso);
}
