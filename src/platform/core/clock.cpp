// SPDX-License-Identifier: GPL-3.0-or-later
// clock.cpp -- machine time, waits and interrupt points.
//
// Time is kept in clocks of the 1193182 Hz timer since boot, so the BIOS
// tick (65536 clocks) is exact.  On the virtual clock time moves only when
// the program waits; on the real clock it follows the host's steady clock
// and waits sleep.  The program never says that it waits: the spin rules
// below notice it from its polling (a tick read twice in a row, the retrace
// bit read twice in a row, empty keyboard and unchanged mouse polls).
//
// The real clock is read at two places only: when a wait ends, and at the
// periodic check between waits once 2 ms have passed.  In between, the
// program sees no time pass (an infinitely fast CPU, as on the virtual
// clock), so the times a session saw are few, and a wait that reached its
// end (or overslept it a little) ends exactly there.  That is what makes a
// session recordable: each reading is a point of the session's journal
// (journal.cpp), and nearly all of them are the time expected.
//
// What the clock drives above the core (the keyboard controller it feeds,
// the screen it presents, the program's close) it reaches through the
// board, which machine_boot wires up.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/core.h"

uint64_t seam_serial = 0;
uint64_t seam_check_at = 0;
volatile bool seam_attention = false;
Board board;

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr uint64_t CHECK_EVERY = 4096;        // seam calls between periodic checks
constexpr uint64_t SAFETY_CALLS = 2000000;    // calls without time moving -> next tick
// Empty polls per tick before a wait: more than a screen redrawn row by
// row with a key check after each row makes, far fewer than a loop that
// only polls.
constexpr int SPIN_POLLS = 64;
constexpr uint64_t REAL_POLL_CLOCKS = PIT_HZ / 500;  // host input every 2 ms at most
constexpr uint64_t STALL_CLOCKS = PIT_HZ / 50;       // 20 ms: longest step of the real clock
// A wait that ends this little after its time counts as ended on time; the
// host's time it took beyond is made up by the waits that follow.
constexpr uint64_t OVERSLEEP_CLOCKS = PIT_HZ / 200;
// The real clock's longest wait, so that a close asked for by a signal is
// seen soon even in a long delay.
constexpr uint64_t LONGEST_WAIT = PIT_HZ / 10;

struct Event {
  uint64_t when;
  uint64_t slack;  // how long after `when` the host may wake for it
  int id;
  SchedFn fn;
  void* arg;
};

struct Clock {
  const Host* host = nullptr;
  bool virt = true;       // the session's clock: virtual or real
  int spin_rules = 2;     // see ClockKind
  bool presents = false;  // the session's host shows frames (so its waits end at refreshes)
  uint64_t now = 0;       // machine time as the program sees it
  SteadyClock::time_point boot;
  uint64_t lost = 0;      // real clock: host time the machine did not get
  uint64_t rlast = 0;     // real clock: the last time read
  uint64_t expected = 0;  // real clock: when the host wakes from the current wait
  int64_t epoch = 0;
  uint64_t offset = 0;     // clocks from local midnight to boot
  uint64_t max_ticks = 0;
  uint64_t next_close_tick = 0;
  uint64_t serial_moved = 0;  // seam_serial when time last moved
  uint64_t last_poll = 0;
  bool poll_due = true;
  volatile std::sig_atomic_t close_flag = 0;
  volatile std::sig_atomic_t signalled = 0;  // a signal asked to close
  volatile std::sig_atomic_t playback = 0;   // a recording plays: a signal stops it at once
  bool closing = false;
  // Spin rules.
  uint64_t key_tick = ~0ull, mouse_tick = ~0ull;
  int key_polls = 0, mouse_polls = 0;
  uint64_t mouse_spin_tick = ~0ull;  // when the mouse's spin rule last fired
  // The program sleeps on: inside a wait, or at the poll after one that an
  // event of the machine ended before the program's own time.
  bool dozing = false;
  bool host_waiting = false;  // inside the host's wait
  uint64_t wait_motions = 0;  // the mouse's motions when the wait under way began
  // Device events.
  std::vector<Event> events;
  int next_id = 1;
  // Presentation: what was shown last, and in which refresh.
  std::vector<uint8_t> shown;
  uint64_t shown_frame = ~0ull;
  // A playback being watched: the host time at which machine time pace_t0
  // was shown, and how many times faster than recorded it runs.
  bool paced = false;
  SteadyClock::time_point pace_origin;
  uint64_t pace_t0 = 0;
  unsigned speed = 1;
  std::vector<uint8_t> watched;  // what a watched playback showed last
  uint64_t watched_frame = ~0ull;
};
Clock clk;

// On the real clock the machine follows the host's clock, except across a
// stall: when the host did not run us (a loaded machine, an oversleep) for
// longer than STALL_CLOCKS past what the machine expected, the rest of that
// time is lost, as ticks are lost on a PC whose interrupts are held off.
// Devices so never see two of their events at once (a sound card would
// otherwise end two blocks with one interrupt).
uint64_t real_now() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - clk.boot)
                .count();
  uint64_t host = uint64_t((unsigned __int128)(ns < 0 ? 0 : ns) * PIT_HZ / 1000000000u);
  uint64_t t = host > clk.lost ? host - clk.lost : 0;
  uint64_t limit = std::max(clk.rlast, clk.expected) + STALL_CLOCKS;
  if (t > limit) {
    clk.lost += t - limit;
    t = limit;
  }
  clk.rlast = std::max(clk.rlast, t);
  return clk.rlast;
}

uint64_t sched_next() {
  uint64_t t = ~0ull;
  for (auto& e : clk.events) t = std::min(t, e.when);
  return t;
}

void sched_run_due() {
  // A stopped playback ends at the next interrupt point: no device catches up.
  while (!playback_stop) {
    uint64_t now = clock_now();
    auto it = std::min_element(clk.events.begin(), clk.events.end(),
                               [](const Event& a, const Event& b) { return a.when < b.when; });
    if (it == clk.events.end() || it->when > now) return;
    Event e = *it;
    clk.events.erase(it);
    e.fn(e.arg);
  }
}

// A snapshot of everything visible, to see whether the screen changed.
struct ShotHead {
  uint8_t text, cursor_col, cursor_row, cursor_start, cursor_end, cursor_visible, blink_visible,
      blink_enabled, mouse_col, mouse_row;
};

// The snapshot's parts: its head, and the memory that follows it.
struct ShotParts {
  ShotHead head;
  const uint8_t* first;  // text cells, or the DAC
  size_t first_bytes;
  const uint8_t* second;  // mode 13h pixels
  size_t second_bytes;
};

ShotParts shot_parts(const HostFrame& shown) {
  // In mode 13h the text cursor and the blink phase are not on the screen:
  // their changes must not cause presents.
  const HostFrame f = shown.text ? shown : HostFrame{.pixels = shown.pixels, .dac = shown.dac};
  const ShotHead head = {uint8_t(f.text),          uint8_t(f.cursor_col),    uint8_t(f.cursor_row),
                         uint8_t(f.cursor_start),  uint8_t(f.cursor_end),    uint8_t(f.cursor_visible),
                         uint8_t(f.blink_visible), uint8_t(f.blink_enabled), uint8_t(f.mouse_col + 1),
                         uint8_t(f.mouse_row + 1)};
  if (f.text) return {head, f.cells, 4000, nullptr, 0};
  return {head, f.dac, 768, f.pixels, 64000};
}

void snapshot(const HostFrame& f, std::vector<uint8_t>* out) {
  ShotParts s = shot_parts(f);
  out->resize(sizeof s.head + s.first_bytes + s.second_bytes);
  uint8_t* p = out->data();
  std::memcpy(p, &s.head, sizeof s.head);
  std::memcpy(p + sizeof s.head, s.first, s.first_bytes);
  if (s.second) std::memcpy(p + sizeof s.head + s.first_bytes, s.second, s.second_bytes);
}

// Whether f shows something other than the snapshot; compared in place,
// since it runs at every wait and mostly finds nothing.
bool differs(const HostFrame& f, const std::vector<uint8_t>& shot) {
  ShotParts s = shot_parts(f);
  if (shot.size() != sizeof s.head + s.first_bytes + s.second_bytes) return true;
  const uint8_t* p = shot.data();
  return std::memcmp(p, &s.head, sizeof s.head) != 0 ||
         std::memcmp(p + sizeof s.head, s.first, s.first_bytes) != 0 ||
         (s.second && std::memcmp(p + sizeof s.head + s.first_bytes, s.second, s.second_bytes) != 0);
}

// Flags the cells of `after` that look different from `before` (two
// snapshots of the same mode); false when the whole screen may (a mode
// switch, a palette change, the blink bit turned into bright backgrounds).
bool snapshot_changes(const std::vector<uint8_t>& before, const std::vector<uint8_t>& after,
                      uint8_t* cells) {
  if (before.size() != after.size()) return false;
  ShotHead a, b;
  std::memcpy(&a, before.data(), sizeof a);
  std::memcpy(&b, after.data(), sizeof b);
  const uint8_t* p = before.data() + sizeof a;
  const uint8_t* q = after.data() + sizeof b;
  if (!b.text) {
    if (std::memcmp(p, q, 768) != 0) return false;
    p += 768;
    q += 768;
    const int cols = cell_cols(false), w = cell_w(false), h = cell_h(false);
    for (int row = 0; row < CELL_ROWS; row++) {
      for (int col = 0; col < cols; col++) {
        bool other = false;
        for (int y = row * h; y < row * h + h && !other; y++)
          other = std::memcmp(p + y * 320 + col * w, q + y * 320 + col * w, size_t(w)) != 0;
        cells[row * cols + col] = other;
      }
    }
    return true;
  }
  if (a.blink_enabled != b.blink_enabled) return false;
  bool blink_turned = a.blink_visible != b.blink_visible && b.blink_enabled;
  for (int i = 0; i < 80 * CELL_ROWS; i++)
    cells[i] = p[i * 2] != q[i * 2] || p[i * 2 + 1] != q[i * 2 + 1] || (blink_turned && (q[i * 2 + 1] & 0x80));
  auto mark = [cells](int col, int row) {
    if (col >= 0 && col < 80 && row >= 0 && row < 25) cells[row * 80 + col] = 1;
  };
  if (std::memcmp(&a.cursor_col, &b.cursor_col, 5) != 0) {  // place, shape or phase of the cursor
    mark(a.cursor_col, a.cursor_row);
    mark(b.cursor_col, b.cursor_row);
  }
  if (a.mouse_col != b.mouse_col || a.mouse_row != b.mouse_row) {
    mark(a.mouse_col - 1, a.mouse_row - 1);
    mark(b.mouse_col - 1, b.mouse_row - 1);
  }
  return true;
}

// Whether the host shows what the machine does: always, but in a playback
// only once it is watched (what comes before plays unseen at full speed).
bool shown() { return !journal_playing() || clk.paced; }

// Presents a changed screen if this refresh has not had one yet.  Returns
// the time of the next refresh when a change waits for it, else ~0.  A
// playback decides as the recorded session did, shown or not.
uint64_t present_if_due() {
  if (!clk.presents) return ~0ull;
  uint64_t frame = board.frame_index(clk.now);
  HostFrame f = board.frame();
  if (!differs(f, clk.shown)) return ~0ull;
  if (frame == clk.shown_frame) return board.frame_time(frame + 1);
  static std::vector<uint8_t> now_shot;
  snapshot(f, &now_shot);
  if (shown() && clk.host && clk.host->present) {
    uint8_t cells[CELL_ROWS * 80];
    if (snapshot_changes(clk.shown, now_shot, cells)) f.changed = cells;
    clk.host->present(f);
  }
  clk.shown.swap(now_shot);
  clk.shown_frame = frame;
  return ~0ull;
}

// A watched playback of a session whose host showed nothing (a headless
// one) is shown at its waits, once a refresh, without touching its times.
void watch_present() {
  if (clk.presents || !clk.paced || !clk.host || !clk.host->present) return;
  uint64_t frame = board.frame_index(clk.now);
  if (frame == clk.watched_frame) return;
  HostFrame f = board.frame();
  if (!differs(f, clk.watched)) return;
  static std::vector<uint8_t> now_shot;
  snapshot(f, &now_shot);
  uint8_t cells[CELL_ROWS * 80];
  if (snapshot_changes(clk.watched, now_shot, cells)) f.changed = cells;
  clk.host->present(f);
  clk.watched.swap(now_shot);
  clk.watched_frame = frame;
}

// Host input reaches the machine here, inside a point of the recording.
void host_poll() {
  clk.poll_due = false;
  clk.last_poll = clk.now;
  journal_begin(RecPoint::poll);
  // A signal's close is taken as the host's input, at a poll, so that a
  // recording has it at its place.
  if (clk.signalled) {
    clk.signalled = 0;
    journal_close();
  }
  if (clk.host && clk.host->poll) clk.host->poll();
  journal_end(0, 0);
}

// Whether a wait sleeps on the host: always, but not in the unseen part of
// a playback.
bool host_waits() { return clk.host && clk.host->wait && shown(); }

void check_tick_limit() {
  if (!clk.max_ticks) return;
  uint64_t t = clock_ticks_since_boot();
  if (t >= clk.next_close_tick) {
    // Asked again every 1000 ticks if the program ignores the request.
    clk.next_close_tick = t + 1000;
    close_request();
  }
}

void after_time_moved() {
  clk.serial_moved = seam_serial;
  host_poll();
  sched_run_due();
  check_tick_limit();
  audio_update();
  machine_attention();
}

// The real clock between waits: time moves on once 2 ms have passed.
void periodic() {
  seam_check_at = seam_serial + CHECK_EVERY;
  if (clk.virt) {
    if (seam_serial - clk.serial_moved >= SAFETY_CALLS) clock_wait_tick();
    return;
  }
  journal_begin(RecPoint::check);
  uint64_t host = journal_playing() ? clk.now : real_now();
  uint64_t now = journal_end(host >= clk.now + REAL_POLL_CLOCKS ? host : clk.now, clk.now);
  clk.now = std::max(clk.now, now);
  sched_run_due();
  if (clk.now - clk.last_poll >= REAL_POLL_CLOCKS) {
    host_poll();
    audio_update();
    // A program that draws without ever waiting still gets its frames.
    if (clk.shown_frame == ~0ull || board.frame_index(clk.now) > clk.shown_frame + 1)
      present_if_due();
  }
}

// Whether the program watches the mouse (core.h): it read it over and over
// without finding anything new in this tick or the one before.
bool mouse_watched() {
  return clk.mouse_spin_tick != ~0ull && clock_ticks_since_boot() - clk.mouse_spin_tick <= 1;
}

// Whether the mouse's motion ends a wait.  Only on the real clock: a
// virtual one has no moment between its ticks for motion to come at.
bool mouse_wakes() { return !clk.virt && (mouse_watched() || board.mouse_drawn()); }

}  // namespace

void clock_reset(const Host* host, const ClockKind& kind, int64_t epoch, uint64_t max_ticks) {
  clk = Clock{};
  clk.host = host;
  clk.virt = kind.virtual_clock;
  clk.spin_rules = kind.spin_rules;
  clk.presents = kind.presents;
  clk.boot = SteadyClock::now();
  clk.epoch = epoch;
  time_t t = time_t(epoch);
  struct tm lt;
  localtime_r(&t, &lt);
  clk.offset = uint64_t(lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec) * PIT_HZ;
  clk.max_ticks = max_ticks;
  clk.next_close_tick = max_ticks;
  clk.playback = journal_playing();
  seam_serial = 0;
  seam_check_at = CHECK_EVERY;
  seam_attention = true;
}

const Host* clock_host() { return clk.host; }

void clock_halt() {
  audio_update();  // the sound up to the end
  if (clk.host && clk.host->stop) clk.host->stop();
}

void clock_paused(std::chrono::steady_clock::duration held) {
  if (held <= held.zero()) return;
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(held).count();
  clk.lost += uint64_t((unsigned __int128)ns * PIT_HZ / 1000000000u);
  clk.pace_origin += held;  // a watched playback goes on where it stopped too
}

uint64_t clock_now() { return clk.now; }
bool clock_virtual() { return clk.virt; }
int64_t clock_epoch() { return clk.epoch; }
uint64_t clock_ms(uint64_t ms) { return ms * PIT_HZ / 1000; }

uint32_t clock_bios_ticks() {
  return uint32_t((clk.offset + clock_now()) / TICK_CLOCKS % TICKS_PER_DAY);
}

uint32_t clock_days_since_boot() {
  constexpr uint64_t day = TICK_CLOCKS * TICKS_PER_DAY;
  return uint32_t((clk.offset + clock_now()) / day - clk.offset / day);
}

uint64_t clock_ticks_since_boot() {
  return (clk.offset + clock_now()) / TICK_CLOCKS - clk.offset / TICK_CLOCKS;
}

uint64_t clock_next_tick_time() {
  return ((clk.offset + clock_now()) / TICK_CLOCKS + 1) * TICK_CLOCKS - clk.offset;
}

uint64_t clock_time_of_tick(uint64_t n) {
  return (clk.offset / TICK_CLOCKS + n) * TICK_CLOCKS - clk.offset;
}

std::chrono::steady_clock::time_point clock_deadline(uint64_t t) {
  if (clk.paced) {
    uint64_t ahead = t > clk.pace_t0 ? t - clk.pace_t0 : 0;
    auto ns = (unsigned __int128)ahead * 1000000000u / PIT_HZ / clk.speed;
    return clk.pace_origin + std::chrono::nanoseconds(int64_t(ns));
  }
  auto ns = (unsigned __int128)(t + clk.lost) * 1000000000u / PIT_HZ;
  return clk.boot + std::chrono::nanoseconds(int64_t(ns));
}

void clock_watch(unsigned speed) {
  clk.paced = true;
  clk.speed = speed ? speed : 1;
  clk.pace_origin = SteadyClock::now();
  clk.pace_t0 = clk.now;
}

bool clock_heard() { return shown() && (!clk.paced || clk.speed == 1); }

bool clock_wait(uint64_t until) {
  uint64_t now = clk.now;
  // Waits end at the program's time, a present due or a device event.
  uint64_t bound = std::min(until, present_if_due());
  if (!clk.virt) bound = std::min(bound, now + LONGEST_WAIT);
  uint64_t t = std::min(bound, sched_next());
  bool early = false;
  if (t > now) {
    journal_begin(RecPoint::wait);
    clk.dozing = true;
    clk.wait_motions = board.mouse_motions();
    uint64_t reached = t;
    // The real clock's host may sleep on past events with slack, so that
    // an idle machine wakes once for several of them.
    uint64_t wake = t;
    if (!clk.virt) {
      wake = bound;
      for (auto& e : clk.events) wake = std::min(wake, e.when + e.slack);
      wake = std::max(wake, t);
    }
    if (clk.virt) {
      if (host_waits()) reached = std::min(clk.host->wait(t), t);
    } else if (!journal_playing()) {
      clk.expected = wake;
      clk.host_waiting = true;
      if (host_waits()) clk.host->wait(wake);
      clk.host_waiting = false;
      // At the wake, or a little late: exactly on time.  Early (input
      // came, also while sleeping on past t) or far behind: the host's time.
      uint64_t host = real_now();
      reached = host >= wake && host <= wake + OVERSLEEP_CLOCKS ? t : host;
    } else if (host_waits()) {
      clk.host->wait(t);
    }
    uint64_t ended = journal_end(reached, t);
    // Ended before its wake: the host's input ended it (a time between t
    // and the wake is never the one of a wait that reached its wake).
    early = ended < t || (ended > t && ended < wake);
    clk.now = std::max(now, ended);
    clk.dozing = !early && clk.now < until;
    watch_present();
  }
  after_time_moved();
  clk.dozing = false;
  return early;
}

// Only a wait that ended before its time counts as ended for the mouse:
// motion handed over with the time reached (as a host that handed it once
// a tick did) leaves the loop as it always did.
bool clock_wait_tick(bool mouse) {
  uint64_t target = clock_next_tick_time();
  uint64_t motions = board.mouse_motions();
  bool moved = false;
  while (clock_now() < target) {
    bool early = clock_wait(target);
    moved = mouse && early && mouse_wakes() && board.mouse_motions() != motions;
    bool input = close_pending() || board.kbc_busy() || (cpu_if && pic_pending());
    if (!moved && !input) continue;
    if (early && clock_spins_quick()) clk.key_polls = clk.mouse_polls = 0;
    break;
  }
  return moved;
}

bool clock_spins_quick() { return !clk.virt && clk.spin_rules >= 2; }

int sched_at(uint64_t when, SchedFn fn, void* arg, uint64_t slack) {
  int id = clk.next_id++;
  clk.events.push_back(Event{when, std::min(slack, LONGEST_WAIT), id, fn, arg});
  return id;
}

void sched_cancel(int id) {
  std::erase_if(clk.events, [id](const Event& e) { return e.id == id; });
}

void spin_key_empty() {
  uint64_t tick = clock_ticks_since_boot();
  if (tick != clk.key_tick) {
    clk.key_tick = tick;
    clk.key_polls = 0;
  }
  if (++clk.key_polls >= SPIN_POLLS) {
    clk.key_polls = 0;
    clock_wait_tick(true);
  }
}

bool spin_mouse_same() {
  uint64_t tick = clock_ticks_since_boot();
  if (tick != clk.mouse_tick) {
    clk.mouse_tick = tick;
    clk.mouse_polls = 0;
  }
  if (++clk.mouse_polls >= SPIN_POLLS) {
    clk.mouse_polls = 0;
    clk.mouse_spin_tick = tick;
    return clock_wait_tick(true);
  }
  return false;
}

bool clock_mouse_wanted() { return clk.host_waiting ? mouse_wakes() : !clk.dozing; }

bool clock_mouse_woke() { return mouse_wakes() && board.mouse_motions() != clk.wait_motions; }

void close_request() {
  clk.close_flag = 1;
  seam_attention = true;
}

void clock_signal() {
  clk.signalled = 1;
  // A session takes it as a close at its next poll, which its recording
  // keeps; a playback stops wherever it is.
  if (clk.playback) playback_stop = 1;
  seam_attention = true;
}

bool clock_signalled() { return clk.signalled; }

bool close_pending() { return clk.close_flag && !clk.closing && !board.exiting(); }

void machine_service() {
  seam_attention = false;
  if (playback_stop && clk.playback) {
    board.end(0);  // never returns
    std::abort();
  }
  if (seam_serial >= seam_check_at) periodic();
  if (clk.poll_due) host_poll();
  // The close handler runs in the program, never inside an interrupt handler.
  if (close_pending() && int_depth == 0) {
    clk.close_flag = 0;
    struct Guard {
      Guard() { clk.closing = true; }
      ~Guard() { clk.closing = false; }
    } guard;
    board.close();
  }
  board.kbc_update();
  while (cpu_if) {
    int vector = pic_acknowledge();
    if (vector < 0) break;
    int_deliver(uint8_t(vector));
    board.kbc_update();
  }
  if (board.kbc_busy() || (clk.close_flag && !clk.closing) || (cpu_if && pic_pending()))
    seam_attention = true;
}

void delay(unsigned ms) {
  ipoint();
  uint64_t target = clock_now() + clock_ms(ms);
  while (clock_now() < target) {
    clock_wait(target);
    machine_service();  // interrupts run during the wait
  }
}
