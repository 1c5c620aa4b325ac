// machine.cpp -- booting the virtual PC: every device and service is reset
// here, in one place, for the program and for each test alike.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/core.h"
#include "platform/folders.h"
#include "platform/host/host.h"
#include "platform/machine.h"

extern char** environ;

namespace {

std::map<std::string, std::string> settings;

// A number from the environment, or fallback when unset or malformed.
long long number(const std::string& name, long long fallback, long long lo, long long hi) {
  auto it = settings.find(name);
  if (it == settings.end() || it->second.empty()) return fallback;
  char* end = nullptr;
  long long v = std::strtoll(it->second.c_str(), &end, 10);
  if (*end) return fallback;
  return v < lo ? lo : v > hi ? hi : v;
}

void on_signal(int) { close_request(); }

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
  // A DOS machine with the card names it in its start-up files.
  if (machine_setting("FIZZPOP_SB") != "0" && !settings.count("BLASTER")) {
    settings["BLASTER"] = "A220 I5 D1 T3";
  }
  int64_t epoch = number("FIZZPOP_EPOCH", int64_t(std::time(nullptr)), 0, INT32_MAX);
  bool headless = cfg.host && cfg.host->virtual_clock;
  uint64_t max_ticks = headless ? uint64_t(number("FIZZPOP_MAXTICKS", 100000, 0, LLONG_MAX)) : 0;

  overlay_reset(cfg.data_folder, cfg.player_folder, cfg.player_ok);
  mem_reset();
  ports_reset();
  vectors_reset();
  pic_reset();
  clock_reset(cfg.host, epoch, max_ticks);
  heap_reset(uint32_t(number("FIZZPOP_CONV_KB", 560, 0, 600)));
  files_reset();
  runtime_configure(settings, cfg.argv0, cfg.trap_exit);
  runtime_exit_note(cfg.exit_note);
  bios_data_area();
  conio_reset();
  video_bios_reset();
  bios_time_reset();
  vga_reset();
  kbd_reset(cfg.host && cfg.host->machine_typematic);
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
  if (cfg.host && cfg.host->start) return cfg.host->start(why);
  return 0;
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
  std::string why;
  int status = machine_boot(cfg, &why);
  if (status != 0) {
    std::fprintf(stderr, "%s: %s\n", name, why.c_str());
    return status;
  }
  // Only a program that really starts makes its player folder.
  if (program && folders.found) {
    std::string problem = folders_prepare(*program, &folders);
    if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
  }
  entry();
  dos_exit(0);
}
