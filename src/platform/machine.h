// SPDX-License-Identifier: GPL-3.0-or-later
// machine.h -- booting the virtual PC and feeding it from a host.
//
// Called by the front end (frontend/, which reads the program's command
// line and settings and boots the machine for a session), by the host
// front ends (the input functions below, the screen and audio they show)
// and by the tests.  Game code uses dos.h only.  Everything declared here
// is defined in machine.cpp, beside this file, but for the numbers and the
// points of a recording at the end (core/journal.cpp, which writes and plays
// the points) and printable (core/printable.cpp, for every layer's messages).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Host;

// The session's recorder, which the front end sets up (frontend/
// recording.cpp): the machine tells it what the program read of the world,
// so that a recording holds what the session started from, and hands it
// the program's replay calls (dos.h) and its end.  The points of the
// session the machine keeps itself (machine_points).
struct Recorder {
  // A variable of the DOS environment the program asked for (null: unset).
  void (*env_asked)(const std::string& name, const char* value);
  // A player file the program read (name relative to the player folder,
  // the host path read from), or is about to replace whole.
  void (*file_read)(const std::string& name, const std::string& path);
  void (*file_written)(const std::string& name);
  // Playing: whether the name is a data file, read from the data folder.
  bool (*data_file)(const std::string& name);
  // The program ends with this status (also when the machine cannot start).
  void (*finish)(int status);
  void (*replay_start)();
  void (*replay_keep)(const char* table, uint32_t score, int32_t when);
  void (*replay_held)(const char* table, const uint32_t* scores, const int32_t* whens, int count);
};

// How to build the machine: the host, the PC and the program's start, with
// every setting read already (the front end reads them from the FIZZPOP_*
// variables, frontend/settings.cpp).
struct MachineSetup {
  const Host* host = nullptr;
  // The clock: virtual (time moves only where the program waits) or the
  // host's real one; whether the host shows frames (waits then end at the
  // display's refreshes); whether the keyboard repeats held keys itself.
  bool virtual_clock = true, presents = false, typematic = false;
  // The real clock's spin rules (how the machine notices that the program
  // waits): 2 this program's, 1 those of sessions recorded before them.
  int spin_rules = 2;
  int64_t epoch = 0;       // calendar seconds at boot
  uint64_t max_ticks = 0;  // the window counts as closed after so many ticks; 0 never
  uint32_t conv_kb = 0;    // free conventional memory at start
  uint32_t ems_pages = 0;  // 0: no EMS driver
  std::string ems_version;
  bool mouse = false, sound_card = false;
  std::string blaster;   // the card's BLASTER line
  std::string printer;   // the file the printer stream appends to
  std::string com[4];    // the files of the serial ports; "" no such port
  // The program's DOS environment, its path (argument zero), and the
  // host's environment, of which hosts read their own settings.
  std::map<std::string, std::string> env, settings;
  std::string argv0;
  // The data folder and the player folder over it (see overlay_reset in
  // dos/kernel.h); "" is the current folder.  player_ok false: no player
  // folder.  player_path: the player folder as an absolute path.
  std::string data_folder, player_folder, player_path;
  bool player_ok = true;
  // Where the host keeps its own files (window settings, screenshots): ""
  // the player folder.
  std::string host_folder;
  // The host's folder for temporary files, where a playback makes its own.
  std::string tmp_folder;
  std::string exit_note;   // printed on standard error after the final text screen at exit
  bool trap_exit = false;  // dos_exit throws DosExit instead of ending the process
  bool signals = false;    // SIGTERM, SIGINT and SIGHUP request a close
  // The session's points: recorded (record) or played back (play, the
  // points of a recording), and the recorder told along the way.
  const Recorder* recorder = nullptr;
  bool record = false;
  const std::vector<uint8_t>* play = nullptr;  // read in place: it lives as long as the machine
  // A playback's ends besides its own: past play_overrun ticks it has run on
  // longer than its recording says (it ends with status 2), at play_stop
  // ticks the player wants it stopped (as Esc stops it).  0: none.
  uint64_t play_overrun = 0, play_stop = 0;
};

// Resets every device and service, then starts the host.  Returns 0, or
// the exit status to end with when the machine cannot start (a one-line
// reason is in *why).
int machine_boot(const MachineSetup& setup, std::string* why);

// What dos_exit throws when the machine was booted with trap_exit: the
// status, what the final text screen wrote to standard output, and the
// program that dos_exec would have started ("" for a plain exit).
struct DosExit {
  int status;
  std::string output;
  std::string exec;
};

// ------------------------------------------------------------ host input
// Keys as XT scan codes of set 1 (bit 7 clear); grey keys are extended (the
// keyboard sends E0h first).  A press of a key that is down is a repeat.
void machine_key(uint8_t scan, bool extended, bool down);
// Mouse motion in mickeys (8 per 8 driver units horizontally, 16 per 8
// vertically), an absolute position in driver units, buttons 0 left, 1 right.
void machine_mouse_move(int dx, int dy);
void machine_mouse_to(int x, int y);
void machine_mouse_button(int button, bool down);
// The stick: axis 0 x, 1 y, position -1.0 .. 1.0; buttons 1 and 2.
void machine_joy_axis(int axis, double pos);
void machine_joy_button(int button, bool down);
void machine_joy_connect(bool connected);
// The window was closed (or the process asked to stop).
void machine_close();
// The host held the machine still for `held` of its own time (the player
// paused it): the machine's clock goes on from where it stopped, as though
// no time had passed, so its devices and a recording see nothing of it.
// Called from inside poll or wait, on the real clock.
void machine_paused(std::chrono::steady_clock::duration held);
// Whether a signal (SIGTERM, SIGINT, SIGHUP) asked the program to end: a
// host that holds the machine still lets it go on then.
bool machine_signalled();
// Whether input the host handed over needs the program now (a key, a
// close, or mouse motion during a wait of a program that watches the
// mouse or shows the driver's pointer): a host that sleeps in a wait
// wakes for that only.
bool machine_input_waiting();
// Whether mouse motion should reach the machine now.  It should, but
// while the program sleeps to a time of its own without watching the
// mouse: nothing in the machine can see the mouse before that wait ends,
// so a host may keep the motion until this says yes again (at the latest
// at its poll when the wait ends), and a recording holds it once.
bool machine_mouse_wanted();
// Whether a recording plays: the host's own input then only stops it (Esc,
// a close), and a window does not take the pointer.
bool machine_playing();
// Whether the program read the mouse's motion counters in the last second
// (a window host captures the pointer then).
bool machine_mouse_relative();

// Key names of the input script: "esc", "f1", "a", "up", ...  Returns false
// for an unknown name.
bool machine_key_by_name(const std::string& name, uint8_t* scan, bool* extended);
// The keys that type an ASCII character (shift says whether Shift is held).
bool machine_key_for_char(char c, uint8_t* scan, bool* shift);

// ------------------------------------------------------------ what it shows
// Current video mode (13h or 03h) and the memory a host shows.
uint8_t machine_video_mode();
const uint8_t* machine_vga();    // 64000 pixels at A000:0000
const uint8_t* machine_dac();    // 768 bytes, 6-bit components
const uint8_t* machine_text();   // 4000 bytes at B800:0000, char then attribute
// Row r (0..24) of the text screen as 80 characters in code page 437.
std::string machine_text_row(int r);
// Code page 437 to UTF-8, for text dumps (NUL shows as a blank).
std::string cp437_to_utf8(const std::string& s);

// The machine's time in seconds since boot (for hosts and reports), the
// BIOS ticks since boot, and the machine time at which that count reaches n.
double machine_seconds();
uint64_t machine_ticks();
uint64_t machine_time_of_tick(uint64_t n);

// The player folder, where the program's own files go (settings, halls of
// fame, logs; for hosts: screenshots and their own settings), as an
// absolute path; "" when there is none and nothing may be written.  While
// a recording plays, the player's own folder, not the playback's.
std::string machine_player_folder();

// A variable of the host's environment ("" when unset), for hosts.
std::string machine_setting(const std::string& name);

// ------------------------------------------------------------ for the front end
// The session's points so far, ended as a recording file ends them.
std::vector<uint8_t> machine_points();
// A playback is watched from here on, speed times faster than recorded.
void machine_watch(unsigned speed);
// Where the program's DOS folder reads name from (the player folder's copy
// when there is one, else the data folder's).
std::string machine_read_path(const std::string& name);
// Writes bytes as the file at path, whole: beside it first, flushed to the
// disk, then renamed over it.  False with errno set, path as it was.
bool machine_save(const std::string& path, const std::vector<uint8_t>& bytes);
bool machine_save(const std::string& path, const void* bytes, size_t size);
// The program returned from its entry: it ends as dos_exit(status) ends it.
[[noreturn]] void machine_exit(int status);

// The numbers of a recording, as the points and the recording file keep
// them: unsigned LEB128, and zigzag for signed ones (0, -1, 1, -2, ...).
void varint_put(std::vector<uint8_t>* out, uint64_t v);
inline void zigzag_put(std::vector<uint8_t>* out, int64_t v) {
  varint_put(out, (uint64_t(v) << 1) ^ uint64_t(v >> 63));
}
// Reads at *pos; false when the bytes end first or the number is too long.
bool varint_get(const std::vector<uint8_t>& in, size_t* pos, uint64_t* v);
inline bool zigzag_get(const std::vector<uint8_t>& in, size_t* pos, int64_t* v) {
  uint64_t u;
  if (!varint_get(in, pos, &u)) return false;
  *v = int64_t(u >> 1) ^ -int64_t(u & 1);
  return true;
}

// Whether the points of a recording (as machine_points ends them) are such
// as a session makes, before any of them plays: each point of a kind the
// machine has (the start first, and only there), its items what a host
// hands over, its value within what
// the host's clock gives (a wait ends at most a second late on the real
// clock, never late on the virtual one), and no more than max_points of
// them in all, the empty ones counted.  False with the reason in *why.
bool points_plausible(const std::vector<uint8_t>& points, bool virtual_clock,
                      uint64_t max_points, std::string* why);

// ------------------------------------------------------------ messages
// Words from outside as a message shows them on a terminal (a file's name,
// what a file says): control characters, and bytes that are not UTF-8, as
// \xNN; everything else, printable ASCII and UTF-8 text, as it is.
std::string printable(const std::string& s);
