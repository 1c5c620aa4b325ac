// SPDX-License-Identifier: GPL-3.0-or-later
// recording.h -- the session's recorder: setting up a session's recording
// or a recording's playback, the replays the halls of fame keep, and the
// playback's own folder.
//
// Called by session_boot (session.cpp), which starts one or the other for
// the program, and by the tests.  The machine keeps the points of the
// session itself (machine_points) and tells the recorder the rest through
// the table of hooks rec_recorder gives (Recorder, machine.h); the file is
// in recfile.h.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/frontend/recfile.h"

struct Recorder;

struct RecordingSetup {
  std::string version;  // the program's
  std::vector<std::string>
      data_files;  // its data files, which a playback reads from the data folder
  std::map<std::string, std::string> machine;  // the machine's settings, as the file keeps them
  std::string record;   // recording: the file the whole session goes to at its end ("" none)
  std::string replays;  // recording: the folder of the hall of fame's replays ("" none)
  unsigned speed = 1;   // playing: how many times faster than recorded a watched playback runs
};

// No recording: the machine runs as it is told (the tests' machines).
void rec_reset();
// Records the session from here.
void rec_record(const RecordingSetup& setup);
// The digest of the data files a recording names.
void rec_data(const Digest& data);
// Plays file from here (read in place: it lives as long as the playback),
// in the player folder given (made for the playback when own, and then
// removed at its end), into which the recording's player files are put
// first.  False with the reason in *why.
bool rec_play(const RecordingSetup& setup, const RecordingFile& file, const std::string& folder,
              bool own, std::string* why);
// A playback of a whole session is watched from its start.
void rec_watch_from_start();
// The hooks the machine calls (machine.h).
const Recorder* rec_recorder();
// The program ends: a recording is written, a playback's own folder
// removed.  Called through the recorder by dos_exit, and by the program's
// start when the machine cannot start.
void rec_finish(int status);

// The digest of the data files named, each read from where(name).
Digest rec_data_digest(const std::vector<std::string>& names,
                       const std::function<std::string(const std::string&)>& where);
// A regular file's bytes, up to max of them (a FIFO or a device under its
// name is never waited on); false when it cannot be read or is longer.
bool rec_read_file(const std::string& path, size_t max, std::string* bytes);
