// SPDX-License-Identifier: GPL-3.0-or-later
// recfile.h -- the file of a session recording: what the session started
// from and the points it met, packed small, and checked whole before a
// playback starts.
//
// Called by recording.cpp (writing), program.cpp (reading a file to play),
// session.cpp, the tests and the benchmarks.  The layout is described in README.md, "The
// recording file".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"  // the numbers of a recording

constexpr uint16_t RECFILE_FORMAT = 1;

using Digest = std::array<uint8_t, 32>;

// One name the session looked up (a variable of the DOS environment or a
// player file) and what it found: a value, or nothing there.
struct Found {
  std::string name;
  std::optional<std::string> value;
};

struct RecordingFile {
  std::string version;  // the program's version
  Digest data = {};     // digest of its data files
  // The game start from which --play shows the session (1 the first); 0
  // from its start.
  uint32_t watch_from = 0;
  // The hall-of-fame entry this recording was kept for ("" for none).
  std::string table;
  int64_t when = 0;
  uint32_t score = 0;
  // The machine as it was set up, as name=value settings.
  std::map<std::string, std::string> machine;
  std::vector<Found> env;       // what the program asked of its environment
  std::vector<Found> files;     // the player files as they were before it changed them
  std::vector<uint8_t> stream;  // the points (machine_points, core/journal.cpp)
};

// The whole file.  Returns the bytes to write.
std::vector<uint8_t> recfile_pack(const RecordingFile& r);
// Reads and checks a whole file; false with one line in *why when it is not
// a recording, cut short, damaged or of another version of the program.
bool recfile_unpack(const std::vector<uint8_t>& bytes, const std::string& version, RecordingFile* r,
                    std::string* why);
// Only the header: what a listing of recordings needs (no body check).
bool recfile_peek(const std::vector<uint8_t>& bytes, RecordingFile* r);

// SHA-256.
struct Sha256 {
  uint32_t h[8];
  uint64_t length = 0;
  uint8_t block[64];
  size_t used = 0;
  Sha256();
  void add(const void* data, size_t n);
  Digest finish();
};
