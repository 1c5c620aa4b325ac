// SPDX-License-Identifier: GPL-3.0-or-later
// program.cpp -- the program's start: the command line and the settings
// checked, the host chosen, the data and player folders found, a recording
// to play read and checked, the machine booted for the session, and the
// program run on it.
#include "platform/frontend/program.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/frontend/folders.h"
#include "platform/frontend/options.h"
#include "platform/frontend/recfile.h"
#include "platform/frontend/recording.h"
#include "platform/frontend/session.h"
#include "platform/frontend/settings.h"
#include "platform/host.h"
#include "platform/machine.h"

extern char** environ;

namespace {

// The environment of the host process, as a map.
Environment host_environment() {
  Environment env;
  for (char** e = environ; e && *e; e++) {
    std::string s = *e;
    size_t eq = s.find('=');
    if (eq != std::string::npos) env[s.substr(0, eq)] = s.substr(eq + 1);
  }
  return env;
}

// Reads and checks the recording to play, and sets up its folders: the
// data folder found as for any start (the digest of its files must be the
// recording's), and for the player folder --home, else a folder made for
// the playback alone.
bool playback_prepare(const std::string& path, const Folders& folders, const std::string& home,
                      RecordingFile* r, SessionConfig* cfg, std::string* why) {
  std::string file;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      uint64_t(st.st_size) > RECFILE_MAX_FILE) {
    *why = "it is too big to be a recording";
    return false;
  }
  if (!rec_read_file(path, RECFILE_MAX_FILE, &file)) {
    *why = "it cannot be read";
    return false;
  }
  bool ok = recfile_unpack(reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                           cfg->version, r, why);
  std::string().swap(file);  // the file's bytes are not needed while it plays
  if (!ok) return false;
  std::string data = folders.data;
  Digest here = rec_data_digest(
      cfg->data_files, [&](const std::string& n) { return data.empty() ? n : data + "/" + n; });
  if (here != r->data) {
    *why = "it was recorded with other data files";
    return false;
  }
  cfg->player_ok = true;
  if (!home.empty()) {
    cfg->player_folder = folders_absolute(home);
    return true;
  }
  std::string folder = folders_temporary() + "/fizzpop-play-XXXXXX";
  if (!::mkdtemp(folder.data())) {
    *why = "cannot make a folder to play it in (" + std::string(std::strerror(errno)) + ")";
    return false;
  }
  cfg->player_folder = folder;
  cfg->play_folder_own = true;
  return true;
}

}  // namespace

int program_main(int argc, char** argv, const Host* sdl, void (*entry)(),
                 const ProgramInfo* program) {
  SessionConfig cfg;
  cfg.env = host_environment();
  const char* name = program ? program->name : "fizzpop";
  if (program) {
    CommandLine cl =
        options_read(*program, std::vector<std::string>(argv + (argc > 0), argv + argc), cfg.env);
    if (cl.status >= 0) {
      std::fputs(cl.out.c_str(), stdout);
      std::fputs(cl.err.c_str(), stderr);
      return cl.status;
    }
    cfg.env = cl.env;
  } else if (std::string bad = options_check_settings(name, cfg.env); !bad.empty()) {
    std::fputs(bad.c_str(), stderr);
    return 2;
  }
  cfg.signals = true;
  char exe[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  cfg.argv0 = n > 0 ? std::string(exe, size_t(n)) : (argc > 0 ? argv[0] : name);
  auto setting = [&](const char* key) {
    auto it = cfg.env.find(key);
    return it == cfg.env.end() ? std::string() : it->second;
  };
  std::string choice = setting("FIZZPOP_HOST");
  if (choice.empty()) choice = setting("FIZZPOP_SCRIPT").empty() ? "sdl" : "headless";
  if (choice == "headless") {
    cfg.host = host_headless();
  } else if (sdl) {
    cfg.host = sdl;
  } else {
    std::fprintf(stderr, "%s: this program has no window; FIZZPOP_HOST=headless runs it\n", name);
    return 2;
  }
  Folders folders;
  if (program) folders = folders_find(*program, cfg.env, cfg.argv0);
  cfg.data_folder = folders.data;
  cfg.player_folder = folders.player;
  cfg.player_ok = folders.player_ok;
  if (!folders.found) cfg.exit_note = printable(folders_not_found(*program, folders));
  RecordingFile recording;
  if (program) {
    cfg.version = program->version;
    for (const char* const* f = program->data_files; f && *f; f++) cfg.data_files.push_back(*f);
    std::string play = setting("FIZZPOP_PLAY");
    cfg.record_file = setting("FIZZPOP_RECORD");
    cfg.record = play.empty();
    if (!play.empty()) {
      std::string why;
      if (!cfg.record_file.empty())
        why = "--record and --play do not go together";
      else if (!folders.found)
        why = folders_not_found(*program, folders).substr(std::strlen(name) + 2);
      else if (!playback_prepare(play, folders, setting("FIZZPOP_HOME"), &recording, &cfg, &why))
        why = "cannot play " + play + ": " + why;
      if (!why.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, printable(why).c_str());
        return 2;
      }
      cfg.play = &recording;
      // The window's settings and screenshots go to the player's own
      // folder, where there is one: a playback makes none.
      folders.make_player = false;
      if (folders.player_ok && folders_prepare(*program, &folders).empty())
        cfg.host_folder = folders_absolute(folders.player);
      cfg.speed = unsigned(settings_number(cfg.env, "FIZZPOP_SPEED"));
    }
  }
  std::string why;
  int status = session_boot(cfg, &why);
  if (status != 0) {
    std::fprintf(stderr, "%s: %s\n", name, printable(why).c_str());
    rec_finish(status);
    return status;
  }
  // Only a program that really starts makes its player folder.
  if (program && folders.found && !cfg.play) {
    std::string problem = folders_prepare(*program, &folders);
    if (!problem.empty()) std::fprintf(stderr, "%s\n", printable(problem).c_str());
  }
  rec_watch_from_start();
  entry();
  machine_exit(0);
}
