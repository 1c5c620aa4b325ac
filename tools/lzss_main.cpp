// SPDX-License-Identifier: GPL-3.0-or-later
// lzss -- the game's LZSS coder on files.
//
//   lzss pack IN OUT      compress IN into OUT
//   lzss unpack IN OUT    expand IN into OUT
//
// Exit status 0 on success; 1 with a one-line message when a file cannot be
// read or written, or the command is not understood.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/lzss.h"
#include "platform/frontend/session.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: lzss pack|unpack IN OUT\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return usage();
  // The coder's working memory is a machine's far heap: a bare machine,
  // with no screen and no input, is enough.
  std::string why;
  if (session_boot(SessionConfig{}, &why) != 0) {
    std::fprintf(stderr, "lzss: %s\n", why.c_str());
    return 1;
  }
  const bool pack = std::strcmp(argv[1], "pack") == 0;
  if (!pack && std::strcmp(argv[1], "unpack") != 0) return usage();

  FILE* in = std::fopen(argv[2], "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "lzss: cannot read %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  FILE* out = std::fopen(argv[3], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "lzss: cannot write %s: %s\n", argv[3], std::strerror(errno));
    std::fclose(in);
    return 1;
  }
  if (pack)
    lzss_packfile(in, out);
  else
    lzss_unpackfile(in, out);
  const bool read_failed = std::ferror(in) != 0;
  const bool write_failed = std::ferror(out) != 0;
  std::fclose(in);
  if (std::fclose(out) != 0 || write_failed) {
    std::fprintf(stderr, "lzss: cannot write %s\n", argv[3]);
    return 1;
  }
  if (read_failed) {
    std::fprintf(stderr, "lzss: cannot read %s\n", argv[2]);
    return 1;
  }
  return 0;
}
