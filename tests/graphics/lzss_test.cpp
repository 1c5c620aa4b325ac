// SPDX-License-Identifier: GPL-3.0-or-later
// The LZSS stream format, the encoder's exact output, round trips and the
// memory and file adapters.
#include "graphics/lzss.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/machine.h"

namespace {

// The coder's working memory comes from the machine's far heap.
class Lzss : public MachineTest {};

using Bytes = std::vector<uint8_t>;

Bytes unpack(const Bytes& in, uint32_t cap = 1 << 20) {
  Bytes out(cap);
  uint32_t n = 0;
  lzss_unpack(in.data(), in.size(), out.data(), cap, &n);
  out.resize(std::min(n, cap));
  return out;
}

Bytes pack(const Bytes& in) {
  Bytes out(in.size() * 9 / 8 + 16);
  uint32_t n = 0;
  lzss_pack(in.data(), in.size(), out.data(), out.size(), &n);
  EXPECT_LE(n, out.size());
  out.resize(n);
  return out;
}

Bytes str(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST_F(Lzss, DecodesTheStreamExamples) {
  struct Case {
    const char* what;
    Bytes stream;
    Bytes expect;
  } cases[] = {
      {"empty input", {}, {}},
      {"eight literals", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"reference to the spaces", {0x00, 0x00, 0x00}, str("   ")},
      {"reference to the zero tail", {0x00, 0xFD, 0xF0}, {0, 0, 0}},
      {"overlapping copy repeats", {0x01, 'a', 0xEE, 0xF2}, str("aaaaaa")},
      {"longest reference", {0x00, 0x00, 0x0F}, Bytes(18, ' ')},
      {"stream cut inside a reference", {0x01, 'x', 0x05}, str("x")},
      {"stream cut after a flag byte", {0x01}, {}},
      // Nine items: the second group's flag byte follows the first eight.
      {"two groups", {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x01, 'i'}, str("abcdefghi")},
  };
  for (const Case& c : cases) EXPECT_EQ(unpack(c.stream), c.expect) << c.what;
}

TEST_F(Lzss, EncoderOutputIsFixedByteForByte) {
  EXPECT_EQ(pack({}), Bytes{});
  EXPECT_EQ(pack(str("abc")), (Bytes{0x07, 'a', 'b', 'c'}));
  // The first byte goes out as a literal; the rest refers to it while it is
  // being written.
  EXPECT_EQ(pack(str("aaaaaa")), (Bytes{0x01, 'a', 0xEE, 0xF2}));
  // Spaces match the ring's initial contents at once; of equal strings the
  // tree keeps the one inserted last (position 4060).
  EXPECT_EQ(pack(Bytes(18, ' ')), (Bytes{0x00, 0xDC, 0xFF}));
  // Two bytes are never worth a reference.
  EXPECT_EQ(pack(str("  ")), (Bytes{0x03, ' ', ' '}));
}

Bytes random_bytes(size_t n, unsigned seed, int alphabet) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& c : b) c = static_cast<uint8_t>(rng() % alphabet);
  return b;
}

// Runs of repeated pieces and fresh noise, long enough to wrap the ring
// several times, so deleted and replaced tree nodes are exercised.
Bytes mixed_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b;
  while (b.size() < n) {
    if (rng() % 3 == 0 && b.size() > 32) {
      size_t from = rng() % (b.size() - 16), len = 3 + rng() % 40;
      for (size_t i = 0; i < len; i++) b.push_back(b[from + i % 16]);
    } else {
      for (int i = rng() % 20; i >= 0; i--) b.push_back(static_cast<uint8_t>(rng() % 7));
    }
  }
  b.resize(n);
  return b;
}

TEST_F(Lzss, RoundTripsGiveTheInputBack) {
  struct Case {
    const char* what;
    Bytes data;
  } cases[] = {
      {"one byte", {0x42}},
      {"seventeen", random_bytes(17, 1, 256)},
      {"eighteen", random_bytes(18, 2, 256)},
      {"nineteen", random_bytes(19, 3, 256)},
      {"random", random_bytes(20000, 4, 256)},
      {"random, four letters", random_bytes(30000, 5, 4)},
      {"zeros", Bytes(70000, 0)},
      {"spaces", Bytes(5000, ' ')},
      {"all values", [] { Bytes b; for (int i = 0; i < 4096; i++) b.push_back(i * 7); return b; }()},
      {"mixed", mixed_bytes(50000, 6)},
      {"mixed, another seed", mixed_bytes(12289, 7)},
  };
  for (const Case& c : cases) {
    Bytes packed = pack(c.data);
    EXPECT_EQ(unpack(packed, c.data.size() + 64), c.data) << c.what;
  }
}

TEST_F(Lzss, RepetitiveDataShrinks) {
  EXPECT_LT(pack(Bytes(64000, 3)).size(), 64000u / 8);
  Bytes pattern;
  for (int i = 0; i < 10000; i++) pattern.push_back("fizz"[i % 4]);
  EXPECT_LT(pack(pattern).size(), 10000u / 8);
  // Incompressible data grows by at most one flag byte per eight.
  EXPECT_LE(pack(random_bytes(8000, 9, 256)).size(), 9000u);
}

TEST_F(Lzss, MemorySinkDropsBytesPastItsCapacityButCountsThem) {
  Bytes out(8, 0xCC);
  uint32_t n = 0;
  const Bytes stream = {0x01, 'a', 0xEE, 0xF2};  // six letters a
  lzss_unpack(stream.data(), stream.size(), out.data(), 4, &n);
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(out, (Bytes{'a', 'a', 'a', 'a', 0xCC, 0xCC, 0xCC, 0xCC}));

  // A source length shorter than the buffer delivers exactly that many bytes.
  lzss_unpack(stream.data(), 2, out.data(), out.size(), &n);
  EXPECT_EQ(n, 1u);
  lzss_unpack(stream.data(), 2, out.data(), out.size(), nullptr);  // count not wanted
}

TEST_F(Lzss, DescriptorsReportTheCountInTheDestination) {
  Bytes data = mixed_bytes(3000, 11);
  Bytes packed(4000), back(3000);
  LzssDesc src{static_cast<uint32_t>(data.size()), data.data()};
  LzssDesc dst{static_cast<uint32_t>(packed.size()), packed.data()};
  lzss_packdesc(&src, &dst);
  EXPECT_EQ(Bytes(packed.begin(), packed.begin() + dst.length), pack(data));
  LzssDesc in{dst.length, packed.data()};
  LzssDesc out{static_cast<uint32_t>(back.size()), back.data()};
  lzss_unpackdesc(&in, &out);
  EXPECT_EQ(out.length, 3000u);
  EXPECT_EQ(back, data);
}

TEST_F(Lzss, FileAdaptersMatchTheMemoryCoder) {
  Bytes data = mixed_bytes(9000, 12);
  FILE* in = std::tmpfile();
  FILE* mid = std::tmpfile();
  FILE* out = std::tmpfile();
  ASSERT_TRUE(in && mid && out);
  std::fwrite(data.data(), 1, data.size(), in);
  std::rewind(in);
  lzss_packfile(in, mid);
  Bytes packed(static_cast<size_t>(std::ftell(mid)));
  std::rewind(mid);
  ASSERT_EQ(std::fread(packed.data(), 1, packed.size(), mid), packed.size());
  EXPECT_EQ(packed, pack(data));
  std::rewind(mid);
  lzss_unpackfile(mid, out);
  std::rewind(out);
  Bytes back(data.size() + 1);
  EXPECT_EQ(std::fread(back.data(), 1, back.size(), out), data.size());
  back.resize(data.size());
  EXPECT_EQ(back, data);

  // A null stream reads as empty and takes nothing.
  long before = std::ftell(out);
  lzss_unpackfile(nullptr, out);
  lzss_packfile(in, nullptr);
  EXPECT_EQ(std::ftell(out), before);
  std::fclose(in);
  std::fclose(mid);
  std::fclose(out);
}

}  // namespace
