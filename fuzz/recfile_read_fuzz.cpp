// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a recording file, read as a playback reads it (against the
// version the file names, so that the rest is read too).  A file the reader
// takes keeps every bound of what a session makes, and packs and reads
// back the same; a refusal is one line, and the message that quotes it
// shows no control character.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/frontend/recfile.h"
#include "platform/machine.h"
#include "recording_mutator.h"

namespace {

bool same(const RecordingFile& a, const RecordingFile& b) {
  auto found_same = [](const std::vector<Found>& x, const std::vector<Found>& y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); i++)
      if (x[i].name != y[i].name || x[i].value != y[i].value) return false;
    return true;
  };
  return a.version == b.version && a.data == b.data && a.watch_from == b.watch_from &&
         a.table == b.table && a.when == b.when && a.score == b.score && a.machine == b.machine &&
         found_same(a.env, b.env) && found_same(a.files, b.files) && a.stream == b.stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  RecordingFile head;
  std::string version = recfile_peek(bytes, &head) ? head.version : "";
  RecordingFile r;
  std::string why;
  if (!recfile_unpack(data, size, version, &r, &why)) {
    if (why.empty() || why.find('\n') != std::string::npos) abort();
    for (char c : printable("cannot play FILE: " + why))
      if (uint8_t(c) < 0x20 || c == 0x7F) abort();
    return 0;
  }
  size_t files = 0;
  for (const Found& f : r.files) {
    if (f.value && f.value->size() > RECFILE_MAX_PLAYER_FILE) abort();
    files += f.value ? f.value->size() : 0;
  }
  if (files > RECFILE_MAX_PLAYER_FILES || r.stream.size() > RECFILE_MAX_POINTS) abort();
  auto clock = r.machine.find("clock");
  std::string points_why;
  if (!points_plausible(r.stream, clock == r.machine.end() || clock->second != "real",
                        recfile_play_ticks(r) * 65536, &points_why))
    abort();
  RecordingFile again;
  if (!recfile_unpack(recfile_pack(r), version, &again, &why) || !same(r, again)) abort();
  return 0;
}
