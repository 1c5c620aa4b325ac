// SPDX-License-Identifier: GPL-3.0-or-later
// mixer.cpp -- the ring, the voices and the idle hook.
//
// The card's handler converts the block at read_pos next, so the mixer
// starts writing one block later (read_snap + 512) and never reaches more
// than 7679 entries ahead, which keeps it out of that block when the ring
// comes round.  read_pos is copied once per operation into read_snap, so a
// change by the handler half-way does not split the operation.
#include "sound/mixer.h"

#include "sound/blaster.h"

namespace {

constexpr uint32_t MIX_MAX = 7679;    // the most a one-shot block may add
constexpr int32_t LEAD_FULL = 6144;   // queued enough: no feed
constexpr int32_t LEAD_SHORT = 2048;  // running short: feed more
constexpr uint32_t FEED_EXTRA = 1536;
constexpr uint32_t FEED_MAX = 4096;
constexpr uint32_t IDLE_FEED = 512;

struct MixState {
  Voice voices[MIX_VOICES];
  uint16_t feeding;  // a voice is being topped up from its record's start
};

MixState mix = {};

bool mixing() { return sb.present && sb.enable; }

// Adds n signed samples into the ring from index at, wrapping at its end.
void add_at(uint32_t at, const int8_t* samples, uint32_t n) {
  for (uint32_t i = 0; i < n; i++) {
    int16_t& entry = sb.ring[(at + i) % SB_RING];
    entry = int16_t(entry + samples[i]);
  }
}

}  // namespace

void mix_state_reset() { mix = {}; }

void mix_block(const int8_t* samples, uint32_t n) {
  if (!mixing()) return;
  sb.read_snap = sb.read_pos;
  if (n > MIX_MAX) n = MIX_MAX;
  add_at((sb.read_snap + SB_BLOCK) % SB_RING, samples, n);
}

Voice* voice_alloc() {
  for (Voice& v : mix.voices) {
    if (!v.active) {
      v = {};
      return &v;
    }
  }
  return nullptr;
}

void voice_feed(Voice* v, uint32_t want) {
  int32_t lead = v->write_pos - int32_t((sb.read_snap + SB_BLOCK) % SB_RING);
  if (lead < 0) lead += SB_RING;
  if (lead > LEAD_FULL) return;
  if (lead < LEAD_SHORT) want += FEED_EXTRA;
  if (want > FEED_MAX) want = FEED_MAX;
  uint32_t n = v->total - v->pos < want ? v->total - v->pos : want;
  if (v->db == nullptr) return;
  const uint8_t* bytes = db_lock(v->db, v->atnum, nullptr, v->pos);
  if (bytes == nullptr) return;  // stays active and silent
  add_at(uint32_t(v->write_pos), reinterpret_cast<const int8_t*>(bytes), n);
  db_unlock(v->db);
  v->write_pos = int32_t((uint32_t(v->write_pos) + n) % SB_RING);
  v->pos += n;
  if (v->pos < v->total) return;
  if (v->loops == 0) {
    voice_stop(v);
    return;
  }
  v->pos = 0;
  if (v->loops > 1) {
    v->loops--;
    if (v->loops == 1) v->loops = 0;  // the last pass plays once more and stops
  }
  if (n < want && !mix.feeding) {
    // The rest of the request comes from the record's start, once per call.
    mix.feeding = 1;
    voice_feed(v, want - n);
    mix.feeding = 0;
  }
}

void voice_stop(Voice* v) { v->active = 0; }

void snd_idle() {
  if (!mixing()) return;
  sb_watchdog();
  sb.read_snap = sb.read_pos;
  for (Voice& v : mix.voices) {
    if (v.active) voice_feed(&v, IDLE_FEED);
  }
}

void snd_stopall() {
  if (!sb.present) return;
  for (Voice& v : mix.voices) {
    if (v.active) voice_stop(&v);
  }
  sb_clear();
}
