// SPDX-License-Identifier: GPL-3.0-or-later
// recfile.cpp -- packing and checking the file of a session recording.
//
// A fixed header, readable without the rest (a listing of the replays
// needs only it), checked by its own CRC; then the body, a zlib stream
// with its size and CRC in the header.  Every number is little-endian.
#include "platform/frontend/recfile.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/frontend/settings.h"

namespace {

constexpr uint8_t MAGIC[8] = {'F', 'I', 'Z', 'Z', 'R', 'E', 'C', 0x1A};
constexpr size_t FIXED = 72;      // the header up to its strings
constexpr size_t MAX_TEXT = 255;  // a header string's longest
// Deflate gives at most 1032 bytes for one it takes (258 bytes a 2-bit code).
constexpr uint64_t MOST_UNPACKED_PER_BYTE = 1032;
// The machine's settings: how many, and how long a name or value.
constexpr uint64_t MAX_SETTINGS = 64;
constexpr size_t MAX_SETTING = 4096;
// A variable's or a player file's name, and how many player files.
constexpr size_t MAX_NAME = 4096;
constexpr uint64_t MAX_PLAYER_FILES = 256;
// Points a session meets in a tick at most: a wait, a poll and a look at
// the clock every 4096 calls of the program, even at billions a second.
constexpr uint64_t MOST_POINTS_PER_TICK = 65536;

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

// A name, then 1 and its value, or 0 for nothing there, 2 for a folder
// and 3 for something else that is no file in a player file's place.
void put_found(std::vector<uint8_t>* o, const std::vector<Found>& list) {
  varint_put(o, list.size());
  for (const Found& f : list) {
    put_text(o, f.name);
    uint8_t there = f.value                             ? 1
                    : f.stands == Found::Stands::folder ? 2
                    : f.stands == Found::Stands::other  ? 3
                                                        : 0;
    o->push_back(there);
    if (f.value) put_text(o, *f.value);
  }
}

uint32_t crc(const uint8_t* p, size_t n) {
  return uint32_t(crc32(crc32(0, nullptr, 0), p, uInt(n)));
}

// The body, unpacked a piece at a time as its parts are read, so that
// nothing of it is held twice, and never more of it than the header says.
class Unpacker {
 public:
  Unpacker(const uint8_t* in, size_t n, uint64_t raw) : piece_(1 << 16), left_(raw) {
    z_.next_in = const_cast<Bytef*>(in);
    z_.avail_in = uInt(n);
    ok_ = inflateInit(&z_) == Z_OK;
  }
  ~Unpacker() { inflateEnd(&z_); }
  Unpacker(const Unpacker&) = delete;
  Unpacker& operator=(const Unpacker&) = delete;

  // The bytes the header says are still to come.
  uint64_t remaining() const { return left_ + (got_ - at_); }

  bool byte(uint8_t* b) {
    if (!fill()) return false;
    *b = piece_[at_++];
    return true;
  }
  bool varint(uint64_t* v) {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      uint8_t b;
      if (!byte(&b)) return false;
      value |= uint64_t(b & 0x7F) << shift;
      if (!(b & 0x80)) {
        *v = value;
        return true;
      }
    }
    return false;
  }
  // A string of at most max bytes, as a varint length and its bytes.
  bool text(size_t max, std::string* s) {
    uint64_t n;
    if (!varint(&n) || n > max || n > remaining()) return false;
    s->clear();
    s->reserve(size_t(n));
    while (n > 0) {
      if (!fill()) return false;
      size_t take = size_t(std::min<uint64_t>(n, got_ - at_));
      s->append(reinterpret_cast<const char*>(&piece_[at_]), take);
      at_ += take;
      n -= take;
    }
    return true;
  }
  // The rest, appended to *out; true when the body ended where the header
  // says, with nothing packed after it.
  bool rest(std::vector<uint8_t>* out) {
    out->reserve(out->size() + size_t(remaining()));
    while (fill()) {
      out->insert(out->end(), piece_.begin() + long(at_), piece_.begin() + long(got_));
      at_ = got_;
    }
    return ok_ && ended_ && left_ == 0 && z_.avail_in == 0;
  }

 private:
  bool fill() {
    while (at_ == got_) {
      if (!ok_ || ended_) return false;
      z_.next_out = piece_.data();
      z_.avail_out = uInt(piece_.size());
      int rc = inflate(&z_, Z_NO_FLUSH);
      at_ = 0;
      got_ = piece_.size() - z_.avail_out;
      if (rc == Z_STREAM_END) ended_ = true;
      else if (rc != Z_OK) ok_ = false;
      if (got_ > left_) ok_ = false;  // more than the header says
      if (!ok_) {
        got_ = 0;
        return false;
      }
      left_ -= got_;
    }
    return true;
  }

  z_stream z_{};
  std::vector<uint8_t> piece_;
  size_t at_ = 0, got_ = 0;
  uint64_t left_;
  bool ok_ = false, ended_ = false;
};

// A name the recording may put into the playback's player folder: a path
// inside it, made of plain names.
bool inside(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.back() == '/') return false;
  size_t start = 0;
  for (;;) {
    size_t end = name.find('/', start);
    std::string part =
        name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// A time zone as the host's C library takes it: a name in its database
// (or the system's own zone file), or a rule; never a path to another file.
bool time_zone(std::string tz) {
  if (!tz.empty() && tz[0] == ':') tz.erase(0, 1);
  if (tz.empty()) return false;
  for (char c : tz)
    if (c <= ' ' || c > '~') return false;
  if (tz[0] == '/' && tz != "/etc/localtime" && tz.rfind("/usr/share/zoneinfo/", 0) != 0)
    return false;
  return ("/" + tz + "/").find("/../") == std::string::npos;
}

bool whole_number(const std::string& s, uint64_t max) {
  if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos)
    return false;
  return std::strtoull(s.c_str(), nullptr, 10) <= max;
}

// Whether the machine a recording names is one a session sets up: each
// setting of its form (a file of the machine is any name: its playback
// writes it into its own folder), the time zone one of the system's.
bool machine_plausible(const std::map<std::string, std::string>& machine) {
  const std::vector<std::string>& settings = settings_machine();
  Environment forms;
  for (const auto& [key, value] : machine) {
    bool ok;
    if (std::find(settings.begin(), settings.end(), key) != settings.end())
      ok = (forms[key] = value, true);
    else if (key == "clock")
      ok = value == "real" || value == "virtual";
    else if (key == "presents" || key == "typematic")
      ok = value == "0" || value == "1";
    else if (key == "spins")
      ok = value == "1" || value == "2";
    else if (key == "TZ")
      ok = value.size() <= MAX_TEXT && time_zone(value);
    else if (key == "ticks")
      ok = whole_number(value, RECFILE_MAX_TICKS);
    else
      ok = key == "argv0";
    if (!ok) return false;
  }
  return settings_check(forms, {}).empty();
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
std::string read_header(const uint8_t* b, size_t n, RecordingFile* r, size_t* size,
                        uint32_t* body, uint32_t* raw, uint32_t* body_crc) {
  if (n == 0 || std::memcmp(b, MAGIC, std::min(n, sizeof MAGIC)) != 0)
    return "it is not a recording";
  if (n < 12) return "it is cut short";
  if (get16(&b[8]) != RECFILE_FORMAT) return "it is of another format than this version reads";
  *size = get16(&b[10]);
  if (*size < FIXED + 6) return "it is damaged";
  if (n < *size) return "it is cut short";
  if (crc(b, *size - 4) != get32(&b[*size - 4])) return "it is damaged";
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
  r->version.assign(b + p, b + p + vlen);
  p += vlen;
  size_t tlen = b[p++];
  if (p + tlen != *size - 4) return "it is damaged";
  r->table.assign(b + p, b + p + tlen);
  return "";
}

// The body's parts into *r: the machine, the environment, the player files
// and the points, each part and each size within its bounds.
bool read_body(Unpacker* u, RecordingFile* r) {
  uint64_t n;
  if (!u->varint(&n) || n > MAX_SETTINGS) return false;
  for (uint64_t i = 0; i < n; i++) {
    std::string k, v;
    if (!u->text(MAX_SETTING, &k) || !u->text(MAX_SETTING, &v)) return false;
    r->machine[k] = std::move(v);
  }
  // Each list: a name, then 1 and a value or 0 (a player file: or 2, 3 for
  // what stands in its place); the values within their bounds one by one
  // and together.
  auto list = [&](uint64_t most, size_t value_max, size_t total_max, bool files,
                  std::vector<Found>* out) {
    uint64_t count, total = 0;
    if (!u->varint(&count) || count > most) return false;
    for (uint64_t i = 0; i < count; i++) {
      Found f;
      uint8_t there;
      if (!u->text(MAX_NAME, &f.name) || f.name.empty() || !u->byte(&there) ||
          there > (files ? 3 : 1))
        return false;
      if (files && !inside(f.name)) return false;
      if (there > 1) f.stands = there == 2 ? Found::Stands::folder : Found::Stands::other;
      if (there == 1) {
        f.value.emplace();
        if (!u->text(std::min<uint64_t>(value_max, total_max - total), &*f.value)) return false;
        total += f.value->size();
      }
      out->push_back(std::move(f));
    }
    return true;
  };
  if (!list(RECFILE_MAX_VARIABLES, RECFILE_MAX_VALUE, RECFILE_MAX_ENVIRONMENT, false, &r->env) ||
      !list(MAX_PLAYER_FILES, RECFILE_MAX_PLAYER_FILE, RECFILE_MAX_PLAYER_FILES, true, &r->files))
    return false;
  if (u->remaining() > RECFILE_MAX_POINTS) return false;
  return u->rest(&r->stream);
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
  return read_header(bytes.data(), bytes.size(), r, &size, &body, &raw, &body_crc).empty();
}

bool recfile_unpack(const std::vector<uint8_t>& b, const std::string& version, RecordingFile* r,
                    std::string* why) {
  return recfile_unpack(b.data(), b.size(), version, r, why);
}

bool recfile_unpack(const uint8_t* b, size_t n, const std::string& version, RecordingFile* r,
                    std::string* why) {
  *r = RecordingFile{};
  size_t size;
  uint32_t body, raw, body_crc;
  *why = read_header(b, n, r, &size, &body, &raw, &body_crc);
  if (!why->empty()) return false;
  if (r->version != version) {
    *why = "it was recorded by version " + r->version + ", this is version " + version;
    return false;
  }
  if (n - size < body) {
    *why = "it is cut short";
    return false;
  }
  *why = "it is damaged";
  if (n - size > body || raw > RECFILE_MAX_BODY || raw > body * MOST_UNPACKED_PER_BYTE ||
      crc(b + size, body) != body_crc)
    return false;
  Unpacker u(b + size, body, raw);
  bool ok = read_body(&u, r) && machine_plausible(r->machine);
  auto clock = r->machine.find("clock");
  bool real = clock != r->machine.end() && clock->second == "real";
  if (!ok || !points_plausible(r->stream, !real, recfile_play_ticks(*r) * MOST_POINTS_PER_TICK,
                               why)) {
    std::string reason = *why;
    *r = RecordingFile{};
    *why = reason;
    return false;
  }
  why->clear();
  return true;
}

uint64_t recfile_play_ticks(const RecordingFile& r) {
  constexpr uint64_t DAY = 0x1800B0;
  uint64_t ticks = DAY;
  auto it = r.machine.find("ticks");
  auto clock = r.machine.find("clock");
  auto limit = r.machine.find("FIZZPOP_MAXTICKS");
  if (it != r.machine.end() && whole_number(it->second, RECFILE_MAX_TICKS)) {
    ticks = std::strtoull(it->second.c_str(), nullptr, 10);
  } else if ((clock == r.machine.end() || clock->second != "real") && limit != r.machine.end() &&
             whole_number(limit->second, RECFILE_MAX_TICKS) && limit->second != "0") {
    // A headless session ends soon after its tick limit closes it.
    ticks = std::strtoull(limit->second.c_str(), nullptr, 10);
  }
  return ticks + ticks / 16 + 1000;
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
