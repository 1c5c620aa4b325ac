// machine.cpp -- booting the virtual PC: every device and service is reset
// here, in one place, for the program and for each test alike.
#include "platform/machine.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/core/core.h"
#include "platform/frontend/folders.h"
#include "platform/host.h"
#include "platform/frontend/recording.h"

extern char** environ;

namespace {

std::map<std::string, std::string> settings;
std::string host_folder;  // see MachineConfig

// A number from the environment, or fallback when unset or malformed.
long long number(const std::string& name, long long fallback, long long lo, long long hi) {
  auto it = settings.find(name);
  if (it == settings.end() || it->second.empty()) return fallback;
  char* end = nullptr;
  long long v = std::strtoll(it->second.c_str(), &end, 10);
  if (*end) return fallback;
  return v < lo ? lo : v > hi ? hi : v;
}

void on_signal(int) { clock_signal(); }

// The last name of a path ("" when that is no file's name).
std::string last_name(const std::string& path) {
  std::string last = path.substr(path.rfind('/') + 1);
  return last == "." || last == ".." ? "" : last;
}

// The machine as it is set up, as a recording keeps it: everything a
// playback must set up the same way, and no more (a file the machine
// writes to is kept by its last name only, for the playback's own folder).
std::map<std::string, std::string> machine_as_set(const MachineConfig& cfg, const ClockKind& kind,
                                                  int64_t epoch, uint64_t max_ticks) {
  std::map<std::string, std::string> m;
  m["FIZZPOP_EPOCH"] = std::to_string(epoch);
  m["FIZZPOP_MAXTICKS"] = std::to_string(max_ticks);
  m["FIZZPOP_CONV_KB"] = std::to_string(number("FIZZPOP_CONV_KB", 560, 0, 600));
  m["FIZZPOP_EMS_PAGES"] = std::to_string(number("FIZZPOP_EMS_PAGES", 256, 0, 2048));
  m["FIZZPOP_EMS_VERSION"] = machine_setting("FIZZPOP_EMS_VERSION");
  m["FIZZPOP_MOUSE"] = machine_setting("FIZZPOP_MOUSE") == "0" ? "0" : "1";
  m["FIZZPOP_SB"] = machine_setting("FIZZPOP_SB") == "0" ? "0" : "1";
  if (settings.count("BLASTER")) m["BLASTER"] = settings["BLASTER"];
  std::string printer = machine_setting("FIZZPOP_PRINTER");
  m["FIZZPOP_PRINTER"] = last_name(printer.empty() ? "printer.out" : printer);
  for (const char* com : {"FIZZPOP_COM1", "FIZZPOP_COM2", "FIZZPOP_COM3", "FIZZPOP_COM4"})
    if (!machine_setting(com).empty()) m[com] = last_name(machine_setting(com));
  m["TZ"] = machine_tz();
  m["clock"] = kind.virtual_clock ? "virtual" : "real";
  m["presents"] = kind.presents ? "1" : "0";
  m["typematic"] = cfg.host && cfg.host->machine_typematic ? "1" : "0";
  m["argv0"] = cfg.argv0;
  return m;
}

// Reads and checks the recording to play, and sets up its folders: the
// data folder found as for any start (the digest of its files must be the
// recording's), and for the player folder --home, else a folder made for
// the playback alone.
bool playback_prepare(const std::string& path, const Folders& folders, const std::string& home,
                      RecordingFile* r, MachineConfig* cfg, std::string* why) {
  std::vector<uint8_t> bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
      bytes.insert(bytes.end(), buf, buf + n);
    bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) {
      *why = "it cannot be read";
      return false;
    }
  } else {
    *why = "it cannot be read";
    return false;
  }
  if (!recfile_unpack(bytes, cfg->version, r, why)) return false;
  std::string data = folders.data;
  Digest here = rec_data_digest(
      cfg->data_files, [&](const std::string& n) { return data.empty() ? n : data + "/" + n; });
  if (here != r->data) {
    *why = "it was recorded with other data files";
    return false;
  }
  cfg->player_ok = true;
  if (!home.empty()) {
    char cwd[PATH_MAX];
    cfg->player_folder =
        home[0] == '/' || !::getcwd(cwd, sizeof cwd) ? home : std::string(cwd) + "/" + home;
    return true;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/fizzpop-play-XXXXXX";
  if (!::mkdtemp(folder.data())) {
    *why = "cannot make a folder to play it in (" + std::string(std::strerror(errno)) + ")";
    return false;
  }
  cfg->player_folder = folder;
  cfg->play_folder_own = true;
  return true;
}

const char* const MACHINE_KEYS[] = {
    "FIZZPOP_EPOCH",       "FIZZPOP_MAXTICKS", "FIZZPOP_CONV_KB", "FIZZPOP_EMS_PAGES",
    "FIZZPOP_EMS_VERSION", "FIZZPOP_MOUSE",    "FIZZPOP_SB",      "BLASTER",
    "FIZZPOP_PRINTER",     "FIZZPOP_COM1",     "FIZZPOP_COM2",    "FIZZPOP_COM3",
    "FIZZPOP_COM4",
};

std::string recorded(const RecordingFile& r, const char* key) {
  auto it = r.machine.find(key);
  return it == r.machine.end() ? "" : it->second;
}

// The machine's own words in low memory: equipment, memory size.
void bios_data_area() {
  mem_wr16(BDA_EQUIPMENT, 0x0026);  // VGA in colour mode, mouse port, no floppy
  mem_wr16(BDA_MEMORY_KB, 640);
}

const char* const cp437_high[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};
const char* const cp437_low[32] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
};

}  // namespace

std::map<std::string, std::string> host_environment() {
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; e++) {
    std::string s = *e;
    size_t eq = s.find('=');
    if (eq != std::string::npos) env[s.substr(0, eq)] = s.substr(eq + 1);
  }
  return env;
}

std::string machine_player_folder() {
  return host_folder.empty() ? overlay_player_path() : host_folder;
}

std::string machine_setting(const std::string& name) {
  auto it = settings.find(name);
  return it == settings.end() ? "" : it->second;
}

std::string cp437_to_utf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x80) out += cp437_high[c - 0x80];
    else if (c < 0x20) out += cp437_low[c];
    else if (c == 0x7F) out += "⌂";
    else out += char(c);
  }
  return out;
}

int machine_boot(const MachineConfig& cfg, std::string* why) {
  settings = cfg.env;
  ClockKind kind{!cfg.host || cfg.host->virtual_clock, cfg.host && cfg.host->present};
  std::map<std::string, std::string> dos_env = settings;
  std::string argv0 = cfg.argv0;
  bool typematic = cfg.host && cfg.host->machine_typematic;
  if (cfg.play) {
    // The recorded machine, whatever shows it; the program's environment is
    // what it asked of it then.
    const RecordingFile& r = *cfg.play;
    for (const char* key : MACHINE_KEYS) settings.erase(key);
    for (const char* key : MACHINE_KEYS)
      if (r.machine.count(key)) settings[key] = recorded(r, key);
    // The machine's own files go into the playback's folder, whatever the
    // recording says.
    for (const char* key :
         {"FIZZPOP_PRINTER", "FIZZPOP_COM1", "FIZZPOP_COM2", "FIZZPOP_COM3", "FIZZPOP_COM4"}) {
      if (!settings.count(key)) continue;
      settings[key] = last_name(settings[key]);
      if (settings[key].empty()) settings[key] = std::string(key + 8) + ".out";
    }
    kind = ClockKind{recorded(r, "clock") != "real", recorded(r, "presents") == "1"};
    typematic = recorded(r, "typematic") == "1";
    argv0 = recorded(r, "argv0");
    dos_env.clear();
    for (const Found& f : r.env)
      if (f.value) dos_env[f.name] = *f.value;
    dos_env["FIZZPOP_PRINTER"] = settings["FIZZPOP_PRINTER"];
    ::setenv("TZ", recorded(r, "TZ").c_str(), 1);
    ::tzset();
  } else if (machine_setting("FIZZPOP_SB") != "0" && !settings.count("BLASTER")) {
    // A DOS machine with the card names it in its start-up files.
    settings["BLASTER"] = "A220 I5 D1 T3";
    dos_env["BLASTER"] = settings["BLASTER"];
  }
  int64_t epoch = number("FIZZPOP_EPOCH", int64_t(std::time(nullptr)), 0, INT32_MAX);
  uint64_t max_ticks = kind.virtual_clock || cfg.play
                           ? uint64_t(number("FIZZPOP_MAXTICKS", 100000, 0, LLONG_MAX))
                           : 0;

  rec_reset();
  overlay_reset(cfg.data_folder, cfg.player_folder, cfg.player_ok);
  host_folder = cfg.host_folder;
  RecordingSetup setup;
  setup.version = cfg.version;
  setup.data_files = cfg.data_files;
  setup.speed = cfg.speed;
  if (cfg.play) {
    if (!rec_play(setup, *cfg.play, overlay_player_path(), cfg.play_folder_own, why)) return 2;
  } else if (cfg.record) {
    setup.data =
        rec_data_digest(cfg.data_files, [](const std::string& n) { return overlay_read(n); });
    setup.machine = machine_as_set(cfg, kind, epoch, max_ticks);
    setup.record = cfg.record_file;
    if (cfg.player_ok) setup.replays = overlay_player_path() + "/replays";
    rec_record(setup);
  }
  mem_reset();
  ports_reset();
  vectors_reset();
  pic_reset();
  clock_reset(cfg.host, kind, epoch, max_ticks);
  heap_reset(uint32_t(number("FIZZPOP_CONV_KB", 560, 0, 600)));
  files_reset();
  runtime_configure(dos_env, argv0, cfg.trap_exit);
  runtime_exit_note(cfg.exit_note);
  bios_data_area();
  conio_reset();
  video_bios_reset();
  bios_time_reset();
  vga_reset();
  kbd_reset(typematic);
  bios_keyboard_reset();
  dos_reset();
  mouse_reset(machine_setting("FIZZPOP_MOUSE") != "0");
  pit_reset();
  audio_reset();
  speaker_reset();
  gameport_reset();
  uart_reset(settings);
  dma_reset();
  blaster_reset(machine_setting("FIZZPOP_SB") != "0", machine_setting("BLASTER"));
  ems_reset(uint32_t(number("FIZZPOP_EMS_PAGES", 256, 0, 2048)), machine_setting("FIZZPOP_EMS_VERSION"));

  if (cfg.signals) {
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    std::signal(SIGHUP, on_signal);
  }
  // What the host hands over while it starts belongs to the recording too.
  rec_begin(RecPoint::start);
  int status = cfg.host && cfg.host->start ? cfg.host->start(why) : 0;
  rec_end(0, 0);
  return status;
}

int machine_main(int argc, char** argv, const Host* sdl, void (*entry)(),
                 const ProgramInfo* program) {
  MachineConfig cfg;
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
  if (!folders.found) cfg.exit_note = folders_not_found(*program, folders);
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
        std::fprintf(stderr, "%s: %s\n", name, why.c_str());
        return 2;
      }
      cfg.play = &recording;
      // The window's settings and screenshots go to the player's own folder.
      if (folders.player_ok) {
        std::string problem = folders_prepare(*program, &folders);
        if (problem.empty()) {
          char cwd[PATH_MAX];
          std::string here = ::getcwd(cwd, sizeof cwd) ? cwd : ".";
          cfg.host_folder = folders.player.empty()     ? here
                            : folders.player[0] == '/' ? folders.player
                                                       : here + "/" + folders.player;
        }
      }
      cfg.speed = unsigned(std::atoi(setting("FIZZPOP_SPEED").c_str()));
      if (cfg.speed < 1) cfg.speed = 1;
    }
  }
  std::string why;
  int status = machine_boot(cfg, &why);
  if (status != 0) {
    std::fprintf(stderr, "%s: %s\n", name, why.c_str());
    rec_finish(status);
    return status;
  }
  // Only a program that really starts makes its player folder.
  if (program && folders.found && !cfg.play) {
    std::string problem = folders_prepare(*program, &folders);
    if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
  }
  rec_watch_from_start();
  entry();
  dos_exit(0);
}
