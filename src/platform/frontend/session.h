// SPDX-License-Identifier: GPL-3.0-or-later
// session.h -- booting the machine for a session of a program: the
// machine's settings read from the environment, the session recorded or a
// recording played back.
//
// Called by program_main (program.cpp), by the test fixture in
// tests/support/machine.h, by tests, benchmarks and fuzz targets.
#pragma once

#include <map>
#include <string>
#include <vector>

struct Host;
struct RecordingFile;

// How to boot: the host, the environment (the FIZZPOP_* settings are read
// from it too, settings.h) and the program's path.
struct SessionConfig {
  const Host* host = nullptr;
  std::map<std::string, std::string> env;
  std::string argv0 = "FIZZPOP.EXE";
  // The data folder and the player folder over it (see overlay_reset in
  // dos/kernel.h); "" is the current folder.  player_ok false: no player folder.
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

// Reads the machine's settings, sets up the recording or the playback and
// boots the machine (machine_boot).  Returns 0, or the exit status to end
// with when it cannot start (a one-line reason is in *why).
int session_boot(const SessionConfig& cfg, std::string* why);
