// SPDX-License-Identifier: GPL-3.0-or-later
// program.h -- the program's start: its command line, the host it runs on,
// its folders and its recording or playback, then the machine booted and
// the program run on it.
//
// Called by src/main.cpp (program_main) and by the small programs of the
// tests and benchmarks.
#pragma once

struct Host;

// What a program tells the machine about itself.
struct ProgramInfo {
  const char* name = "fizzpop";  // in messages, usage and --version
  const char* version = "";
  const char* summary = "";  // the line under the usage line of --help
  // A file that the program's data folder always holds: the folders are
  // searched for it (folders.h).  Null: the program has no data folder and
  // runs in its current folder.
  const char* data_file = nullptr;
  // Every file of the data folder, null-terminated (null: none).  A
  // recording names their digest, and its playback reads only them from
  // the data folder.
  const char* const* data_files = nullptr;
};

// Boots with the host chosen by FIZZPOP_HOST / FIZZPOP_SCRIPT, runs entry,
// and ends through dos_exit(0) if entry returns.  sdl may be null.  With
// program, the command line is the program's options (options.h); without
// it the arguments are the caller's own.  Either way a malformed FIZZPOP_*
// setting ends the run with status 2 before anything starts.
int program_main(int argc, char** argv, const Host* sdl, void (*entry)(),
                 const ProgramInfo* program = nullptr);
