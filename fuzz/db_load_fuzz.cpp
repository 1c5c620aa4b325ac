// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a resource database: one byte of settings (EMS pages, load
// flags), the key file, the separator line, the data file.  Loading it and
// reading every record through its lock, as the mixer does, stays inside
// the blocks and the page frame; the only ends are the fatal messages of a
// damaged key file and of a table that does not fit in memory.
#include <cstdlib>

#include "diag/abort.h"
#include "fuzz_machine.h"
#include "resources/db.h"
#include "resources/emm.h"

namespace {

uint8_t settings;

void read_record(Db* db, uint16_t atnum) {
  uint32_t size = 0;
  volatile uint8_t sum = 0;
  for (uint32_t at : {0u, 1u, 16383u, 16384u, 40000u}) {
    uint8_t* p = db_lock(db, atnum, &size, at);
    if (p) {
      if (at >= size) abort();  // nothing to point at past the end
      // The mixer takes a few thousand bytes at a time.
      uint32_t n = size - at < 4096 ? size - at : 4096;
      for (uint32_t i = 0; i < n; i++) sum = uint8_t(sum + p[i]);
    }
    db_unlock(db);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_machine_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  settings = data[0];
  auto parts = fuzz_split(data + 1, size - 1, 2);
  static const char* const pages[] = {"0", "1", "8", "64"};
  fuzz_reboot({{"FIZZPOP_EMS_PAGES", pages[settings & 3]}});
  fuzz_file("r.dbk", parts[0]);
  fuzz_file("r.dbo", parts[1]);
  fuzz_run(
      [] {
        emm_initialize();
        uint32_t flags = ATNUM | ((settings & 4) ? KEEPNAMES : 0) | ((settings & 8) ? TOSIGNED : 0) |
                         ((settings & 16) ? USEEMM : TRYEMM);
        static Db db;
        db = {};
        db_load(&db, "r", flags);
        for (uint32_t n = 0; n <= db.count; n++) {
          uint16_t atnum = uint16_t(n);
          if (db_has(&db, atnum) && atnum >= db.count) abort();
          name_of(&db, atnum);
          read_record(&db, atnum);
        }
        read_record(&db, 0xFFFF);
        emm_exit();
      },
      {AB_DB, AB_NOMEM});
  return 0;
}
