// SPDX-License-Identifier: GPL-3.0-or-later
// The recording file: what goes in comes out, each way a file can be
// wrong is told apart before anything is played, and each bound of what a
// session makes holds at its edge.
#include "platform/frontend/recfile.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/recording.h"

namespace {

// Every field is filled, each optional one with both forms: a variable that is absent as well as
// one with a value, and files holding content, holding nothing, missing, a folder and something
// else. The data bytes are i*7 kept to 8 bits, so they wrap past 255.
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
             {"empty", std::string()},
             {"fp.dat", std::nullopt, Found::Stands::folder},
             {"joystick.fp", std::nullopt, Found::Stands::other}};
  // The start, then a thousand points, each a key pressed at a poll, some
  // after empty ones.
  r.stream = {0, 1, 0};
  // Each point is the count i%3 of empty points before it, kind 2, the item 1 with its byte, and
  // the closing 0. That is 5 bytes a point, so with the 3-byte start and the 2-byte tail the
  // stream holds 5005 bytes.
  for (int i = 0; i < 1000; i++) r.stream.insert(r.stream.end(), {uint8_t(i % 3), 2, 1, 0x1E, 0});
  // Seven empty points, then kind 0, which ends the stream.
  r.stream.insert(r.stream.end(), {7, 0});
  return r;
}

// Two lowercase hex digits per byte; the buffer holds three for snprintf's closing NUL.
std::string hex(const Digest& d) {
  std::string s;
  char b[3];
  for (uint8_t v : d) {
    std::snprintf(b, sizeof b, "%02x", v);
    s += b;
  }
  return s;
}

// One add of the whole text, then finish, gives the digest of that text.
std::string sha(const std::string& text) {
  Sha256 h;
  h.add(text.data(), text.size());
  return hex(h.finish());
}

}  // namespace

TEST(RecFile, WhatGoesInComesOut) {
  RecordingFile in = sample();
  std::vector<uint8_t> bytes = recfile_pack(in);
  // The repeating points and the 698 identical file bytes pack well below their 5 KB, so a larger
  // file would show the body is not being packed.
  EXPECT_LT(bytes.size(), 400u);  // 5 KB of repeating points and a 698-byte file, packed
  RecordingFile out;
  std::string why;
  // The running version equals the one recorded, so the version check passes here.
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
  // An absent variable comes back absent, not as an empty value.
  EXPECT_FALSE(out.env[1].value);
  ASSERT_EQ(out.files.size(), 5u);
  EXPECT_EQ(out.files[0].value, in.files[0].value);
  EXPECT_FALSE(out.files[1].value);
  // A file given as nullopt with no kind reads back as nothing, which stays distinct from the
  // empty file that follows.
  EXPECT_EQ(out.files[1].stands, Found::Stands::nothing);
  EXPECT_EQ(out.files[2].value, std::optional<std::string>(""));
  EXPECT_EQ(out.files[3].stands, Found::Stands::folder);
  EXPECT_EQ(out.files[4].stands, Found::Stands::other);
  EXPECT_FALSE(out.files[4].value);
  EXPECT_EQ(out.stream, in.stream);

  // The header alone says whose entry it is.
  RecordingFile head;
  // Only the first 100 bytes are given, so the table and score must come from the header without
  // the body.
  ASSERT_TRUE(recfile_peek(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100), &head));
  EXPECT_EQ(head.table, "classic");
  EXPECT_EQ(head.score, 1234u);
}

// Each case builds a broken file and names the single reason it must get. Cutting at 5 or 40 bytes
// or dropping the last 20 reads as cut short, a flipped byte or one extra byte as damaged, and
// byte 8 set to 2 as another format.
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

namespace {

// A point of the given kind: empty ones before it, then its items.
std::vector<uint8_t> point(uint64_t before, uint8_t kind, std::vector<uint8_t> items = {}) {
  std::vector<uint8_t> p;
  varint_put(&p, before);
  p.push_back(kind);
  p.insert(p.end(), items.begin(), items.end());
  // The 0 closes the point's items, so point(5, 3) gives {5, 3, 0}: five empty points, then a
  // point of kind 3 with no items.
  p.push_back(0);
  return p;
}

// The value item of a point.
std::vector<uint8_t> value(int64_t v) {
  // Item 12 followed by the value in zigzag form, so value(1) gives {12, 2}; "two values in one
  // point" appends those same bytes by hand.
  std::vector<uint8_t> b = {12};
  zigzag_put(&b, v);
  return b;
}

std::vector<uint8_t> stick(double pos) {
  // b[1] stays 0 from the vector's zero fill, and memcpy copies the double's 8 bytes in the
  // machine's own byte order.
  std::vector<uint8_t> b(10);
  b[0] = 7;  // axis 0
  std::memcpy(&b[2], &pos, 8);
  return b;
}

// A session on the real clock of 100 ticks, its points ending with these.
RecordingFile session(std::vector<uint8_t> last = {}, uint64_t empty_after = 3) {
  RecordingFile r;
  r.version = "1.2.3";
  r.machine = {{"FIZZPOP_EPOCH", "946728000"}, {"clock", "real"}, {"TZ", "UTC"}, {"ticks", "100"}};
  // Every session opens with a start point, {0, 1, 0}.
  r.stream = point(0, 1);
  r.stream.insert(r.stream.end(), last.begin(), last.end());
  // The given count of empty points, then kind 0; with no arguments the stream is {0, 1, 0, 3, 0}.
  varint_put(&r.stream, empty_after);
  r.stream.push_back(0);
  return r;
}

// p[3] is widened before the shift by 24, so its top bit is not shifted into an int's sign bit.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
std::vector<uint8_t> packed(const std::string& raw) {
  uLongf n = compressBound(uLong(raw.size()));
  std::vector<uint8_t> out(n);
  // compressBound gives room enough for any input, and compress2 then sets n to the length
  // actually written, which the resize keeps.
  compress2(out.data(), &n, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9);
  out.resize(n);
  return out;
}

}  // namespace

// Each bound at its edge: the most a session can make plays, a little more
// is refused before anything starts.
TEST(RecFile, WhatNoSessionMakesIsRefused) {
  constexpr int64_t SECOND = 1193182;
  // With the session's 100 ticks and integer division this is (100 + 6 + 1000) * 65536 =
  // 72,482,816; a session with most_points - 1 empty points after its start plays, one with
  // most_points does not.
  const uint64_t most_points = (100 + 100 / 16 + 1000) * uint64_t(65536);
  // Exactly RECFILE_MAX_PLAYER_FILE bytes: one file of this length plays, while one byte more, or
  // two such files together, is refused.
  const std::string mib16(RECFILE_MAX_PLAYER_FILE, 'x');
  const struct {
    const char* what;
    std::function<RecordingFile()> make;
    bool plays;
  } cases[] = {
      {"a wait a second late, on the real clock", [&] { return session(point(5, 3, value(SECOND))); }, true},
      {"a wait later than that", [&] { return session(point(5, 3, value(SECOND + 1))); }, false},
      {"a wait 2^62 clocks late", [] { return session(point(5, 3, value(int64_t(1) << 62))); }, false},
      {"a wait that ends early", [] { return session(point(5, 3, value(-5000))); }, true},
      {"a wait that ends late on the virtual clock",
       [] {
         RecordingFile r = session(point(5, 3, value(1)));
         r.machine["clock"] = "virtual";
         return r;
       },
       false},
      {"a look at the clock on the virtual clock",
       [] {
         RecordingFile r = session(point(5, 4, value(4000)));
         r.machine["clock"] = "virtual";
         return r;
       },
       false},
      {"a look at the clock that goes back", [] { return session(point(5, 4, value(-1))); }, false},
      {"a poll with a value", [] { return session(point(5, 2, value(1))); }, false},
      {"two values in one point", [] {
         std::vector<uint8_t> items = value(1);
         items.insert(items.end(), {12, 2});
         return session(point(0, 3, items));
       }, false},
      {"the real clock's polling rules of this build", [] {
         RecordingFile r = session();
         r.machine["spins"] = "2";
         return r;
       }, true},
      {"polling rules no build had", [] {
         RecordingFile r = session();
         r.machine["spins"] = "3";
         return r;
       }, false},
      {"a temporary file that could not be made", [] { return session(point(5, 5, value(1))); }, true},
      {"a temporary file's value 2", [] { return session(point(5, 5, value(2))); }, false},
      {"a point of no kind", [] { return session(point(5, 7)); }, false},
      {"a session that begins with a poll", [] {
         RecordingFile r = session();
         r.stream[1] = 2;  // the first point's kind
         return r;
       }, false},
      {"a second start", [] { return session(point(5, 1)); }, false},
      {"a session that ends before its start", [] {
         RecordingFile r = session();
         r.stream = {0, 0};
         return r;
       }, false},
      {"one that ends after its start, empty", [] {
         RecordingFile r = session();
         r.stream = {1, 0};
         return r;
       }, true},
      {"keys, the mouse and the stick", [] {
         std::vector<uint8_t> items = {1, 0x9C, 2, 0x1C, 5, 1, 8, 2, 10, 1, 11};
         std::vector<uint8_t> s = stick(-1.0);
         items.insert(items.end(), s.begin(), s.end());
         return session(point(2, 2, items));
       }, true},
      {"a third mouse button", [] { return session(point(2, 2, {5, 2})); }, false},
      {"a stick past its end", [] { return session(point(2, 2, stick(1.5))); }, false},
      {"a mouse moved beyond 16 bits", [] {
         std::vector<uint8_t> items = {3};
         zigzag_put(&items, 40000);
         zigzag_put(&items, 0);
         return session(point(2, 2, items));
       }, false},
      {"as many points as its length allows", [&] { return session({}, most_points - 1); }, true},
      {"one more", [&] { return session({}, most_points); }, false},
      {"empty points without end", [] { return session({}, uint64_t(1) << 62); }, false},
      {"bytes after the points' end", [] {
         RecordingFile r = session();
         r.stream.push_back(0);
         return r;
       }, false},
      {"no points at all", [] {
         RecordingFile r = session();
         r.stream.clear();
         return r;
       }, false},
      {"a player file as long as the recorder keeps", [&] {
         RecordingFile r = session();
         r.files = {{"fpc.dat", mib16}};
         return r;
       }, true},
      {"a longer one", [&] {
         RecordingFile r = session();
         r.files = {{"fpc.dat", mib16 + "x"}};
         return r;
       }, false},
      {"player files longer than that together", [&] {
         RecordingFile r = session();
         r.files = {{"fpc.dat", mib16}, {"fp.dat", mib16}, {"fizzpop.cfg", std::string("x")}};
         return r;
       }, false},
      {"a player file's name that climbs out", [] {
         RecordingFile r = session();
         r.files = {{"replays/../../x", std::string("x")}};
         return r;
       }, false},
      {"a player file's name from the root", [] {
         RecordingFile r = session();
         r.files = {{"/tmp/x", std::string("x")}};
         return r;
       }, false},
      {"a variable as long as a host passes one", [] {
         RecordingFile r = session();
         r.env = {{"PATH", std::string(RECFILE_MAX_VALUE, '/')}};
         return r;
       }, true},
      {"a longer one", [] {
         RecordingFile r = session();
         r.env = {{"PATH", std::string(RECFILE_MAX_VALUE + 1, '/')}};
         return r;
       }, false},
      {"what is no file in a variable's place", [] {
         RecordingFile r = session();
         r.env = {{"PATH", std::nullopt, Found::Stands::folder}};
         return r;
       }, false},
      {"a setting out of its range", [] {
         RecordingFile r = session();
         r.machine["FIZZPOP_CONV_KB"] = "700";
         return r;
       }, false},
      {"a setting no session has", [] {
         RecordingFile r = session();
         r.machine["FIZZPOP_HOME"] = "/";
         return r;
       }, false},
      {"a session of thirty days", [] {
         RecordingFile r = session();
         r.machine["ticks"] = std::to_string(RECFILE_MAX_TICKS);
         return r;
       }, true},
      {"a longer one", [] {
         RecordingFile r = session();
         r.machine["ticks"] = std::to_string(RECFILE_MAX_TICKS + 1);
         return r;
       }, false},
  };
  // Every case is packed without complaint, so the limits are only enforced on reading, and every
  // refusal among them gives the same reason, "it is damaged".
  for (auto& c : cases) {
    RecordingFile r;
    std::string why;
    bool read = recfile_unpack(recfile_pack(c.make()), "1.2.3", &r, &why);
    EXPECT_EQ(read, c.plays) << c.what << ": " << why;
    if (!c.plays) {
      EXPECT_EQ(why, "it is damaged") << c.what;
    }
  }

  // Time zones: one of the system's, or a rule; never another file.
  for (const char* tz : {"UTC", "Europe/Paris", ":Europe/Paris", ":/etc/localtime",
                         "/usr/share/zoneinfo/Asia/Tokyo", "CET-1CEST,M3.5.0,M10.5.0/3", "<+03>-3"}) {
    RecordingFile r = session(), out;
    r.machine["TZ"] = tz;
    std::string why;
    EXPECT_TRUE(recfile_unpack(recfile_pack(r), "1.2.3", &out, &why)) << tz << ": " << why;
  }
  // Refused are an empty name, device and process files, names that climb with "..", and a name
  // with a space.
  for (const char* tz : {"", "/dev/zero", ":/proc/self/fd/0", "Europe/../../../../dev/zero",
                         "../x", "/usr/share/zoneinfo/../../../etc/passwd", "Europe/Par is"}) {
    RecordingFile r = session(), out;
    r.machine["TZ"] = tz;
    std::string why;
    EXPECT_FALSE(recfile_unpack(recfile_pack(r), "1.2.3", &out, &why)) << tz;
  }
}

// The sizes in the header against what the body gives.
TEST(RecFile, SizesThatDoNotMatchTheBodyAreRefused) {
  const std::vector<uint8_t> good = recfile_pack(session());
  std::string raw;
  {
    RecordingFile r;
    std::string why;
    ASSERT_TRUE(recfile_unpack(good, "1.2.3", &r, &why)) << why;
  }
  // The body's unpacked size, read from header bytes 16 to 19 in little-endian order.
  const uint32_t raw_size = le32(&good[16]);
  // Bytes 10 and 11 give, in little-endian order, where the body starts.
  const std::vector<uint8_t> body(good.begin() + (good[10] | good[11] << 8), good.end());
  // Rebuilding the file from its own body and size must give back the same bytes, so each case
  // below differs from a good file only in what it names.
  ASSERT_EQ(with_body(good, body, raw_size), good);  // the helper makes the file itself again
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a body that unpacks to more than the header says", with_body(good, body, raw_size - 1)},
      {"to less", with_body(good, body, raw_size + 1)},
      {"an empty body", with_body(good, {}, 0)},
      {"a body of 1 GiB said of 20 bytes", with_body(good, packed("x"), 1u << 30)},
      {"more than deflate can give", with_body(good, packed("abc"), 11 * 1032 + 1)},
      {"bytes after the packed body", [&] {
         std::vector<uint8_t> b = body;
         b.push_back(0);
         return with_body(good, b, raw_size);
       }()},
  };
  for (auto& c : cases) {
    RecordingFile r;
    std::string why;
    EXPECT_FALSE(recfile_unpack(c.bytes, "1.2.3", &r, &why)) << c.what;
    EXPECT_EQ(why, "it is damaged") << c.what;
  }
}

// Zigzag maps 0, -1, 1, -2, ... to 0, 1, 2, 3, ..., and each byte carries 7 bits. So 63 becomes
// 126 and -64 becomes 127, still one byte, while 64 becomes 128 and takes two. 65536 needs 18
// bits, so three bytes, and the 64 bits of INT64_MIN or INT64_MAX need ten.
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
    // Dropping the last byte leaves a byte that announces another, so reading must fail rather
    // than return a shorter number.
    b.pop_back();
    pos = 0;
    EXPECT_FALSE(zigzag_get(b, &pos, &back)) << "cut short: " << c.v;
  }
}

// Known digests of the empty text, "abc", a 56-byte text and a million 'a's.
TEST(RecFile, Sha256OfTheStandardVectors) {
  EXPECT_EQ(sha(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // Fed in pieces across block boundaries, the same.
  std::string million(1000000, 'a');
  Sha256 h;
  // 997 does not divide the 64-byte block, so pieces straddle block boundaries; the last piece is
  // 1,000,000 - 997 * 1003 = 9 bytes, which min supplies.
  for (size_t at = 0; at < million.size(); at += 997)
    h.add(million.data() + at, std::min<size_t>(997, million.size() - at));
  EXPECT_EQ(hex(h.finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}
