// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/recording.h"

#include <zlib.h>

#include <fstream>

#include "support/program.h"

namespace {

// Stores v little-endian: 0x11223344 is written as 44 33 22 11.
void set32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> bytes_of(const std::string& path) {
  std::string s = slurp(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> with_body(std::vector<uint8_t> file, const std::vector<uint8_t>& packed,
                               uint64_t raw) {
  // The header length is the little-endian 16-bit value at bytes 10 and 11; the old body is cut
  // off there.
  size_t h = size_t(file[10] | file[11] << 8);
  file.resize(h);
  // Offsets 12, 16 and 20 get the packed size, the raw size and the body's CRC-32; the header's
  // own CRC over its first h - 4 bytes goes in its last four, written after these so it covers
  // them.
  set32(&file[12], uint32_t(packed.size()));
  set32(&file[16], uint32_t(raw));
  set32(&file[20], uint32_t(crc32(0, packed.data(), uInt(packed.size()))));
  set32(&file[h - 4], uint32_t(crc32(0, file.data(), uInt(h - 4))));
  file.insert(file.end(), packed.begin(), packed.end());
  return file;
}
