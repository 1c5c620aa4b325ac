// SPDX-License-Identifier: GPL-3.0-or-later
// journal.cpp -- the journal of the session's points: recorded as the
// session runs, or played back from a recording.
//
// The machine is deterministic: given what it started from and what the
// host handed it at each point (clock.cpp names them), it runs the same
// way again, tick for tick.  So the journal holds, point by point, the
// host's input calls made inside each and the value it ended with when
// that was not the one expected.  Most points are empty: the stream keeps
// only a count of them before each one that is not.  What the session
// started from is the recorder's (Recorder in machine.h, set up by the
// front end), which the journal tells what the program reads.
//
// The host's input functions of machine.h come through here.  While a
// recording plays, the host's own input is ignored, except that Esc or a
// close stops the playback.
//
// A recording may come from anyone: points_plausible checks every point
// of it against what a session can make before any plays, and a playback
// ends wherever it is once it is asked to stop or runs past its length.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/core/core.h"
#include "platform/machine.h"

namespace {

// What a non-empty point holds, each item a byte and its operands.
enum Item : uint8_t {
  ITEM_END = 0,      // the point is complete
  ITEM_KEY_DOWN,     // scan code, bit 7 set for a grey key
  ITEM_KEY_UP,       // the same
  ITEM_MOUSE_MOVE,   // zigzag dx, dy in mickeys
  ITEM_MOUSE_TO,     // zigzag x, y in driver units
  ITEM_MOUSE_DOWN,   // button (0 left, 1 right)
  ITEM_MOUSE_UP,     // button
  ITEM_JOY_AXIS,     // axis, then the position as 8 bytes of a double
  ITEM_JOY_DOWN,     // button (1, 2)
  ITEM_JOY_UP,       // button
  ITEM_JOY_CONNECT,  // 0 or 1
  ITEM_CLOSE,        // the window was closed
  ITEM_VALUE,        // zigzag difference of the point's value from the one expected
};

enum class Mode { off, recording, playing };

struct Journal {
  Mode mode = Mode::off;
  const Recorder* recorder = nullptr;
  std::vector<uint8_t> stream;  // recording: the points so far
  // The point being met (recording).
  RecPoint kind = RecPoint::start;
  std::vector<uint8_t> items;
  uint64_t empty_run = 0;
  // Playing: the points to play (the caller's, read in place), and the
  // ticks past which it has run on too long, or is to stop (0: never).
  const std::vector<uint8_t>* in = nullptr;
  size_t pos = 0;
  uint64_t skip_left = 0;
  uint64_t overrun = 0, stop_at = 0;
};
Journal jn;

}  // namespace

volatile std::sig_atomic_t playback_stop = 0;

namespace {

// The largest a wait may end late, or a look at the real clock move on:
// the host's clock ends a wait at most 100 ms past its time, and moves at
// most 20 ms past what the machine expected (STALL_CLOCKS in clock.cpp).
constexpr int64_t MOST_LATE = int64_t(PIT_HZ);
// And how early a wait may end: at the soonest where it began, which a
// delay of the program sets at most 2^32 ms before its end.
constexpr int64_t MOST_EARLY = int64_t(1) << 43;

bool recording() { return jn.mode == Mode::recording; }
bool playing() { return jn.mode == Mode::playing; }

void item(uint8_t op, std::initializer_list<uint8_t> bytes = {}) {
  jn.items.push_back(op);
  jn.items.insert(jn.items.end(), bytes);
}

// ------------------------------------------------------------- playing

[[noreturn]] void end_program(int status) {
  board.end(status);
  std::abort();  // the board's end never returns
}

// A playback that cannot go on ends where it is: its time may have run
// far ahead, and no device catches up with it.
[[noreturn]] void out_of_step() {
  playback_stop = 1;
  std::fprintf(
      stderr,
      "fizzpop: the recording went another way than this program: it cannot be played on\n");
  std::fflush(stderr);
  end_program(2);
}

[[noreturn]] void overran() {
  playback_stop = 1;
  std::fprintf(stderr,
               "fizzpop: the recording goes on past the length it gives: it cannot be played on\n");
  std::fflush(stderr);
  end_program(2);
}

uint8_t next_byte() {
  if (jn.pos >= jn.in->size()) out_of_step();
  return (*jn.in)[jn.pos++];
}

uint64_t next_number() {
  uint64_t v;
  if (!varint_get(*jn.in, &jn.pos, &v)) out_of_step();
  return v;
}

int64_t next_signed() {
  int64_t v;
  if (!zigzag_get(*jn.in, &jn.pos, &v)) out_of_step();
  return v;
}

// A mouse's motion or place as a host hands it: 16 bits.
int next_word() {
  int64_t v = next_signed();
  if (v < -32768 || v > 32767) out_of_step();
  return int(v);
}

// Hands the machine what a point got, in order; returns its value.
uint64_t replay_point(uint64_t expected) {
  uint64_t value = expected;
  for (;;) {
    uint8_t op = next_byte();
    switch (op) {
      case ITEM_END:
        return value;
      case ITEM_KEY_DOWN:
      case ITEM_KEY_UP: {
        uint8_t b = next_byte();
        board.key(b & 0x7F, (b & 0x80) != 0, op == ITEM_KEY_DOWN);
        break;
      }
      case ITEM_MOUSE_MOVE: {
        int dx = next_word(), dy = next_word();
        board.mouse_move(dx, dy);
        break;
      }
      case ITEM_MOUSE_TO: {
        int x = next_word(), y = next_word();
        board.mouse_to(x, y);
        break;
      }
      case ITEM_MOUSE_DOWN:
      case ITEM_MOUSE_UP:
        board.mouse_button(next_byte(), op == ITEM_MOUSE_DOWN);
        break;
      case ITEM_JOY_AXIS: {
        int axis = next_byte();
        uint8_t raw[8];
        for (uint8_t& b : raw) b = next_byte();
        double pos;
        std::memcpy(&pos, raw, sizeof pos);
        if (!(pos >= -1 && pos <= 1)) out_of_step();  // no stick goes further, nor is NaN
        board.joy_axis(axis, pos);
        break;
      }
      case ITEM_JOY_DOWN:
      case ITEM_JOY_UP:
        board.joy_button(next_byte(), op == ITEM_JOY_DOWN);
        break;
      case ITEM_JOY_CONNECT:
        board.joy_connect(next_byte() != 0);
        break;
      case ITEM_CLOSE:
        close_request();
        break;
      case ITEM_VALUE: {
        // Never below 0: the machine's time does not wrap round.
        int64_t d = next_signed();
        value = d < 0 && uint64_t(-(d + 1)) >= expected ? 0 : expected + uint64_t(d);
        break;
      }
      default:
        out_of_step();
    }
  }
}

uint64_t play_point(uint64_t expected) {
  if (playback_stop) end_program(0);
  if (jn.overrun || jn.stop_at) {
    uint64_t ticks = clock_ticks_since_boot();
    if (jn.stop_at && ticks >= jn.stop_at) end_program(0);
    if (jn.overrun && ticks > jn.overrun) overran();
  }
  if (jn.skip_left > 0) {
    jn.skip_left--;
    return expected;
  }
  uint8_t kind = next_byte();
  if (kind == 0) end_program(0);  // the recording ends here
  if (kind != uint8_t(jn.kind)) out_of_step();
  uint64_t value = replay_point(expected);
  jn.skip_left = next_number();
  return value;
}

}  // namespace

void varint_put(std::vector<uint8_t>* out, uint64_t v) {
  while (v >= 0x80) {
    out->push_back(uint8_t(v | 0x80));
    v >>= 7;
  }
  out->push_back(uint8_t(v));
}

bool varint_get(const std::vector<uint8_t>& in, size_t* pos, uint64_t* v) {
  uint64_t value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (*pos >= in.size()) return false;
    uint8_t b = in[(*pos)++];
    value |= uint64_t(b & 0x7F) << shift;
    if (!(b & 0x80)) {
      *v = value;
      return true;
    }
  }
  return false;
}

bool points_plausible(const std::vector<uint8_t>& in, bool virtual_clock, uint64_t max_points,
                      std::string* why) {
  size_t pos = 0;
  uint64_t points = 0;
  auto damaged = [&] {
    *why = "it is damaged";
    return false;
  };
  auto byte_in = [&](uint8_t lo, uint8_t hi) {
    return pos < in.size() && in[pos] >= lo && in[pos] <= hi && (pos++, true);
  };
  auto word = [&] {
    int64_t v;
    return zigzag_get(in, &pos, &v) && v >= -32768 && v <= 32767;
  };
  for (;;) {
    uint64_t skip;
    if (!varint_get(in, &pos, &skip) || skip > max_points - points) return damaged();
    points += skip;
    if (pos >= in.size()) return damaged();
    uint8_t kind = in[pos++];
    if (kind == 0) break;  // the end
    // The machine meets its start as it boots, and never again.
    bool first = points == 0;
    if (kind > uint8_t(RecPoint::exec) || (kind == uint8_t(RecPoint::start)) != first ||
        points++ == max_points)
      return damaged();
    if (kind == uint8_t(RecPoint::check) && virtual_clock) return damaged();
    bool valued = false;
    for (;;) {
      if (pos >= in.size()) return damaged();
      uint8_t op = in[pos++];
      if (op == ITEM_END) break;
      bool ok = true;
      switch (op) {
        case ITEM_KEY_DOWN:
        case ITEM_KEY_UP: ok = byte_in(0, 0xFF); break;
        case ITEM_MOUSE_MOVE:
        case ITEM_MOUSE_TO: ok = word() && word(); break;
        case ITEM_MOUSE_DOWN:
        case ITEM_MOUSE_UP: ok = byte_in(0, 1); break;
        case ITEM_JOY_AXIS: {
          double v;
          ok = byte_in(0, 1) && in.size() - pos >= sizeof v;
          if (ok) {
            std::memcpy(&v, &in[pos], sizeof v);
            pos += sizeof v;
            ok = v >= -1 && v <= 1;
          }
          break;
        }
        case ITEM_JOY_DOWN:
        case ITEM_JOY_UP: ok = byte_in(1, 2); break;
        case ITEM_JOY_CONNECT: ok = byte_in(0, 1); break;
        case ITEM_CLOSE: break;
        case ITEM_VALUE: {
          int64_t d;
          ok = !valued && zigzag_get(in, &pos, &d);
          valued = true;
          switch (RecPoint(kind)) {
            case RecPoint::wait:  // never late on the virtual clock
              ok = ok && d >= -MOST_EARLY && d <= (virtual_clock ? 0 : MOST_LATE);
              break;
            case RecPoint::check: ok = ok && d >= 0 && d <= MOST_LATE; break;
            case RecPoint::tmpfile:
            case RecPoint::exec: ok = ok && d == 1; break;  // the host could not
            default: ok = false;  // the start and a poll take no value
          }
          break;
        }
        default: ok = false;
      }
      if (!ok) return damaged();
    }
  }
  // Every session has its start, if nothing else.
  if (pos != in.size() || points == 0) return damaged();
  return true;
}

bool journal_reset(const Recorder* recorder, bool record, const std::vector<uint8_t>* play,
                   uint64_t overrun, uint64_t stop_at, std::string* why) {
  jn = Journal{};
  jn.recorder = recorder;
  playback_stop = 0;
  if (play) {
    jn.mode = Mode::playing;
    jn.in = play;
    jn.overrun = overrun;
    jn.stop_at = stop_at;
    if (!varint_get(*jn.in, &jn.pos, &jn.skip_left)) {
      *why = "it is damaged";
      return false;
    }
  } else if (record) {
    jn.mode = Mode::recording;
  }
  return true;
}

// ------------------------------------------------------------- points

void journal_begin(RecPoint kind) { jn.kind = kind; }

uint64_t journal_end(uint64_t value, uint64_t expected) {
  switch (jn.mode) {
    case Mode::off:
      return value;
    case Mode::playing:
      return play_point(expected);
    case Mode::recording:
      break;
  }
  if (value != expected) {
    jn.items.push_back(ITEM_VALUE);
    zigzag_put(&jn.items, int64_t(value - expected));
  }
  if (jn.items.empty()) {
    jn.empty_run++;
    return value;
  }
  std::vector<uint8_t>& s = jn.stream;
  varint_put(&s, jn.empty_run);
  s.push_back(uint8_t(jn.kind));
  s.insert(s.end(), jn.items.begin(), jn.items.end());
  s.push_back(ITEM_END);
  jn.items.clear();
  jn.empty_run = 0;
  return value;
}

bool journal_playing() { return playing(); }

bool journal_stopping() { return playing() && playback_stop; }

std::vector<uint8_t> journal_points() {
  std::vector<uint8_t> s = recording() ? jn.stream : std::vector<uint8_t>{};
  varint_put(&s, jn.empty_run);
  s.push_back(0);
  return s;
}

// ------------------------------------------------------------- the recorder

void journal_env_asked(const std::string& name, const char* value) {
  if (jn.recorder) jn.recorder->env_asked(name, value);
}

void journal_file_read(const std::string& name, const std::string& path) {
  if (jn.recorder) jn.recorder->file_read(name, path);
}

void journal_file_written(const std::string& name) {
  if (jn.recorder) jn.recorder->file_written(name);
}

bool journal_data_file(const std::string& name) {
  return jn.recorder && jn.recorder->data_file(name);
}

void journal_finish(int status) {
  if (jn.recorder) jn.recorder->finish(status);
}

void dos_replay_start() {
  ipoint();
  if (jn.recorder) jn.recorder->replay_start();
}

void dos_replay_keep(const char* table, uint32_t score, int32_t when) {
  ipoint();
  if (jn.recorder) jn.recorder->replay_keep(table, score, when);
}

void dos_replay_held(const char* table, const uint32_t* scores, const int32_t* whens, int count) {
  ipoint();
  if (jn.recorder) jn.recorder->replay_held(table, scores, whens, count);
}

// ------------------------------------------------------------- host input

void journal_key(uint8_t scan, bool extended, bool down) {
  if (playing()) {
    if (scan == 0x01 && !extended && down) playback_stop = 1;  // Esc stops the playback
    return;
  }
  if (recording())
    item(down ? ITEM_KEY_DOWN : ITEM_KEY_UP, {uint8_t((scan & 0x7F) | (extended ? 0x80 : 0))});
  board.key(scan, extended, down);
}

void journal_mouse_move(int dx, int dy) {
  if (playing()) return;
  if (recording()) {
    item(ITEM_MOUSE_MOVE);
    zigzag_put(&jn.items, dx);
    zigzag_put(&jn.items, dy);
  }
  board.mouse_move(dx, dy);
}

void journal_mouse_to(int x, int y) {
  if (playing()) return;
  if (recording()) {
    item(ITEM_MOUSE_TO);
    zigzag_put(&jn.items, x);
    zigzag_put(&jn.items, y);
  }
  board.mouse_to(x, y);
}

void journal_mouse_button(int button, bool down) {
  if (playing()) return;
  if (recording()) item(down ? ITEM_MOUSE_DOWN : ITEM_MOUSE_UP, {uint8_t(button & 1)});
  board.mouse_button(button & 1, down);
}

void journal_joy_axis(int axis, double pos) {
  if (playing()) return;
  if (recording()) {
    uint8_t raw[8];
    std::memcpy(raw, &pos, sizeof raw);
    item(ITEM_JOY_AXIS, {uint8_t(axis & 1)});
    jn.items.insert(jn.items.end(), raw, raw + 8);
  }
  board.joy_axis(axis & 1, pos);
}

void journal_joy_button(int button, bool down) {
  if (playing()) return;
  if (recording()) item(down ? ITEM_JOY_DOWN : ITEM_JOY_UP, {uint8_t(button == 2 ? 2 : 1)});
  board.joy_button(button == 2 ? 2 : 1, down);
}

void journal_joy_connect(bool connected) {
  if (playing()) return;
  if (recording()) item(ITEM_JOY_CONNECT, {uint8_t(connected)});
  board.joy_connect(connected);
}

void journal_close() {
  if (playing()) {
    playback_stop = 1;
    return;
  }
  if (recording()) item(ITEM_CLOSE);
  close_request();
}
