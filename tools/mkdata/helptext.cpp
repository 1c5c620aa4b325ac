// SPDX-License-Identifier: GPL-3.0-or-later
// helptext.cpp -- the help text: readme.txt to the data folder with the
// line ends the game's disk uses (CR LF).
//
// The text is shown as it is on an 80-column text screen, so a line that
// would not fit, or a byte that is not plain printable ASCII, is taken for
// a slip of the writer's and stops the build.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "mkdata.h"

namespace {

constexpr char kSource[] = "/readme.txt";
constexpr char kTarget[] = "/readme.txt";
constexpr int kColumns = 80;
constexpr int kTab = 4;  // the viewer's tab stops

bool bad_line(const std::string& file, int line, const char* why) {
  std::fprintf(stderr, "mkdata: %s:%d: %s\n", file.c_str(), line, why);
  return false;
}

}  // namespace

bool build_helptext(const std::string& assets, const std::string& out) {
  const std::string path = assets + kSource;
  if (!file_exists(path)) return true;
  std::ifstream in(path, std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(in), {});
  if (!in && !in.eof()) return bad_line(path, 0, "cannot read");

  std::vector<uint8_t> bytes;
  int line = 1, column = 0;
  for (size_t i = 0; i < text.size(); i++) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (c == '\n') {
      bytes.push_back('\r');
      bytes.push_back('\n');
      line++;
      column = 0;
      continue;
    }
    if (c == '\t') {
      column = (column / kTab + 1) * kTab;
    } else if (c >= 0x20 && c < 0x7F) {
      column++;
    } else {
      return bad_line(path, line, "not a printable ASCII character");
    }
    if (column > kColumns) return bad_line(path, line, "wider than 80 columns");
    bytes.push_back(c);
  }
  return write_file(out + kTarget, bytes);
}
