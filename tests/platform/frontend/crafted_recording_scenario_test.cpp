// SPDX-License-Identifier: GPL-3.0-or-later
// Recordings made to do harm, each made from a real one of this test: the
// program refuses them before anything starts, or plays them and ends as
// a damaged file may end it, in little memory, writing nothing beyond what
// a recording holds and nothing outside the playback's folder.  And a
// playback caught in the worst place, a device catching up, still ends at
// once on a signal.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/frontend/recfile.h"
#include "support/machine.h"
#include "support/program.h"
#include "support/recording.h"

#ifdef FIZZPOP_EXE

namespace {

namespace fs = std::filesystem;

// What a playback of anything may take.  The sanitizers' shadow and
// quarantine take more: there only a body held whole would show.
#ifdef __SANITIZE_ADDRESS__
constexpr long PEAK_KB = 512 * 1024;
#else
constexpr long PEAK_KB = 64 * 1024;
#endif

constexpr uint64_t MIB = 1 << 20;

// ------------------------------------------------------------ the points

struct Point {
  uint64_t before;  // empty points before it
  uint8_t kind;
  std::vector<uint8_t> items;
};

// The points of a stream, and the empty ones after the last.
std::vector<Point> points_of(const std::vector<uint8_t>& s, uint64_t* after) {
  std::vector<Point> out;
  size_t pos = 0;
  for (;;) {
    Point p;
    varint_get(s, &pos, &p.before);
    p.kind = s[pos++];
    if (p.kind == 0) {
      *after = p.before;
      return out;
    }
    for (;;) {
      size_t at = pos;
      uint8_t op = s[pos++];
      if (op == 0) break;
      uint64_t v;
      if (op == 3 || op == 4) varint_get(s, &pos, &v), varint_get(s, &pos, &v);
      else if (op == 12) varint_get(s, &pos, &v);
      else if (op == 7) pos += 9;
      else if (op != 11) pos += 1;
      p.items.insert(p.items.end(), s.begin() + long(at), s.begin() + long(pos));
    }
    out.push_back(std::move(p));
  }
}

std::vector<uint8_t> stream_of(const std::vector<Point>& points, uint64_t after) {
  std::vector<uint8_t> s;
  for (const Point& p : points) {
    varint_put(&s, p.before);
    s.push_back(p.kind);
    s.insert(s.end(), p.items.begin(), p.items.end());
    s.push_back(0);
  }
  varint_put(&s, after);
  s.push_back(0);
  return s;
}

// ------------------------------------------------------------ the file

// A body packed as it is written, so that a part of a gigabyte costs no
// memory here either.
class Packer {
 public:
  Packer() { deflateInit(&z_, Z_BEST_COMPRESSION); }
  ~Packer() { deflateEnd(&z_); }
  void add(const void* p, size_t n) {
    raw_ += n;
    feed(p, n, Z_NO_FLUSH);
  }
  void add(const std::vector<uint8_t>& b) { add(b.data(), b.size()); }
  void number(uint64_t v) {
    std::vector<uint8_t> b;
    varint_put(&b, v);
    add(b);
  }
  void text(const std::string& s) {
    number(s.size());
    add(s.data(), s.size());
  }
  void zeros(uint64_t n) {
    static const std::vector<uint8_t> none(MIB);
    while (n > 0) {
      size_t piece = size_t(std::min<uint64_t>(n, MIB));
      add(none.data(), piece);
      n -= piece;
    }
  }
  uint64_t raw() const { return raw_; }
  std::vector<uint8_t> finish() {
    feed(nullptr, 0, Z_FINISH);
    return out_;
  }

 private:
  void feed(const void* p, size_t n, int flush) {
    z_.next_in = static_cast<Bytef*>(const_cast<void*>(p));
    z_.avail_in = uInt(n);
    uint8_t buf[1 << 16];
    do {
      z_.next_out = buf;
      z_.avail_out = sizeof buf;
      deflate(&z_, flush);
      out_.insert(out_.end(), buf, buf + (sizeof buf - z_.avail_out));
    } while (z_.avail_out == 0);
  }
  z_stream z_{};
  std::vector<uint8_t> out_;
  uint64_t raw_ = 0;
};

// The parts of a body before its player files, as the recording has them.
void body_start(Packer* p, const RecordingFile& r) {
  p->number(r.machine.size());
  for (auto& [k, v] : r.machine) {
    p->text(k);
    p->text(v);
  }
  p->number(r.env.size());
  for (const Found& f : r.env) {
    p->text(f.name);
    p->add(std::vector<uint8_t>{uint8_t(f.value ? 1 : 0)});
    if (f.value) p->text(*f.value);
  }
}

// Every file below a folder, with its size.
std::map<std::string, uintmax_t> tree(const std::string& folder) {
  std::map<std::string, uintmax_t> files;
  if (!fs::exists(folder)) return files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    files[fs::relative(e.path(), folder).string()] = e.is_regular_file() ? e.file_size() : 0;
  return files;
}

}  // namespace

class CraftedRecording : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    data_ = dir() + "/data";
    copy_game_data(data_);
    for (const char* d : {"/tmp", "/home", "/here", "/made"}) fs::create_directories(dir() + d);
  }

  // The program with the data in data/, HOME in home/ and TMPDIR in tmp/,
  // started in here/.
  Outcome run(std::vector<std::string> args, const std::string& script = "",
              std::map<std::string, std::string> vars = {}) {
    args.insert(args.begin(), {"--data", data_});
    vars["HOME"] = dir() + "/home";
    vars["TMPDIR"] = dir() + "/tmp";
    vars["TZ"] = "UTC";
    vars["FIZZPOP_EPOCH"] = "946728000";
    return run_program({.exe = FIZZPOP_EXE,
                        .args = args,
                        .folder = dir() + "/here",
                        .script = script,
                        .script_file = script.empty() ? "" : dir() + "/input.script",
                        .vars = vars,
                        .output = dir() + "/stdout",
                        .errors = dir() + "/stderr",
                        .peak = true});
  }

  std::string data_;
};

TEST_F(CraftedRecording, EachIsRefusedOrEndsInLittleMemoryAndWritesNothingOutside) {
  // The real one: the title screen for a minute, with a hall of fame and
  // the debug log in the player folder.  The script's wait a tick at a time
  // ends some of the program's waits early, as a window's input does.
  std::ofstream(dir() + "/made/fpc.dat", std::ios::binary) << std::string(9200, '\0');
  std::string script;
  for (int i = 0; i < 130; i++) script += "wait 1\n";
  Outcome made = run({"--home", dir() + "/made", "--record", dir() + "/good.rec"},
                     script + "wait 1100\nquit\n", {{"_DEBUG", "5"}});
  ASSERT_EQ(made.status, 0) << slurp(dir() + "/stderr");
  const std::vector<uint8_t> good = bytes_of(dir() + "/good.rec");
  RecordingFile real;
  std::string why;
  ASSERT_TRUE(recfile_unpack(good, FIZZPOP_VERSION, &real, &why)) << why;
  auto table = std::find_if(real.files.begin(), real.files.end(),
                            [](const Found& f) { return f.name == "fpc.dat"; });
  ASSERT_TRUE(table != real.files.end() && table->value) << "the table read is not in it";
  fs::remove_all(dir() + "/made");
  fs::create_directories(dir() + "/made");
  ASSERT_TRUE(fs::is_empty(dir() + "/home"));
  ASSERT_TRUE(fs::is_empty(dir() + "/tmp"));

  // The real one changed, and packed as the recorder packs it.
  auto changed = [&](const std::function<void(RecordingFile*)>& change) {
    RecordingFile r = real;
    change(&r);
    return recfile_pack(r);
  };
  // A body of the real one's parts and 1 GiB after them, packed by hand
  // (1 MB), under a header that says so or one that says the real size.
  uint64_t giga_raw;
  std::vector<uint8_t> giga;
  {
    Packer p;
    body_start(&p, real);
    p.number(0);  // no player files
    p.add(real.stream);
    p.zeros(1 << 30);
    giga_raw = p.raw();
    giga = p.finish();
  }
  const uint32_t real_raw = uint32_t(good[16] | good[17] << 8 | good[18] << 16 | good[19] << 24);
  // Player files of these sizes, all zeros, written by hand.
  auto player_files = [&](std::vector<uint64_t> sizes) {
    Packer p;
    body_start(&p, real);
    p.number(sizes.size());
    for (size_t i = 0; i < sizes.size(); i++) {
      p.text("big" + std::to_string(i));
      p.add(std::vector<uint8_t>{1});
      p.number(sizes[i]);
      p.zeros(sizes[i]);
    }
    p.add(real.stream);
    uint64_t raw = p.raw();
    return with_body(good, p.finish(), raw);
  };
  const std::string fifo = dir() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  const std::string damaged = "it is damaged";
  const struct {
    const char* what;
    std::function<std::vector<uint8_t>()> bytes;
    int status;
    std::string err;  // all of standard error, or what comes before "..." in it
    bool home = false;  // played in --home watch/ rather than a folder of its own
    const char* out = "";  // what standard output has
  } cases[] = {
      {"a wait that ends 2^62 clocks late",
       [&] {
         return changed([](RecordingFile* r) {
           uint64_t after;
           std::vector<Point> points = points_of(r->stream, &after);
           auto wait = std::find_if(points.begin(), points.end(), [](const Point& p) {
             return p.kind == 3 && !p.items.empty() && p.items[0] == 12;
           });
           ASSERT_TRUE(wait != points.end()) << "no wait that ended early";
           wait->items = {12};
           zigzag_put(&wait->items, int64_t(1) << 62);
           r->stream = stream_of(points, after);
         });
       },
       2, damaged},
      {"empty points without end",
       [&] {
         return changed([](RecordingFile* r) {
           uint64_t after;
           std::vector<Point> points = points_of(r->stream, &after);
           r->stream = stream_of(points, uint64_t(1) << 62);
         });
       },
       2, damaged},
      {"a file of a hundred bytes that claims a body of 1 GiB",
       [&] {
         Packer p;
         p.add("x", 1);
         return with_body(good, p.finish(), 1 << 30);
       },
       2, damaged},
      {"a body that unpacks to 1 GiB, as its header says",
       [&] { return with_body(good, giga, giga_raw); }, 2, damaged},
      {"a body that unpacks to 1 GiB, its header saying less",
       [&] { return with_body(good, giga, real_raw); }, 2, damaged},
      {"a player file of 900 MiB", [&] { return player_files({900 * MIB}); }, 2, damaged},
      {"a player file of 17 MiB", [&] { return player_files({17 * MIB}); }, 2, damaged},
      {"three player files of 11 MiB", [&] { return player_files({11 * MIB, 11 * MIB, 11 * MIB}); },
       2, damaged},
      {"a header and no body", [&] { return with_body(good, {}, 0); }, 2, damaged},
      {"a time zone that names a FIFO",
       [&] { return changed([&](RecordingFile* r) { r->machine["TZ"] = fifo; }); }, 2, damaged},
      {"a setting out of its range",
       [&] { return changed([](RecordingFile* r) { r->machine["FIZZPOP_EMS_PAGES"] = "99999"; }); },
       2, damaged},
      {"a version that writes to the terminal",
       [&] { return changed([](RecordingFile* r) { r->version = "1.0\x1b[2J\x1b]0;owned\x07"; }); },
       2,
       std::string("it was recorded by version 1.0\\x1B[2J\\x1B]0;owned\\x07, this is version ") +
           FIZZPOP_VERSION},
      {"a player file's name that writes to the terminal",
       [&] {
         return changed([](RecordingFile* r) {
           r->files.push_back({"x", std::string("a file")});
           r->files.push_back({"x/\x1b[31mred", std::string("under a file")});
         });
       },
       2,
       "fizzpop: cannot put the recording's x/\\x1B[31mred into " + dir() + "/tmp/fizzpop-play-..."},
      {"almost no conventional memory",
       [&] { return changed([](RecordingFile* r) { r->machine["FIZZPOP_CONV_KB"] = "1"; }); }, 10,
       "fizzpop: the program ran short of conventional memory: 1 KB were free at its start "
       "(FIZZPOP_CONV_KB)\n",
       false, "insufficient conventional ram available"},
      {"a length shorter than the session",
       [&] { return changed([](RecordingFile* r) { r->machine["ticks"] = "0"; }); }, 2,
       "fizzpop: the recording goes on past the length it gives: it cannot be played on\n"},
      {"a player file as long as a recording holds, never read",
       [&] {
         return changed([](RecordingFile* r) {
           r->files.push_back({"notes/big.txt", std::string(RECFILE_MAX_PLAYER_FILE, '\0')});
         });
       },
       0, "", true},
  };
  std::set<std::string> data_before;
  for (auto& [name, size] : tree(data_)) data_before.insert(name);
  for (auto& c : cases) {
    const std::vector<uint8_t> bytes = c.bytes();
    write_bytes(dir() + "/crafted.rec", bytes);
    fs::remove_all(dir() + "/watch");
    std::vector<std::string> args = {"--play", dir() + "/crafted.rec", "--headless"};
    if (c.home) {
      fs::create_directories(dir() + "/watch");
      args.insert(args.end(), {"--home", dir() + "/watch"});
    }
    Outcome r = run(args);
    std::string err = slurp(dir() + "/stderr");
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << err;
    std::string want = c.status == 2 && c.err.rfind("fizzpop: ", 0) != 0
                           ? "fizzpop: cannot play " + dir() + "/crafted.rec: " + c.err + "\n"
                           : c.err;
    size_t open = want.find("...");
    if (open != std::string::npos)
      EXPECT_EQ(err.substr(0, open), want.substr(0, open)) << c.what;
    else
      EXPECT_EQ(err, want) << c.what;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_LT(r.peak_kb, PEAK_KB) << c.what;
    std::printf("%-56s %8zu bytes: status %d, at most %ld KiB\n", c.what, bytes.size(), r.status,
                r.peak_kb);
    // Nothing outside: no folder made in TMPDIR left, no player folder in
    // HOME, nothing in the current folder, the data as it was.
    EXPECT_TRUE(fs::is_empty(dir() + "/tmp")) << c.what;
    EXPECT_TRUE(fs::is_empty(dir() + "/home")) << c.what;
    EXPECT_TRUE(fs::is_empty(dir() + "/here")) << c.what;
    std::set<std::string> data_after;
    for (auto& [name, size] : tree(data_)) data_after.insert(name);
    EXPECT_EQ(data_after, data_before) << c.what;
    // Played in a folder given: no more written there than the recording's
    // own files and what the game writes of its own.
    uintmax_t written = 0;
    for (auto& [name, size] : tree(dir() + "/watch")) written += size;
    EXPECT_LE(written, RECFILE_MAX_PLAYER_FILES) << c.what;
  }
  // The one played in a folder given: its file was put there whole.
  EXPECT_EQ(fs::file_size(dir() + "/watch/notes/big.txt"), RECFILE_MAX_PLAYER_FILE);

  // A file bigger than any recording is not even read.
  {
    std::ofstream(dir() + "/huge.rec", std::ios::binary).write(reinterpret_cast<const char*>(good.data()), 100);
    fs::resize_file(dir() + "/huge.rec", uintmax_t(2) << 30);
    Outcome r = run({"--play", dir() + "/huge.rec", "--headless"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(slurp(dir() + "/stderr"),
              "fizzpop: cannot play " + dir() + "/huge.rec: it is too big to be a recording\n");
    EXPECT_LT(r.peak_kb, PEAK_KB);
    std::printf("%-56s %8s bytes: status %d, at most %ld KiB\n", "a file of 2 GiB", "2^31",
                r.status, r.peak_kb);
    EXPECT_TRUE(fs::is_empty(dir() + "/tmp"));
    EXPECT_TRUE(fs::is_empty(dir() + "/home"));
  }
}

// The reader refuses a wait ten days late; stuck_playback_driver hands one
// to the machine directly, with the sound card playing, which then takes
// its samples one by one for hours.  Each signal ends it within a moment
// (the time is printed; the test only asks that it ends), as a playback
// ends, its folder in TMPDIR removed.
TEST_F(CraftedRecording, ASignalEndsAPlaybackStuckInADevicesCatchUp) {
  const std::string driver = std::string(FIZZPOP_BINARY_DIR) + "/tests/stuck_playback_driver";
  const std::string tmp = dir() + "/tmp";
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      setenv("TMPDIR", tmp.c_str(), 1);
      execl(driver.c_str(), driver.c_str(), nullptr);
      _exit(127);
    }
    close(out[1]);
    std::string said;
    char buf[64];
    pollfd p = {out[0], POLLIN, 0};
    while (said.find('\n') == std::string::npos && poll(&p, 1, 30000) > 0) {
      ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      said.append(buf, size_t(n));
    }
    close(out[0]);
    ASSERT_EQ(said, "catching up\n") << strsignal(sig);
    // Well inside the catch-up, with its folder there.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(tree(tmp).size(), 1u) << strsignal(sig);
    auto sent = std::chrono::steady_clock::now();
    kill(pid, sig);
    int status = 0;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() - sent < std::chrono::seconds(20)) {
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
    if (!ended) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << strsignal(sig) << ": still catching up after 20 s";
    std::printf("%s ended the stuck playback after %.1f ms\n", strsignal(sig), ms);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << strsignal(sig);
    EXPECT_TRUE(fs::is_empty(tmp)) << strsignal(sig);
  }
}

#endif
