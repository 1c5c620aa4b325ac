// SPDX-License-Identifier: GPL-3.0-or-later
// hiscs_file.cpp -- the hall-of-fame table and its file.
//
// The file as written: "ENCHISC" and 1Ah, the 100 records scrambled one by
// one, then the number of games twice (20016 bytes).  Two older forms are
// still read: "VTXHISC"+1Ah or no signature at all, each followed by plain
// 92-byte records.
#include "halloffame/hiscs_file.h"

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "diag/abort.h"
#include "input/keyboard.h"
#include "input/tick.h"
#include "platform/dos.h"

static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(HiscRecord) == 200);
static_assert(offsetof(HiscRecord, when) == 4);
static_assert(offsetof(HiscRecord, wave) == 8);
static_assert(offsetof(HiscRecord, name) == 10);
static_assert(offsetof(HiscRecord, note) == 41);
static_assert(offsetof(HiscRecord, userid) == 92);
static_assert(offsetof(HiscRecord, spare) == 123);

HiscRecord* hiscs = nullptr;
const char* hiscs_path = "";
const char* hiscs_table = "";
const char* hiscs_heading = "";
int32_t hiscs_def_start = 0;
int32_t hiscs_def_step = 0;
int32_t hiscs_def_min = 0;
uint32_t hiscs_games = 0;
uint32_t hiscs_avg = 0;
int16_t hiscs_loaded = 0;
int16_t hiscs_show_wave = 0;
char hiscs_save_error[80] = "";
uint32_t hiscs_save_failures = 0;

namespace {

constexpr uint8_t SIG_NEW[8] = {'E', 'N', 'C', 'H', 'I', 'S', 'C', 0x1A};
constexpr uint8_t SIG_OLD[8] = {'V', 'T', 'X', 'H', 'I', 'S', 'C', 0x1A};
constexpr size_t OLD_RECORD = 92;
constexpr size_t TABLE_BYTES = sizeof(HiscRecord) * HISCS_SLOTS;

// Our own key: reading and writing must agree on these, nothing else does.
constexpr uint8_t SCRAMBLE_SEED = 0xA7;
constexpr uint8_t SCRAMBLE_ADD[7] = {0x1D, 0x6B, 0xC5, 0x33, 0x8F, 0x52, 0xE9};

const char* path() { return hiscs_path ? hiscs_path : ""; }

// The machine keeps the recording of each game that entered the table;
// those of entries that left it go.
void replays_held() {
  uint32_t scores[HISCS_SLOTS];
  int32_t whens[HISCS_SLOTS];
  for (int16_t i = 0; i < HISCS_SLOTS; i++) {
    scores[i] = hiscs[i].score;
    whens[i] = hiscs[i].when;
  }
  dos_replay_held(hiscs_table ? hiscs_table : "", scores, whens, HISCS_SLOTS);
}

void default_table(int32_t now) {
  memset(hiscs, 0, TABLE_BYTES);
  int32_t v = hiscs_def_start;
  for (int16_t i = 0; i < HISCS_SLOTS; i++) {
    hiscs[i].when = now;
    hiscs[i].wave = 1;
    hiscs[i].score = (uint32_t)v;
    v -= hiscs_def_step;
    if (v < hiscs_def_min) v = hiscs_def_min;
  }
}

// Reads the file into the table; false when it cannot be opened.
bool read_file(int32_t now) {
  FILE* f = dos_fopen(path(), "rb");
  if (!f) return false;

  uint8_t sig[8];
  bool whole = fread(sig, 1, sizeof sig, f) == sizeof sig;
  bool scrambled = whole && memcmp(sig, SIG_NEW, 8) == 0;
  size_t reclen = scrambled ? sizeof(HiscRecord) : OLD_RECORD;
  // No signature: the records start at the very beginning.
  if (!scrambled && !(whole && memcmp(sig, SIG_OLD, 8) == 0)) fseek(f, 0, SEEK_SET);

  memset(hiscs, 0, TABLE_BYTES);
  int16_t filled = 0;
  while (filled < HISCS_SLOTS) {
    HiscRecord* r = &hiscs[filled];
    if (fread(r, 1, reclen, f) != reclen) {
      // A record cut short by the end of the file does not count.
      memset(r, 0, sizeof *r);
      break;
    }
    if (scrambled) hiscs_scramble(r);
    filled++;
  }

  uint32_t games[2];
  if (fread(&games[0], 4, 1, f) == 1 && fread(&games[1], 4, 1, f) == 1 && games[0] == games[1])
    hiscs_games = games[0];
  else
    hiscs_games = 0;
  fclose(f);

  for (int16_t i = filled; i < HISCS_SLOTS; i++) {
    hiscs[i].score = 0;
    hiscs[i].wave = 1;
    hiscs[i].when = now;
    hiscs[i].name[0] = 0;
  }
  return true;
}

// Up to its terminator every byte of a text field becomes printable.  A
// field with no terminator at all (a damaged file) gets one in its last
// byte, so no reader runs on into the next field.
void sanitise(char* field, size_t size) {
  size_t i = 0;
  for (; i < size && field[i] != 0; i++) {
    uint8_t c = (uint8_t)field[i];
    if (c < 32)
      field[i] = 32;
    else if (c > 127)
      field[i] = 127;
  }
  if (i == size) field[size - 1] = 0;
}

void sort_table() {
  bool swapped;
  do {
    swapped = false;
    for (int16_t n = HISCS_SLOTS - 2; n >= 0; n--) {
      if ((int32_t)hiscs[n].score < (int32_t)hiscs[n + 1].score) {
        HiscRecord t = hiscs[n];
        hiscs[n] = hiscs[n + 1];
        hiscs[n + 1] = t;
        swapped = true;
      }
    }
  } while (swapped);
}

bool write_file(FILE* f) {
  bool ok = fwrite(SIG_NEW, 1, 8, f) == 8;
  for (int16_t i = 0; i < HISCS_SLOTS; i++) hiscs_scramble(&hiscs[i]);
  ok = fwrite(hiscs, sizeof(HiscRecord), HISCS_SLOTS, f) == (size_t)HISCS_SLOTS && ok;
  for (int16_t i = 0; i < HISCS_SLOTS; i++) hiscs_scramble(&hiscs[i]);
  ok = fwrite(&hiscs_games, 4, 1, f) == 1 && ok;
  ok = fwrite(&hiscs_games, 4, 1, f) == 1 && ok;
  return ok;
}

}  // namespace

void hiscs_open() {
  if (!hiscs) {
    hiscs = (HiscRecord*)farcalloc(HISCS_SLOTS, sizeof(HiscRecord));
    if (!hiscs) ab_nomem("hiscs");
  }
  if (!hiscs_path || !*hiscs_path) hiscs_path = "fp.dat";
  dos_fclean_beside(hiscs_path);  // what a save killed half-way left
  hiscs_read();
  hiscs_loaded = 1;
  hiscs_show_wave = 1;
}

void hiscs_read() {
  if (!hiscs) return;
  int32_t now = dos_time();
  idle_spin(12);
  if (!read_file(now)) {
    default_table(now);
    hiscs_save();
  }
  idle_spin(12);
  for (int16_t i = 0; i < HISCS_SLOTS; i++) {
    sanitise(hiscs[i].name, sizeof hiscs[i].name);
    sanitise(hiscs[i].note, sizeof hiscs[i].note);
    sanitise(hiscs[i].userid, sizeof hiscs[i].userid);
    sanitise(hiscs[i].spare, sizeof hiscs[i].spare);
  }
  hiscs_average();
}

void hiscs_save() {
  if (!hiscs) return;
  key_waiting();
  sort_table();
  idle_spin(12);
  // The new table goes into a file of its own and replaces the old file
  // only once it is whole on the disk: a crash or a full disk leaves the
  // previous hall of fame as it was.
  char tmp[300];
  FILE* f = dos_fcreate_beside(path(), tmp, sizeof tmp);
  bool saved = false;
  if (f) {
    if (write_file(f))
      saved = dos_freplace(f, tmp, path()) == 0;
    else
      dos_fdiscard(f, tmp);
  }
  if (saved) {
    hiscs_save_error[0] = 0;
    replays_held();
  } else {
    // Said where the player looks (the table that follows) and where a
    // person at the terminal does, unless the machine said at start that
    // there is no player folder.
    int err = errno;
    snprintf(hiscs_save_error, sizeof hiscs_save_error, "Not saved: %s: %s", path(),
             dos_strerror(err));
    hiscs_save_failures++;
    if (err != DOS_ENOPLAYER) fprintf(dos_stderr(), "%s\n", hiscs_save_error);
  }
  idle_spin(12);
  hiscs_average();
}

void hiscs_average() {
  if (!hiscs) return;
  uint32_t sum = 0;
  for (int16_t i = 0; i < HISCS_SLOTS; i++) sum += hiscs[i].score;
  hiscs_avg = sum / HISCS_SLOTS;
}

void hiscs_scramble(HiscRecord* rec) {
  uint8_t* p = (uint8_t*)rec;
  uint8_t key = SCRAMBLE_SEED;
  for (size_t i = 0; i < sizeof(HiscRecord); i++) {
    p[i] ^= key;
    key = (uint8_t)(key + SCRAMBLE_ADD[i % 7]);
  }
}

void hiscs_putfield(char* field, const char* text, uint16_t size) {
  if (size == 0) return;
  if (!text) text = "";
  size_t len = strnlen(text, size);
  if (len < size) {
    memcpy(field, text, len + 1);
    for (size_t i = len + 1; i < size; i++) field[i] = (char)(dos_rand() & 0xFF);
  } else {
    memcpy(field, text, size - 1u);
    field[size - 1] = 0;
  }
}

void hiscs_state_reset() {
  hiscs = nullptr;
  hiscs_path = "";
  hiscs_table = "";
  hiscs_heading = "";
  hiscs_def_start = hiscs_def_step = hiscs_def_min = 0;
  hiscs_games = 0;
  hiscs_avg = 0;
  hiscs_loaded = 0;
  hiscs_show_wave = 0;
  hiscs_save_error[0] = 0;
  hiscs_save_failures = 0;
}
