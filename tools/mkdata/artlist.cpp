// SPDX-License-Identifier: GPL-3.0-or-later
// artlist.cpp -- the art list: sprite sheets and their manifest to the
// key file fp.gsk and the shape file fp.gso.
//
// Manifest lines: NUMBER SHEET X Y W H NAME ('#' starts a comment).  Every
// record carries a hotspot (the header's flag byte 6 is set) at the centre
// of its rectangle; the game re-centres and trims on load anyway.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "mkdata.h"

namespace {

// Path under the assets folder; build_artlist appends it to ASSETS and treats its absence as
// nothing to build.
constexpr char kManifest[] = "/art/fp.manifest";
constexpr char kBase[] = "fp";
// Opening line of fp.gsk, followed by a 0x1A byte and CR LF before the first record line.
constexpr char kKeyHeader[] = "Fizzpop art list: the offsets of the shapes in fp.gso\r\n";

// One manifest record; line is its line number in the manifest, kept so errors found later, once
// the sheet is loaded, can still name it.
struct Entry {
  std::string sheet, name;
  int x, y, w, h;
  int line;
};

bool bad_line(const std::string& file, int line, const char* why) {
  std::fprintf(stderr, "mkdata: %s:%d: %s\n", file.c_str(), line, why);
  return false;
}

// Fills entries keyed by shape number, so build_artlist walks them in ascending number order
// whatever the manifest's order; stops at the first bad line, leaving entries partly filled.
bool read_manifest(const std::string& path, std::map<int, Entry>* entries) {
  std::ifstream in(path);
  if (!in) return bad_line(path, 0, "cannot read");
  std::string text;
  for (int line = 1; std::getline(in, text); line++) {
    // The comment is cut before parsing, so a line holding only a comment counts as blank.
    if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    std::istringstream fields(text);
    long number;
    Entry e{};
    e.line = line;
    if (!(fields >> number)) {
      // A line is skipped as blank only when no NUMBER could be read and nothing but spaces, tabs
      // or CR remains.
      if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
      return bad_line(path, line, "expected NUMBER SHEET X Y W H NAME");
    }
    std::string extra;
    // Reading one more word after NAME must fail, so a line with eight or more fields is rejected.
    if (!(fields >> e.sheet >> e.x >> e.y >> e.w >> e.h >> e.name) || (fields >> extra))
      return bad_line(path, line, "expected NUMBER SHEET X Y W H NAME");
    if (number < 0 || number > 32766) return bad_line(path, line, "shape number out of range");
    // The area is computed in long so large W and H cannot overflow int; 250 by 260 (65000)
    // passes, 256 by 256 fails.
    if (e.w <= 0 || e.h <= 0 || static_cast<long>(e.w) * e.h > 65000)
      return bad_line(path, line, "bad rectangle size");
    if (e.name.find_first_of("@:") != std::string::npos || e.name.size() > 60)
      return bad_line(path, line, "NAME must be short and hold no '@' or ':'");
    if (!entries->emplace(static_cast<int>(number), e).second)
      return bad_line(path, line, "shape number used twice");
  }
  return true;
}

}  // namespace

bool build_artlist(const std::string& assets, const std::string& out) {
  const std::string manifest = assets + kManifest;
  if (!file_exists(manifest)) return true;
  std::map<int, Entry> entries;
  if (!read_manifest(manifest, &entries)) return false;

  std::map<std::string, IndexedImage> sheets;
  std::vector<uint8_t> gso;
  put_word(gso, 8);  // header block: byte 6 says every record has a hotspot
  const uint8_t header[8] = {'G', 'S', 'O', 0, 0, 0, 1, 0};
  gso.insert(gso.end(), header, header + 8);
  std::string gsk = kKeyHeader;
  gsk += '\x1A';
  gsk += "\r\n";

  // Each sheet is read from PNG once, on the first record that names it, and kept in sheets for
  // the rest.
  for (const auto& [number, e] : entries) {
    auto it = sheets.find(e.sheet);
    if (it == sheets.end()) {
      IndexedImage img;
      if (!png_read_indexed(assets + "/art/" + e.sheet, &img)) return false;
      it = sheets.emplace(e.sheet, std::move(img)).first;
    }
    const IndexedImage& img = it->second;
    if (e.x < 0 || e.y < 0 || e.x + e.w > img.width || e.y + e.h > img.height)
      return bad_line(manifest, e.line, "rectangle outside its sheet");

    char line[96];
    // The offset is taken before the record is appended, so it points at the record's first word;
    // the first record sits at 10, after the length word and the 8 header bytes.
    std::snprintf(line, sizeof line, "%-24s @%d:%zu\r\n", e.name.c_str(), number, gso.size());
    gsk += line;
    // The hotspot is half the size, rounded down: a 15 by 9 rectangle gets 7, 4.
    put_word(gso, static_cast<uint16_t>(e.w / 2));
    put_word(gso, static_cast<uint16_t>(e.h / 2));
    put_word(gso, static_cast<uint16_t>(e.w));
    put_word(gso, static_cast<uint16_t>(e.h));
    // Rows are copied as raw palette indices, W bytes each, top to bottom.
    for (int y = 0; y < e.h; y++) {
      const uint8_t* row = img.pixels.data() + static_cast<size_t>(e.y + y) * img.width + e.x;
      gso.insert(gso.end(), row, row + e.w);
    }
  }
  // fp.gso is written first; if it fails, fp.gsk is not written.
  return write_file(out + "/" + kBase + ".gso", gso) &&
         write_file(out + "/" + kBase + ".gsk", std::vector<uint8_t>(gsk.begin(), gsk.end()));
}
