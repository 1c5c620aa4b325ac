// The recording file: what goes in comes out, and each way a file can be
// wrong is told apart before anything is played.
#include "platform/frontend/recfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

RecordingFile sample() {
  RecordingFile r;
  r.version = "1.2.3";
  for (size_t i = 0; i < r.data.size(); i++) r.data[i] = uint8_t(i * 7);
  r.watch_from = 3;
  r.table = "classic";
  r.when = 946728000;
  r.score = 1234;
  r.machine = {{"FIZZPOP_EPOCH", "946728000"}, {"clock", "real"}, {"TZ", "Europe/Paris"}};
  r.env = {{"_DEBUG", std::string("5")}, {"VTXSOUND", std::nullopt}};
  r.files = {{"fizzpop.cfg", std::string(698, '\x01')},
             {"fpc.dat", std::nullopt},
             {"empty", std::string()}};
  // A thousand points, each a key pressed at a poll, some after empty ones.
  for (int i = 0; i < 1000; i++) r.stream.insert(r.stream.end(), {uint8_t(i % 3), 2, 1, 0x1E, 0});
  r.stream.insert(r.stream.end(), {7, 0});
  return r;
}

std::string hex(const Digest& d) {
  std::string s;
  char b[3];
  for (uint8_t v : d) {
    std::snprintf(b, sizeof b, "%02x", v);
    s += b;
  }
  return s;
}

std::string sha(const std::string& text) {
  Sha256 h;
  h.add(text.data(), text.size());
  return hex(h.finish());
}

}  // namespace

TEST(RecFile, WhatGoesInComesOut) {
  RecordingFile in = sample();
  std::vector<uint8_t> bytes = recfile_pack(in);
  EXPECT_LT(bytes.size(), 400u);  // 5 KB of repeating points and a 698-byte file, packed
  RecordingFile out;
  std::string why;
  ASSERT_TRUE(recfile_unpack(bytes, "1.2.3", &out, &why)) << why;
  EXPECT_EQ(out.version, in.version);
  EXPECT_EQ(out.data, in.data);
  EXPECT_EQ(out.watch_from, 3u);
  EXPECT_EQ(out.table, "classic");
  EXPECT_EQ(out.when, 946728000);
  EXPECT_EQ(out.score, 1234u);
  EXPECT_EQ(out.machine, in.machine);
  ASSERT_EQ(out.env.size(), 2u);
  EXPECT_EQ(out.env[0].value, std::optional<std::string>("5"));
  EXPECT_FALSE(out.env[1].value);
  ASSERT_EQ(out.files.size(), 3u);
  EXPECT_EQ(out.files[0].value, in.files[0].value);
  EXPECT_FALSE(out.files[1].value);
  EXPECT_EQ(out.files[2].value, std::optional<std::string>(""));
  EXPECT_EQ(out.stream, in.stream);

  // The header alone says whose entry it is.
  RecordingFile head;
  ASSERT_TRUE(recfile_peek(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100), &head));
  EXPECT_EQ(head.table, "classic");
  EXPECT_EQ(head.score, 1234u);
}

TEST(RecFile, EachWayAFileIsWrongHasItsReason) {
  const std::vector<uint8_t> good = recfile_pack(sample());
  RecordingFile older = sample();
  older.version = "1.2.2";
  const struct {
    const char* what;
    std::function<std::vector<uint8_t>()> bytes;
    const char* why;
  } cases[] = {
      {"empty", [] { return std::vector<uint8_t>(); }, "it is not a recording"},
      {"a text",
       [] {
         std::string t = "wait 10\nkey esc\n";
         return std::vector<uint8_t>(t.begin(), t.end());
       },
       "it is not a recording"},
      {"a PNG",
       [] {
         return std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
       },
       "it is not a recording"},
      {"its first bytes", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 5); },
       "it is cut short"},
      {"half its header", [&] { return std::vector<uint8_t>(good.begin(), good.begin() + 40); },
       "it is cut short"},
      {"half its body", [&] { return std::vector<uint8_t>(good.begin(), good.end() - 20); },
       "it is cut short"},
      {"a byte of the body changed",
       [&] {
         auto b = good;
         b[b.size() - 10] ^= 0x20;
         return b;
       },
       "it is damaged"},
      {"a byte of the header changed",
       [&] {
         auto b = good;
         b[60] ^= 1;
         return b;
       },
       "it is damaged"},
      {"bytes after its end",
       [&] {
         auto b = good;
         b.push_back(0);
         return b;
       },
       "it is damaged"},
      {"a newer format",
       [&] {
         auto b = good;
         b[8] = 2;
         return b;
       },
       "it is of another format than this version reads"},
      {"another version", [&] { return recfile_pack(older); },
       "it was recorded by version 1.2.2, this is version 1.2.3"},
  };
  for (auto& c : cases) {
    RecordingFile r;
    std::string why;
    EXPECT_FALSE(recfile_unpack(c.bytes(), "1.2.3", &r, &why)) << c.what;
    EXPECT_EQ(why, c.why) << c.what;
  }
}

TEST(RecFile, NumbersTakeAsFewBytesAsTheyNeed) {
  const struct {
    int64_t v;
    size_t bytes;
  } cases[] = {{0, 1},  {-1, 1},    {63, 1},         {-64, 1},
               {64, 2}, {65536, 3}, {INT64_MIN, 10}, {INT64_MAX, 10}};
  for (auto& c : cases) {
    std::vector<uint8_t> b;
    zigzag_put(&b, c.v);
    EXPECT_EQ(b.size(), c.bytes) << c.v;
    size_t pos = 0;
    int64_t back = 0;
    ASSERT_TRUE(zigzag_get(b, &pos, &back)) << c.v;
    EXPECT_EQ(back, c.v);
    b.pop_back();
    pos = 0;
    EXPECT_FALSE(zigzag_get(b, &pos, &back)) << "cut short: " << c.v;
  }
}

TEST(RecFile, Sha256OfTheStandardVectors) {
  EXPECT_EQ(sha(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // Fed in pieces across block boundaries, the same.
  std::string million(1000000, 'a');
  Sha256 h;
  for (size_t at = 0; at < million.size(); at += 997)
    h.add(million.data() + at, std::min<size_t>(997, million.size() - at));
  EXPECT_EQ(hex(h.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}
