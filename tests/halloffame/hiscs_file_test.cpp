// SPDX-License-Identifier: GPL-3.0-or-later
// The hall-of-fame table and its file: the default tables, the three file
// forms, the counters, the sort, and damaged files.
#include "halloffame/hiscs_file.h"

#include <cstring>
#include <fstream>
#include <vector>

#include "game/mode.h"
#include "support/module_test.h"

namespace {

constexpr int32_t EPOCH = 946728000;  // the fixture's start time
// Eight-byte signatures: the first is written by the game, the second is an older form that is
// still read.
const std::string SIG_NEW("ENCHISC\x1A", 8);
const std::string SIG_OLD("VTXHISC\x1A", 8);

// The four bytes of v in host order, as the file's counters are laid out.
std::string u32(uint32_t v) {
  std::string s(4, '\0');
  memcpy(s.data(), &v, 4);
  return s;
}

// `n` below the record size lets old-form tests take only the leading 92 bytes of a record.
std::string bytes_of(const HiscRecord& r, size_t n = sizeof(HiscRecord)) {
  return std::string(reinterpret_cast<const char*>(&r), n);
}

HiscRecord record(uint32_t score, const std::string& name) {
  HiscRecord r;
  // Zeroed first so that filler bytes compare equal between records built here.
  memset(&r, 0, sizeof r);
  r.score = score;
  r.when = EPOCH - 1000;
  r.wave = 3;
  // A name that fills the whole field is copied without a terminator.
  memcpy(r.name, name.data(), std::min(name.size(), sizeof r.name));
  return r;
}

// A file in the form the game writes.
std::string new_file(std::vector<HiscRecord> recs, const std::string& tail) {
  std::string f = SIG_NEW;
  for (auto& r : recs) {
    // `recs` is taken by value, so scrambling it here leaves the caller's records readable.
    hiscs_scramble(&r);
    f += bytes_of(r);
  }
  return f + tail;
}

std::string counters(uint32_t a, uint32_t b) { return u32(a) + u32(b); }

// The records of a file in the form the game writes, descrambled.
std::vector<HiscRecord> file_records(const std::string& file) {
  // Record i sits at 8 + 200*i. The loop stops at the first record not wholly in the file, and
  // slots after it stay value-initialised. The same hiscs_scramble call that scrambles in new_file
  // undoes it here.
  std::vector<HiscRecord> recs(HISCS_SLOTS);
  for (int i = 0; i < HISCS_SLOTS && 8 + (i + 1) * 200u <= file.size(); i++) {
    memcpy(&recs[i], file.data() + 8 + i * 200, 200);
    hiscs_scramble(&recs[i]);
  }
  return recs;
}

void write(const std::string& name, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // module reads it.
  std::ofstream(name, std::ios::binary) << bytes;
}

// Every text field printable up to a terminator inside the field.
void expect_clean(const char* field, size_t size, int slot) {
  // strnlen never reads past the field. The ASSERT that follows returns only from this helper, so
  // the other fields are still checked.
  size_t len = strnlen(field, size);
  ASSERT_LT(len, size) << "slot " << slot << " unterminated";
  for (size_t i = 0; i < len; i++) {
    uint8_t c = uint8_t(field[i]);
    EXPECT_TRUE(c >= 32 && c <= 127) << "slot " << slot << " byte " << i << " = " << int(c);
  }
}

void expect_clean_table() {
  for (int i = 0; i < HISCS_SLOTS; i++) {
    // Field sizes 31, 51, 31 and 77, with 4 + 4 + 2 bytes of numbers, fill the 200-byte record.
    expect_clean(hiscs[i].name, 31, i);
    expect_clean(hiscs[i].note, 51, i);
    expect_clean(hiscs[i].userid, 31, i);
    expect_clean(hiscs[i].spare, 77, i);
  }
}

// A blank slot has score 0, wave 1, an empty name, and a time stamped within a minute of the
// fixture's start.
void expect_blank_slot(int i) {
  EXPECT_EQ(hiscs[i].score, 0u) << i;
  EXPECT_EQ(hiscs[i].wave, 1) << i;
  EXPECT_GE(hiscs[i].when, EPOCH) << i;
  EXPECT_LT(hiscs[i].when, EPOCH + 60) << i;
  EXPECT_EQ(hiscs[i].name[0], 0) << i;
}

}  // namespace

class HiscsTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    start();
  }
  // A fresh machine, the module as at program start, no files.
  void start() {
    // Each start() gives a fresh machine, module state as at launch, and neither mode's file, so
    // every case makes its own file.
    boot();
    hiscs_state_reset();
    std::remove("fp.dat");
    std::remove("fpc.dat");
  }
};

TEST_F(HiscsTest, EachModeMakesAndSavesItsDefaultTable) {
  const struct {
    void (*select)();
    const char *file, *other, *heading;
    uint32_t top[5];
    uint32_t avg;
  } cases[] = {
      {mode_set_classic,
       "fpc.dat",
       "fp.dat",
       "*** Classic Fizzpop! Hall Of Fame ***",
       {10000, 8000, 6000, 4000, 2000},
       (30000 + 95 * 100) / 100},
      {mode_set_extended,
       "fp.dat",
       "fpc.dat",
       "*** Extended Fizzpop! Hall Of Fame ***",
       {5000, 4000, 3000, 2000, 1000},
       (15000 + 95 * 100) / 100},
  };
  for (auto& c : cases) {
    start();
    c.select();
    std::string file = read_file(c.file);
    // 20016 = 8-byte signature + 100 records of 200 bytes + two 4-byte counters at 20008.
    ASSERT_EQ(file.size(), 20016u) << c.file;
    EXPECT_EQ(file.substr(0, 8), SIG_NEW);
    EXPECT_EQ(file.substr(20008), counters(0, 0));
    std::vector<HiscRecord> recs = file_records(file);
    // Comparing the descrambled first record with its stored bytes shows the scramble changed
    // something.
    EXPECT_NE(file.substr(8, 200), bytes_of(recs[0])) << "records are stored scrambled";
    for (int i = 0; i < HISCS_SLOTS; i++) {
      EXPECT_EQ(recs[i].score, i < 5 ? c.top[i] : 100u) << c.file << " slot " << i;
      EXPECT_EQ(recs[i].wave, 1);
      EXPECT_EQ(recs[i].name[0], 0);
      EXPECT_GE(recs[i].when, EPOCH);
      EXPECT_LT(recs[i].when, EPOCH + 60);
    }
    // 20000 bytes is the whole table of 100 records.
    EXPECT_EQ(memcmp(hiscs, recs.data(), 20000), 0) << "memory holds what the file holds";
    // The average is the mean of all 100 scores. In Classic, (30000 + 95*100)/100 = 395.
    EXPECT_EQ(hiscs_avg, c.avg);
    EXPECT_EQ(hiscs_games, 0u);
    EXPECT_EQ(hiscs_loaded, 1);
    EXPECT_EQ(hiscs_show_wave, 1);
    EXPECT_STREQ(hiscs_heading, c.heading);
    EXPECT_STREQ(hiscs_path, c.file);
    EXPECT_TRUE(read_file(c.other).empty()) << "only this mode's file is made";
  }
}

TEST_F(HiscsTest, ReadAndSaveKeepTheRecordBytesFillerIncluded) {
  std::vector<HiscRecord> recs(HISCS_SLOTS);
  for (int i = 0; i < HISCS_SLOTS; i++) {
    HiscRecord& r = recs[i];
    r.score = 90000 - 37 * i;
    r.when = EPOCH - 86400 * i;
    r.wave = uint16_t(40 - i / 3);
    hiscs_putfield(r.name, ("Player number " + std::to_string(i)).c_str(), 31);
    hiscs_putfield(r.note, i % 2 ? "" : "a note", 51);
    hiscs_putfield(r.userid, "someone", 31);
    hiscs_putfield(r.spare, "", 77);
  }
  // Three slots are checked so that random filler that happens to be zero in one of them does not
  // fail the setup.
  ASSERT_NE(recs[0].spare[40] | recs[1].spare[40] | recs[2].spare[40], 0) << "filler is random";
  std::string original = new_file(recs, counters(42, 42));
  write("fp.dat", original);

  mode_set_extended();
  EXPECT_EQ(hiscs_games, 42u);
  // The scores 90000 - 37*i already descend, so reading must keep every byte of the records,
  // filler included.
  EXPECT_EQ(memcmp(hiscs, recs.data(), 20000), 0);
  hiscs_save();
  EXPECT_EQ(read_file("fp.dat"), original);
}

TEST_F(HiscsTest, GamesCountOnlyWhenBothCountersAgree) {
  std::vector<HiscRecord> recs;
  for (int i = 0; i < HISCS_SLOTS; i++) recs.push_back(record(1000 - i, "x"));
  const struct {
    const char* what;
    std::string tail;
    uint32_t games;
  } cases[] = {
      {"equal", counters(7, 7), 7},
      {"differ", counters(7, 8), 0},
      {"one counter only", u32(7), 0},
      {"none", "", 0},
      {"more after them", counters(9, 9) + "trailing", 9},
  };
  for (auto& c : cases) {
    start();
    write("fpc.dat", new_file(recs, c.tail));
    mode_set_classic();
    EXPECT_EQ(hiscs_games, c.games) << c.what;
    // The last record is read in every case (1000 - 99 = 901), whatever follows the records.
    EXPECT_EQ(hiscs[99].score, 901u) << c.what;
  }
}

TEST_F(HiscsTest, SaveSortsByScoreAndKeepsEqualScoresInOrder) {
  mode_set_classic();
  // Thirds of 900, 500 and a score with the top bit set, which ranks
  // below everything as a negative number.
  const uint32_t scores[3] = {500, 900, 0x80000000u};
  // Slot i takes scores[i % 3], so 34 slots hold 500 and 33 each hold 900 and 80000000h. Names are
  // slot numbers, so the order among equal scores can be checked.
  for (int i = 0; i < HISCS_SLOTS; i++) hiscs[i] = record(scores[i % 3], std::to_string(i));
  hiscs_save();

  std::vector<std::string> expected;
  for (uint32_t s : {900u, 500u, 0x80000000u})
    for (int i = 0; i < HISCS_SLOTS; i++)
      if (scores[i % 3] == s) expected.push_back(std::to_string(i));
  std::vector<HiscRecord> saved = file_records(read_file("fpc.dat"));
  for (int i = 0; i < HISCS_SLOTS; i++) {
    EXPECT_EQ(hiscs[i].name, expected[i]) << "slot " << i;
    // The file matches memory after the save, so the save sorts the table in memory as well as on
    // disk.
    EXPECT_EQ(bytes_of(saved[i]), bytes_of(hiscs[i])) << "slot " << i;
  }
  // The sum is taken in 32 bits, so the 33 scores of 80000000h wrap.
  EXPECT_EQ(hiscs_avg, (33u * 900 + 34u * 500 + 33u * 0x80000000u) / 100);
}

TEST_F(HiscsTest, OldFormsAreReadAndWrittenBackInTheNewForm) {
  std::string body;
  for (int i = 0; i < HISCS_SLOTS; i++) {
    HiscRecord r = record(5000 - 10 * i, "old " + std::to_string(i));
    strcpy(r.note, "old note");
    // Old records are the first 92 bytes: score, time, wave, name and note (4 + 4 + 2 + 31 + 51).
    body += bytes_of(r, 92);
  }
  // Two old forms are tried: the old signature, and no signature at all with records starting at
  // byte 0.
  for (const std::string& sig : {SIG_OLD, std::string()}) {
    start();
    write("fpc.dat", sig + body + counters(5, 5));
    mode_set_classic();
    EXPECT_EQ(hiscs_games, 5u);
    hiscs_save();

    std::string file = read_file("fpc.dat");
    ASSERT_EQ(file.size(), 20016u);
    EXPECT_EQ(file.substr(0, 8), SIG_NEW);
    EXPECT_EQ(file.substr(20008), counters(5, 5));
    std::vector<HiscRecord> recs = file_records(file);
    for (int i = 0; i < HISCS_SLOTS; i++) {
      EXPECT_EQ(bytes_of(recs[i], 92), body.substr(92 * i, 92)) << "slot " << i;
      // The other 31 + 77 = 108 bytes, userid and spare, are zero after conversion.
      EXPECT_EQ(bytes_of(recs[i]).substr(92), std::string(108, '\0')) << "userid and spare empty";
    }
  }
}

TEST_F(HiscsTest, TextsAreMadePrintableAndTerminated) {
  std::vector<HiscRecord> recs;
  for (int i = 0; i < HISCS_SLOTS; i++) recs.push_back(record(1000 - i, "ok"));
  strcpy(recs[0].name,
         "Bo\x07"
         "b");
  recs[0].name[6] = 5;  // filler after the terminator stays as it is
  strcpy(recs[1].name, "\xC8\x80\x7F~ ");
  strcpy(recs[2].note, "\x1F\x01z");
  memset(recs[3].name, 'A', 31);  // no terminator: runs into the note
  memset(recs[4].userid, 0xFF, 31);
  memset(recs[5].spare, 'x', 77);
  write("fp.dat", new_file(recs, counters(1, 1)));

  mode_set_extended();
  // Bytes below 32 become spaces, so the bell in "Bo\x07b" reads back as "Bo b".
  EXPECT_STREQ(hiscs[0].name, "Bo b");
  EXPECT_EQ(hiscs[0].name[6], 5);
  // Bytes above 127 become 127, and 127 itself stays.
  EXPECT_STREQ(hiscs[1].name, "\x7F\x7F\x7F~ ");
  EXPECT_STREQ(hiscs[2].note, "  z");
  // An unterminated field is cut to 30 characters, with the terminator in its last byte.
  EXPECT_EQ(std::string(hiscs[3].name), std::string(30, 'A'));
  EXPECT_EQ(std::string(hiscs[4].userid), std::string(30, '\x7F'));
  EXPECT_EQ(std::string(hiscs[5].spare), std::string(76, 'x'));
  expect_clean_table();
}

TEST_F(HiscsTest, ShortAndDamagedFilesFillTheRestWithBlankSlots) {
  std::vector<HiscRecord> three = {record(300, "a"), record(200, "b"), record(100, "c")};
  std::string garbage;
  uint32_t seed = 12345;
  // A fixed linear congruential sequence, so the garbage bytes are the same on every run.
  for (int i = 0; i < 50000; i++) {
    seed = seed * 1103515245u + 12345u;
    garbage += char(seed >> 23);
  }
  const struct {
    const char* what;
    std::string file;
    int filled;
  } cases[] = {
      {"cut inside the third record", new_file(three, "").substr(0, 8 + 2 * 200 + 150), 2},
      {"records and no counters", new_file(three, ""), 3},
      {"empty", "", 0},
      {"shorter than a signature", "ENCHI", 0},
      {"the signature alone", SIG_NEW, 0},
      {"garbage", garbage, 100},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    write("fp.dat", c.file);
    mode_set_extended();
    EXPECT_EQ(hiscs_games, 0u);
    // The score check is skipped for the garbage case, whose 100 slots come from its own bytes.
    for (int i = 0; i < c.filled && i < 3 && c.filled < 100; i++)
      EXPECT_EQ(hiscs[i].score, three[i].score);
    for (int i = c.filled; i < HISCS_SLOTS; i++) expect_blank_slot(i);
    // Even slots read from garbage must come out printable and terminated.
    expect_clean_table();
  }
}

TEST_F(HiscsTest, PutfieldNeverWritesPastTheField) {
  const struct {
    std::string text, stored;
  } cases[] = {
      {"", ""},
      {"Bob", "Bob"},
      {std::string(30, 'k'), std::string(30, 'k')},
      {std::string(31, 'k'), std::string(30, 'k')},
      {std::string(80, 'k'), std::string(30, 'k')},
  };
  for (auto& c : cases) {
    char buf[40];
    memset(buf, 0xEE, sizeof buf);
    hiscs_putfield(buf, c.text.c_str(), 31);
    EXPECT_EQ(std::string(buf), c.stored);
    // 0xEE guard bytes just past the 31-byte field must survive every text length.
    EXPECT_EQ(std::string(buf + 31, 9), std::string(9, '\xEE')) << "past the field";
  }
  // The rest of a short text's field is filler, not left as it was.
  char buf[31];
  memset(buf, 0xEE, sizeof buf);
  hiscs_putfield(buf, "Bob", 31);
  // After "Bob" and its terminator, the other 27 bytes are overwritten with filler.
  EXPECT_NE(std::string(buf + 4, 27), std::string(27, '\xEE'));
}

TEST_F(HiscsTest, NoMemoryForTheTableEndsWithTheClue) {
  // FIZZPOP_CONV_KB at 16 leaves too little memory for the table, so selecting a mode ends the
  // program with AB_NOMEM and a message that names hiscs.
  boot({{"FIZZPOP_CONV_KB", "16"}});
  hiscs_state_reset();
  DosExit e = run_to_exit([] { mode_set_classic(); });
  EXPECT_EQ(e.status, AB_NOMEM);
  EXPECT_NE(e.output.find("hiscs"), std::string::npos) << e.output;
}
