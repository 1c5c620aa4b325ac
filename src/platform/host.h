// SPDX-License-Identifier: GPL-3.0-or-later
// host.h -- what a front end provides to the virtual PC.
//
// A host is a const struct of function pointers (like a sound module table):
// the machine calls them, never the other way round, except for the input
// functions of machine.h, which a host calls from inside poll or wait.
// The hosts are headless (tests, virtual clock, input script), SDL2
// (people, real clock) and the web page; each is a folder of host/, and
// what they share to draw the screen is host/render.h.  Times are machine
// times: clocks of the 1193182 Hz timer since boot (see clock_deadline for
// the real clock).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// The screen's cells, the unit of HostFrame::changed: in mode 13h the
// display driver's 16x8 pixels (20 across), in text mode one character
// (8x16 pixels of the drawn screen, 80 across); 25 rows in both.
constexpr int CELL_ROWS = 25;
constexpr int cell_cols(bool text) { return text ? 80 : 20; }
constexpr int cell_w(bool text) { return text ? 8 : 16; }
constexpr int cell_h(bool text) { return text ? 16 : 8; }

// One picture of the screen as the machine shows it.
struct HostFrame {
  bool text = false;               // 80x25 text mode, else 320x200x256
  const uint8_t* pixels = nullptr; // mode 13h: 64000 palette indices
  const uint8_t* dac = nullptr;    // 256 x (r, g, b), 6 bits each
  const uint8_t* cells = nullptr;  // text: 80x25 x (character, attribute)
  int cursor_col = 0, cursor_row = 0;  // text cursor, 0-based
  int cursor_start = 6, cursor_end = 7;  // scan lines of an 8-line cell
  bool cursor_visible = true;      // shape allows it and the blink phase shows it
  bool blink_visible = true;       // blinking characters are shown now
  bool blink_enabled = true;       // attribute bit 7 blinks (else bright background)
  int mouse_col = -1, mouse_row = -1;  // text cell of the driver's pointer, or -1
  // One byte a cell (above), row by row, not 0 where the screen looks
  // different from the frame presented before; null when all of it may
  // (the first frame, a mode switch, a palette change).
  const uint8_t* changed = nullptr;
};

struct Host {
  const char* name;
  // True: the machine keeps a virtual clock that moves only at waits.
  bool virtual_clock;
  // True: the keyboard repeats held keys itself (the host sends no repeats).
  bool machine_typematic;

  // Called by machine_boot after every device is reset.  Returns 0, or the
  // exit status the program should end with; then *why holds one line.
  int (*start)(std::string* why);
  // Called by dos_exit last, after the final text screen went to stdout.
  void (*stop)();
  // Called at interrupt points (no more often than every few milliseconds
  // on the real clock) and after every wait: hands pending host input to
  // the machine through machine_key, machine_mouse_move, ...
  void (*poll)();
  // Called when the program waits.  Real clock: sleep until machine time
  // `until` or until input arrives.  Virtual clock: return the time to
  // advance to (until, or earlier when the host has input due then).
  uint64_t (*wait)(uint64_t until);
  // Called at a wait when the screen or palette changed, at most once per
  // display refresh.  May be null.
  void (*present)(const HostFrame& frame);
  // Called with the sound output: mono, signed 16-bit, AUDIO_RATE samples a
  // second of machine time, in order and without gaps.  Returns false when
  // the host takes no sound at all (then it is not called again).  May be null.
  bool (*audio)(const int16_t* samples, size_t count);
  // How long the sound may wait in the machine before it is handed on, in
  // milliseconds.  0: every few milliseconds, for a host whose queue ahead
  // of its output is short; a host that keeps a longer queue lets the
  // machine sleep through those hand-overs and take them at its next wake.
  int audio_late_ms = 0;
};

constexpr int AUDIO_RATE = 48000;

const Host* host_headless();
// Defined by the SDL front end (src/platform/host/sdl/), linked into the program only.
const Host* host_sdl();
// Defined by the web front end (src/platform/host/web/): the browser's page,
// or null where the program runs without one (Node).
const Host* host_web();

// Real clock: the host's steady clock time at which the machine reaches t.
std::chrono::steady_clock::time_point clock_deadline(uint64_t t);

// The frame the machine shows now (for shots and for hosts that draw on
// their own schedule).
HostFrame machine_frame();

