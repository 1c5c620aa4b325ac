// machine.h -- booting the virtual PC and feeding it from a host.
//
// Called by src/main.cpp (machine_main), by the host front ends (the input
// functions below, the screen and audio they show) and by the test fixture
// in tests/support/machine.h.  Game code uses dos.h only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/frontend/options.h"

struct Host;
struct RecordingFile;

// How to boot: the host, the machine's DOS environment (FIZZPOP_* settings
// are read from it too) and the program's path.
struct MachineConfig {
  const Host* host = nullptr;
  std::map<std::string, std::string> env;
  std::string argv0 = "FIZZPOP.EXE";
  // The data folder and the player folder over it (see overlay_reset in
  // core/core.h); "" is the current folder.  player_ok false: no player folder.
  std::string data_folder, player_folder;
  bool player_ok = true;
  // Printed on standard error after the final text screen at exit.
  std::string exit_note;
  bool trap_exit = false;  // dos_exit throws DosExit instead of ending the process
  bool signals = false;    // SIGTERM, SIGINT and SIGHUP request a close
  // The session recording (recording.h): with record set the session is
  // recorded (to record_file at its end, when that is not "", and each game
  // that enters a hall of fame into the player folder's replays/); with
  // play set, that recording is played in the player folder, speed times
  // faster than recorded when it is watched.
  bool record = false;
  std::string record_file;
  const RecordingFile* play = nullptr;
  bool play_folder_own = false;  // the player folder was made for the playback: removed at its end
  // Where the host keeps its own files (window settings, screenshots): ""
  // the player folder.  A playback's is the player's own folder.
  std::string host_folder;
  unsigned speed = 1;
  std::string version;                  // the program's, which a recording names
  std::vector<std::string> data_files;  // its data files, whose digest a recording names
};

// Resets every device and service, then starts the host.  Returns 0, or
// the exit status to end with when the host cannot start (a one-line reason
// is in *why).
int machine_boot(const MachineConfig& cfg, std::string* why);
// Boots with the host chosen by FIZZPOP_HOST / FIZZPOP_SCRIPT, runs entry,
// and ends through dos_exit(0) if entry returns.  sdl may be null.  With
// program, the command line is the program's options (options.h); without
// it the arguments are the caller's own.  Either way a malformed FIZZPOP_*
// setting ends the run with status 2 before anything starts.
int machine_main(int argc, char** argv, const Host* sdl, void (*entry)(),
                 const ProgramInfo* program = nullptr);

// The environment of the host process, as a map.
std::map<std::string, std::string> host_environment();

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
// Whether input the host handed over needs the program now (a key, a
// close): a host that sleeps in a wait wakes for that only.
bool machine_input_waiting();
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

// A setting of the machine's environment ("" when unset), for hosts.
std::string machine_setting(const std::string& name);
