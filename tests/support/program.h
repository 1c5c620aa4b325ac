// SPDX-License-Identifier: GPL-3.0-or-later
// program.h -- one of our programs run the way a player or a script runs
// it: a process of its own, headless, in a folder of its own, with an input
// script; and what it leaves behind read back.
//
//   copy_game_data(dir() + "/game");
//   Outcome r = run_program({.exe = FIZZPOP_EXE,
//                            .folder = dir() + "/game",
//                            .script = "wait 130\nkey esc\nkey y\n",
//                            .script_file = dir() + "/input.script",
//                            .vars = {{"FIZZPOP_EPOCH", "946728000"}, {"TZ", "UTC"}},
//                            .output = dir() + "/stdout"});
//   EXPECT_EQ(r.status, 0) << r.out;
//
// The program's environment is PATH and the variables given, nothing else,
// so a run does not depend on the shell the tests were started from.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Every field has a default, so a call names only the ones it sets.
struct Program {
  std::string exe = {};          // the program's file
  std::vector<std::string> args = {};  // its arguments after argument zero
  std::string folder = {};       // its current folder; made when missing
  std::string script = {};       // the input script, written to script_file and
  std::string script_file = {};  // named in FIZZPOP_SCRIPT (none when this is empty)
  std::map<std::string, std::string> vars = {};  // its environment besides PATH
  std::string output = {};  // the file that receives standard output, and
  std::string errors = {};  // standard error unless this names a file of its own
  bool peak = false;        // measure its largest resident size (Outcome::peak_kb)
};

struct Outcome {
  int status = -1;               // the exit status; -1 when it did not exit
  std::string out;               // what it left in the output file
  std::vector<std::string> log;  // the debug log (debug.out in its folder), a line each
  long peak_kb = 0;              // its largest resident size in KiB, when measured
};

Outcome run_program(const Program& program);

// Copies the game's data files into folder, which is made when missing:
// all of them, or only those named.  Files already there are kept, so a
// test can put a file of its own in their place.
void copy_game_data(const std::string& folder, const std::vector<std::string>& names = {});
// The names of the game's data files, as the build's list has them: the
// files mkdata made, whatever else the data folder holds.
std::vector<std::string> game_data_files();

// A file's bytes; empty when it cannot be read.
std::string slurp(const std::string& path);

// The lines of a text, without their LF or CR LF.
std::vector<std::string> lines_of(const std::string& text);

// A PNG shot as 0xRRGGBB per pixel, row by row.  No pixels and a size of
// 0 x 0 when it cannot be read.
struct Shot {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

Shot read_shot(const std::string& path);

// Script pieces for the game.
// The title screen ready for keys: the logo, start-up and the title's fade-in.
inline constexpr const char* TITLE_READY = "wait 130\n";
// A player who holds the button and sweeps the mouse from one side to the
// other and back, a little under a second each way.
std::string sweeping(int seconds);
