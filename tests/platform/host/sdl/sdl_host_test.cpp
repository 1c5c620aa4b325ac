// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL front end: its pure helpers, and the host itself on SDL's dummy
// video and audio drivers, fed with SDL events pushed into its queue.
#include <SDL.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/core/core.h"
#include "platform/frontend/session.h"
#include "platform/host.h"
#include "platform/host/sdl/sdl_host.h"
#include "support/machine.h"
#include "support/program.h"

// Last: Xlib's names (None, Status, ...) stay out of the headers above.
#include <SDL_syswm.h>

namespace {

bool same(const SDL_Rect& a, const SDL_Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

// A display server of the tests' own, stopped when it goes out of scope.
class Server {
 public:
  static bool installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t at = 0; at <= dirs.size();) {
      size_t end = dirs.find(':', at);
      if (end == std::string::npos) end = dirs.size();
      if (::access((dirs.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
      at = end + 1;
    }
    return false;
  }
  // Starts argv with these variables added, its output going nowhere.
  void start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {}) {
    pid_ = ::fork();
    if (pid_ != 0) return;
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    for (auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ~Server() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// Xvfb on a display it picks itself (":N"), or "" when it did not start.
// -noreset: a server that resets as its last client leaves refuses the
// next test's window for a moment.
std::string start_xvfb(Server* x) {
  int fds[2];
  if (::pipe(fds) != 0) return "";
  x->start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            "-noreset"});
  ::close(fds[1]);
  pollfd p{fds[0], POLLIN, 0};
  char buf[16] = {};
  ssize_t n = ::poll(&p, 1, 10000) == 1 ? ::read(fds[0], buf, sizeof buf - 1) : 0;
  ::close(fds[0]);
  return n > 0 ? ":" + std::to_string(std::atoi(buf)) : "";
}

// Xvfb started in *x and SDL pointed at it (SDL reads the process's
// environment, the machine its own): the machine's variables, or none when
// the server did not start.
std::map<std::string, std::string> use_xvfb(Server* x) {
  std::string display = start_xvfb(x);
  if (display.empty()) return {};
  setenv("DISPLAY", display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  return {{"DISPLAY", display}, {"SDL_VIDEODRIVER", "x11"}};
}

// A Wayland compositor in a window of that X display, its socket
// `runtime`/fizzpop-wl; false when it did not come up.
bool start_weston(Server* w, const std::string& display, const std::string& runtime) {
  w->start({"weston", "--backend=x11-backend.so", "--socket=fizzpop-wl", "--width=1024", "--height=800"},
           {{"DISPLAY", display}, {"XDG_RUNTIME_DIR", runtime}});
  for (int i = 0; i < 100; i++) {
    if (::access((runtime + "/fizzpop-wl").c_str(), F_OK) == 0) return true;
    ::usleep(100000);
  }
  return false;
}

// Whether a GL library is mapped into this process.
bool gl_loaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    for (const char* lib : {"/libGL", "/libEGL", "_dri.so", "/libgallium"})
      if (line.find(lib) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(SdlPicture, FourByThreeBoxScaledByWholeNumbersWhenOneFits) {
  const struct {
    int w, h;
    bool integer;
    SDL_Rect want;
  } cases[] = {
      {960, 720, true, {0, 0, 960, 720}},
      {1000, 800, true, {20, 40, 960, 720}},
      {1920, 1080, true, {320, 60, 1280, 960}},   // 4x, not the 4.5x that would fit
      {1920, 1080, false, {240, 0, 1440, 1080}},  // FIZZPOP_SCALE=fit
      {800, 1200, true, {80, 360, 640, 480}},
      {300, 200, true, {17, 0, 266, 200}},  // smaller than 320x240: fit, never nothing
  };
  for (auto& c : cases) {
    SDL_Rect r = sdl_picture_rect(c.w, c.h, c.integer);
    EXPECT_TRUE(same(r, c.want)) << c.w << "x" << c.h << " gave " << r.x << "," << r.y << " " << r.w
                                 << "x" << r.h;
  }
}

TEST(SdlPicture, WindowPositionsBecomeDriverUnits) {
  const SDL_Rect pic{20, 40, 960, 720};
  const struct {
    int wx, wy, x, y;
  } cases[] = {
      {20, 40, 0, 0}, {979, 759, 639, 199}, {500, 400, 320, 100},
      {0, 0, 0, 0},   {2000, 2000, 639, 199},  // outside the picture: its edge
  };
  for (auto& c : cases) {
    int x, y;
    sdl_window_to_driver(pic, c.wx, c.wy, &x, &y);
    EXPECT_EQ(x, c.x) << c.wx;
    EXPECT_EQ(y, c.y) << c.wy;
  }
}

TEST(SdlKeys, ScanCodesOfSetOneWithGreyKeysExtended) {
  const struct {
    SDL_Scancode sc;
    bool ctrl;
    int scan;  // -1: the key sends nothing
    bool ext;
  } cases[] = {
      {SDL_SCANCODE_A, false, 0x1E, false},      {SDL_SCANCODE_Z, false, 0x2C, false},
      {SDL_SCANCODE_1, false, 0x02, false},      {SDL_SCANCODE_0, false, 0x0B, false},
      {SDL_SCANCODE_ESCAPE, false, 0x01, false}, {SDL_SCANCODE_F1, false, 0x3B, false},
      {SDL_SCANCODE_F10, false, 0x44, false},    {SDL_SCANCODE_F11, false, 0x57, false},
      {SDL_SCANCODE_RETURN, false, 0x1C, false}, {SDL_SCANCODE_KP_ENTER, false, 0x1C, true},
      {SDL_SCANCODE_UP, false, 0x48, true},      {SDL_SCANCODE_KP_8, false, 0x48, false},
      {SDL_SCANCODE_DELETE, false, 0x53, true},  {SDL_SCANCODE_KP_PERIOD, false, 0x53, false},
      {SDL_SCANCODE_KP_DIVIDE, false, 0x35, true}, {SDL_SCANCODE_RCTRL, false, 0x1D, true},
      {SDL_SCANCODE_LCTRL, false, 0x1D, false},  {SDL_SCANCODE_RALT, false, 0x38, true},
      {SDL_SCANCODE_RSHIFT, false, 0x36, false}, {SDL_SCANCODE_GRAVE, false, 0x29, false},
      {SDL_SCANCODE_PAUSE, true, 0x46, true},    // Ctrl+Break
      {SDL_SCANCODE_PAUSE, false, -1, false},    {SDL_SCANCODE_F13, false, -1, false},
  };
  for (auto& c : cases) {
    uint8_t scan = 0;
    bool ext = false;
    bool sent = sdl_xt_scan(c.sc, c.ctrl, &scan, &ext);
    EXPECT_EQ(sent, c.scan >= 0) << SDL_GetScancodeName(c.sc);
    if (!sent || c.scan < 0) continue;
    EXPECT_EQ(scan, c.scan) << SDL_GetScancodeName(c.sc);
    EXPECT_EQ(ext, c.ext) << SDL_GetScancodeName(c.sc);
  }
}

TEST(SdlKeys, OnlyTheWindowsChordsAreTaken) {
  const struct {
    SDL_Scancode sc;
    uint16_t mod;
    HostKey want;
    SDL_Keycode sym = SDLK_UNKNOWN;
  } cases[] = {
      {SDL_SCANCODE_RETURN, KMOD_LALT, HostKey::fullscreen},
      {SDL_SCANCODE_KP_ENTER, KMOD_RALT, HostKey::fullscreen},
      {SDL_SCANCODE_F10, KMOD_LCTRL, HostKey::release_mouse},
      {SDL_SCANCODE_F5, KMOD_RCTRL, HostKey::save_shot},
      {SDL_SCANCODE_PAUSE, KMOD_LALT, HostKey::pause},
      {SDL_SCANCODE_EQUALS, KMOD_LALT | KMOD_LSHIFT, HostKey::scale_up, SDLK_EQUALS},  // US Plus
      {SDL_SCANCODE_RIGHTBRACKET, KMOD_LALT, HostKey::scale_up, SDLK_PLUS},           // German Plus
      {SDL_SCANCODE_KP_PLUS, KMOD_LALT, HostKey::scale_up, SDLK_KP_PLUS},
      {SDL_SCANCODE_MINUS, KMOD_LALT, HostKey::scale_down, SDLK_MINUS},
      {SDL_SCANCODE_KP_MINUS, KMOD_RALT, HostKey::scale_down, SDLK_KP_MINUS},
      {SDL_SCANCODE_RETURN, KMOD_NONE, HostKey::none},
      {SDL_SCANCODE_F5, KMOD_NONE, HostKey::none},       // the game's audio menu
      {SDL_SCANCODE_F10, KMOD_NONE, HostKey::none},
      {SDL_SCANCODE_C, KMOD_LCTRL, HostKey::none},       // Ctrl+C is the game's
      {SDL_SCANCODE_PAUSE, KMOD_LCTRL, HostKey::none},   // and so is Ctrl+Break
      {SDL_SCANCODE_PAUSE, KMOD_NONE, HostKey::none},
      {SDL_SCANCODE_MINUS, KMOD_NONE, HostKey::none, SDLK_MINUS},
      {SDL_SCANCODE_MINUS, KMOD_LCTRL | KMOD_LALT, HostKey::none, SDLK_MINUS},
      {SDL_SCANCODE_F3, KMOD_LALT, HostKey::none},
  };
  for (auto& c : cases) EXPECT_EQ(sdl_host_key(c.sc, c.mod, c.sym), c.want) << SDL_GetScancodeName(c.sc);
}

TEST(SdlAudio, TriesForSoundOnlyWhereThereIsSomethingToPlayOn) {
  const struct {
    std::map<std::string, std::string> env;
    std::vector<std::string> paths;
    bool want;
  } cases[] = {
      {{}, {}, false},
      {{{"XDG_RUNTIME_DIR", "/run/user/1000"}}, {}, false},
      {{}, {"/dev/snd"}, true},
      {{{"SDL_AUDIODRIVER", "dummy"}}, {}, true},
      {{{"PULSE_SERVER", "tcp:host"}}, {}, true},
      {{{"XDG_RUNTIME_DIR", "/run/user/1000"}}, {"/run/user/1000/pulse/native"}, true},
      {{{"XDG_RUNTIME_DIR", "/run/user/1000"}}, {"/run/user/1000/pipewire-0"}, true},
      {{}, {"/run/user/1000/pipewire-0"}, false},  // not this user's
      {{}, {"/var/run/pulse/native"}, true},       // a system-wide server
  };
  for (auto& c : cases) {
    auto setting = [&c](const std::string& name) {
      auto it = c.env.find(name);
      return it == c.env.end() ? std::string() : it->second;
    };
    auto exists = [&c](const std::string& path) {
      return std::find(c.paths.begin(), c.paths.end(), path) != c.paths.end();
    };
    EXPECT_EQ(sdl_audio_may_play(setting, exists), c.want)
        << (c.env.empty() ? "" : c.env.begin()->first) << " " << (c.paths.empty() ? "" : c.paths[0]);
  }
}

TEST(SdlAudio, QueueStaysShortWithoutDroppingSound) {
  const struct {
    size_t queued, count, quiet;
    size_t lead, skip;
    const char* why;
  } cases[] = {
      {0, 480, 480, 0, 480, "silence with nothing playing is not queued"},
      {0, 480, 240, 1200, 240, "a start loses the quiet before it and gets a lead"},
      {0, 2640, 0, 0, 0, "a long first block is its own lead"},
      {0, 10000, 0, 0, 7600, "a burst after a stall keeps its newest 50 ms"},
      {1500, 480, 0, 0, 0, "sound in flight is queued whole"},
      {500, 480, 480, 0, 0, "a pause in a sound is kept while the queue is short"},
      {2000, 480, 480, 0, 480, "and dropped while it is long enough"},
      {2800, 480, 0, 0, 480, "past 60 ms the oldest goes"},
      {2200, 960, 0, 0, 760, "down to 50 ms"},
  };
  for (auto& c : cases) {
    AudioPlan p = sdl_audio_plan(c.queued, c.count, c.quiet);
    EXPECT_EQ(p.lead, c.lead) << c.why;
    EXPECT_EQ(p.skip, c.skip) << c.why;
    EXPECT_LE(c.queued + p.lead + c.count - p.skip, AUDIO_MAX) << c.why;
  }
}

// ------------------------------------------------------------ the host

class SdlHostTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(boot_sdl({{"SDL_VIDEODRIVER", "dummy"}, {"FIZZPOP_RENDERER", renderer_}}, &why_), 0) << why_;
  }
  void TearDown() override {
    host_sdl()->stop();
    MachineTest::TearDown();
  }

  // player: the player folder ("" the current folder, "-" none at all).
  int boot_sdl(const std::map<std::string, std::string>& env, std::string* why, const std::string& player = "") {
    SessionConfig cfg;
    cfg.host = host_sdl();
    cfg.trap_exit = true;
    cfg.env = env;
    cfg.player_folder = player == "-" ? "" : player;
    cfg.player_ok = player != "-";
    cfg.env["FIZZPOP_EPOCH"] = "946728000";
    return session_boot(cfg, why);
  }

  static void push(const SDL_Event& e) { SDL_PushEvent(const_cast<SDL_Event*>(&e)); }
  static std::string window_size() {
    int w, h;
    SDL_GetWindowSize(sdl_video_window(), &w, &h);
    return std::to_string(w) + "x" + std::to_string(h);
  }
  static void key(SDL_Scancode sc, bool down, uint16_t mod = KMOD_NONE, bool repeat = false,
                  SDL_Keycode sym = SDLK_UNKNOWN) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    push(e);
  }
  static void chord(SDL_Scancode mod_key, uint16_t mod, SDL_Scancode sc, SDL_Keycode sym = SDLK_UNKNOWN) {
    key(mod_key, true, mod);
    key(sc, true, mod, false, sym);
    key(sc, false, mod, false, sym);
    key(mod_key, false);
  }
  static void motion(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    push(e);
  }
  static void button(int b, bool down, int x = 0, int y = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = uint8_t(b);
    e.button.x = x;
    e.button.y = y;
    push(e);
  }
  static void window_event(uint8_t what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    push(e);
  }
  // The host takes its events at the machine's next wait, and hands the
  // motion of the mouse over at its first look in the next tick.
  void take_events() { advance_ms(2); }
  void take_motion() { advance_ms(60); }

  // The BIOS key queue, read as the game's own key reading does (INT 16h,
  // which leaves Ctrl+C to the program, unlike DOS's console input).
  std::vector<uint16_t> keys_read() {
    std::vector<uint16_t> got;
    for (;;) {
      Regs r;
      r.h.ah = 0x11;  // the enhanced functions keep E0h of the grey keys
      int86(0x16, r);
      if (r.x.flags & 0x40) return got;
      r.h.ah = 0x10;
      int86(0x16, r);
      got.push_back(r.x.ax);
    }
  }
  static void mouse(uint16_t fn, Regs* r) {
    r->x.ax = fn;
    int86(0x33, *r);
  }

  std::string why_;
  std::string renderer_;  // FIZZPOP_RENDERER
};

TEST_F(SdlHostTest, KeysReachTheMachineAsAPcKeyboardSendsThem) {
  key(SDL_SCANCODE_A, true);
  key(SDL_SCANCODE_A, true, KMOD_NONE, true);  // the desktop's repeat: the machine repeats itself
  key(SDL_SCANCODE_A, false);
  key(SDL_SCANCODE_F10, true);
  key(SDL_SCANCODE_F10, false);
  key(SDL_SCANCODE_UP, true);
  key(SDL_SCANCODE_UP, false);
  chord(SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_C);
  take_events();
  EXPECT_EQ(keys_read(), (std::vector<uint16_t>{0x1E61, 0x4400, 0x48E0, 0x2E03}));
}

TEST_F(SdlHostTest, WindowChordsNeverReachTheMachine) {
  std::ofstream("fizzpop0001.png") << "older";
  chord(SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_F5);
  chord(SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_F10);
  chord(SDL_SCANCODE_LALT, KMOD_LALT, SDL_SCANCODE_RETURN);
  chord(SDL_SCANCODE_LALT, KMOD_LALT, SDL_SCANCODE_RETURN);
  chord(SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_F5);
  take_events();
  EXPECT_TRUE(keys_read().empty());
  // Each Ctrl+F5 saves under a new name, leaving what is there alone.
  std::ifstream older("fizzpop0001.png");
  std::string kept;
  older >> kept;
  EXPECT_EQ(kept, "older");
  for (const char* name : {"fizzpop0002.png", "fizzpop0003.png"}) {
    std::ifstream png(name, std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG") << name;
  }
}

TEST_F(SdlHostTest, ScreenShotsArePalettedAtFivePixelsBySix) {
  Regs r;
  r.x.ax = 0x13;
  int86(0x10, r);
  for (int i = 0; i < 64000; i++) vga()[i] = uint8_t(i % 320 + i / 320 * 3);
  advance_ms(30);
  chord(SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_F5);
  take_events();

  FILE* f = std::fopen("fizzpop0001.png", "rb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
  png_init_io(png, f);
  png_read_info(png, info);
  EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(png_get_image_width(png, info), 1600u);
  ASSERT_EQ(png_get_image_height(png, info), 1200u);
  ASSERT_EQ(png_get_bit_depth(png, info), 8);
  png_colorp entries;
  int colours = 0;
  png_get_PLTE(png, info, &entries, &colours);
  EXPECT_EQ(colours, 256);
  const uint8_t* dac = machine_dac();
  EXPECT_EQ(entries[9].red, (dac[27] << 2) | (dac[27] >> 4));
  std::vector<uint8_t> row(1600);
  int wrong = 0;
  for (int y = 0; y < 1200; y++) {
    png_read_row(png, row.data(), nullptr);
    for (int x = 0; x < 1600; x++) wrong += row[x] != vga()[y / 6 * 320 + x / 5];
  }
  EXPECT_EQ(wrong, 0);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
}

TEST(SdlPrefs, AFileThatSaysSomethingElseCountsAsUnsaid) {
  const struct {
    const char* text;
    const char* fullscreen;
    const char* scale;
    const char* size = "";
    const char* place = "";
    const char* pause = "";
  } cases[] = {
      {"fullscreen 1\nscale 3\n", "1", "3"},
      {"# a comment\nscale fit\nfullscreen 0", "0", "fit"},
      {"scale 16\nscale 17\n", "", "16"},  // out of range: the line before stands
      {"fullscreen yes\nscale 0\nscale 2x\nscale -1\n", "", ""},
      {"scale 3 4\nfullscreen\n\n\x01\xff", "", ""},
      {"", "", ""},
      {"size 700 530\nplace -20 90\npause-on-focus-loss 1\n", "", "", "700x530", "-20,90", "1"},
      {"size 319 530\nsize 700\nsize 700 530 1\nplace 1 2 3\nplace x 2\npause-on-focus-loss 2\n", "", "",
       "", "", ""},
      {"size 99999 530\nplace 1 999999\nsize 640 480\n", "", "", "640x480", "", ""},
  };
  for (auto& c : cases) {
    WindowPrefs p = sdl_prefs_parse(c.text);
    auto size = [](const WindowPrefs& p) { return p.w ? std::to_string(p.w) + "x" + std::to_string(p.h) : ""; };
    auto place = [](const WindowPrefs& p) {
      return p.placed ? std::to_string(p.x) + "," + std::to_string(p.y) : "";
    };
    EXPECT_EQ(p.fullscreen, c.fullscreen) << c.text;
    EXPECT_EQ(p.scale, c.scale) << c.text;
    EXPECT_EQ(size(p), c.size) << c.text;
    EXPECT_EQ(place(p), c.place) << c.text;
    EXPECT_EQ(p.pause_on_focus_loss, c.pause) << c.text;
    WindowPrefs again = sdl_prefs_parse(sdl_prefs_text(p));
    EXPECT_EQ(again.fullscreen, p.fullscreen);
    EXPECT_EQ(again.scale, p.scale);
    EXPECT_EQ(size(again), size(p));
    EXPECT_EQ(place(again), place(p));
    EXPECT_EQ(again.pause_on_focus_loss, p.pause_on_focus_loss);
  }
}

TEST_F(SdlHostTest, TheWindowOpensAsItWasLeft) {
  auto saved = [] {
    std::ifstream in("window.cfg");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  auto fullscreen = [] { return (SDL_GetWindowFlags(sdl_video_window()) & SDL_WINDOW_FULLSCREEN) != 0; };
  const std::map<std::string, std::string> dummy = {{"SDL_VIDEODRIVER", "dummy"}};

  // A window made one time 320x240 and then put in full screen.
  SDL_SetWindowSize(sdl_video_window(), 330, 250);
  chord(SDL_SCANCODE_LALT, KMOD_LALT, SDL_SCANCODE_RETURN);
  take_events();
  host_sdl()->stop();
  EXPECT_NE(saved().find("\nfullscreen 1\nscale 1\n"), std::string::npos) << saved();

  EXPECT_NE(saved().find("\nsize 330 250\n"), std::string::npos) << saved();
  ASSERT_EQ(boot_sdl(dummy, &why_), 0) << why_;
  EXPECT_TRUE(fullscreen());
  chord(SDL_SCANCODE_LALT, KMOD_LALT, SDL_SCANCODE_RETURN);
  take_events();
  EXPECT_FALSE(fullscreen());
  EXPECT_EQ(window_size(), "330x250");  // its size, not only its scale
  host_sdl()->stop();
  EXPECT_NE(saved().find("\nfullscreen 0\nscale 1\n"), std::string::npos) << saved();

  // The options (here their variables) beat what the file says, and are
  // what the file says next.
  ASSERT_EQ(boot_sdl({{"SDL_VIDEODRIVER", "dummy"}, {"FIZZPOP_SCALE", "2"}, {"FIZZPOP_FULLSCREEN", "1"}}, &why_),
            0);
  EXPECT_TRUE(fullscreen());
  host_sdl()->stop();
  EXPECT_NE(saved().find("\nfullscreen 1\nscale 2\n"), std::string::npos) << saved();
  ASSERT_EQ(boot_sdl({{"SDL_VIDEODRIVER", "dummy"}, {"FIZZPOP_SCALE", "fit"}, {"FIZZPOP_FULLSCREEN", "0"}}, &why_),
            0);
  EXPECT_FALSE(fullscreen());
  host_sdl()->stop();
  EXPECT_NE(saved().find("\nfullscreen 0\nscale fit\n"), std::string::npos) << saved();

  // A damaged file is a window as it opens the first time.
  std::ofstream("window.cfg") << "fullscreen \x01\nscale 99\n";
  ASSERT_EQ(boot_sdl(dummy, &why_), 0) << why_;
  EXPECT_FALSE(fullscreen());
  EXPECT_EQ(window_size(), "640x480");  // the dummy desktop's 1024x768 has room for 2x
}

TEST_F(SdlHostTest, ScreenShotsGoToThePlayerFolderAndSaySo) {
  host_sdl()->stop();
  std::filesystem::remove("window.cfg");  // the window of SetUp's, in the current folder
  ASSERT_EQ(::mkdir("player", 0755), 0);
  std::string player = dir() + "/player";
  ASSERT_EQ(boot_sdl({{"SDL_VIDEODRIVER", "dummy"}}, &why_, player), 0) << why_;
  testing::internal::CaptureStderr();
  chord(SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_F5);
  take_events();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "fizzpop: screen saved as " + player + "/fizzpop0001.png\n");
  EXPECT_STREQ(SDL_GetWindowTitle(sdl_video_window()), "Fizzpop - saved fizzpop0001.png");
  EXPECT_TRUE(std::filesystem::is_regular_file(player + "/fizzpop0001.png"));
  host_sdl()->stop();
  EXPECT_TRUE(std::filesystem::is_regular_file(player + "/window.cfg"));
  EXPECT_FALSE(std::filesystem::exists("window.cfg"));

  // Without a player folder nothing is written, and the player is told.
  ASSERT_EQ(boot_sdl({{"SDL_VIDEODRIVER", "dummy"}}, &why_, "-"), 0) << why_;
  testing::internal::CaptureStderr();
  chord(SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_F5);
  take_events();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "fizzpop: cannot save the screen: there is no player folder to save it in\n");
  EXPECT_STREQ(SDL_GetWindowTitle(sdl_video_window()), "Fizzpop - screen not saved");
  host_sdl()->stop();
  EXPECT_FALSE(std::filesystem::exists("window.cfg"));
  EXPECT_FALSE(std::filesystem::exists("fizzpop0001.png"));
}

TEST_F(SdlHostTest, TheRendererSettingPicksThePresenter) {
  // The dummy video driver has a framebuffer of its own, as X11 has.
  const struct {
    const char* value;
    const char* presenter;  // "" when the setting is refused
  } cases[] = {
      {"", "surface"}, {"auto", "surface"}, {"surface", "surface"}, {"gpu", "gpu"},
      {"GPU", ""},     {"opengl", ""},      {"auto ", ""},
  };
  for (auto& c : cases) {
    host_sdl()->stop();
    std::string why;
    int status = boot_sdl({{"SDL_VIDEODRIVER", "dummy"}, {"FIZZPOP_RENDERER", c.value}}, &why);
    if (*c.presenter) {
      EXPECT_EQ(status, 0) << c.value << ": " << why;
      EXPECT_STREQ(sdl_video_presenter(), c.presenter) << c.value;
    } else {
      EXPECT_EQ(status, 2) << c.value;
      EXPECT_EQ(why, "FIZZPOP_RENDERER=" + std::string(c.value) +
                         " is not a renderer of this program (auto, surface, gpu)");
      EXPECT_EQ(sdl_video_window(), nullptr) << c.value;  // no window was opened
    }
  }
}

TEST_F(SdlHostTest, UnderX11AutoDrawsIntoTheWindowSurfaceWithoutGl) {
  host_sdl()->stop();
  if (!Server::installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  Server x;
  std::map<std::string, std::string> env = use_xvfb(&x);
  ASSERT_FALSE(env.empty());
  ASSERT_EQ(boot_sdl(env, &why_), 0) << why_;
  EXPECT_STREQ(sdl_video_presenter(), "surface");
  Regs r;
  r.x.ax = 0x13;
  int86(0x10, r);
  std::memset(vga(), 4, 64000);
  advance_ms(30);
  std::memset(vga() + 100 * 320, 5, 320);
  advance_ms(30);
  EXPECT_FALSE(gl_loaded());

  // The GPU renderer, asked for, is what loads them.
  host_sdl()->stop();
  env["FIZZPOP_RENDERER"] = "gpu";
  ASSERT_EQ(boot_sdl(env, &why_), 0) << why_;
  EXPECT_STREQ(sdl_video_presenter(), "gpu");
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(SDL_GetRenderer(sdl_video_window()), &info);
  if (std::string(info.name).rfind("opengl", 0) == 0) {
    EXPECT_TRUE(gl_loaded()) << info.name;
  }
  host_sdl()->stop();
}

// A window resized from outside (by xdotool, as a window manager does)
// shows the largest picture of whole-number scale that fits, centred;
// Alt+Minus and Alt+Plus step the window through the whole scales the
// desktop has room for, and the last one is what the file remembers.
TEST_F(SdlHostTest, AWindowResizedByHandShowsTheLargestWholePicture) {
  host_sdl()->stop();
  if (!Server::installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  Server x;
  std::map<std::string, std::string> env = use_xvfb(&x);
  ASSERT_FALSE(env.empty());
  env["FIZZPOP_SCALE"] = "1";
  ASSERT_EQ(boot_sdl(env, &why_), 0) << why_;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(sdl_video_window(), &info));
  auto resize = [&](int w, int h) {
    std::string cmd = "xdotool windowsize --sync " + std::to_string(info.info.x11.window) + " " +
                      std::to_string(w) + " " + std::to_string(h) + " 2>/dev/null";
    if (!Server::installed("xdotool") || std::system(cmd.c_str()) != 0) SDL_SetWindowSize(sdl_video_window(), w, h);
    for (int i = 0; i < 50 && window_size() != std::to_string(w) + "x" + std::to_string(h); i++) advance_ms(20);
    advance_ms(30);
  };
  Regs r;
  r.x.ax = 0x13;
  int86(0x10, r);
  outportb(0x3C8, 1);
  for (uint8_t v : {63, 0, 0}) outportb(0x3C9, v);
  std::memset(vga(), 1, 64000);  // all red
  advance_ms(30);
  auto pixel = [](int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(sdl_video_window());
    uint8_t r, g, b;
    SDL_GetRGB(static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x], s->format, &r, &g, &b);
    return uint32_t(r) << 16 | g << 8 | b;
  };
  // 1000x800 holds 3x (960x720), 20 pixels each side and 40 above and below.
  resize(1000, 800);
  ASSERT_EQ(window_size(), "1000x800");
  for (auto [x, y, colour] : {std::tuple{20, 40, 0xFF0000u}, {979, 759, 0xFF0000u}, {19, 400, 0u}, {980, 400, 0u},
                              {500, 39, 0u}, {500, 760, 0u}})
    EXPECT_EQ(pixel(x, y), colour) << x << "," << y;

  // The keys: 2x, then 3x, and 3x stays the most a 1280x1024 desktop holds.
  auto settled = [&](const std::string& size) {
    for (int i = 0; i < 50 && window_size() != size; i++) advance_ms(20);
    return window_size();
  };
  chord(SDL_SCANCODE_LALT, KMOD_LALT, SDL_SCANCODE_MINUS, SDLK_MINUS);
  EXPECT_EQ(settled("640x480"), "640x480");
  chord(SDL_SCANCODE_LALT, KMOD_LALT, SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS);
  EXPECT_EQ(settled("960x720"), "960x720");
  chord(SDL_SCANCODE_LALT, KMOD_LALT, SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS);
  advance_ms(100);
  EXPECT_EQ(window_size(), "960x720");
  host_sdl()->stop();
  std::ifstream in("window.cfg");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\nscale 3\nsize 960 720\n"), std::string::npos) << text.str();
}

// On X the wait sleeps on the window's connection: with nothing coming it
// lasts to its time, and what comes from the server (the window manager's
// close, here) ends it at once.
TEST_F(SdlHostTest, UnderX11TheWaitSleepsToItsTimeAndWhatTheServerSendsEndsIt) {
  host_sdl()->stop();
  if (!Server::installed("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  Server x;
  std::map<std::string, std::string> env = use_xvfb(&x);
  ASSERT_FALSE(env.empty());
  ASSERT_EQ(boot_sdl(env, &why_), 0) << why_;
  const std::string display = env["DISPLAY"];
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(sdl_video_window(), &info));
  ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
  ::Window window = info.info.x11.window;
  host_sdl()->wait(clock_now());  // the window's first events

  // The machine time at which the host's clock shows now + d.
  using namespace std::chrono;
  auto machine_time_in = [](milliseconds d) {
    auto ns = duration_cast<nanoseconds>(steady_clock::now() + d - clock_deadline(0)).count();
    return uint64_t((unsigned __int128)ns * PIT_HZ / 1000000000u);
  };
  auto start = steady_clock::now();
  host_sdl()->wait(machine_time_in(milliseconds(40)));
  auto slept = steady_clock::now() - start;
  EXPECT_GE(slept, milliseconds(40));
  EXPECT_LT(slept, milliseconds(1000));
  EXPECT_FALSE(machine_input_waiting());

  // Another client asks the window to close, as a window manager does.
  std::thread closer([&display, window] {
    std::this_thread::sleep_for(milliseconds(50));
    Display* other = XOpenDisplay(display.c_str());
    if (!other) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(other, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(other, window, False, NoEventMask, &e);
    XCloseDisplay(other);
  });
  start = steady_clock::now();
  host_sdl()->wait(machine_time_in(std::chrono::seconds(10)));
  slept = steady_clock::now() - start;
  closer.join();
  EXPECT_LT(slept, std::chrono::seconds(5));
  EXPECT_TRUE(machine_input_waiting());
  host_sdl()->stop();
}

// Wayland gives SDL no framebuffer of its own: auto takes the GPU renderer
// there, and the surface, asked for, is SDL's stand-in.  Needs Xvfb and
// weston (not installed by tools/deps.sh: skipped without them).
TEST_F(SdlHostTest, UnderWaylandAutoTakesTheGpuRenderer) {
  host_sdl()->stop();
  if (!Server::installed("Xvfb") || !Server::installed("weston")) GTEST_SKIP() << "needs Xvfb and weston";
  Server x, w;
  std::string display = start_xvfb(&x), runtime = dir() + "/run";
  ASSERT_NE(display, "");
  ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
  ASSERT_TRUE(start_weston(&w, display, runtime));
  unsetenv("DISPLAY");  // a session without X
  setenv("SDL_VIDEODRIVER", "wayland", 1);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("WAYLAND_DISPLAY", "fizzpop-wl", 1);
  for (auto [choice, presenter] : {std::pair{"auto", "gpu"}, {"surface", "surface"}, {"gpu", "gpu"}}) {
    host_sdl()->stop();
    ASSERT_EQ(boot_sdl({{"WAYLAND_DISPLAY", "fizzpop-wl"}, {"FIZZPOP_RENDERER", choice}}, &why_), 0) << why_;
    EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "wayland");
    EXPECT_STREQ(sdl_video_presenter(), presenter) << choice;
    Regs r;
    r.x.ax = 0x13;
    int86(0x10, r);
    std::memset(vga(), 4, 64000);
    advance_ms(30);
  }
  host_sdl()->stop();
}

TEST_F(SdlHostTest, ThePointerMapsToThePixelDrawnUnderIt) {
  Regs r;
  // Every index its own colour, every neighbour its own index.
  auto setup = [&] {
    r.x.ax = 0x13;
    int86(0x10, r);
    outportb(0x3C8, 0);
    for (int i = 0; i < 256; i++)
      for (int v : {i & 63, (i >> 6) * 20, 63 - (i & 63)}) outportb(0x3C9, uint8_t(v));
    for (int i = 0; i < 64000; i++) vga()[i] = uint8_t(i % 320 + i / 320 * 3);
  };
  const struct {
    int w, h;
    const char* scale;
  } windows[] = {{960, 720, "integer"}, {1001, 777, "fit"}, {800, 480, "integer"}, {1600, 1200, "integer"}};
  for (auto& win : windows) {
    host_sdl()->stop();
    ASSERT_EQ(boot_sdl({{"SDL_VIDEODRIVER", "dummy"}, {"FIZZPOP_SCALE", win.scale}}, &why_), 0) << why_;
    SDL_SetWindowSize(sdl_video_window(), win.w, win.h);
    setup();
    advance_ms(30);
    SDL_Surface* s = SDL_GetWindowSurface(sdl_video_window());
    ASSERT_EQ(s->format->BytesPerPixel, 4);
    SDL_Rect pic = sdl_video_picture();
    int wrong = 0;
    for (int wy = pic.y; wy < pic.y + pic.h; wy++) {
      for (int wx = pic.x; wx < pic.x + pic.w; wx++) {
        int x, y;
        sdl_window_to_driver(pic, wx, wy, &x, &y);
        const uint8_t* c = machine_dac() + vga()[y * 320 + x / 2] * 3;
        uint8_t rr, gg, bb;
        SDL_GetRGB(static_cast<uint32_t*>(s->pixels)[wy * s->pitch / 4 + wx], s->format, &rr, &gg, &bb);
        wrong += rr >> 2 != c[0] || gg >> 2 != c[1] || bb >> 2 != c[2];
      }
    }
    EXPECT_EQ(wrong, 0) << win.w << "x" << win.h << " " << win.scale;
  }
}

TEST_F(SdlHostTest, ClosingTheWindowEndsTheProgramThroughItsExitHooks) {
  static bool hook_ran;
  hook_ran = false;
  dos_atexit([] { hook_ran = true; });
  SDL_Event e{};
  e.type = SDL_QUIT;
  push(e);
  DosExit x = run_to_exit([] {
    for (;;) kbhit();
  });
  EXPECT_EQ(x.status, 0);
  EXPECT_TRUE(hook_ran);
}

TEST_F(SdlHostTest, WithoutADisplayItSaysToRunHeadless) {
  host_sdl()->stop();
  std::string why;
  EXPECT_EQ(boot_sdl({{"PATH", "/usr/bin:/bin"}}, &why), 1);
  EXPECT_NE(why.find("FIZZPOP_HOST=headless"), std::string::npos) << why;
  EXPECT_EQ(why.find('\n'), std::string::npos);
#ifdef FIZZPOP_EXE
  // The program says it in one line, naming the display it could not
  // reach, and ends with status 1 (SDL's drawing into memory, taken in its
  // place, ran on unseen for ever).  Its environment has no script.
  const struct {
    std::map<std::string, std::string> vars;
    const char* says;
  } cases[] = {
      {{}, "no display (X or Wayland)"},
      {{{"DISPLAY", ":79"}}, "cannot reach the X display :79"},
      {{{"WAYLAND_DISPLAY", "fizzpop-none"}, {"XDG_RUNTIME_DIR", dir()}},
       "cannot reach the Wayland display fizzpop-none"},
  };
  for (const auto& c : cases) {
    std::map<std::string, std::string> vars = c.vars;
    vars["FIZZPOP_HOST"] = "sdl";
    // The sanitizers' settings of the run (SDL's failed start keeps some of
    // its D-Bus library's memory, which is no leak of ours).
    if (const char* asan = std::getenv("ASAN_OPTIONS")) vars["ASAN_OPTIONS"] = asan;
    Outcome r = run_program({.exe = FIZZPOP_EXE, .folder = dir(), .vars = vars, .output = dir() + "/stdout"});
    EXPECT_EQ(r.status, 1) << c.says;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("FIZZPOP_HOST=headless"), std::string::npos) << r.out;
  }
#endif
}

// Reads the window's pixels after the machine presented, with each of
// the two presenters.
class SdlPictureTest : public SdlHostTest, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    renderer_ = GetParam();
    SdlHostTest::SetUp();
    ASSERT_STREQ(sdl_video_presenter(), GetParam());
  }
  uint32_t pixel(int x, int y) {
    if (SDL_Renderer* r = SDL_GetRenderer(sdl_video_window())) {
      uint32_t v = 0;
      SDL_Rect one{x, y, 1, 1};
      EXPECT_EQ(SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_RGB888, &v, 4), 0) << SDL_GetError();
      return v & 0xFFFFFF;
    }
    SDL_Surface* s = SDL_GetWindowSurface(sdl_video_window());
    uint8_t r, g, b;
    SDL_GetRGB(static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x], s->format, &r, &g, &b);
    return uint32_t(r) << 16 | g << 8 | b;
  }
  static void set_colour(uint8_t i, uint8_t r, uint8_t g, uint8_t b) {
    outportb(0x3C8, i);
    for (uint8_t v : {r, g, b}) outportb(0x3C9, v);
  }
};

TEST_P(SdlPictureTest, ModeThirteenIsShownFourByThreeOnBlack) {
  SDL_SetWindowSize(sdl_video_window(), 800, 480);  // 2x: a 640x480 picture, 80 pixels each side
  Regs r;
  r.x.ax = 0x13;
  int86(0x10, r);
  set_colour(1, 63, 0, 0);                   // red
  std::memset(vga() + 100 * 320, 1, 320);  // one line, in the middle
  vga()[0] = 1;
  advance_ms(30);
  EXPECT_EQ(pixel(80, 0), 0xFF0000u);   // the first pixel, at the picture's corner
  EXPECT_EQ(pixel(79, 0), 0u);          // the border
  EXPECT_EQ(pixel(82, 0), 0u);          // a pixel is two wide at 2x
  // Line 100 of 200 covers rows 240 and 241 of 480 (each line 2.4 rows tall).
  EXPECT_EQ(pixel(400, 239), 0u);
  EXPECT_EQ(pixel(400, 240), 0xFF0000u);
  EXPECT_EQ(pixel(400, 241), 0xFF0000u);
  EXPECT_EQ(pixel(400, 243), 0u);

  // A change of a few cells is drawn; after a palette change, all of it is.
  vga()[199 * 320 + 319] = 1;
  advance_ms(30);
  EXPECT_EQ(pixel(80 + 639, 479), 0xFF0000u);
  set_colour(1, 0, 0, 63);
  advance_ms(30);
  EXPECT_EQ(pixel(80, 0), 0x0000FFu);
  EXPECT_EQ(pixel(400, 240), 0x0000FFu);
  EXPECT_EQ(pixel(80 + 639, 479), 0x0000FFu);
}

TEST_P(SdlPictureTest, TextModeAndItsCursorAreDrawn) {
  SDL_SetWindowSize(sdl_video_window(), 640, 480);  // 640x400 text, each line 1.2 rows
  cputs("\xDB");                                      // a full block at 0,0, white on black
  advance_ms(30);
  EXPECT_EQ(pixel(0, 0), 0xAAAAAAu);
  EXPECT_EQ(pixel(8, 0), 0u);
  // The cursor (two lines at the bottom of its cell) flashes at 1,0.
  bool seen_on = false, seen_off = false;
  for (int i = 0; i < 40 && !(seen_on && seen_off); i++) {
    advance_ms(20);
    (pixel(8, 18) == 0xAAAAAAu ? seen_on : seen_off) = true;
  }
  EXPECT_TRUE(seen_on);
  EXPECT_TRUE(seen_off);
}

INSTANTIATE_TEST_SUITE_P(Presenters, SdlPictureTest, testing::Values("surface", "gpu"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(SdlHostTest, PointerFollowsTheHostWhileTheProgramReadsPositions) {
  // The dummy window is 640x480 (2x): the picture fills it.
  motion(320, 240, 0, 0);
  take_events();
  Regs r;
  mouse(3, &r);
  EXPECT_EQ(r.x.cx, 320);
  EXPECT_EQ(r.x.dx, 100);
  button(SDL_BUTTON_LEFT, true, 0, 0);
  take_events();
  mouse(3, &r);
  EXPECT_EQ(r.x.bx, 1);
  EXPECT_EQ(r.x.cx, 0);
  EXPECT_EQ(r.x.dx, 0);
  EXPECT_FALSE(sdl_input_mouse_captured());
}

TEST_F(SdlHostTest, PointerIsCapturedWhileTheProgramReadsMotion) {
  window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  take_events();
  Regs r;
  mouse(0x0B, &r);  // the game starts playing
  take_events();
  ASSERT_TRUE(sdl_input_mouse_captured());
  motion(0, 0, 10, -5);
  motion(0, 0, 2, 1);  // what comes within a tick is handed over as one motion
  take_motion();
  mouse(0x0B, &r);
  EXPECT_EQ(int16_t(r.x.cx), 12);
  EXPECT_EQ(int16_t(r.x.dx), -4);

  // Ctrl+F10 lets it go; the free pointer moves nothing in the game.
  chord(SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_F10);
  motion(5, 5, 30, 30);
  take_motion();
  EXPECT_FALSE(sdl_input_mouse_captured());
  mouse(0x0B, &r);
  EXPECT_EQ(r.x.cx, 0);
  EXPECT_EQ(r.x.dx, 0);

  // A click takes it back, and that click is not the game's.
  button(SDL_BUTTON_LEFT, true);
  button(SDL_BUTTON_LEFT, false);
  take_events();
  EXPECT_TRUE(sdl_input_mouse_captured());
  mouse(3, &r);
  EXPECT_EQ(r.x.bx, 0);

  // Leaving the window lets it go, and so does a program that stops
  // reading motion (here: for more than a second).
  window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  take_events();
  EXPECT_FALSE(sdl_input_mouse_captured());
  window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
  button(SDL_BUTTON_LEFT, true);
  button(SDL_BUTTON_LEFT, false);
  take_events();
  ASSERT_TRUE(sdl_input_mouse_captured());
  advance_ms(1100);
  EXPECT_FALSE(sdl_input_mouse_captured());
}

TEST_F(SdlHostTest, StickPluggedInWhileRunningDrivesTheGamePort) {
  auto reads_until_drop = [] {
    outportb(0x201, 0);
    int n = 0;
    while ((inportb(0x201) & 1) && n < 2000) n++;
    return n;
  };
  EXPECT_EQ(reads_until_drop(), 2000);  // nothing plugged in: the axis never drops
  // SDL passes stick events only to a focused window, which the dummy one is not.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");

  int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* j = SDL_JoystickOpen(index);
  ASSERT_NE(j, nullptr);
  take_events();
  SDL_JoystickSetVirtualAxis(j, 0, 32767);
  SDL_JoystickSetVirtualButton(j, 0, 1);
  take_events();
  take_events();
  EXPECT_NEAR(reads_until_drop(), 400, 2);  // right end
  EXPECT_EQ(inportb(0x201) & 0x30, 0x20);   // button 1 down (0), button 2 up

  SDL_JoystickClose(j);
  SDL_JoystickDetachVirtual(index);
  take_events();
  EXPECT_EQ(reads_until_drop(), 2000);
}
