// SPDX-License-Identifier: GPL-3.0-or-later
// recording_mutator.cpp -- see recording_mutator.h.
#include "recording_mutator.h"

#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

// libFuzzer's own mutator, used for whatever is no recording and, below, for the unpacked body or
// the header's numbers.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace {

constexpr uint8_t MAGIC[8] = {'F', 'I', 'Z', 'Z', 'R', 'E', 'C', 0x1A};
constexpr size_t MOST_RAW = 1 << 20;  // what the mutator unpacks at most

// Little-endian, low byte first: 0x01020304 becomes 04 03 02 01.
void set32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}

// Inflates the whole stream in one call; a body that is cut, damaged or larger than MOST_RAW
// returns false.
bool unpack(const uint8_t* in, size_t n, std::vector<uint8_t>* raw) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  raw->resize(MOST_RAW);
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = uInt(n);
  z.next_out = raw->data();
  z.avail_out = uInt(raw->size());
  int rc = inflate(&z, Z_FINISH);
  raw->resize(raw->size() - z.avail_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
  std::minstd_rand rng(seed);
  // The header's length is the little-endian 16-bit value at bytes 10 and 11; at least 78 keeps
  // every field written below inside it.
  size_t head = size >= 12 ? size_t(data[10] | data[11] << 8) : 0;
  std::vector<uint8_t> raw;
  // One time in sixteen even a good recording is mutated as plain bytes, so the sizes and
  // checksums get damaged too.
  if (size < 12 || std::memcmp(data, MAGIC, 8) != 0 || head < 78 || head > size ||
      !unpack(data + head, size - head, &raw) || rng() % 16 == 0)
    return LLVMFuzzerMutate(data, size, max_size);

  std::vector<uint8_t> header(data, data + head);
  if (rng() % 8 == 0) {
    // The header's own numbers: the game to watch from, the entry's date
    // and score (the sizes and checksums are set below).
    LLVMFuzzerMutate(header.data() + 56, 16, 16);
  } else {
    size_t n = raw.size();
    // Room to grow: a 400-byte body may come back as up to 564 bytes (400 + 100 + 64).
    raw.resize(n + n / 4 + 64);
    raw.resize(LLVMFuzzerMutate(raw.data(), n, raw.size()));
  }
  uLongf packed_size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> body(packed_size);
  // On failure the input stays as it was.
  if (compress2(body.data(), &packed_size, raw.data(), uLong(raw.size()), 6) != Z_OK) return size;
  body.resize(packed_size);
  if (header.size() + body.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  set32(&header[12], uint32_t(body.size()));
  set32(&header[16], uint32_t(raw.size()));
  set32(&header[20], uint32_t(crc32(0, body.data(), uInt(body.size()))));
  // The header's checksum covers all of it but its own last four bytes, so it is set after the
  // sizes and body checksum.
  set32(&header[header.size() - 4], uint32_t(crc32(0, header.data(), uInt(header.size() - 4))));
  std::memcpy(data, header.data(), header.size());
  std::memcpy(data + header.size(), body.data(), body.size());
  return header.size() + body.size();
}
