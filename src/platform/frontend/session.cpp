// SPDX-License-Identifier: GPL-3.0-or-later
// session.cpp -- the machine for a session of the program: its settings
// read from the environment, and the recording of the session or the
// playback of a recording set up around it.
#include "platform/frontend/session.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "platform/frontend/folders.h"
#include "platform/frontend/recfile.h"
#include "platform/frontend/recording.h"
#include "platform/frontend/settings.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace {

// The last name of a path ("" when that is no file's name).
std::string last_name(const std::string& path) {
  std::string last = path.substr(path.rfind('/') + 1);
  return last == "." || last == ".." ? "" : last;
}

// The host's time zone (TZ, else the system's), which a playback takes.
std::string host_tz() {
  if (const char* tz = std::getenv("TZ")) return tz;
  char link[4096];
  ssize_t n = ::readlink("/etc/localtime", link, sizeof link - 1);
  if (n > 0) {
    std::string s(link, size_t(n));
    size_t at = s.find("zoneinfo/");
    if (at != std::string::npos) return s.substr(at + 9);
  }
  return "UTC0";
}

std::string recorded(const RecordingFile& r, const std::string& key) {
  auto it = r.machine.find(key);
  return it == r.machine.end() ? "" : it->second;
}

// The machine as it is set up, as a recording keeps it: everything a
// playback must set up the same way, and no more (a file the machine
// writes to is kept by its last name only, for the playback's own folder).
std::map<std::string, std::string> as_recorded(const Environment& settings, const MachineSetup& m) {
  std::map<std::string, std::string> r;
  r["FIZZPOP_EPOCH"] = std::to_string(m.epoch);
  r["FIZZPOP_MAXTICKS"] = std::to_string(m.max_ticks);
  r["FIZZPOP_CONV_KB"] = std::to_string(m.conv_kb);
  r["FIZZPOP_EMS_PAGES"] = std::to_string(m.ems_pages);
  r["FIZZPOP_EMS_VERSION"] = m.ems_version;
  r["FIZZPOP_MOUSE"] = m.mouse ? "1" : "0";
  r["FIZZPOP_SB"] = m.sound_card ? "1" : "0";
  if (settings.count("BLASTER")) r["BLASTER"] = settings.at("BLASTER");
  for (const std::string& key : settings_machine_files()) {
    std::string file = settings_text(settings, key);
    if (!file.empty()) r[key] = last_name(file);
  }
  r["TZ"] = host_tz();
  r["clock"] = m.virtual_clock ? "virtual" : "real";
  r["presents"] = m.presents ? "1" : "0";
  r["typematic"] = m.typematic ? "1" : "0";
  r["spins"] = std::to_string(m.spin_rules);
  r["argv0"] = m.argv0;
  return r;
}

}  // namespace

int session_boot(const SessionConfig& cfg, std::string* why) {
  Environment settings = cfg.env;
  MachineSetup m;
  m.host = cfg.host;
  m.virtual_clock = !cfg.host || cfg.host->virtual_clock;
  m.presents = cfg.host && cfg.host->present;
  m.typematic = cfg.host && cfg.host->machine_typematic;
  m.env = settings;
  m.argv0 = cfg.argv0;
  if (cfg.play) {
    // The recorded machine, whatever shows it; the program's environment is
    // what it asked of it then.  The player's own tick limit stops the
    // playback, and it never runs much longer than its session did.
    const RecordingFile& r = *cfg.play;
    auto limit = settings.find("FIZZPOP_MAXTICKS");
    if (limit != settings.end() && !limit->second.empty())
      m.play_stop = uint64_t(settings_number(settings, "FIZZPOP_MAXTICKS"));
    m.play_overrun = recfile_play_ticks(r);
    for (const std::string& key : settings_machine()) settings.erase(key);
    for (const std::string& key : settings_machine())
      if (r.machine.count(key)) settings[key] = recorded(r, key);
    // The machine's own files go into the playback's folder, whatever the
    // recording says.
    for (const std::string& key : settings_machine_files()) {
      if (!settings.count(key)) continue;
      settings[key] = last_name(settings[key]);
      if (settings[key].empty()) settings[key] = key.substr(8) + ".out";
    }
    m.virtual_clock = recorded(r, "clock") != "real";
    m.presents = recorded(r, "presents") == "1";
    m.typematic = recorded(r, "typematic") == "1";
    // Sessions recorded before the spin rules were named kept the first ones.
    m.spin_rules = recorded(r, "spins") == "2" ? 2 : 1;
    m.argv0 = recorded(r, "argv0");
    m.env.clear();
    for (const Found& f : r.env)
      if (f.value) m.env[f.name] = *f.value;
    ::setenv("TZ", recorded(r, "TZ").c_str(), 1);
    ::tzset();
  } else if (settings_text(settings, "FIZZPOP_SB") != "0" && !settings.count("BLASTER")) {
    // A DOS machine with the card names it in its start-up files.
    settings["BLASTER"] = settings_text(settings, "BLASTER");
    m.env["BLASTER"] = settings["BLASTER"];
  }
  m.epoch = settings_number(settings, "FIZZPOP_EPOCH", int64_t(std::time(nullptr)));
  m.max_ticks = m.virtual_clock || cfg.play ? uint64_t(settings_number(settings, "FIZZPOP_MAXTICKS")) : 0;
  m.conv_kb = uint32_t(settings_number(settings, "FIZZPOP_CONV_KB"));
  m.ems_pages = uint32_t(settings_number(settings, "FIZZPOP_EMS_PAGES"));
  m.ems_version = settings_text(settings, "FIZZPOP_EMS_VERSION");
  m.mouse = settings_text(settings, "FIZZPOP_MOUSE") != "0";
  m.sound_card = settings_text(settings, "FIZZPOP_SB") != "0";
  m.blaster = settings.count("BLASTER") ? settings.at("BLASTER") : "";
  m.printer = settings_text(settings, "FIZZPOP_PRINTER");
  for (int i = 0; i < 4; i++) m.com[i] = settings_text(settings, "FIZZPOP_COM" + std::to_string(i + 1));
  m.settings = settings;
  m.data_folder = cfg.data_folder;
  m.player_folder = cfg.player_folder;
  m.player_ok = cfg.player_ok;
  m.player_path = cfg.player_ok ? folders_absolute(cfg.player_folder) : "";
  m.host_folder = cfg.host_folder;
  m.tmp_folder = folders_temporary();
  m.exit_note = cfg.exit_note;
  m.trap_exit = cfg.trap_exit;
  m.signals = cfg.signals;

  rec_reset();
  RecordingSetup setup;
  setup.version = cfg.version;
  setup.data_files = cfg.data_files;
  setup.speed = cfg.speed;
  if (cfg.play) {
    if (!rec_play(setup, *cfg.play, m.player_path, cfg.play_folder_own, why)) return 2;
    m.recorder = rec_recorder();
    m.play = &cfg.play->stream;
  } else if (cfg.record) {
    setup.machine = as_recorded(settings, m);
    setup.record = cfg.record_file;
    if (cfg.player_ok) setup.replays = m.player_path + "/replays";
    rec_record(setup);
    m.recorder = rec_recorder();
    m.record = true;
  }
  int status = machine_boot(m, why);
  // The data files as the program's folder reads them.
  if (cfg.record) rec_data(rec_data_digest(cfg.data_files, machine_read_path));
  return status;
}
