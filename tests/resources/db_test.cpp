// SPDX-License-Identifier: GPL-3.0-or-later
// The resource database: its key lines, where its records are placed,
// delta decoding, locks, and what damaged files do.
#include "resources/db.h"

#include <cstring>
#include <functional>
#include <random>

#include "diag/abort.h"
#include "resources/emm.h"
#include "support/sound.h"

namespace {

class Database : public SoundTest {
 protected:
  // A machine with so many free EMS pages (0: no driver) and the manager
  // started, as at program start.
  void boot_ems(int pages, std::map<std::string, std::string> env = {}) {
    env["FIZZPOP_EMS_PAGES"] = std::to_string(pages);
    boot(env);
    emm_initialize();
  }
  // The bytes of a record through a lock, checking that it unlocks.
  Bytes record(uint16_t n, uint32_t at = 0) {
    uint32_t size = 0;
    uint8_t* p = db_lock(&db, n, &size, at);
    if (p == nullptr) return {};
    Bytes b(p, p + (size - at));
    db_unlock(&db);
    EXPECT_EQ(db.locks, 0);
    return b;
  }
  static Bytes slice(const Bytes& b, uint32_t at, uint32_t n) {
    return Bytes(b.begin() + at, b.begin() + at + n);
  }

  Db db = {};
};

TEST_F(Database, WholeDataFileGoesIntoEmsWhenItFits) {
  boot_ems(3);
  Bytes data = pattern(40000);
  write_db(
      "snd",
      {"Sounds\x1A", line("a", 4, 0, 10000), line("b", 7, 16000, 1000), line("c", 2, 10000, 30000)},
      data);
  ASSERT_EQ(db_load(&db, "snd.xyz", ATNUM | USEEMM), 0);
  EXPECT_EQ(db.loaded, 1);
  EXPECT_EQ(db.count, 8);
  EXPECT_EQ(db.pages, 3);
  EXPECT_GE(db.handle, 0);
  EXPECT_EQ(ems_free_pages(), 0);
  EXPECT_EQ(db.entries[2].state, DBE_PENDING);  // found in the copy of the whole file
  EXPECT_EQ(record(4), slice(data, 0, 10000));
  EXPECT_EQ(record(7), slice(data, 16000, 1000));  // across a page boundary
  EXPECT_EQ(record(2), slice(data, 10000, 30000));
  EXPECT_EQ(record(2, 20000), slice(data, 30000, 10000));
  EXPECT_EQ(db_has(&db, 2), 1);
  EXPECT_EQ(db_has(&db, 3), 0);
}

TEST_F(Database, RecordsGoIntoEmsSmallestFirstThenConventionalMemory) {
  for (uint32_t flags : {ATNUM | TRYEMM, ATNUM | USEEMM}) {
    boot_ems(1);
    Bytes data = pattern(19000);
    write_db("snd",
             {line("big", 1, 0, 10000, 0, "i3"), line("mid", 2, 10000, 6000, 0, "i3"),
              line("small", 3, 16000, 3000, 0, "i3")},
             data);
    ASSERT_EQ(db_load(&db, "snd", flags), 0);
    EXPECT_EQ(db.pages, 1);
    EXPECT_EQ(db.entries[3].state, DBE_PLACED);
    EXPECT_EQ(db.entries[3].offset, 0u);
    EXPECT_EQ(db.entries[2].state, DBE_PLACED);
    EXPECT_EQ(db.entries[2].offset, 3000u);
    EXPECT_EQ(record(3), slice(data, 16000, 3000));
    EXPECT_EQ(record(2), slice(data, 10000, 6000));
    if (flags & TRYEMM) {
      EXPECT_EQ(db.entries[1].state, DBE_PLACED);
      EXPECT_NE(db.entries[1].data, nullptr);
      EXPECT_EQ(record(1), slice(data, 0, 10000));
    } else {
      EXPECT_EQ(db.entries[1].state, DBE_EMPTY);  // fits nowhere: dropped
      EXPECT_EQ(db_lock(&db, 1, nullptr, 0), nullptr);
    }
    db = {};
  }
}

TEST_F(Database, HigherClassesArePlacedFirstWhateverTheirSize) {
  boot_ems(1);
  write_db("snd",
           {line("a", 1, 0, 3000, 0, "i0"), line("b", 2, 3000, 4000, 0, "i0 any comment"),
            line("big", 3, 7000, 12000, 0, "some text i5")},
           pattern(19000));
  ASSERT_EQ(db_load(&db, "snd", ATNUM | USEEMM), 0);
  EXPECT_EQ(db.entries[3].lclass, 5);
  EXPECT_EQ(db.entries[3].offset, 0u);
  EXPECT_EQ(db.entries[1].offset, 12000u);
  EXPECT_EQ(db.entries[2].state, DBE_EMPTY);
}

TEST_F(Database, WithoutEmsTryemmUsesConventionalMemoryAndKeepsItsReserve) {
  boot_ems(0, {{"FIZZPOP_CONV_KB", "150"}});
  // With about 150 KB free and 64000 bytes kept back, the two small records
  // fit and the third, placed last, would eat into the reserve.
  write_db("snd", {line("a", 0, 0, 30000), line("b", 1, 30000, 30000), line("c", 2, 60000, 40000)},
           pattern(100000));
  Db useemm = {};
  EXPECT_EQ(db_load(&useemm, "snd", ATNUM | USEEMM), 1);
  EXPECT_EQ(useemm.loaded, 0);
  uint32_t before = farcoreleft();
  ASSERT_EQ(db_load(&db, "snd", ATNUM | TRYEMM), 0);
  EXPECT_EQ(db.flags & USEEMM, 0u);
  EXPECT_EQ(db.handle, -1);
  EXPECT_EQ(record(0), slice(pattern(100000), 0, 30000));
  EXPECT_EQ(record(1), slice(pattern(100000), 30000, 30000));
  EXPECT_EQ(db.entries[2].state, DBE_EMPTY);
  EXPECT_GT(before, 100100u);  // all three would fit but for the reserve
  EXPECT_GE(farcoreleft(), 64000u);
}

TEST_F(Database, KeyLinesNeedSixCommasAndAnAt) {
  const std::string six = "snd,@1,0,3,0,11025";
  struct Case {
    std::vector<std::string> lines;
    int status;
    std::string clue;
    int lclass;
  } cases[] = {
      {{six}, 140, six, 0},
      {{six + ",i2"}, 0, "", 2},
      {{six + ","}, 0, "", 0},
      {{six + ",x i 7"}, 0, "", 7},
      {{"header\x1A", six + ",i1", "", "\x1A trailer"}, 0, "", 1},
      {{"no comma"}, 140, "no comma", 0},
      {{"snd,1,0,3,0,0,"}, 140, "no @", 0},
      {{"snd,@1,0"}, 140, "snd,@1,0", 0},
      {{six + ",", "again,@1,3,1,0,0,"}, 140, "dupe @-num", 0},
  };
  for (const Case& c : cases) {
    boot_ems(4);
    write_db("snd", c.lines, Bytes{1, 2, 3, 4});
    db = {};
    Exit e = run_to_exit([&] {
      db_load(&db, "snd", ATNUM | TRYEMM | KEEPNAMES);
      dos_exit(0);
    });
    EXPECT_EQ(e.status, c.status) << c.lines[1 % c.lines.size()];
    EXPECT_EQ(e.clue, c.clue) << c.lines[1 % c.lines.size()];
    if (c.status == 0) {
      EXPECT_EQ(db.entries[1].lclass, c.lclass) << c.lines[1 % c.lines.size()];
      EXPECT_STREQ(name_of(&db, 1), "snd");
    }
    if (c.clue == "dupe @-num") {
      EXPECT_EQ(e.num, 1u);
    }
  }
}

TEST_F(Database, LoadMisuseEndsTheProgram) {
  struct Case {
    std::function<void(Db*)> call;
    int status;
    std::string clue;
  } cases[] = {
      {[](Db* d) { db_load(d, "snd", TRYEMM); }, 140, "must be ATNUM"},
      {[](Db* d) { db_load(d, "snd", ATNUM); }, 140, "must be USEEMM"},
      {[](Db* d) { db_load(d, "nothere.dbk", ATNUM | USEEMM); }, 30,
       "db_load: missing file(s): 'nothere.dbo' or 'nothere.dbk'"},
      {[](Db* d) {
         db_load(d, "snd", ATNUM | USEEMM);
         db_load(d, "snd", ATNUM | USEEMM);
       },
       105, "db_load: db already loaded! (snd)"},
      {[](Db* d) {
         db_load(d, "snd", ATNUM | USEEMM);
         db_lock(d, 0, nullptr, 0);
         db_lock(d, 0, nullptr, 0);
       },
       140, "locked!"},
  };
  for (const Case& c : cases) {
    boot_ems(4);
    write_db("snd", {line("a", 0, 0, 1)}, Bytes{9});
    Db d = {};
    Exit e = run_to_exit([&] { c.call(&d); });
    EXPECT_EQ(e.status, c.status) << c.clue;
    EXPECT_EQ(e.clue, c.clue);
  }
}

TEST_F(Database, DeltaRecordsAreDecodedAndMadeSigned) {
  // 10, +5, -5 in every placement: conventional, one record in EMS, the
  // whole file in EMS; and a long one that walks the page window.
  Bytes wave(40000);
  for (uint32_t i = 0; i < wave.size(); i++)
    wave[i] = uint8_t(128 + 100 * ((i / 50) % 2 ? 1 : -1) + i % 7);
  Bytes coded = wave;
  for (size_t i = coded.size(); i-- > 1;) coded[i] = uint8_t(wave[i] - wave[i - 1]);
  Bytes data = coded;
  data.insert(data.begin(), {10, 5, 251});
  for (int pages : {0, 2, 3}) {
    for (uint32_t tosigned : {0u, uint32_t(TOSIGNED)}) {
      boot_ems(pages);
      write_db("snd", {line("three", 1, 0, 3, 1), line("long", 2, 3, 40000, 1, "i1")}, data);
      db = {};
      ASSERT_EQ(db_load(&db, "snd", ATNUM | TRYEMM | tosigned), 0);
      Bytes want = tosigned ? Bytes{138, 143, 138} : Bytes{10, 15, 10};
      EXPECT_EQ(record(1), want) << pages;
      Bytes longer = record(2);
      ASSERT_EQ(longer.size(), 40000u) << pages;
      for (uint32_t i = 0; i < 40000; i++)
        ASSERT_EQ(uint8_t(longer[i] + (tosigned ? 128 : 0)), wave[i]) << i;
      EXPECT_EQ(db.entries[1].encoding, 1);
    }
  }
}

TEST_F(Database, UnknownEncodingsAreDropped) {
  boot_ems(4);
  write_db("snd", {line("a", 0, 0, 2, 2), line("b", 1, 2, 2, 0)}, Bytes{1, 2, 3, 4});
  ASSERT_EQ(db_load(&db, "snd", ATNUM | USEEMM | KEEPNAMES), 0);
  EXPECT_EQ(db_has(&db, 0), 0);
  EXPECT_STREQ(name_of(&db, 0), "<unused>");
  EXPECT_STREQ(name_of(&db, 1), "b");
  EXPECT_STREQ(name_of(&db, 2), "<bad atnum>");
}

TEST_F(Database, LocksMapTheRecordAndUnlocksPutTheMappingBack) {
  boot_ems(4);
  write_db("snd", {line("a", 0, 0, 100), line("b", 1, 100, 16384 * 2)}, pattern(100 + 32768));
  ASSERT_EQ(db_load(&db, "snd", ATNUM | USEEMM), 0);
  int16_t other = emm_alloc(1);
  emm_map(other, 0, 0);
  std::memset(emm_frame_ptr(0), 0x5A, 16);
  uint32_t size = 0;
  uint8_t* p = db_lock(&db, 1, &size, 16384);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(size, 32768u);
  EXPECT_EQ(p[0], pattern(100 + 32768)[100 + 16384]);
  db_unlock(&db);
  EXPECT_EQ(*static_cast<uint8_t*>(emm_frame_ptr(0)), 0x5A);
  // Past the end of a record: nothing, and nothing left locked.
  EXPECT_EQ(db_lock(&db, 1, &size, 32768), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(db.locks, 0);
  EXPECT_EQ(db_lock(&db, 9, &size, 0), nullptr);
  EXPECT_EQ(db.locks, 0);
  // An unloaded database gives nothing and asks for no unlock.
  Db empty = {};
  EXPECT_EQ(db_lock(&empty, 0, nullptr, 0), nullptr);
  EXPECT_STREQ(name_of(&empty, 0), "<no atnum>");
}

// Damaged files: what lies past the end of the data file is not there, and
// a lock past the end of a record in conventional memory gives nothing.
TEST_F(Database, RecordsPastTheDataFilesEndKeepOnlyWhatExists) {
  for (int pages : {0, 1, 4}) {
    boot_ems(pages);
    Bytes data = pattern(20000);
    write_db("snd",
             {line("tail", 0, 19000, 5000), line("beyond", 1, 30000, 10), line("ok", 2, 0, 100),
              line("huge", 3, 10, 4000000000u)},
             data);
    db = {};
    ASSERT_EQ(db_load(&db, "snd", ATNUM | TRYEMM), 0);
    EXPECT_EQ(record(0), slice(data, 19000, 1000)) << pages;
    EXPECT_EQ(record(2), slice(data, 0, 100));
    EXPECT_EQ(db_lock(&db, 1, nullptr, 0), nullptr);
    EXPECT_EQ(record(3), slice(data, 10, 19990));
    EXPECT_EQ(db_lock(&db, 2, nullptr, 100), nullptr) << pages;
    EXPECT_EQ(db.locks, 0);
  }
}

// A record of a million bytes or more is never placed by itself; it is
// dropped and the others load.
TEST_F(Database, MillionByteRecordsAreDroppedWhenTheFileDoesNotFit) {
  boot_ems(8);
  write_db("snd", {line("vast", 0, 0, 1000000, 0, "i9"), line("small", 1, 1000000, 50)},
           pattern(1000050));
  ASSERT_EQ(db_load(&db, "snd", ATNUM | TRYEMM), 0);
  EXPECT_EQ(db_has(&db, 0), 0);
  EXPECT_EQ(record(1), slice(pattern(1000050), 1000000, 50));
}

// Whatever bytes the key file holds, the load ends in a database or in a
// fatal message; the sanitizer build watches for any access out of bounds.
TEST_F(Database, AnyKeyFileLoadsOrEndsWithItsMessage) {
  std::mt19937 rng(7);
  const std::string pieces[] = {",",    "@",    "i", "-", "1",      "9",  "65535", "4294967295",
                                "\r\n", "\x1A", " ", "a", "999999", "\n", "0"};
  for (int round = 0; round < 300; round++) {
    boot_ems(round % 3 == 0 ? 0 : 2);
    std::string key;
    int n = int(rng() % 40);
    for (int i = 0; i < n; i++) {
      if (rng() % 4 == 0)
        key += char(rng() % 256);
      else
        key += pieces[rng() % std::size(pieces)];
    }
    if (round % 2)
      key = line("x", int(rng() % 50), rng() % 30000, rng() % 30000, int(rng() % 3)) + "\r\n" + key;
    write_bytes(dir() + "/r.dbk", Bytes(key.begin(), key.end()));
    write_bytes(dir() + "/r.dbo", pattern(rng() % 20000));
    db = {};
    Exit e = run_to_exit([&] {
      db_load(&db, "r", ATNUM | TRYEMM | TOSIGNED | KEEPNAMES);
      for (uint16_t k = 0; k < db.count; k++) {
        uint32_t size;
        if (uint8_t* p = db_lock(&db, k, &size, 0)) {
          volatile uint8_t sum = 0;
          for (uint32_t i = 0; i < size && i < 49152; i++) sum = uint8_t(sum + p[i]);
          db_unlock(&db);
        }
        name_of(&db, k);
      }
      dos_exit(0);
    });
    EXPECT_TRUE(e.status == 0 || e.status == AB_DB || e.status == AB_NOMEM)
        << e.status << " " << key;
  }
}

}  // namespace
