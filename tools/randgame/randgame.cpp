// SPDX-License-Identifier: GPL-3.0-or-later
// randgame -- random games: a seeded generator of input scripts that goes
// through every screen of the game, and a runner that plays them headless,
// with random machine settings and, in part of the games, damaged player
// files or a damaged data file, and checks how each one ended.
//
//   randgame GAME DATA SEED...               plays these seeds
//   randgame GAME DATA --from N --count M    plays seeds N .. N+M-1
//   randgame --show SEED                     prints that seed's game
//
// GAME is the program (best a build with the sanitizers), DATA its data
// folder.  Options before GAME: --files LIST takes from DATA only the files
// LIST names, one a line (the list the build writes, build/data_files.txt;
// without it every file of DATA); --keep DIR keeps each failed game's
// folder (its script, settings, files and output) in DIR; --timeout
// SECONDS is the longest a game may take on the wall clock (default 300).
// Its own folder in TMPDIR is removed at the end, whatever happened.
//
// A game passes when it ends with status 0, or, when a data file was
// damaged, with a fatal exit whose status and message are those of the
// abort table, and when its recording then plays back headless the same:
// the same status, output, debug log and player's files.  A sanitizer
// report, a signal, a hang, any other status, a screen copy left in TMPDIR,
// a save's temporary file left beside the player's files or a playback
// that differs fails it.  One line per game, then the statuses counted;
// the exit status is 0 when every game passed, 1 otherwise.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ------------------------------------------------------------ randomness

// splitmix64: the same games from the same seed on every host.
struct Rng {
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t n) { return n ? uint32_t(next() % n) : 0; }
  int range(int lo, int hi) { return lo + int(below(uint32_t(hi - lo + 1))); }
  bool chance(int percent) { return below(100) < uint32_t(percent); }
  template <typename T, size_t N>
  const T& pick(const T (&a)[N]) {
    return a[below(N)];
  }
};

// ------------------------------------------------------------ the script

// Title screen buttons: hotspots in pixels, 45 left / 44 right / 11 up /
// 10 down of each is the button.
constexpr int BUTTON_X[] = {74, 115, 156, 197, 238};
constexpr int BUTTON_Y[] = {90, 114, 138, 162, 186};

struct Script {
  Rng& rng;
  std::string text;
  long ticks = 0;
  bool joystick = false;  // the stick has been switched on at least once

  void line(const std::string& s) { text += s + "\n"; }
  void wait(int n) {
    line("wait " + std::to_string(n));
    ticks += n;
  }
  void pause() { wait(rng.chance(80) ? rng.range(1, 12) : rng.range(13, 60)); }
  void key(const std::string& name) {
    line("key " + name);
    pause();
  }
  void with(const std::string& modifier, const std::string& name) {
    line("down " + modifier);
    line("key " + name);
    line("up " + modifier);
    pause();
  }
  void hold(const std::string& name, int n) {
    line("down " + name);
    wait(n);
    line("up " + name);
  }
  void click(bool left = true) {
    line(std::string("click ") + (left ? "left" : "right"));
    pause();
  }
  void mouse_to(int px, int py) { line("mouse to " + std::to_string(px * 2) + " " + std::to_string(py)); }
  void stick() {
    static const char* const pos[] = {"-1.0", "-0.6", "-0.2", "0", "0.3", "0.7", "1.0"};
    line(std::string("joy ") + (rng.chance(50) ? "x " : "y ") + rng.pick(pos));
  }
  void stick_button() {
    std::string b = rng.chance(70) ? "1" : "2";
    line("joy down " + b);
    wait(rng.range(1, 4));
    line("joy up " + b);
  }

  // Printable text of 0..40 characters, as a player might type a name.
  void typed_text() {
    static const char chars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,!?'-_=+()[]{}<>/:;@#$%^&*~`|\"\\";
    std::string t;
    int n = rng.range(0, 40);
    for (int i = 0; i < n; i++) {
      char c = chars[rng.below(sizeof chars - 1)];
      if (c == '"' || c == '\\') t += '\\';
      t += c;
    }
    line("type \"" + t + "\"");
    pause();
  }

  // ---------------------------------------------------- screens

  void name_entry() {
    for (int i = rng.range(1, 4); i > 0; i--) {
      static const char* const edit[] = {"backspace", "left", "right", "home", "end", "del", "ins"};
      typed_text();
      if (rng.chance(50)) key(rng.pick(edit));
    }
    key(rng.chance(85) ? "enter" : "esc");
  }

  void hall_of_fame() {
    static const char* const browse[] = {"up", "down", "pgup", "pgdn", "home", "end", "t", "w", "i"};
    for (int i = rng.range(0, 8); i > 0; i--) {
      if (rng.chance(10))
        with("lctrl", rng.chance(50) ? "k" : rng.chance(50) ? "l" : "e");
      else
        key(rng.pick(browse));
    }
    static const char* const leave[] = {"enter", "esc", "space", "x", "f10"};
    if (rng.chance(10))
      with("lctrl", rng.chance(50) ? "r" : "w");
    else if (rng.chance(15))
      click(rng.chance(70));
    else
      key(rng.pick(leave));
  }

  void help_viewer() {
    static const char* const keys[] = {"down", "up", "pgdn", "pgup", "home", "end", "left", "right", "f1"};
    for (int i = rng.range(0, 10); i > 0; i--) key(rng.pick(keys));
    key("esc");
  }

  void audio_menu() {
    static const char* const keys[] = {"0", "1", "2", "3", "enter", "esc", "space", "f1"};
    std::string k = rng.pick(keys);
    if (k == "f1") {
      key("f1");
      help_viewer();
      k = "esc";
    }
    key(k);
    wait(rng.range(5, 25));  // the beeps or the test tone
  }

  void exit_dialog() {
    if (rng.chance(20)) {
      mouse_to(rng.range(0, 319), rng.range(0, 199));
      click(rng.chance(70));
    } else {
      static const char* const no[] = {"n", "esc", "f10"};
      key(rng.pick(no));
    }
  }

  void calibration() {
    for (int i = rng.range(2, 8); i > 0; i--) {
      if (rng.chance(60)) stick();
      if (rng.chance(40)) stick_button();
      pause();
    }
    if (rng.chance(30)) key(rng.chance(50) ? "esc" : "enter");
  }

  void joystick_switch(bool playing) {
    joystick = true;
    if (playing)
      hold("j", rng.range(2, 6));
    else
      key("j");
    pause();
    calibration();
  }

  void cheat_menu() {
    line("down lalt");
    line("down f3");
    wait(2);
    line("up f3");
    line("up lalt");
    pause();
    static const char* const keys[] = {"1", "0", "esc", "space", "f3", "x"};
    key(rng.pick(keys));
  }

  // ---------------------------------------------------- play

  void motion() {
    int n = rng.range(3, 30);
    int dx = rng.range(-24, 24);
    for (int i = 0; i < n; i++) {
      if (rng.chance(10)) dx = rng.range(-24, 24);
      line("mouse move " + std::to_string(dx) + " " + std::to_string(rng.range(-2, 2)));
      if (joystick && rng.chance(20)) stick();
      wait(1);
    }
  }

  void play_key() {
    switch (rng.below(12)) {
      case 0: key("esc"); exit_dialog(); break;
      case 1: key("f1"); help_viewer(); break;
      case 2: key("f2"); hall_of_fame(); break;
      case 3: key("f5"); audio_menu(); break;
      case 4: key(rng.chance(50) ? "a" : rng.chance(50) ? "b" : "c"); break;
      case 5: joystick_switch(true); break;
      case 6: with("lctrl", "j"); calibration(); break;
      case 7: cheat_menu(); break;
      case 8: key("scrolllock"); break;
      default: key(rng.chance(50) ? "x" : "space"); break;
    }
  }

  void play_game() {
    static const char* const start[] = {"enter", "space", "p"};
    if (rng.chance(25)) {
      mouse_to(BUTTON_X[0], BUTTON_Y[0]);
      click();
    } else if (joystick && rng.chance(15)) {
      stick_button();
    } else {
      key(rng.pick(start));
    }
    wait(rng.range(15, 40));
    long end = ticks + rng.range(300, 2500);
    while (ticks < end) {
      switch (rng.below(6)) {
        case 0: line("mouse down left"); pause(); break;
        case 1: line("mouse up left"); pause(); break;
        case 2: click(); break;
        case 3: play_key(); break;
        default: motion(); break;
      }
    }
    if (rng.chance(70)) {
      key("f10");
      wait(rng.range(10, 40));
      // A score in the table asks for a name; any other game goes straight
      // to the table, where the name's keys do as they do there.
      name_entry();
      wait(rng.range(5, 30));
      hall_of_fame();
    }
  }

  // ---------------------------------------------------- title screen

  void title() {
    switch (rng.below(14)) {
      case 0: play_game(); break;
      case 1: key(rng.chance(50) ? "h" : "f2"); hall_of_fame(); break;
      case 2: key(rng.chance(50) ? "e" : "f1"); help_viewer(); break;
      case 3: key("f5"); audio_menu(); break;
      case 4: key(rng.chance(50) ? "esc" : "q"); exit_dialog(); break;
      case 5: joystick_switch(false); break;
      case 6: with("lctrl", "enter"); calibration(); break;
      case 7: key(rng.chance(34) ? "a" : rng.chance(50) ? "b" : "c"); break;
      case 8: key("g"); break;
      case 9: {  // a button other than Play and Exit
        int b = rng.range(1, 3);
        mouse_to(BUTTON_X[b], BUTTON_Y[b]);
        click();
        if (b == 2) hall_of_fame();
        if (b == 3) help_viewer();
        break;
      }
      case 10: mouse_to(rng.range(0, 319), rng.range(0, 199)); click(rng.chance(80)); break;
      case 11: wait(rng.range(100, 500)); break;  // the bomber gets impatient
      default: play_game(); break;
    }
  }

  void game(long budget) {
    wait(rng.range(100, 140));  // the logo and the title's fade-in
    while (ticks < budget) title();
    // The end: through the goodbye screen, or the window closed.
    if (rng.chance(40)) {
      key("esc");
      key("y");
      wait(20);
      key("space");
      wait(10);
    }
  }
};

// ------------------------------------------------------------ a game

const char* const PLAYER_FILES[] = {"fizzpop.cfg", "fpc.dat", "fp.dat", "joystick.fp"};
const char* const DATA_FILES[] = {"fp.gsk",     "fp.gso",    "fptitle.lcr", "fpplay.lcr",
                                  "zemo.lcr",   "fpsfx.dbk", "fpsfx.dbo",   "readme.txt"};

struct Damage {
  std::string file;
  std::string how;  // "flip N", "cut N", "grow N", "folder", "fifo"
};

struct Game {
  uint64_t seed = 0;
  bool overlay = false;  // data and player's files in folders of their own
  std::map<std::string, std::string> env;
  std::string script;
  long ticks = 0;
  std::vector<Damage> player_damage, data_damage;
};

Damage damage_of(Rng& rng, const std::string& file) {
  switch (rng.below(3)) {
    case 0: return {file, "flip " + std::to_string(rng.range(1, 16))};
    case 1: return {file, "cut " + std::to_string(rng.range(0, 99))};
    default: return {file, "grow " + std::to_string(rng.range(1, 4000))};
  }
}

Game make_game(uint64_t seed) {
  Rng rng{seed * 0x2545F4914F6CDD1Dull + 7};
  Game g;
  g.seed = seed;
  static const char* const ems[] = {"0", "1", "4", "64", "256", "2048"};
  static const char* const conv[] = {"560", "450", "350", "300", "270"};
  g.env["FIZZPOP_EMS_PAGES"] = rng.pick(ems);
  g.env["FIZZPOP_CONV_KB"] = rng.pick(conv);
  g.env["FIZZPOP_SB"] = rng.chance(80) ? "1" : "0";
  g.env["FIZZPOP_MOUSE"] = rng.chance(85) ? "1" : "0";
  if (rng.chance(15)) g.env["FIZZPOP_EMS_VERSION"] = "3.2";
  if (rng.chance(20)) g.env["VTXSOUND"] = rng.chance(50) ? "0" : "1";
  if (rng.chance(10)) g.env["VTX"] = "1";
  if (rng.chance(15)) g.env["_DEBUG"] = "5";
  if (rng.chance(10)) g.env["BLASTER"] = rng.chance(50) ? "A220 I7 D3 T6" : "A220 I5 D1";
  g.env["FIZZPOP_EPOCH"] = std::to_string(946728000 + rng.below(400000000));

  Script s{rng, "", 0, false};
  s.game(rng.range(1500, 6000));
  g.script = s.text;
  g.ticks = s.ticks;
  g.env["FIZZPOP_MAXTICKS"] = std::to_string(s.ticks + 2000);

  // Room in both tables (a file of fewer records, the rest score 0), so
  // that a game with any score asks for a name.
  if (rng.chance(30)) {
    for (const char* f : {"fpc.dat", "fp.dat"})
      g.player_damage.push_back({f, "cut " + std::to_string(rng.range(0, 60))});
  }
  if (rng.chance(35)) {
    for (int n = rng.range(1, 2); n > 0; n--) g.player_damage.push_back(damage_of(rng, rng.pick(PLAYER_FILES)));
  }
  if (rng.chance(12)) g.data_damage.push_back(damage_of(rng, rng.pick(DATA_FILES)));
  g.overlay = rng.chance(30);
  // Something that is no file under a player's file's name.
  if (rng.chance(8)) g.player_damage.push_back({rng.pick(PLAYER_FILES), rng.chance(50) ? "folder" : "fifo"});
  return g;
}

void apply(Rng& rng, const std::string& path, const std::string& how) {
  if (how == "folder" || how == "fifo") {
    fs::remove(path);
    if (how == "folder")
      fs::create_directory(path);
    else
      mkfifo(path.c_str(), 0644);
    return;
  }
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::istringstream words(how);
  std::string what;
  long n = 0;
  words >> what >> n;
  if (what == "flip" && !bytes.empty()) {
    for (long i = 0; i < n; i++) bytes[rng.below(uint32_t(bytes.size()))] ^= char(1 << rng.below(8));
  } else if (what == "cut") {
    bytes.resize(bytes.size() * size_t(n) / 100);
  } else if (what == "grow") {
    for (long i = 0; i < n; i++) bytes += char(rng.below(256));
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// ------------------------------------------------------------ running

struct Options {
  std::string game, data, keep;
  std::vector<std::string> files;  // the data files of DATA
  int timeout = 300;
  fs::path templates;  // the player's files of a clean game
};

struct Ran {
  int status = -1;  // -1: killed or signalled
  int signal = 0;
  bool hung = false;
};

Ran run(const Options& o, const fs::path& folder, const fs::path& cwd_path,
        const std::map<std::string, std::string>& env, const std::string& name = "") {
  std::vector<std::string> strings;
  for (auto& [k, v] : env) strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string exe = o.game;
  char* argv[] = {exe.data(), nullptr};
  std::string out = (folder / (name + "stdout")).string(), err = (folder / (name + "stderr")).string();
  std::string cwd = cwd_path.string();

  pid_t pid = fork();
  if (pid == 0) {
    int fo = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int fe = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fo < 0 || fe < 0 || dup2(fo, 1) < 0 || dup2(fe, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv, envp.data());
    _exit(127);
  }
  Ran r;
  if (pid < 0) return r;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(o.timeout);
  int status = 0;
  for (;;) {
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (std::chrono::steady_clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      r.hung = true;
      return r;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  return r;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The fatal exits a damaged data file may bring, with their messages.
const std::map<int, std::string>& damage_exits() {
  static const std::map<int, std::string> exits = {
      {1, "lzss: out of memory"},
      {10, "insufficient conventional ram available"},
      {105, "generic err"},
      {140, "DB error"},
  };
  return exits;
}

// A save's temporary file: a player file's name, a dot and eight letters
// or digits.
bool save_leftover(const std::string& name) {
  for (const char* f : PLAYER_FILES) {
    std::string base = std::string(f) + ".";
    if (name.size() == base.size() + 8 && name.compare(0, base.size(), base) == 0) return true;
  }
  return false;
}

// A sanitizer report in a run's standard error ("" for none).
std::string sanitizer_report(const std::string& err) {
  for (const char* report : {"AddressSanitizer", "runtime error:", "LeakSanitizer"})
    if (err.find(report) != std::string::npos) return std::string("sanitizer report (") + report + ")";
  return "";
}

// The player's files a game left in home (the data files that share the
// folder, its replays and what is no regular file left out), by name.
std::map<std::string, std::string> player_files(const fs::path& home, const std::string& data) {
  std::map<std::string, std::string> files;
  for (const auto& f : fs::recursive_directory_iterator(home)) {
    std::string name = fs::relative(f.path(), home).string();
    if (!f.is_regular_file() || name.rfind("replays/", 0) == 0 || fs::exists(fs::path(data) / name))
      continue;
    files[name] = slurp(f.path());
  }
  return files;
}

// Plays the game's recording back headless with the game's data, in a
// player folder of its own; "" when it went as the game did, else how not:
// the same status and output, every player's file the game wrote the same,
// and the files the playback put there as the game left them.  before: the
// player's files before the game.
std::string play_back(const Options& o, const fs::path& folder, const fs::path& data,
                      const fs::path& home, int status,
                      const std::map<std::string, std::string>& before) {
  fs::path again = folder / "again";
  fs::create_directories(again);
  std::map<std::string, std::string> env = {
      {"FIZZPOP_PLAY", (folder / "game.rec").string()},
      {"FIZZPOP_DATA", data.string()},
      {"FIZZPOP_HOME", again.string()},
      {"FIZZPOP_HOST", "headless"},
      {"TMPDIR", (folder / "tmp").string()},
      {"PATH", getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"},
      {"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=0:exitcode=86"},
      {"UBSAN_OPTIONS", "print_stacktrace=1:halt_on_error=1"}};
  Ran r = run(o, folder, folder, env, "again-");
  std::string err = slurp(folder / "again-stderr");
  if (r.hung) return "its playback: no end within " + std::to_string(o.timeout) + " s";
  if (r.signal) return "its playback: signal " + std::to_string(r.signal);
  if (std::string report = sanitizer_report(err); !report.empty()) return "its playback: " + report;
  if (r.status != status)
    return "its playback: status " + std::to_string(r.status) + " (" + err.substr(0, err.find('\n')) + ")";
  if (slurp(folder / "again-stdout") != slurp(folder / "stdout")) return "its playback: another output";
  if (!fs::is_empty(folder / "tmp")) return "its playback: a screen copy left in TMPDIR";
  std::map<std::string, std::string> live = player_files(home, o.data), back = player_files(again, o.data);
  for (auto& [name, bytes] : live) {
    auto was = before.find(name);
    if (was != before.end() && was->second == bytes) continue;  // not the game's doing
    auto it = back.find(name);
    if (it == back.end()) return "its playback: no " + name;
    if (it->second != bytes) return "its playback: another " + name;
  }
  for (auto& [name, bytes] : back) {
    auto it = live.find(name);
    if (it == live.end()) return "its playback: a " + name + " the game did not leave";
    if (it->second != bytes) return "its playback: another " + name;
  }
  return "";
}

// Plays one game in a folder of its own; "" when it passed, else why not.
std::string play(const Options& o, const Game& g, const fs::path& folder, int* status_out) {
  // One folder for both, as the game has always run, or the player's
  // folder laid over a data folder of its own.
  fs::path data = folder / "game", home = folder / "game";
  if (g.overlay) {
    data = folder / "data";
    home = folder / "home";
  }
  fs::create_directories(data);
  fs::create_directories(home);
  fs::create_directories(folder / "tmp");
  for (const std::string& f : o.files) fs::copy_file(fs::path(o.data) / f, data / f);
  for (const char* f : PLAYER_FILES) {
    if (fs::exists(o.templates / f)) fs::copy_file(o.templates / f, home / f);
  }
  Rng rng{g.seed ^ 0xDA3E39CB94B95BDBull};
  for (const Damage& d : g.player_damage) apply(rng, (home / d.file).string(), d.how);
  for (const Damage& d : g.data_damage) apply(rng, (data / d.file).string(), d.how);
  std::ofstream(folder / "input.script") << g.script;

  std::map<std::string, std::string> env = g.env;
  if (g.overlay) {
    env["FIZZPOP_DATA"] = data.string();
    env["FIZZPOP_HOME"] = home.string();
  }
  env["FIZZPOP_SCRIPT"] = (folder / "input.script").string();
  env["FIZZPOP_RECORD"] = (folder / "game.rec").string();
  env["FIZZPOP_HOST"] = "headless";
  env["TMPDIR"] = (folder / "tmp").string();
  env["TZ"] = "UTC";
  env["PATH"] = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
  env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=0:exitcode=86";
  env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1";
  {
    std::ofstream settings(folder / "settings");
    for (auto& [k, v] : env) settings << k << "=" << v << "\n";
  }

  const std::map<std::string, std::string> before = player_files(home, o.data);
  Ran r = run(o, folder, home, env);
  *status_out = r.hung ? -2 : r.signal ? -1 : r.status;
  std::string err = slurp(folder / "stderr");
  if (r.hung) return "no end within " + std::to_string(o.timeout) + " s";
  if (r.signal) return "signal " + std::to_string(r.signal);
  if (std::string report = sanitizer_report(err); !report.empty()) return report;
  if (r.status != 0) {
    auto it = damage_exits().find(r.status);
    if (g.data_damage.empty() || it == damage_exits().end()) return "status " + std::to_string(r.status);
    if (slurp(folder / "stdout").find(it->second) == std::string::npos)
      return "status " + std::to_string(r.status) + " without \"" + it->second + "\"";
  }
  if (!fs::is_empty(folder / "tmp")) return "a screen copy left in TMPDIR";
  for (const fs::path& place : {data, home}) {
    for (const auto& f : fs::directory_iterator(place))
      if (save_leftover(f.path().filename().string()))
        return "a save's temporary file left: " + f.path().filename().string();
  }
  if (g.overlay) {
    for (const auto& f : fs::directory_iterator(data)) {
      std::string name = f.path().filename().string();
      bool ours = std::find(o.files.begin(), o.files.end(), name) != o.files.end();
      if (!ours) return "the data folder was written: " + name;
    }
  }
  return play_back(o, folder, data, home, r.status, before);
}

std::string describe(const Game& g) {
  std::string s;
  for (const char* k : {"FIZZPOP_EMS_PAGES", "FIZZPOP_CONV_KB", "FIZZPOP_SB", "FIZZPOP_MOUSE"}) {
    auto it = g.env.find(k);
    s += std::string(k + 8) + "=" + it->second + " ";
  }
  for (const Damage& d : g.player_damage) s += d.file + ":" + d.how + " ";
  for (const Damage& d : g.data_damage) s += d.file + ":" + d.how + " ";
  if (g.overlay) s += "overlay ";
  return s + std::to_string(g.ticks) + " ticks";
}

// The player's files of one clean game, to be damaged by later ones.
bool make_templates(Options* o, const fs::path& base) {
  Game g;
  g.env = {{"FIZZPOP_EPOCH", "946728000"}, {"FIZZPOP_MAXTICKS", "6000"}};
  g.script =
      "wait 130\nkey j\nwait 20\njoy x -1.0\njoy down 1\nwait 2\njoy up 1\nwait 20\nkey j\nwait 10\n"
      "key enter\nwait 30\nmouse down left\nwait 300\nkey f10\nwait 30\ntype \"Template\\n\"\n"
      "wait 30\nkey esc\nwait 20\nkey g\nwait 10\nkey b\nwait 10\n";
  fs::path folder = base / "templates";
  int status = 0;
  std::string why = play(*o, g, folder, &status);
  if (!why.empty()) {
    std::fprintf(stderr, "randgame: the clean game that makes the player's files failed: %s (%s)\n",
                 why.c_str(), folder.c_str());
    return false;
  }
  o->templates = folder / "game";  // the clean game plays in one folder
  return true;
}

// Plays every seed in a folder of its own under base; the exit status.
int play_all(const Options& o, const std::vector<uint64_t>& seeds, const fs::path& base) {
  std::map<int, int> statuses;
  std::vector<uint64_t> failed;
  auto started = std::chrono::steady_clock::now();
  for (uint64_t seed : seeds) {
    Game g = make_game(seed);
    fs::path folder = base / ("seed-" + std::to_string(seed));
    int status = 0;
    std::string why = play(o, g, folder, &status);
    statuses[status]++;
    std::printf("seed %llu: status %d, %s: %s\n", (unsigned long long)seed, status, describe(g).c_str(),
                why.empty() ? "ok" : ("FAILED, " + why).c_str());
    std::fflush(stdout);
    if (!why.empty()) {
      failed.push_back(seed);
      if (!o.keep.empty()) {
        fs::path to = fs::path(o.keep) / ("seed-" + std::to_string(seed));
        fs::remove_all(to);
        fs::create_directories(o.keep);
        fs::copy(folder, to, fs::copy_options::recursive);
      }
    }
    fs::remove_all(folder);
  }

  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%zu games in %.0f s; exit statuses:", seeds.size(), took);
  for (auto& [status, n] : statuses) {
    const char* name = status == -2 ? "hung" : status == -1 ? "signal" : nullptr;
    if (name)
      std::printf(" %s: %d", name, n);
    else
      std::printf(" %d: %d", status, n);
  }
  std::printf("; failed: %zu", failed.size());
  for (uint64_t s : failed) std::printf(" %llu", (unsigned long long)s);
  std::printf("\n");
  return failed.empty() ? 0 : 1;
}

int usage() {
  std::fprintf(stderr,
               "usage: randgame [--files LIST] [--keep DIR] [--timeout SECONDS] GAME DATA SEED...\n"
               "       randgame [--files LIST] [--keep DIR] [--timeout SECONDS] GAME DATA --from N --count M\n"
               "       randgame --show SEED\n");
  return 2;
}

bool number(const char* s, uint64_t* out) {
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(s, &end, 10);
  if (!*s || *end || errno) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  Options o;
  size_t i = 0;
  for (; i < args.size() && args[i].rfind("--", 0) == 0; i += 2) {
    if (i + 1 >= args.size()) return usage();
    uint64_t v;
    if (args[i] == "--show") {
      if (!number(args[i + 1].c_str(), &v)) return usage();
      Game g = make_game(v);
      std::printf("# seed %llu: %s\n", (unsigned long long)v, describe(g).c_str());
      for (auto& [k, val] : g.env) std::printf("# %s=%s\n", k.c_str(), val.c_str());
      std::fputs(g.script.c_str(), stdout);
      return 0;
    }
    if (args[i] == "--keep") {
      o.keep = args[i + 1];
    } else if (args[i] == "--files") {
      std::ifstream list(args[i + 1]);
      for (std::string name; std::getline(list, name);)
        if (!name.empty()) o.files.push_back(name);
      if (o.files.empty()) {
        std::fprintf(stderr, "randgame: no file names in %s\n", args[i + 1].c_str());
        return 2;
      }
    } else if (args[i] == "--timeout" && number(args[i + 1].c_str(), &v) && v > 0) {
      o.timeout = int(v);
    } else {
      return usage();
    }
  }
  if (args.size() < i + 3) return usage();
  o.game = fs::absolute(args[i]).string();
  o.data = fs::absolute(args[i + 1]).string();
  if (o.files.empty()) {
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(o.data, ec))
      if (f.is_regular_file()) o.files.push_back(f.path().filename().string());
  }
  std::vector<uint64_t> seeds;
  if (args[i + 2] == "--from") {
    uint64_t from, count;
    if (args.size() != i + 6 || args[i + 4] != "--count" || !number(args[i + 3].c_str(), &from) ||
        !number(args[i + 5].c_str(), &count))
      return usage();
    for (uint64_t s = from; s < from + count; s++) seeds.push_back(s);
  } else {
    for (size_t k = i + 2; k < args.size(); k++) {
      uint64_t v;
      if (!number(args[k].c_str(), &v)) return usage();
      seeds.push_back(v);
    }
  }

  std::string tmpl = (fs::temp_directory_path() / "randgame-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) {
    std::perror("randgame: temporary folder");
    return 2;
  }
  fs::path base = tmpl;
  int status = 2;
  try {
    if (make_templates(&o, base)) status = play_all(o, seeds, base);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "randgame: %s\n", e.what());
  }
  std::error_code ec;
  fs::remove_all(base, ec);
  return status;
}
