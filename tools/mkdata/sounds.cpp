// SPDX-License-Identifier: GPL-3.0-or-later
// sounds.cpp -- the sound effects: sound/fpsfx.manifest and its WAV files
// to the resource database fpsfx.dbk (key file) and fpsfx.dbo (data file).
//
// Manifest lines: NUMBER FILE NAME CLASS ('#' starts a comment, also after
// a record).  The WAV files are 8-bit unsigned mono at 11025 Hz; their
// samples go into the data file in effect-number order.  A record is stored
// delta-coded (encoding 1) when its differences carry less information than
// its samples (order-0 entropy), so the data file packs smaller in an
// archive; the size in the data file is the same either way.  The key file's
// extra field holds the sample rate.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "mkdata.h"

namespace {

constexpr char kManifest[] = "/sound/fpsfx.manifest";
constexpr char kBase[] = "fpsfx";
constexpr char kKeyHeader[] = "Fizzpop sound effects: the records of fpsfx.dbo\r\n";
constexpr uint32_t kRate = 11025;
constexpr long kMaxNumber = 9999;  // the game's entry table holds them all
constexpr size_t kMaxName = 99;

struct Entry {
  std::string file, name;
  int lclass;
  int line;
};

bool bad_line(const std::string& file, int line, const char* why) {
  std::fprintf(stderr, "mkdata: %s:%d: %s\n", file.c_str(), line, why);
  return false;
}

bool bad_file(const std::string& file, const char* why) {
  std::fprintf(stderr, "mkdata: %s: %s\n", file.c_str(), why);
  return false;
}

bool read_manifest(const std::string& path, std::map<long, Entry>* entries) {
  std::ifstream in(path);
  if (!in) return bad_line(path, 0, "cannot read");
  std::string text;
  for (int line = 1; std::getline(in, text); line++) {
    if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream fields(text);
    long number;
    Entry e{};
    e.line = line;
    std::string extra;
    if (!(fields >> number >> e.file >> e.name >> e.lclass) || (fields >> extra))
      return bad_line(path, line, "expected NUMBER FILE NAME CLASS");
    if (number < 0 || number > kMaxNumber)
      return bad_line(path, line, "effect number out of range");
    if (e.lclass < 0 || e.lclass > 255) return bad_line(path, line, "class out of range");
    // The key file's fields are separated by commas.
    if (e.name.size() > kMaxName || e.name.find(',') != std::string::npos)
      return bad_line(path, line, "NAME must be short and hold no ','");
    if (!entries->emplace(number, e).second)
      return bad_line(path, line, "effect number used twice");
  }
  return true;
}

uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; i--) v = v << 8 | b[at + i];
  return v;
}

// The samples of an 8-bit unsigned mono PCM WAV file at the game's rate.
bool read_wav(const std::string& path, std::vector<uint8_t>* samples) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return bad_file(path, "cannot read");
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return bad_file(path, "not a WAV file");
  bool format_ok = false, have_format = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    uint32_t size = le(b, at + 4, 4);
    size_t body = at + 8;
    size_t avail = b.size() - body;
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16 && avail >= 16) {
      have_format = true;
      format_ok = le(b, body, 2) == 1 && le(b, body + 2, 2) == 1 && le(b, body + 4, 4) == kRate &&
                  le(b, body + 14, 2) == 8;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      if (!have_format || !format_ok) break;
      size_t n = size < avail ? size : avail;
      samples->assign(b.begin() + long(body), b.begin() + long(body + n));
      return true;
    }
    if (size > avail) break;
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  return bad_file(path, "must be 8-bit unsigned mono PCM at 11025 Hz");
}

double entropy_bits(const std::vector<uint8_t>& bytes) {
  double count[256] = {};
  for (uint8_t b : bytes) count[b]++;
  double bits = 0;
  for (double c : count)
    if (c > 0) bits -= c * std::log2(c / double(bytes.size()));
  return bits;
}

// Every byte but the first becomes its difference from the one before.
std::vector<uint8_t> delta_coded(const std::vector<uint8_t>& raw) {
  std::vector<uint8_t> d(raw);
  for (size_t i = raw.size(); i-- > 1;) d[i] = static_cast<uint8_t>(raw[i] - raw[i - 1]);
  return d;
}

}  // namespace

bool build_sounds(const std::string& assets, const std::string& out) {
  const std::string manifest = assets + kManifest;
  if (!file_exists(manifest)) return true;
  std::map<long, Entry> entries;
  if (!read_manifest(manifest, &entries)) return false;

  std::vector<uint8_t> dbo;
  std::string dbk = kKeyHeader;
  dbk += "\x1A\r\n";
  for (const auto& [number, e] : entries) {
    std::vector<uint8_t> samples;
    if (!read_wav(assets + "/sound/" + e.file, &samples)) return false;
    int encoding = 0;
    std::vector<uint8_t> delta = delta_coded(samples);
    if (entropy_bits(delta) < entropy_bits(samples)) {
      encoding = 1;
      samples = std::move(delta);
    }
    char line[160];
    std::snprintf(line, sizeof line, "%s,@%ld,%zu,%zu,%d,%u,i%d\r\n", e.name.c_str(), number,
                  dbo.size(), samples.size(), encoding, kRate, e.lclass);
    dbk += line;
    dbo.insert(dbo.end(), samples.begin(), samples.end());
  }
  return write_file(out + "/" + kBase + ".dbo", dbo) &&
         write_file(out + "/" + kBase + ".dbk", std::vector<uint8_t>(dbk.begin(), dbk.end()));
}
