// SPDX-License-Identifier: GPL-3.0-or-later
// recfile.h -- the file of a session recording: what the session started
// from and the points it met, packed small, and checked whole before a
// playback starts.
//
// Called by recording.cpp (writing), program.cpp (reading a file to play),
// session.cpp, the tests and the benchmarks.  The layout is described in README.md, "The
// recording file".
//
// A recording may come from anyone, so the reader takes nothing on trust:
// beyond its checksums, every size in it is held to the limits below and
// to what the file can give, and every number to what a session makes,
// before anything plays.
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

// What a recording holds at most.  A player file is kept up to the size
// the recorder keeps (a longer one is recorded as missing), and all of them
// together up to twice that; a played hour in the window takes well under
// 1 MB of points.  A longer file is refused before anything plays.
constexpr size_t RECFILE_MAX_PLAYER_FILE = size_t(16) << 20;
constexpr size_t RECFILE_MAX_PLAYER_FILES = size_t(32) << 20;
constexpr size_t RECFILE_MAX_POINTS = size_t(64) << 20;
// The variables the program asked for: so many names, each value at most
// as long as a host passes one variable (MAX_ARG_STRLEN), and all of them.
constexpr size_t RECFILE_MAX_VARIABLES = 256;
constexpr size_t RECFILE_MAX_VALUE = size_t(128) << 10;
constexpr size_t RECFILE_MAX_ENVIRONMENT = size_t(1) << 20;
// The body unpacked, and the whole file (its header, the body packed: a
// body that does not pack grows by a few bytes in 16 KB).
constexpr size_t RECFILE_MAX_BODY =
    RECFILE_MAX_PLAYER_FILES + RECFILE_MAX_POINTS + RECFILE_MAX_ENVIRONMENT + (size_t(1) << 20);
constexpr size_t RECFILE_MAX_FILE = RECFILE_MAX_BODY + RECFILE_MAX_BODY / 256 + 4096;
// The longest session a recording holds: 30 days.
constexpr uint64_t RECFILE_MAX_TICKS = uint64_t(0x1800B0) * 30;

using Digest = std::array<uint8_t, 32>;

// One name the session looked up (a variable of the DOS environment or a
// player file) and what it found: a value, or nothing there.  In a player
// file's place there may stand what is no file, which the session could
// neither read nor replace: a folder, or something else (a FIFO, a
// socket, a device), which its playback puts there again.
struct Found {
  enum class Stands : uint8_t { nothing, folder, other };
  std::string name;
  std::optional<std::string> value;
  Stands stands = Stands::nothing;  // without a value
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
  // The machine as it was set up, as name=value settings, and "ticks":
  // the BIOS ticks from its boot to the end of the recording.
  std::map<std::string, std::string> machine;
  std::vector<Found> env;       // what the program asked of its environment
  std::vector<Found> files;     // the player files as they were before it changed them
  std::vector<uint8_t> stream;  // the points (machine_points, core/journal.cpp)
};

// The whole file.  Returns the bytes to write.
std::vector<uint8_t> recfile_pack(const RecordingFile& r);
// Reads and checks a whole file; false with one line in *why when it is not
// a recording, cut short, damaged (or holds what no session makes: a size
// beyond the limits above, a setting or a point out of its bounds) or of
// another version of the program.  The body is unpacked once, a piece at
// a time, into *r.
bool recfile_unpack(const std::vector<uint8_t>& bytes, const std::string& version, RecordingFile* r,
                    std::string* why);
bool recfile_unpack(const uint8_t* bytes, size_t size, const std::string& version,
                    RecordingFile* r, std::string* why);
// The ticks past which the playback of a recording has run on longer than
// its session: the session's "ticks" (in a recording made before those were
// kept, a headless session's tick limit, else a day), a sixteenth more and
// 1000 ticks (55 s) besides.
uint64_t recfile_play_ticks(const RecordingFile& r);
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
