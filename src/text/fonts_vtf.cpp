// SPDX-License-Identifier: GPL-3.0-or-later
// fonts_vtf.cpp -- fonts loaded from a VTF text file, found in the current
// folder or along the folder list in VTXFONTS.
#include "text/fonts.h"

#include <cstdio>
#include <cstdlib>

#include "diag/abort.h"
#include "graphics/shape.h"
#include "platform/dos.h"
#include "text/console.h"
#include "text/fonts_glyph.h"
#include "text/pathlist.h"

namespace {

// VTF files are read a character at a time: a record begins at the start
// of a line, and a glyph's pixels may run on over the following lines.

bool is_pixel_filler(int c) {
  return c == '\n' || c == '\\' || c == '\'' || c == '"' || c == '\t' || c == ' ';
}

void skip_line(FILE* fp) {
  int c;
  do c = std::getc(fp);
  while (c != '\n' && c != EOF);
}

// Reads one field into buf (cut to fit) up to a comma or the end of the
// line, and returns what ended it: ',', '\n' or EOF.  A field after the
// end of its line is empty.
int read_field(FILE* fp, char* buf, size_t cap, bool line_ended) {
  size_t n = 0;
  int c = '\n';
  if (!line_ended) {
    while ((c = std::getc(fp)) != ',' && c != '\n' && c != EOF) {
      if (n + 1 < cap) buf[n++] = char(c);
    }
  }
  buf[n] = '\0';
  return c;
}

int16_t field_number(FILE* fp, int* end) {
  char buf[32];
  *end = read_field(fp, buf, sizeof buf, *end == '\n' || *end == EOF);
  return font_decimal(buf);
}

// "P" and "U" take the rest of their line, commas included.
int16_t rest_number(FILE* fp) {
  char buf[32];
  size_t n = 0;
  int c;
  while ((c = std::getc(fp)) != '\n' && c != EOF) {
    if (n + 1 < sizeof buf) buf[n++] = char(c);
  }
  buf[n] = '\0';
  return font_decimal(buf);
}

// Fills a glyph's pixels: "0".."9" (and on to "?") give 0..15; anything
// past the colour map reads as 0, and pixels missing at the file's end
// stay 0.
void read_pixels(FILE* fp, vgashap* g) {
  int32_t total = int32_t(g->width) * g->height;
  int c = 0;
  for (int32_t k = 0; k < total; k++) {
    do c = std::getc(fp);
    while (is_pixel_filler(c));
    if (c == EOF) return;
    int v = c - '0';
    g->pixels[k] = uint8_t(v >= 0 && v <= 15 ? v : 0);
  }
  skip_line(fp);
}

// The rest of a "C" record after its code: width, height, pixels.  A glyph
// that cannot be stored (a code outside 0..255, an impossible size) is
// skipped, and its pixel lines pass as lines of no known record.
void vtf_glyph(FILE* fp, int16_t code, int end, vgashap** shapes) {
  int16_t w = field_number(fp, &end);
  int16_t h = field_number(fp, &end);
  if (code < 0 || code > 255 || !font_glyph_fits(w, h)) {
    if (end == ',') skip_line(fp);
    return;
  }
  vgashap* g = font_glyph_new(w, h);
  if (!g) ab_nomem("loadvtf");
  if (int32_t(w) * h > 0)
    read_pixels(fp, g);
  else if (end == ',')
    skip_line(fp);
  farfree(shapes[code]);
  shapes[code] = g;
}

// One pass over the file.  Without a glyph table it only counts the "C"
// records; with one it also reads their glyphs.
int vtf_pass(FILE* fp, ShapeFont* font, vgashap** shapes) {
  int records = 0;
  for (int c; (c = std::getc(fp)) != EOF;) {
    int end = ',';
    switch (c) {
      case '\n':  // an empty line
        break;
      case 'C': {
        records++;
        int16_t code = field_number(fp, &end);
        if (shapes)
          vtf_glyph(fp, code, end, shapes);
        else if (end == ',')
          skip_line(fp);
        break;
      }
      case 'S':
        font->width = field_number(fp, &end);
        font->height = field_number(fp, &end);
        if (end == ',') skip_line(fp);
        break;
      case 'P':
        vgaprn.proportional = uint8_t(rest_number(fp));
        break;
      case 'U':
        font->upper = rest_number(fp);
        break;
      default:
        skip_line(fp);
        break;
    }
  }
  return records;
}

FILE* open_vtf(const char* name) {
  char path[FONT_NAME_BUF];
  std::snprintf(path, sizeof path, "%s.vtf", name);
  FILE* fp = path_fopen(path, "rt");
  if (fp) return fp;
  const char* list = dos_getenv("VTXFONTS");
  pathlist_start(list ? list : ".");
  while (const char* dir = pathlist_next()) {
    std::snprintf(path, sizeof path, "%s/%s.vtf", dir, name);
    path_fix(path);
    if ((fp = path_fopen(path, "rt")) != nullptr) return fp;
  }
  return nullptr;
}

}  // namespace

void loadvtf(ShapeFont* font, const char* name) {
  if (!font || !name) return;
  if (font->loaded) vgaprn_font_free(font);
  FILE* fp = open_vtf(name);
  if (!fp) ab_fail(AB_NOFILE, name);
  font->width = 8;
  font->height = 10;
  font->count = 256;
  font->first = 0;
  font->upper = 0;
  if (vtf_pass(fp, font, nullptr) == 0) {
    std::fclose(fp);
    ab_fail(AB_GENERIC, "loadvtf: no 'C' records");
  }
  font->shapes = static_cast<vgashap**>(farcalloc(256, FAR_PTR_BYTES));
  if (!font->shapes) {
    std::fclose(fp);
    ab_nomem("fontp->shapes");
  }
  std::rewind(fp);
  vtf_pass(fp, font, font->shapes);
  font->loaded = 1;
  std::fclose(fp);
}
