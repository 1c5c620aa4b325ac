// SPDX-License-Identifier: GPL-3.0-or-later
// sfx.cpp -- sound effects by number.
//
// A short effect is added to the mix in one go; a longer one is handed to
// a voice that the idle hook feeds.  Nothing has priority and nothing cuts
// another sound off: when every voice is busy a short effect is still
// mixed whole, a long one is not played.
#include "sound/sfx.h"

#include "diag/debug.h"
#include "input/tick.h"
#include "platform/dos.h"
#include "sound/blaster.h"
#include "sound/mixer.h"

Db sfx_db = {};

namespace {

constexpr uint32_t MIX_AT_ONCE = 1536;   // no voice needed
constexpr uint32_t MIX_OR_VOICE = 7679;  // mixed whole when no voice is free
constexpr uint32_t FIRST_FEED = 1536;

}  // namespace

void sfx_state_reset() { sfx_db = {}; }

void sfx_load() {
  sfx_stop();
  if (sb.present) db_load(&sfx_db, "fpsfx", ATNUM | TRYEMM | TOSIGNED);
}

void sfx_play(uint16_t n) {
  // The tick lets a log be matched against what was heard; it is read only
  // for the log, as a read can make the clock wait for the next tick.
  if (dbg_printf("sfx_play(%u)", unsigned(n)) > 0)
    dbg_printf(" at tick %lu\n", (unsigned long)tick_now32());
  snd_play(&sfx_db, n, 0);
}

void sfx_stop() {
  snd_stopall();
  nosound();
}

void snd_play(Db* db, uint16_t atnum, int16_t loops) {
  if (!sb.present || !sb.enable) return;
  sb.read_snap = sb.read_pos;
  if (!db->loaded) return;
  uint32_t size = 0;
  uint8_t* bytes = db_lock(db, atnum, &size, 0);
  if (bytes == nullptr) return;
  const int8_t* samples = reinterpret_cast<const int8_t*>(bytes);
  Voice* v = nullptr;
  if (loops == 0 && size <= MIX_AT_ONCE) {
    mix_block(samples, size);
  } else if (loops == 0 && size <= MIX_OR_VOICE) {
    v = voice_alloc();
    if (v == nullptr) mix_block(samples, size);
  } else {
    v = voice_alloc();
  }
  db_unlock(db);
  if (v == nullptr) return;
  v->active = 1;
  v->loops = loops;
  v->total = size;
  v->pos = 0;
  v->write_pos = int32_t((sb.read_snap + SB_BLOCK) % SB_RING);
  v->db = db;
  v->atnum = atnum;
  voice_feed(v, FIRST_FEED);
}
