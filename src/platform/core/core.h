// SPDX-License-Identifier: GPL-3.0-or-later
// core.h -- the core of the virtual PC, which every other layer builds on:
// the address space, the port table, the interrupt controller and the
// vector table, machine time with its waits, events and interrupt points,
// the sound output, and the journal of the session's points.
//
// Not for game code (that uses dos.h only).  Called by the chips (hw/),
// the BIOS (bios/), DOS (dos/) and machine.cpp, which resets everything
// in one place and wires up the board below.
#pragma once

#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host.h"

struct Recorder;

// ------------------------------------------------------------ low memory
// 1 MiB plus the 64 KiB that FFFF:FFFF reaches.
constexpr uint32_t MEM_SIZE = 0x110000;
extern uint8_t* mem_base;
inline uint8_t* mem_at(uint32_t linear) { return mem_base + (linear % MEM_SIZE); }
inline uint16_t mem_rd16(uint32_t a) { return uint16_t(*mem_at(a) | (*mem_at(a + 1) << 8)); }
inline void mem_wr16(uint32_t a, uint16_t v) {
  *mem_at(a) = uint8_t(v);
  *mem_at(a + 1) = uint8_t(v >> 8);
}
inline uint32_t linear(uint16_t seg, uint16_t off) { return uint32_t(seg) * 16 + off; }
void mem_reset();

// Where things live in the address space.
constexpr uint16_t BDA_SEG = 0x0040;
constexpr uint32_t BDA = 0x400;
constexpr uint16_t STUB_SEG = 0x0060;      // far addresses of the program's own handlers
constexpr uint16_t MOUSE_SEG = 0xC800;     // the resident mouse driver
constexpr uint16_t EMS_SEG = 0xCC00;       // the expanded-memory driver
constexpr uint16_t EMS_FRAME_SEG = 0xE000; // its page frame, four 16 KB windows
constexpr uint16_t ROM_SEG = 0xF000;       // BIOS and DOS services
constexpr uint16_t ROM_IRET_OFF = 0xFF53;  // a lone IRET, as in the real ROM

// The BIOS data area's fields that this machine keeps, by linear address.
constexpr uint32_t BDA_COM_PORTS = BDA + 0x00;     // four words: serial port bases, 0 = none
constexpr uint32_t BDA_EQUIPMENT = BDA + 0x10;     // equipment word
constexpr uint32_t BDA_MEMORY_KB = BDA + 0x13;     // conventional memory in KB
constexpr uint32_t BDA_KBD_FLAGS = BDA + 0x17;     // shift and lock states
constexpr uint32_t BDA_KBD_FLAGS2 = BDA + 0x18;    // shift and lock keys held down
constexpr uint32_t BDA_KBD_HEAD = BDA + 0x1A;      // key buffer: offset of the next key
constexpr uint32_t BDA_KBD_TAIL = BDA + 0x1C;      // key buffer: offset of the next free word
constexpr uint32_t BDA_VIDEO_MODE = BDA + 0x49;    // byte
constexpr uint32_t BDA_COLUMNS = BDA + 0x4A;       // text columns
constexpr uint32_t BDA_PAGE_BYTES = BDA + 0x4C;    // size of a video page
constexpr uint32_t BDA_CURSOR_POS = BDA + 0x50;    // page 0: column byte, then row byte
constexpr uint32_t BDA_CURSOR_SHAPE = BDA + 0x60;  // start line high, end line low
constexpr uint32_t BDA_CRTC_PORT = BDA + 0x63;     // base port of the CRT controller
constexpr uint32_t BDA_KBD_START = BDA + 0x80;     // key buffer's first offset
constexpr uint32_t BDA_KBD_END = BDA + 0x82;       // key buffer's offset past the end
constexpr uint32_t BDA_ROWS = BDA + 0x84;          // text rows less one
constexpr uint32_t BDA_KBD_STATE = BDA + 0x96;     // keyboard type and state
// The key buffer, as offsets from 0040:0000 (what the head and tail hold).
constexpr uint16_t BDA_KBD_BUFFER = 0x1E, BDA_KBD_BUFFER_END = 0x3E;

// --------------------------------------------------------------- I/O ports
using PortIn = uint8_t (*)(uint16_t port);
using PortOut = void (*)(uint16_t port, uint8_t value);
// Called by each device's reset: it owns ports first..first+count-1.
void port_register(uint16_t first, uint16_t count, PortIn in, PortOut out);
void ports_reset();
// Port access from inside the machine (no interrupt point).
uint8_t port_read(uint16_t port);
void port_write(uint16_t port, uint8_t value);

// ------------------------------------------------------ interrupt controller
// The 8259 pair, where every chip raises its line and the interrupt points
// take the next request.  Lines 0..7 on the master (vectors 08h..0Fh),
// 8..15 on the slave behind line 2 (vectors 70h..77h).  Lines are edge
// triggered: a raise sets the request until it is acknowledged by delivery.
void pic_raise(int irq);
void pic_lower(int irq);
// The vector of the next deliverable request (acknowledging it), or -1.
int pic_acknowledge();
bool pic_pending();
bool pic_in_service(int irq);
void pic_reset();

// ------------------------------------------------------ vectors and handlers
using Service = void (*)(Regs& r);
// A far address for one of the machine's own services, inside segment seg.
IntVec rom_install(uint16_t seg, uint16_t off, Service fn);
IntVec rom_iret();
void ivt_set(uint8_t n, IntVec v);
IntVec ivt_get(uint8_t n);
// Runs vector n as an INT instruction would (no interrupt point).
void int_call(uint8_t n, Regs& r);
// Runs the handler of a hardware interrupt with the flag cleared.
void int_deliver(uint8_t vector);
extern bool cpu_if;     // the interrupt flag
extern int int_depth;   // hardware interrupt handlers running
void vectors_reset();

inline void set_cf(Regs& r, bool on) {
  r.x.flags = uint16_t(on ? (r.x.flags | 1) : (r.x.flags & ~1));
  r.x.cflag = on ? 1 : 0;
}
inline void set_zf(Regs& r, bool on) {
  r.x.flags = uint16_t(on ? (r.x.flags | 0x40) : (r.x.flags & ~0x40));
}

// --------------------------------------------------------------- the board
// What the core drives in the layers above it, wired up by machine_boot:
// the devices that take the host's input (the host's own, or a recording's
// as the journal plays it), the keyboard controller that the interrupt
// points feed, the screen the clock presents, and the program's end.
struct Board {
  void (*key)(uint8_t scan, bool extended, bool down);
  void (*mouse_move)(int dx, int dy);
  void (*mouse_to)(int x, int y);
  void (*mouse_button)(int button, bool down);
  void (*joy_axis)(int axis, double pos);
  void (*joy_button)(int button, bool down);
  void (*joy_connect)(bool connected);
  // The mouse driver: how many motions the host has handed it (a count
  // that only grows), and whether its own pointer is on the screen.
  uint64_t (*mouse_motions)();
  bool (*mouse_drawn)();
  // Whether a byte waits that the keyboard controller can take now, and
  // taking it into its output buffer (raising IRQ 1).
  bool (*kbc_busy)();
  void (*kbc_update)();
  // The screen as the host is shown it; the display refresh under way at
  // machine time t, and the time at which refresh k starts.
  HostFrame (*frame)();
  uint64_t (*frame_index)(uint64_t t);
  uint64_t (*frame_time)(uint64_t k);
  // The program's close handler, whether the program is ending already,
  // and ending it at once (a playback that stops): never returns.
  void (*close)();
  bool (*exiting)();
  void (*end)(int status);
};
extern Board board;

// --------------------------------------------------------------- time
// Machine time counts clocks of the 1193182 Hz timer since boot.
constexpr uint64_t PIT_HZ = 1193182;
constexpr uint64_t TICK_CLOCKS = 65536;
constexpr uint32_t TICKS_PER_DAY = 0x1800B0;
uint64_t clock_now();
bool clock_virtual();
// BIOS tick count since midnight, and the ticks since boot.
uint32_t clock_bios_ticks();
uint64_t clock_ticks_since_boot();
// Machine time at which the tick after the current one starts, and at
// which the count of ticks since boot reaches n.
uint64_t clock_next_tick_time();
uint64_t clock_time_of_tick(uint64_t n);
uint64_t clock_ms(uint64_t ms);
// Waits (sleeps or advances the virtual clock) until the time, returning
// early for host input or a device event; presents a changed screen.
// True when the host ended it before its time (input came).
bool clock_wait(uint64_t until);
// Waits as above until the next tick boundary; input for the program ends
// it early.  mouse: the program polls (the spin rules below, the tick read
// twice in a row), and the wait also ends for the mouse's motion that it
// watches (see clock_mouse_wanted); returns true when it did.
bool clock_wait_tick(bool mouse = false);
// Days passed since boot, for the BIOS rollover flag.
uint32_t clock_days_since_boot();
int64_t clock_epoch();  // calendar seconds at boot
// The session's clock: virtual or real, and whether its host shows frames
// (then waits end at the display's refreshes).  A playback takes the
// recorded session's, whatever host shows it.
struct ClockKind {
  bool virtual_clock = true;
  bool presents = false;
  // The real clock's spin rules (see clock_spins_quick): 2 this program's,
  // 1 those of sessions recorded before, which a playback keeps.
  int spin_rules = 2;
};
// epoch: calendar seconds at boot; max_ticks: close after so many (0 = never).
void clock_reset(const Host* host, const ClockKind& kind, int64_t epoch, uint64_t max_ticks);
const Host* clock_host();
// A watched playback: from now on waits sleep until the host time at which
// their machine time is due, speed times faster than it was recorded.
void clock_watch(unsigned speed);
// Whether the host should get the sound (not in the unseen part of a
// playback, nor in one watched faster than recorded).
bool clock_heard();
// Called by a signal handler: the close reaches the machine at the next
// poll; a playback stops at once (playback_stop).
void clock_signal();
bool clock_signalled();
// The host held the machine still for `held` (machine_paused): that time
// never reaches the machine.
void clock_paused(std::chrono::steady_clock::duration held);
// The machine stops: the sound up to now goes out, then the host stops.
void clock_halt();

// A device asks to be called at a machine time; returns an id for cancel.
// An event that nobody outside the machine notices on time (a sound card
// ending a block of silence) may give a slack: on the real clock the host
// may then sleep up to that many clocks past `when`, to wake once for it
// and a later event.  It still happens at `when` in machine time.
using SchedFn = void (*)(void* arg);
int sched_at(uint64_t when, SchedFn fn, void* arg, uint64_t slack = 0);
void sched_cancel(int id);

// --------------------------------------------------------- interrupt points
// Every dos.h call starts with ipoint(); the slow path delivers interrupts,
// takes host input, runs due device events and applies the spin rules.
extern uint64_t seam_serial;
extern uint64_t seam_check_at;
extern volatile bool seam_attention;
void machine_service();
inline void ipoint() {
  if (++seam_serial >= seam_check_at || seam_attention) machine_service();
}
// Called when something may need the slow path at the next ipoint.
inline void machine_attention() { seam_attention = true; }

// Spin rules: counted polls that find nothing new.  Their waits end for
// the mouse's motion when the program watches the mouse (see below);
// spin_mouse_same then returns true, so that the read answers with it.
void spin_key_empty();    // keyboard status poll that found no key
bool spin_mouse_same();   // mouse read with nothing new
// The real clock's spin rules 2: input that ended a wait starts the counts
// of empty polls anew (what the program does with it polls along the way),
// and a tick read counts as waiting only on its third time in a row (the
// program's idle work reads it twice, a loop that waits for it reads on).
bool clock_spins_quick();

// The mouse's motion on the real clock.  The program watches the mouse
// when its reads of it found nothing new over and over (the spin rule
// fired) in this tick or the one before: a dialog's loop.  Motion then
// ends its waits, as does motion while the driver's pointer is on the
// screen.  Wanted: whether motion should reach the machine now: in the
// host's wait, when it ends the wait; at a poll, when the program runs
// (not between the parts of a wait that device events cut up: nothing in
// the machine can see the mouse before that wait ends).  Woke: whether
// motion handed over during the host's wait under way is to end it.
bool clock_mouse_wanted();
bool clock_mouse_woke();

// Close requests (the host's machine_close, Ctrl-C, the tick limit).
void close_request();
bool close_pending();

// ------------------------------------------------------------- sound output
// Sound sources mixed into the output: each adds count samples, the first
// being sample number first (at AUDIO_RATE since boot), into mix.
using AudioSource = void (*)(int32_t* mix, size_t count, uint64_t first);
void audio_reset();
void audio_add_source(AudioSource fn);
// Renders the sound output up to now and hands it to the host.
void audio_update();
// Whether the host takes the sound now (else waking early to hand it on
// serves nobody).
bool audio_heard();
// How late the host lets the sound be handed on, in clocks (0 when heard
// and the host wants it at once, all the time when unheard).
uint64_t audio_slack();

// ------------------------------------------------------------- the journal
// The session's points (journal.cpp).  Whatever the host hands the machine
// reaches it at points, which the machine meets in the same order whenever
// the same session runs: the host's start, each poll, each wait, each look
// at the real clock between waits, each temporary file made, each program
// started.  Recording, a point keeps the host's input calls made inside it
// and the value it ended with, when that is not the one expected; playing,
// it hands back what it kept (the host's own input is then ignored).
enum class RecPoint : uint8_t { start = 1, poll, wait, check, tmpfile, exec };
// Off (null recorder), recording, or playing the points of a recording
// (read in place), which ends with status 2 once it has run past overrun
// ticks, and stops at stop_at ticks (0: no such end); false with the
// reason in *why when the points are damaged.
bool journal_reset(const Recorder* recorder, bool record, const std::vector<uint8_t>* play,
                   uint64_t overrun, uint64_t stop_at, std::string* why);
void journal_begin(RecPoint kind);
// Ends the point with the value the host gave and the value expected of
// it; returns the value the machine goes on with (while playing, the
// recorded one).
uint64_t journal_end(uint64_t value, uint64_t expected);
bool journal_playing();
// Whether the player asked a playback to stop (it stops at the next point).
bool journal_stopping();
// A playback is to stop (Esc, a close, a signal): set at any moment, by a
// signal handler too.  The loops that may run long between interrupt
// points (a device catching up with the machine's time) read it and
// leave, and the next interrupt point ends the program; nothing the
// machine does after it is heard or kept.
extern volatile std::sig_atomic_t playback_stop;
// The points so far, ended as a recording file ends them.
std::vector<uint8_t> journal_points();
// The host's input (machine.h), kept in the point under way and handed to
// the board's devices; while playing only Esc and a close (they stop it).
void journal_key(uint8_t scan, bool extended, bool down);
void journal_mouse_move(int dx, int dy);
void journal_mouse_to(int x, int y);
void journal_mouse_button(int button, bool down);
void journal_joy_axis(int axis, double pos);
void journal_joy_button(int button, bool down);
void journal_joy_connect(bool connected);
void journal_close();
// What the recorder is told (see Recorder in machine.h): the variables the
// program asked for, the player files it read (name relative to the player
// folder, the host path read from) or replaced, whether a playback reads
// a name from the data folder, and the program's end.
void journal_env_asked(const std::string& name, const char* value);
void journal_file_read(const std::string& name, const std::string& path);
void journal_file_written(const std::string& name);
bool journal_data_file(const std::string& name);
void journal_finish(int status);
