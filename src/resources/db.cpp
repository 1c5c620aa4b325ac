// SPDX-License-Identifier: GPL-3.0-or-later
// db.cpp -- the resource database.
//
// Key file lines: NAME,@NUMBER,OFFSET,SIZE,ENCODING,EXTRA,REST, where REST
// may hold "i" and the load class, and anything else.  A leading text
// header ended by Ctrl-Z is skipped.  The key file is read twice: once for
// the highest @-number, which sizes the entry table, then for the records.
//
// Placement goes through the EMS page frame 16 KB at a time, so no record
// is ever copied whole through conventional memory.
#include "resources/db.h"

#include <cstdio>
#include <cstring>

#include "diag/abort.h"
#include "platform/dos.h"
#include "resources/emm.h"
#include "resources/keyfile.h"

namespace {

constexpr int LINE_LIMIT = 254;
constexpr int NAME_LIMIT = 99;
constexpr char CTRLZ = 0x1A;
constexpr uint32_t PAGE = 16384;
constexpr uint32_t CANDIDATE_LIMIT = 1000000;
constexpr uint32_t CONV_RESERVE = 64000;
constexpr uint32_t CONV_RECORD_MAX = 65500;
constexpr uint8_t SILENCE = 128;  // an unsigned sample at rest

struct DbState {
  uint8_t level;  // the load class being placed, shared by every database
};

DbState dbs = {};

// A decimal number as the run-time's conversion reads it: blanks, a sign,
// digits up to the first other character; no digits give 0.  Wraps at 32
// bits instead of overflowing.
uint32_t number(const char* s) {
  while (*s == ' ' || *s == '\t') s++;
  bool negative = *s == '-';
  if (*s == '-' || *s == '+') s++;
  uint32_t v = 0;
  for (; *s >= '0' && *s <= '9'; s++) v = v * 10 + uint32_t(*s - '0');
  return negative ? 0u - v : v;
}

// The next record line of the key file, cut at its first CR or LF; false
// at the end.  Empty lines and lines starting with Ctrl-Z are passed over.
bool next_line(FILE* key, char (&line)[LINE_LIMIT + 1]) {
  while (std::fgets(line, sizeof line, key)) {
    line[std::strcspn(line, "\r\n")] = '\0';
    if (line[0] != '\0' && line[0] != CTRLZ) return true;
  }
  return false;
}

// The @-number of a line; the line is the clue when it has no comma.
uint16_t at_number(const char* line) {
  const char* comma = std::strchr(line, ',');
  if (comma == nullptr) ab_fail(AB_DB, line);
  if (comma[1] != '@') ab_fail(AB_DB, "no @");
  return uint16_t(number(comma + 2));
}

// The part after the next comma; the line is the clue when there is none.
const char* after_comma(const char* part, const char* line) {
  const char* comma = std::strchr(part, ',');
  if (comma == nullptr) ab_fail(AB_DB, line);
  return comma + 1;
}

char* copy_name(const char* line) {
  size_t len = std::strcspn(line, ",");
  if (len > NAME_LIMIT) len = NAME_LIMIT;
  char* name = static_cast<char*>(farmalloc(uint32_t(len + 1)));
  if (name != nullptr) {
    std::memcpy(name, line, len);
    name[len] = '\0';
  }
  return name;
}

void forget_name(DbEntry& e) {
  if (e.name != nullptr) farfree(e.name);
  e.name = nullptr;
}

// Pass 1: every record line has its comma and "@"; the highest number sizes
// the table.
void make_table(Db* db, FILE* key) {
  skip_ctrlz_header(key);
  char line[LINE_LIMIT + 1];
  uint16_t highest = 0;
  while (next_line(key, line)) {
    uint16_t n = at_number(line);
    if (n > highest) highest = n;
  }
  // The count is a 16-bit word: a table for @-number 65535 cannot be had.
  void* table = highest < 0xFFFF ? farcalloc(uint32_t(highest) + 1, DB_ENTRY_BYTES) : nullptr;
  if (table == nullptr) ab_nomem("dbp->entries");
  db->count = uint16_t(highest + 1);
  db->entries = static_cast<DbEntry*>(table);
}

// Pass 2: the records.
void read_entries(Db* db, FILE* key) {
  skip_ctrlz_header(key);
  char line[LINE_LIMIT + 1];
  while (next_line(key, line)) {
    uint16_t atnum = at_number(line);
    const char* part = std::strchr(line, ',') + 1;
    const char* offset = after_comma(part, line);
    const char* size = after_comma(offset, line);
    const char* encoding = after_comma(size, line);
    const char* extra = after_comma(encoding, line);
    const char* rest = after_comma(extra, line);
    if (atnum >= db->count) ab_fail(AB_DB, line);  // both passes read the same lines
    DbEntry& e = db->entries[atnum];
    if (e.state != DBE_EMPTY) {
      ab_clue_num(int16_t(atnum));
      ab_fail(AB_DB, "dupe @-num");
    }
    e.state = DBE_PENDING;
    e.atnum = atnum;
    e.offset = number(offset);
    e.size = number(size);
    e.encoding = uint16_t(number(encoding));
    e.extra = number(extra);
    const char* i = std::strchr(rest, 'i');
    e.lclass = i != nullptr ? uint8_t(number(i + 1)) : 0;
    e.data = nullptr;
    e.name = (db->flags & KEEPNAMES) ? copy_name(line) : nullptr;
    // A record that runs past the end of the data file has only the bytes
    // that exist there.
    if (e.offset >= db->dbo_size)
      e.size = 0;
    else if (e.size > db->dbo_size - e.offset)
      e.size = db->dbo_size - e.offset;
  }
}

// Every record still to be placed becomes pending again, and the placement
// starts over at the highest class among them.
void normalise(Db* db) {
  dbs.level = 0;
  for (uint16_t n = 0; n < db->count; n++) {
    DbEntry& e = db->entries[n];
    if (e.state != DBE_PENDING && e.state != DBE_SKIPPED) continue;
    e.state = DBE_PENDING;
    if (e.lclass > dbs.level) dbs.level = e.lclass;
  }
}

// The smallest pending record of the current class (the lowest @-number of
// equal sizes), moving down to the next class when this one is done.
// Records of a million bytes or more are never candidates; they stay
// pending and are dropped.
DbEntry* next_candidate(Db* db) {
  for (;;) {
    DbEntry* best = nullptr;
    bool any = false;
    uint8_t highest = 0;
    for (uint16_t n = 0; n < db->count; n++) {
      DbEntry& e = db->entries[n];
      if (e.state != DBE_PENDING || e.size >= CANDIDATE_LIMIT) continue;
      if (!any || e.lclass > highest) highest = e.lclass;
      any = true;
      if (e.lclass == dbs.level && (best == nullptr || e.size < best->size)) best = &e;
    }
    if (best != nullptr) return best;
    if (!any) return nullptr;
    dbs.level = highest;
  }
}

// Reads up to n bytes of the data file to p; what the file lacks is silence.
void read_bytes(FILE* dbo, uint8_t* p, uint32_t n) {
  size_t got = std::fread(p, 1, n, dbo);
  if (got < n) std::memset(p + got, SILENCE, n - got);
}

// The whole data file into a block of its own.  False when the block
// cannot be had.
bool load_whole(Db* db, FILE* dbo) {
  db->handle = emm_alloc(db->pages);
  if (db->handle < 0) return false;
  std::rewind(dbo);
  emm_save_map(db->handle);
  uint32_t left = db->dbo_size;
  for (uint16_t page = 0; left > 0; page++) {
    emm_map(db->handle, 0, page);
    uint32_t chunk = left < PAGE ? left : PAGE;
    size_t got = std::fread(emm_frame_ptr(0), 1, chunk, dbo);
    left -= uint32_t(got);
    if (got < chunk) break;  // the file ended early
  }
  emm_restore_map(db->handle);
  return true;
}

// One record into the block at pos, a page-window piece at a time.
void copy_to_ems(Db* db, FILE* dbo, const DbEntry& e, uint32_t pos) {
  std::fseek(dbo, long(e.offset), SEEK_SET);
  emm_save_map(db->handle);
  uint32_t left = e.size;
  while (left > 0) {
    emm_map(db->handle, 0, uint16_t(pos / PAGE));
    uint32_t chunk = PAGE - pos % PAGE;
    if (chunk > left) chunk = left;
    read_bytes(dbo, static_cast<uint8_t*>(emm_frame_ptr(0)) + pos % PAGE, chunk);
    pos += chunk;
    left -= chunk;
  }
  emm_restore_map(db->handle);
}

// As many records as fit into all the free pages, best first.
void load_records(Db* db, FILE* dbo) {
  db->pages = emm_free_pages;
  if (db->pages == 0) return;
  db->handle = emm_alloc(db->pages);
  uint32_t capacity = uint32_t(db->pages) * PAGE;
  uint32_t used = 0;
  while (used < capacity) {
    DbEntry* e = next_candidate(db);
    if (e == nullptr) break;
    if (used + e->size > capacity) {
      e->state = DBE_SKIPPED;
      continue;
    }
    e->state = DBE_PLACED;
    copy_to_ems(db, dbo, *e, used);
    e->offset = used;
    used += e->size;
  }
}

// What is left into conventional memory, keeping the reserve free.
void load_conventional(Db* db, FILE* dbo) {
  while (farcoreleft() > CONV_RESERVE) {
    DbEntry* e = next_candidate(db);
    if (e == nullptr) break;
    if (e->size > farcoreleft() - CONV_RESERVE || e->size > CONV_RECORD_MAX) {
      e->state = DBE_SKIPPED;
      continue;
    }
    e->data = static_cast<uint8_t*>(farmalloc(e->size));
    if (e->data == nullptr) {
      e->state = DBE_SKIPPED;
      continue;
    }
    e->state = DBE_PLACED;
    std::fseek(dbo, long(e->offset), SEEK_SET);
    read_bytes(dbo, e->data, e->size);
  }
}

void drop_unplaced(Db* db) {
  for (uint16_t n = 0; n < db->count; n++) {
    DbEntry& e = db->entries[n];
    if (e.state != DBE_PENDING && e.state != DBE_SKIPPED) continue;
    e.state = DBE_EMPTY;
    forget_name(e);
  }
}

void undelta(uint8_t* p, uint32_t n, uint8_t* prev) {
  for (uint32_t i = 0; i < n; i++) {
    p[i] = uint8_t(*prev + p[i]);
    *prev = p[i];
  }
}

// A delta-coded record in place; in EMS through a two-page window that
// moves on every 16 KB.
void decode(Db* db, DbEntry& e) {
  if (e.size == 0) return;
  if (e.data != nullptr) {
    uint8_t prev = e.data[0];
    undelta(e.data + 1, e.size - 1, &prev);
    return;
  }
  uint8_t prev = 0;
  for (uint32_t done = 0; done < e.size; done += PAGE) {
    uint32_t pos = e.offset + done;
    emm_map(db->handle, 0, uint16_t(pos / PAGE));
    emm_map(db->handle, 1, uint16_t(pos / PAGE + 1));
    uint8_t* p = static_cast<uint8_t*>(emm_frame_ptr(0)) + pos % PAGE;
    uint32_t n = e.size - done < PAGE ? e.size - done : PAGE;
    if (done == 0) {  // the first byte stays as it is
      prev = p[0];
      undelta(p + 1, n - 1, &prev);
    } else {
      undelta(p, n, &prev);
    }
  }
}

void decode_all(Db* db) {
  for (uint16_t n = 0; n < db->count; n++) {
    DbEntry& e = db->entries[n];
    if (e.state == DBE_EMPTY || e.encoding == 0) continue;
    if (e.encoding == 1) {
      decode(db, e);
      continue;
    }
    e.state = DBE_EMPTY;  // an encoding this program does not know
    if (e.data != nullptr) farfree(e.data);
    e.data = nullptr;
    forget_name(e);
  }
}

void to_signed(uint8_t* p, uint32_t n) {
  for (uint32_t i = 0; i < n; i++) p[i] = uint8_t(p[i] - 128);
}

void make_signed(Db* db) {
  if (db->handle >= 0) {
    for (uint16_t page = 0; page < db->pages; page++) {
      emm_map(db->handle, 0, page);
      to_signed(static_cast<uint8_t*>(emm_frame_ptr(0)), PAGE);
    }
  }
  for (uint16_t n = 0; n < db->count; n++) {
    DbEntry& e = db->entries[n];
    if (e.state != DBE_EMPTY && e.data != nullptr) to_signed(e.data, e.size);
  }
}

void free_entries(Db* db) {
  for (uint16_t n = 0; n < db->count; n++) forget_name(db->entries[n]);
  farfree(db->entries);
  db->entries = nullptr;
  db->count = 0;
}

// Step 1: the flags; false when EMS is required and not there.
bool check_flags(uint32_t* flags) {
  if (!(*flags & ATNUM)) ab_fail(AB_DB, "must be ATNUM");
  if (*flags & TRYEMM) *flags |= USEEMM;
  if (!(*flags & USEEMM)) ab_fail(AB_DB, "must be USEEMM");
  if (!emm_ready()) {
    if (!(*flags & TRYEMM)) return false;
    *flags &= ~uint32_t(USEEMM);
  }
  return true;
}

}  // namespace

void db_state_reset() { dbs = {}; }

int16_t db_load(Db* db, const char* name, uint32_t flags) {
  if (!check_flags(&flags)) return 1;
  if (db->loaded) {
    char clue[160];
    std::snprintf(clue, sizeof clue, "db_load: db already loaded! (%s)", name);
    ab_fail(AB_GENERIC, clue);
  }
  db->loaded = 1;
  db->locks = 0;
  db->flags = flags;
  db->handle = -1;

  char base[80], dbo_name[84], dbk_name[84];
  std::snprintf(base, sizeof base, "%s", name);
  base[std::strcspn(base, ".")] = '\0';
  std::snprintf(dbo_name, sizeof dbo_name, "%s.dbo", base);
  std::snprintf(dbk_name, sizeof dbk_name, "%s.dbk", base);
  FILE* dbo = dos_fopen(dbo_name, "rb");
  FILE* dbk = dos_fopen(dbk_name, "rb");
  if (dbo == nullptr || dbk == nullptr) {
    char clue[240];
    std::snprintf(clue, sizeof clue, "db_load: missing file(s): '%s' or '%s'", dbo_name, dbk_name);
    ab_fail(AB_NOFILE, clue);
  }

  std::fseek(dbo, 0, SEEK_END);
  long length = std::ftell(dbo);
  db->dbo_size = length > 0 ? uint32_t(length) : 0;
  db->count = 0;
  make_table(db, dbk);
  read_entries(db, dbk);
  normalise(db);

  bool whole = false;
  if ((flags & (USEEMM | TRYEMM)) && emm_ready()) {
    uint32_t pages = (db->dbo_size + PAGE - 1) / PAGE;
    emm_get_pages();
    if (pages <= emm_free_pages) {
      db->pages = uint16_t(pages);
      if (!load_whole(db, dbo)) {
        db->loaded = 0;
        free_entries(db);
        std::fclose(dbo);
        std::fclose(dbk);
        return 0;
      }
      whole = true;
    } else {
      load_records(db, dbo);
    }
  }
  if (!whole) {
    normalise(db);
    if (flags & TRYEMM) load_conventional(db, dbo);
    drop_unplaced(db);
  }
  decode_all(db);
  if (flags & TOSIGNED) make_signed(db);
  std::fclose(dbo);
  std::fclose(dbk);
  return 0;
}

uint8_t* db_lock(Db* db, uint16_t atnum, uint32_t* size_out, uint32_t at) {
  if (!db->loaded) return nullptr;
  if (db->locks) ab_fail(AB_DB, "locked!");
  db->locks = 1;
  if (!(db->flags & ATNUM)) ab_fail(AB_DB, "must be ATNUM");
  if (!(db->flags & (USEEMM | TRYEMM))) ab_fail(AB_DB, "must be USEEMM|TRYEMM");
  if (atnum < db->count && db->entries[atnum].state != DBE_EMPTY) {
    const DbEntry& e = db->entries[atnum];
    if (size_out != nullptr) *size_out = e.size;
    // Past the end of a record there is nothing to point at, wherever it is.
    if (e.data != nullptr && at < e.size) return e.data + at;
    if (e.data == nullptr && db->handle >= 0 && at < e.size) {
      uint32_t pos = e.offset + at;
      uint32_t first = pos / PAGE;
      uint32_t last = (e.offset + e.size - 1) / PAGE;
      uint32_t n = last - first + 1 < 4 ? last - first + 1 : 4;
      emm_save_map(db->handle);
      for (uint32_t i = 0; i < n; i++) emm_map(db->handle, uint8_t(i), uint16_t(first + i));
      return static_cast<uint8_t*>(emm_frame_ptr(0)) + pos % PAGE;
    }
  }
  db->locks = 0;
  if (size_out != nullptr) *size_out = 0;
  return nullptr;
}

void db_unlock(Db* db) {
  if (!db->locks) return;
  db->locks = 0;
  // Also after a record in conventional memory: the driver then says that
  // nothing was saved, which does not matter.
  if (db->handle >= 0) emm_restore_map(db->handle);
}

int16_t db_has(const Db* db, uint16_t atnum) {
  return db->loaded && (db->flags & ATNUM) && atnum < db->count &&
         db->entries[atnum].state != DBE_EMPTY;
}

const char* name_of(const Db* db, uint16_t atnum) {
  if (!(db->flags & ATNUM) || db->entries == nullptr) return "<no atnum>";
  if (atnum >= db->count) return "<bad atnum>";
  const DbEntry& e = db->entries[atnum];
  if (e.state == DBE_EMPTY) return "<unused>";
  if (e.name == nullptr) return "<undef>";
  return e.name;
}
