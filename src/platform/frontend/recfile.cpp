// SPDX-License-Identifier: GPL-3.0-or-later
// recfile.cpp -- packing and checking the file of a session recording.
//
// A fixed header, readable without the rest (a listing of the replays
// needs only it), checked by its own CRC; then the body, a zlib stream
// with its size and CRC in the header.  Every number is little-endian.
#include "platform/frontend/recfile.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t MAGIC[8] = {'F', 'I', 'Z', 'Z', 'R', 'E', 'C', 0x1A};
constexpr size_t FIXED = 72;      // the header up to its strings
constexpr size_t MAX_TEXT = 255;  // a header string's longest
constexpr uint32_t MAX_BODY = 1u << 30;

void put16(std::vector<uint8_t>* o, uint16_t v) {
  o->push_back(uint8_t(v));
  o->push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>* o, uint32_t v) {
  for (int i = 0; i < 4; i++) o->push_back(uint8_t(v >> (8 * i)));
}
void put64(std::vector<uint8_t>* o, uint64_t v) {
  for (int i = 0; i < 8; i++) o->push_back(uint8_t(v >> (8 * i)));
}
uint32_t get32(const uint8_t* p) {
  return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
}
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint64_t get64(const uint8_t* p) { return get32(p) | uint64_t(get32(p + 4)) << 32; }

void put_text(std::vector<uint8_t>* o, const std::string& s) {
  varint_put(o, s.size());
  o->insert(o->end(), s.begin(), s.end());
}

bool get_text(const std::vector<uint8_t>& in, size_t* pos, std::string* s) {
  uint64_t n;
  if (!varint_get(in, pos, &n) || n > in.size() - *pos) return false;
  s->assign(in.begin() + long(*pos), in.begin() + long(*pos + n));
  *pos += n;
  return true;
}

void put_found(std::vector<uint8_t>* o, const std::vector<Found>& list) {
  varint_put(o, list.size());
  for (const Found& f : list) {
    put_text(o, f.name);
    o->push_back(f.value ? 1 : 0);
    if (f.value) put_text(o, *f.value);
  }
}

bool get_found(const std::vector<uint8_t>& in, size_t* pos, std::vector<Found>* list) {
  uint64_t n;
  if (!varint_get(in, pos, &n) || n > in.size()) return false;
  for (uint64_t i = 0; i < n; i++) {
    Found f;
    if (!get_text(in, pos, &f.name) || *pos >= in.size()) return false;
    uint8_t there = in[(*pos)++];
    if (there > 1) return false;
    if (there) {
      std::string v;
      if (!get_text(in, pos, &v)) return false;
      f.value = v;
    }
    list->push_back(std::move(f));
  }
  return true;
}

uint32_t crc(const uint8_t* p, size_t n) {
  return uint32_t(crc32(crc32(0, nullptr, 0), p, uInt(n)));
}

// The fixed part and the two strings, without the header's CRC.
std::vector<uint8_t> header(const RecordingFile& r, uint32_t body, uint32_t raw,
                            uint32_t body_crc) {
  std::vector<uint8_t> h(MAGIC, MAGIC + 8);
  std::string version = r.version.substr(0, MAX_TEXT), table = r.table.substr(0, MAX_TEXT);
  put16(&h, RECFILE_FORMAT);
  put16(&h, uint16_t(FIXED + 2 + version.size() + table.size() + 4));
  put32(&h, body);
  put32(&h, raw);
  put32(&h, body_crc);
  h.insert(h.end(), r.data.begin(), r.data.end());
  put32(&h, r.watch_from);
  put64(&h, uint64_t(r.when));
  put32(&h, r.score);
  h.push_back(uint8_t(version.size()));
  h.insert(h.end(), version.begin(), version.end());
  h.push_back(uint8_t(table.size()));
  h.insert(h.end(), table.begin(), table.end());
  return h;
}

// Reads the header; "" when it is whole and sound, else the reason.
std::string read_header(const std::vector<uint8_t>& b, RecordingFile* r, size_t* size,
                        uint32_t* body, uint32_t* raw, uint32_t* body_crc) {
  if (b.empty() || std::memcmp(b.data(), MAGIC, std::min(b.size(), sizeof MAGIC)) != 0)
    return "it is not a recording";
  if (b.size() < 12) return "it is cut short";
  if (get16(&b[8]) != RECFILE_FORMAT) return "it is of another format than this version reads";
  *size = get16(&b[10]);
  if (*size < FIXED + 6) return "it is damaged";
  if (b.size() < *size) return "it is cut short";
  if (crc(b.data(), *size - 4) != get32(&b[*size - 4])) return "it is damaged";
  *body = get32(&b[12]);
  *raw = get32(&b[16]);
  *body_crc = get32(&b[20]);
  std::memcpy(r->data.data(), &b[24], 32);
  r->watch_from = get32(&b[56]);
  r->when = int64_t(get64(&b[60]));
  r->score = get32(&b[68]);
  size_t p = FIXED;
  size_t vlen = b[p++];
  if (p + vlen + 1 > *size - 4) return "it is damaged";
  r->version.assign(b.begin() + long(p), b.begin() + long(p + vlen));
  p += vlen;
  size_t tlen = b[p++];
  if (p + tlen != *size - 4) return "it is damaged";
  r->table.assign(b.begin() + long(p), b.begin() + long(p + tlen));
  return "";
}

}  // namespace

std::vector<uint8_t> recfile_pack(const RecordingFile& r) {
  std::vector<uint8_t> raw;
  varint_put(&raw, r.machine.size());
  for (auto& [k, v] : r.machine) {
    put_text(&raw, k);
    put_text(&raw, v);
  }
  put_found(&raw, r.env);
  put_found(&raw, r.files);
  raw.insert(raw.end(), r.stream.begin(), r.stream.end());

  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> body(size);
  if (compress2(body.data(), &size, raw.data(), uLong(raw.size()), 9) != Z_OK) size = 0;
  body.resize(size);
  std::vector<uint8_t> out =
      header(r, uint32_t(body.size()), uint32_t(raw.size()), crc(body.data(), body.size()));
  put32(&out, crc(out.data(), out.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

bool recfile_peek(const std::vector<uint8_t>& bytes, RecordingFile* r) {
  size_t size;
  uint32_t body, raw, body_crc;
  return read_header(bytes, r, &size, &body, &raw, &body_crc).empty();
}

bool recfile_unpack(const std::vector<uint8_t>& b, const std::string& version, RecordingFile* r,
                    std::string* why) {
  *r = RecordingFile{};
  size_t size;
  uint32_t body, raw, body_crc;
  *why = read_header(b, r, &size, &body, &raw, &body_crc);
  if (!why->empty()) return false;
  if (r->version != version) {
    *why = "it was recorded by version " + r->version + ", this is version " + version;
    return false;
  }
  if (b.size() - size < body) {
    *why = "it is cut short";
    return false;
  }
  if (b.size() - size > body || body > MAX_BODY || raw > MAX_BODY ||
      crc(&b[size], body) != body_crc) {
    *why = "it is damaged";
    return false;
  }
  std::vector<uint8_t> in(raw);
  uLongf got = raw;
  if (uncompress(in.data(), &got, &b[size], body) != Z_OK || got != raw) {
    *why = "it is damaged";
    return false;
  }
  size_t pos = 0;
  uint64_t n;
  bool ok = varint_get(in, &pos, &n) && n <= in.size();
  for (uint64_t i = 0; ok && i < n; i++) {
    std::string k, v;
    ok = get_text(in, &pos, &k) && get_text(in, &pos, &v);
    r->machine[k] = v;
  }
  ok = ok && get_found(in, &pos, &r->env) && get_found(in, &pos, &r->files);
  if (!ok) {
    *why = "it is damaged";
    return false;
  }
  r->stream.assign(in.begin() + long(pos), in.end());
  return true;
}

// ------------------------------------------------------------ SHA-256

namespace {

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void compress_block(uint32_t* h, const uint8_t* p) {
  uint32_t w[64];
  for (int i = 0; i < 16; i++)
    w[i] = uint32_t(p[4 * i] << 24 | p[4 * i + 1] << 16 | p[4 * i + 2] << 8 | p[4 * i + 3]);
  for (int i = 16; i < 64; i++) {
    uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; i++) {
    uint32_t t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
    uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += k;
}

}  // namespace

Sha256::Sha256()
    : h{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::add(const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  length += n;
  while (n > 0) {
    size_t take = std::min(n, sizeof block - used);
    std::memcpy(block + used, p, take);
    used += take;
    p += take;
    n -= take;
    if (used == sizeof block) {
      compress_block(h, block);
      used = 0;
    }
  }
}

Digest Sha256::finish() {
  uint64_t bits = length * 8;
  uint8_t pad = 0x80;
  add(&pad, 1);
  pad = 0;
  while (used != 56) add(&pad, 1);
  uint8_t len[8];
  for (int i = 0; i < 8; i++) len[i] = uint8_t(bits >> (56 - 8 * i));
  add(len, 8);
  Digest d;
  for (int i = 0; i < 8; i++)
    for (int j = 0; j < 4; j++) d[size_t(4 * i + j)] = uint8_t(h[i] >> (24 - 8 * j));
  return d;
}
