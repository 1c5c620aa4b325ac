// SPDX-License-Identifier: GPL-3.0-or-later
// mkdata -- builds the game's data folder from the editable sources.
//
//   mkdata ASSETS OUT [LIST]
//
// Reads ASSETS (PNG pictures and sprite sheets, WAV sounds, and the
// manifests that number them) and writes the game's own formats into OUT,
// and the names of the files it wrote into LIST, one a line: the data
// files, whatever else OUT may hold.  Exit status 0 on success, 1 with a
// message naming the broken source.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "mkdata.h"
#include "platform/frontend/session.h"

namespace {
std::vector<std::string> written;  // the names of the files made, in order
}  // namespace

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
    return false;
  }
  written.push_back(std::filesystem::path(path).filename().string());
  return true;
}

bool file_exists(const std::string& path) { return std::filesystem::is_regular_file(path); }

void put_word(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void put_long(std::vector<uint8_t>& out, uint32_t v) {
  put_word(out, static_cast<uint16_t>(v));
  put_word(out, static_cast<uint16_t>(v >> 16));
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: mkdata ASSETS OUT [LIST]\n");
    return 1;
  }
  // The LZSS coder's working memory is a machine's far heap: a bare
  // machine, with no screen and no input, is enough.
  std::string why;
  if (session_boot(SessionConfig{}, &why) != 0) {
    std::fprintf(stderr, "mkdata: %s\n", why.c_str());
    return 1;
  }
  const std::string assets = argv[1], out = argv[2];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "mkdata: cannot make %s: %s\n", out.c_str(), ec.message().c_str());
    return 1;
  }
  // One builder per kind of output.
  bool (*const builders[])(const std::string&, const std::string&) = {
      build_pictures,
      build_artlist,
      build_sounds,
      build_helptext,
  };
  for (auto build : builders)
    if (!build(assets, out)) return 1;
  if (argc == 4) {
    std::string list;
    for (const std::string& name : written) list += name + "\n";
    if (!write_file(argv[3], std::vector<uint8_t>(list.begin(), list.end()))) return 1;
  }
  return 0;
}
