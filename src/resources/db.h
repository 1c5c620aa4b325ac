// SPDX-License-Identifier: GPL-3.0-or-later
// db.h -- the resource database: numbered records of raw bytes from a key
// file (NAME.dbk, text) and a data file (NAME.dbo, the records end to end).
//
// db_load brings the records into EMS (the whole data file when it fits,
// else record by record, the highest load class and the smallest record
// first) and, when allowed, into conventional memory; what fits nowhere is
// dropped.  A caller locks one record at a time for a pointer to its bytes
// and unlocks it when done.  Called by the sound effects and the mixer.
#pragma once

#include <cstdint>

// Load flags.
enum : uint32_t {
  ATNUM = 0x001,      // records are indexed by @-number (required)
  USEEMM = 0x002,     // use EMS
  TRYEMM = 0x004,     // EMS when present, conventional memory for the rest
  KEEPNAMES = 0x200,  // keep a copy of every record's name
  TOSIGNED = 0x800,   // subtract 128 from every byte after loading
};

// Entry states.
enum : uint8_t {
  DBE_EMPTY = 0,    // no record (never listed, or dropped)
  DBE_PLACED = 1,   // placed by itself: in conventional memory at data, or in EMS at offset
  DBE_PENDING = 2,  // listed, not yet placed; after a load: inside the EMS copy of the whole file
  DBE_SKIPPED = 3,  // did not fit in the current placement pass
};

struct DbEntry {
  uint8_t state;
  char* name;      // copy of the name with KEEPNAMES, else null
  uint8_t* data;   // the bytes in conventional memory, or null (EMS)
  uint8_t lclass;  // load class: higher classes are placed first
  uint16_t atnum;
  uint32_t offset;  // in the data file; inside the EMS block once placed there
  uint32_t size;
  uint16_t encoding;  // 0 raw, 1 delta (decoded by the load)
  uint32_t extra;
};
// The room each entry takes in the far heap: its size with 8-byte
// pointers (FAR_PTR_BYTES), whatever the host's.
constexpr uint32_t DB_ENTRY_BYTES = 48;
static_assert(sizeof(DbEntry) <= DB_ENTRY_BYTES);

struct Db {
  int16_t loaded;
  uint32_t flags;
  int16_t locks;
  uint16_t count;  // entry slots: highest @-number + 1
  DbEntry* entries;
  int16_t handle;  // EMS handle of the record bytes, -1 when none
  uint16_t pages;
  uint32_t dbo_size;
};

int16_t db_load(Db* db, const char* name, uint32_t flags);
// A pointer to the record's byte at offset `at`, good for the rest of the
// record up to 65536 bytes, or null; the record's size goes to size_out.
uint8_t* db_lock(Db* db, uint16_t atnum, uint32_t* size_out, uint32_t at);
void db_unlock(Db* db);
int16_t db_has(const Db* db, uint16_t atnum);
const char* name_of(const Db* db, uint16_t atnum);

// Back to the state at program start (the class being placed).
void db_state_reset();
