// SPDX-License-Identifier: GPL-3.0-or-later
// A session on the real clock, with a player pressing keys whenever his
// hands say, recorded in-process and played back on the headless host: the
// program sees the same ticks, times and keys at the same places, and the
// playback ignores the host's own keys but Esc.
#include "platform/frontend/recording.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/core.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "support/machine.h"

namespace {

using Steady = std::chrono::steady_clock;

// The player of the real clock: keys and places of the mouse due at host
// times after the start.  The mouse goes over as a window hands it: when
// the machine wants it, the newest place only.
struct Move {
  int ms, x, y;
};
struct Hands {
  Steady::time_point start;
  std::vector<std::pair<int, uint8_t>> keys;  // ms after the start, scan code
  size_t next = 0;
  std::vector<Move> moves;
  size_t next_move = 0;
};
Hands hands;

void press_due() {
  int ms = int(
      std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - hands.start).count());
  while (hands.next < hands.keys.size() && hands.keys[hands.next].first <= ms) {
    machine_key(hands.keys[hands.next].second, false, true);
    machine_key(hands.keys[hands.next].second, false, false);
    hands.next++;
  }
  const Move* to = nullptr;
  while (hands.next_move < hands.moves.size() && hands.moves[hands.next_move].ms <= ms &&
         machine_mouse_wanted())
    to = &hands.moves[hands.next_move++];
  if (to) machine_mouse_to(to->x, to->y);
}

// Sleeps as a window does: in short naps, waking for a key at once.
uint64_t napping_wait(uint64_t until) {
  while (Steady::now() < clock_deadline(until)) {
    std::this_thread::sleep_for(std::chrono::microseconds(700));
    press_due();
    if (machine_input_waiting()) break;
  }
  return until;
}

const Host real_host = {"real",    false,        true,    nullptr, nullptr,
                        press_due, napping_wait, nullptr, nullptr};

// The program: waits for ticks, retraces and delays, beeps, reads keys,
// and notes everything it saw.
std::vector<std::string> seen;

void program() {
  seen.clear();
  for (int i = 0; i < 24; i++) {
    uint32_t t = bios_ticks();
    while (bios_ticks() == t) {
    }
    while (inportb(0x3DA) & 8) {
    }
    while (!(inportb(0x3DA) & 8)) {
    }
    if (i % 5 == 0) {
      sound(440);
      delay(7);
      nosound();
    }
    std::string line = std::to_string(bios_ticks()) + " " + std::to_string(dos_time());
    while (kbhit()) line += " key " + std::to_string(getch());
    for (int spin = 0; spin < 3000; spin++) inportb(0x80);  // busy between waits
    seen.push_back(line);
  }
  dos_exit(0);
}

// The mouse read as the game reads it: a dialog's loop that reads the
// position until it moves, then the title screen's once a tick.
void mouse_program() {
  seen.clear();
  mouse_driver(0);
  for (int i = 0; i < 4; i++) {
    Regs was = mouse_driver(3), r;
    uint32_t t = bios_ticks();
    do {
      r = mouse_driver(3);
    } while (r.x.cx == was.x.cx && r.x.dx == was.x.dx && bios_ticks() < t + 40);
    seen.push_back("dialog " + std::to_string(bios_ticks()) + " " + std::to_string(dos_time()) + " " +
                   std::to_string(r.x.cx) + "," + std::to_string(r.x.dx));
  }
  for (int i = 0; i < 20; i++) {
    uint32_t t = bios_ticks();
    while (bios_ticks() == t) {
    }
    Regs r = mouse_driver(3);
    seen.push_back("title " + std::to_string(bios_ticks()) + " " + std::to_string(r.x.cx) + "," +
                   std::to_string(r.x.dx));
  }
  dos_exit(0);
}

}  // namespace

class RecordingTest : public MachineTest {
 protected:
  std::vector<std::string> run(const SessionConfig& cfg, void (*prog)() = program) {
    std::string why;
    EXPECT_EQ(session_boot(cfg, &why), 0) << why;
    hands.start = Steady::now();
    hands.next = 0;
    hands.next_move = 0;
    DosExit e = run_to_exit(prog);
    EXPECT_EQ(e.status, 0);
    return seen;
  }
  RecordingFile load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    RecordingFile r;
    std::string why;
    EXPECT_TRUE(recfile_unpack(bytes, "test", &r, &why)) << why;
    return r;
  }
  void TearDown() override {
    rec_reset();
    MachineTest::TearDown();
  }
  // A session on the real clock recorded into session.rec, and a headless
  // playback of a recording.
  SessionConfig real_recording() {
    SessionConfig rec;
    rec.host = &real_host;
    rec.trap_exit = true;
    rec.env = {{"FIZZPOP_EPOCH", "946728000"}};
    rec.record = true;
    rec.record_file = dir() + "/session.rec";
    rec.version = "test";
    return rec;
  }
  static SessionConfig headless_playback(const RecordingFile* file) {
    SessionConfig play;
    play.host = host_headless();
    play.trap_exit = true;
    play.play = file;
    play.version = "test";
    return play;
  }
};

TEST_F(RecordingTest, ARealClockSessionPlaysBackHeadlessAsItWas) {
  hands.keys = {{150, 0x1E}, {400, 0x30}, {401, 0x2E}, {900, 0x20}};
  SessionConfig rec = real_recording();
  std::vector<std::string> live = run(rec);
  ASSERT_EQ(live.size(), 24u);
  int keys = 0;
  for (auto& l : live) keys += int(std::count(l.begin(), l.end(), 'k'));
  EXPECT_EQ(keys, 4);

  RecordingFile file = load(dir() + "/session.rec");
  EXPECT_EQ(file.machine["clock"], "real");
  SessionConfig play = headless_playback(&file);
  hands.keys.clear();
  EXPECT_EQ(run(play), live);
}

TEST_F(RecordingTest, MouseMotionHandedOverWhenItCameIsPlayedBackWhereItCame) {
  // Motion reaches a watching program within its tick, and a program that
  // sleeps to its own time at its next look; played back headless, both
  // see every place at the same tick and time.
  hands.keys.clear();
  hands.moves = {{100, 10, 10},  {150, 20, 12},  {152, 24, 13}, {300, 40, 20},
                 {480, 60, 30},  {700, 80, 40},  {720, 90, 44}, {760, 100, 50},
                 {800, 120, 60}, {870, 130, 64}};
  SessionConfig rec = real_recording();
  std::vector<std::string> live = run(rec, mouse_program);
  ASSERT_EQ(live.size(), 24u);
  EXPECT_EQ(live.back().substr(live.back().rfind(' ')), " 130,64");

  RecordingFile file = load(dir() + "/session.rec");
  SessionConfig play = headless_playback(&file);
  hands.moves.clear();
  EXPECT_EQ(run(play, mouse_program), live);
}

TEST_F(RecordingTest, APlaybackTakesNoKeysOfItsHostButEsc) {
  SessionConfig rec;
  rec.host = host_headless();
  rec.trap_exit = true;
  rec.record = true;
  rec.record_file = dir() + "/session.rec";
  rec.version = "test";
  hands.keys.clear();
  std::vector<std::string> live = run(rec);

  RecordingFile file = load(dir() + "/session.rec");
  SessionConfig play = rec;
  play.host = &real_host;
  play.record = false;
  play.play = &file;
  play.speed = 16;
  hands.keys = {{0, 0x1E}, {1, 0x30}};  // the player's keys change nothing
  EXPECT_EQ(run(play), live);

  hands.keys = {{0, 0x01}};  // Esc stops it before its end
  std::string why;
  ASSERT_EQ(session_boot(play, &why), 0) << why;
  hands.start = Steady::now();
  hands.next = 0;
  rec_watch_from_start();
  DosExit e = run_to_exit(program);
  EXPECT_EQ(e.status, 0);
  EXPECT_LT(seen.size(), 24u);
}

namespace {

size_t heard = 0;
bool count_samples(const int16_t*, size_t n) {
  heard += n;
  return true;
}
uint64_t virtual_wait(uint64_t until) { return until; }
const Host listener = {"listener", true,         true,    nullptr,      nullptr,
                       nullptr,    virtual_wait, nullptr, count_samples};

// A session with a game in it that enters the table.
void session_with_a_game() {
  delay(500);  // the title screen
  dos_replay_start();
  delay(300);  // the game
  dos_replay_keep("classic", 5, dos_time());
  delay(200);  // the table, and the exit
  dos_exit(0);
}

}  // namespace

TEST_F(RecordingTest, AKeptGameIsWatchedFromItsStartAndEndsWithItsEntry) {
  SessionConfig rec;
  rec.host = &listener;
  rec.trap_exit = true;
  rec.env = {{"FIZZPOP_EPOCH", "946728000"}, {"TZ", "UTC"}};
  rec.record = true;
  rec.version = "test";
  std::string why;
  ASSERT_EQ(session_boot(rec, &why), 0) << why;
  run_to_exit(session_with_a_game);
  std::vector<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(dir() + "/replays"))
    kept.push_back(e.path().string());
  ASSERT_EQ(kept.size(), 1u);

  RecordingFile file = load(kept[0]);
  EXPECT_EQ(file.watch_from, 1u);
  SessionConfig play;
  play.host = &listener;
  play.trap_exit = true;
  play.play = &file;
  play.version = "test";
  ASSERT_EQ(session_boot(play, &why), 0) << why;
  rec_watch_from_start();
  heard = 0;
  DosExit e = run_to_exit(session_with_a_game);
  EXPECT_EQ(e.status, 0);
  // Heard from the game's start to the entry (0.3 s at 48000 a second):
  // the title screen before it was played unseen and unheard, and the
  // playback ended with the recording.
  EXPECT_NEAR(double(heard), 0.3 * AUDIO_RATE, 0.01 * AUDIO_RATE);
}
