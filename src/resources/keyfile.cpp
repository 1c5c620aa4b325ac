// SPDX-License-Identifier: GPL-3.0-or-later
// keyfile.cpp -- the description at the head of a key file.
#include "resources/keyfile.h"

namespace {

constexpr int CTRLZ = 0x1A;
constexpr long HEADER_LIMIT = 80;

}  // namespace

int16_t skip_ctrlz_header(FILE* stream) {
  std::rewind(stream);
  std::fseek(stream, 0, SEEK_END);
  long length = std::ftell(stream);
  std::rewind(stream);
  // Only the first length - 1 bytes are looked at.
  long n = (length > 0 && length - 1 < HEADER_LIMIT) ? length - 1 : HEADER_LIMIT;
  for (long i = 0; i < n; i++) {
    int c = std::fgetc(stream);
    if (c == EOF) break;
    if (c == CTRLZ) return 1;
  }
  std::rewind(stream);
  return 0;
}
