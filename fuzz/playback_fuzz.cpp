// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a recording to play: a file the reader takes is played
// headless against the game itself, with the game's data, in a folder made
// for it, for 400 ticks at most.  The playback ends with the recording, out
// of step with it (status 2) or where the game ends itself, with nothing
// but the fatal exits a machine short of memory may give; and its folder
// is gone at the end.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_machine.h"
#include "platform/frontend/recfile.h"
#include "platform/frontend/recording.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "recording_mutator.h"
#include "support/modules.h"

void GameMain();

namespace {

RecordingFile recording;  // what plays: it lives as long as the playback

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_machine_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RecordingFile head;
  std::string version =
      recfile_peek(std::vector<uint8_t>(data, data + size), &head) ? head.version : "";
  std::string why;
  if (!recfile_unpack(data, size, version, &recording, &why)) return 0;

  std::string folder = fuzz_folder() + "/play-XXXXXX";
  if (!mkdtemp(folder.data())) abort();
  SessionConfig cfg;
  cfg.host = host_headless();
  cfg.trap_exit = true;
  cfg.env = {{"FIZZPOP_MAXTICKS", "400"}};
  cfg.data_folder = FIZZPOP_FUZZ_DATA;
  cfg.player_folder = folder;
  cfg.play = &recording;
  cfg.play_folder_own = true;
  cfg.version = version;
  cfg.data_files = {"zemo.lcr", "fptitle.lcr", "fpplay.lcr", "fp.gsk",
                    "fp.gso",   "fpsfx.dbk",   "fpsfx.dbo",  "readme.txt"};
  int status = session_boot(cfg, &why);
  if (status != 0) {
    rec_finish(status);
    // Only a player file that cannot be put into the folder stops it here.
    if (status != 2 || why.rfind("cannot put the recording's ", 0) != 0) abort();
  } else {
    modules_reset();
    fuzz_run(
        [] {
          rec_watch_from_start();
          GameMain();
          machine_exit(0);
        },
        {0, 1, 2, 10});
  }
  if (std::filesystem::exists(folder)) abort();
  return 0;
}
