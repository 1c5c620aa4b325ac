// SPDX-License-Identifier: GPL-3.0-or-later
// folders.h -- where a program's files are: the data folder it reads and
// the player folder its own files go to; and the host's folders as the
// front end names them.
//
// Called by program_main before the machine boots (the overlay of
// dos/overlay.cpp then joins the two), by session.cpp, and by the tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/frontend/program.h"

struct Folders {
  std::string data;                   // "" is the current folder
  std::string player;                 // "" is the current folder
  bool player_ok = true;              // false: there is no player folder at all
  bool make_player = false;           // the default player folder: made when missing
  bool found = true;                  // some folder holds the data
  std::vector<std::string> searched;  // the folders looked in, in order
  std::string problem;                // why there is no player folder
};

// The data folder: FIZZPOP_DATA (set by --data), else the current folder
// when it holds program.data_file, else share/games/NAME beside the folder
// of the program's own games folder (an install, wherever it was moved), else
// data/ beside the program (a build tree).  The player folder: FIZZPOP_HOME
// (set by --home), else the current folder when the data is there (the
// way the game always ran), else $XDG_DATA_HOME/NAME, else
// $HOME/.local/share/NAME.  exe is the program's own absolute path.
// Looks only; makes nothing.
Folders folders_find(const ProgramInfo& program, const std::map<std::string, std::string>& env,
                     const std::string& exe);

// Makes the default player folder when it is missing and checks that the
// player folder can be written.  "" when it can, else one line saying what
// will not be saved.
std::string folders_prepare(const ProgramInfo& program, Folders* f);

// The line for standard error when no folder holds the data.
std::string folders_not_found(const ProgramInfo& program, const Folders& f);

// A path as an absolute one, against the current folder ("" is the current
// folder itself).
std::string folders_absolute(const std::string& path);
// The host's folder for temporary files: TMPDIR, else /tmp.
std::string folders_temporary();
