// SPDX-License-Identifier: GPL-3.0-or-later
// config.cpp -- the settings record and its file.
#include "game/config.h"

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "diag/debug.h"
#include "input/keyboard.h"
#include "input/tick.h"
#include "platform/dos.h"

// The file holds the record exactly as memory does.
static_assert(std::endian::native == std::endian::little);
static_assert(sizeof(CfgRecord) == CFG_SIZE);
static_assert(offsetof(CfgRecord, vdeo) == 6);
static_assert(offsetof(CfgRecord, soun) == 18);
static_assert(offsetof(CfgRecord, audio_flags) == 24);
static_assert(offsetof(CfgRecord, key1) == 34);
static_assert(offsetof(CfgRecord, key2) == 52);
static_assert(offsetof(CfgRecord, mous) == 70);
static_assert(offsetof(CfgRecord, mouse_sens) == 80);
static_assert(offsetof(CfgRecord, dirs) == 92);
static_assert(offsetof(CfgRecord, flag) == 498);
static_assert(offsetof(CfgRecord, game_mode) == 504);
static_assert(offsetof(CfgRecord, flag_a) == 624);
static_assert(offsetof(CfgRecord, flag_b) == 626);
static_assert(offsetof(CfgRecord, joys) == 632);

CfgRecord cfg_record;

namespace {

struct CfgState {
  char name[100] = "config.ini";
  bool hooked = false;
};
CfgState cfg;

void put_chunk(CfgChunk& c, const char* tag, uint16_t size) {
  memcpy(c.tag, tag, 4);
  c.size = size;
}

}  // namespace

void cfg_setname(const char* name) {
  // Longer names are cut to the buffer rather than run past it.
  snprintf(cfg.name, sizeof cfg.name, "%s", name ? name : "");
}

void cfg_initonce() {
  if (!cfg.hooked) {
    cfg.hooked = true;
    dos_atexit(cfg_save);
  }
  cfg_reset();
  dos_fclean_beside(cfg.name);  // what a save killed half-way left
  cfg_load();
}

void cfg_reset() {
  memset(&cfg_record, 0, sizeof cfg_record);
  cfg_stamp();
  cfg_defaults();
  cfg_record.audio_flags = 1;
}

void cfg_stamp() {
  put_chunk(cfg_record.vcfg, "VCFG", CFG_SIZE);
  put_chunk(cfg_record.vdeo, "VDEO", 12);
  put_chunk(cfg_record.soun, "SOUN", 16);
  put_chunk(cfg_record.key1, "KEY1", 18);
  put_chunk(cfg_record.key2, "KEY2", 18);
  put_chunk(cfg_record.mous, "MOUS", 22);
  put_chunk(cfg_record.dirs, "DIRS", 406);
  put_chunk(cfg_record.flag, "FLAG", 134);
  put_chunk(cfg_record.joys, "JOYS", 66);
}

void cfg_defaults() {
  // Left, right, up, down, Alt, Ctrl.
  static const uint16_t keys[6] = {0x4B, 0x4D, 0x48, 0x50, 0x38, 0x1D};
  memcpy(cfg_record.keys1, keys, sizeof keys);
  cfg_record.flag_a = 1;
  cfg_record.flag_b = 0;
}

void cfg_load() {
  FILE* f = dos_fopen(cfg.name, "rb");
  if (!f) return;
  // Only the first chunk is checked; a short file that passes leaves the
  // rest of the record zero.
  memset(&cfg_record, 0, sizeof cfg_record);
  [[maybe_unused]] size_t got = fread(&cfg_record, 1, sizeof cfg_record, f);
  if (memcmp(cfg_record.vcfg.tag, "VCFG", 4) != 0 || cfg_record.vcfg.size != CFG_SIZE) cfg_reset();
  fclose(f);
}

void cfg_save() {
  idle_spin(12);
  cfg_stamp();
  // The new record goes into a file of its own and replaces the old file
  // only once it is whole on the disk: a crash or a full disk leaves the
  // player's last settings as they were.
  char tmp[160];
  FILE* f = dos_fcreate_beside(cfg.name, tmp, sizeof tmp);
  int err = errno;
  key_waiting();
  bool saved = false;
  if (f) {
    size_t n = fwrite(&cfg_record, 1, sizeof cfg_record, f);
    err = errno;
    key_waiting();
    if (n != sizeof cfg_record) {
      dos_fdiscard(f, tmp);
    } else {
      saved = dos_freplace(f, tmp, cfg.name) == 0;
      err = errno;
    }
  }
  // At exit there is no screen left to say it on.  Without a player folder
  // the machine said so at start, once.
  if (!saved && err != DOS_ENOPLAYER) fprintf(dos_stderr(), "Not saved: %s: %s\n", cfg.name, dos_strerror(err));
}

void cfg_check_mouse() {
  if (cfg_record.mouse_sens < 0 || cfg_record.mouse_sens > 2) cfg_record.mouse_sens = 0;
  dbg_printf("cfg reports mouse sensitivity at %u\n", (unsigned)(uint16_t)cfg_record.mouse_sens);
}

void cfg_state_reset() { cfg = CfgState{}; }
