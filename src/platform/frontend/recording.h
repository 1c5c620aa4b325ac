// recording.h -- setting up a session's recording or a recording's
// playback.
//
// Called by machine_boot (machine.cpp), which starts one or the other for
// the program, and by the tests.  The points of a session and the hooks of
// the devices and services are in core/core.h; the file in recfile.h.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/frontend/recfile.h"

struct RecordingSetup {
  std::string version;  // the program's
  std::vector<std::string>
      data_files;    // its data files, which a playback reads from the data folder
  Digest data = {};  // their digest
  std::map<std::string, std::string> machine;  // the machine's settings, as the file keeps them
  std::string record;   // recording: the file the whole session goes to at its end ("" none)
  std::string replays;  // recording: the folder of the hall of fame's replays ("" none)
  unsigned speed = 1;   // playing: how many times faster than recorded a watched playback runs
};

// No recording: the machine runs as it is told (the tests' machines).
void rec_reset();
// Records the session from here.
void rec_record(const RecordingSetup& setup);
// Plays file from here, in the player folder given (made for the playback
// when own, and then removed at its end), into which the recording's
// player files are put first.  False with the reason in *why.
bool rec_play(const RecordingSetup& setup, const RecordingFile& file, const std::string& folder,
              bool own, std::string* why);
// A playback of a whole session is watched from its start.
void rec_watch_from_start();
// The recording so far (its start; its stream up to the last point that
// was not empty).
const RecordingFile& rec_so_far();

// The digest of the data files named, each read from where(name).
Digest rec_data_digest(const std::vector<std::string>& names,
                       const std::function<std::string(const std::string&)>& where);
// The host's time zone (TZ, else the system's), which a playback takes.
std::string machine_tz();
