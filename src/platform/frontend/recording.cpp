// recording.cpp -- every session recorded, and a recording played back
// exactly.
//
// The machine is deterministic: given what it started from and what the
// host handed it at each point (clock.cpp names them), it runs the same
// way again, tick for tick.  So a recording holds the start (the machine's
// settings, the variables the program asked for, the player files it read
// as they were before it changed them, a digest of the data files) and,
// point by point, the host's input calls made inside each and the value it
// ended with when that was not the one expected.  Most points are empty:
// the stream keeps only a count of them before each one that is not.
//
// The host's input functions of machine.h come through here.  While a
// recording plays, the host's own input is ignored, except that Esc or a
// close stops the playback.
//
// Every game that enters a hall of fame keeps the recording up to that
// moment in the player folder's replays/, to be watched from the start of
// that game; a replay whose entry has left its table is removed when the
// table is saved (dos_replay_start, dos_replay_keep, dos_replay_held).
#include "platform/frontend/recording.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>

#include "platform/core/core.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace {

// What a non-empty point holds, each item a byte and its operands.
enum Item : uint8_t {
  ITEM_END = 0,      // the point is complete
  ITEM_KEY_DOWN,     // scan code, bit 7 set for a grey key
  ITEM_KEY_UP,       // the same
  ITEM_MOUSE_MOVE,   // zigzag dx, dy in mickeys
  ITEM_MOUSE_TO,     // zigzag x, y in driver units
  ITEM_MOUSE_DOWN,   // button (0 left, 1 right)
  ITEM_MOUSE_UP,     // button
  ITEM_JOY_AXIS,     // axis, then the position as 8 bytes of a double
  ITEM_JOY_DOWN,     // button (1, 2)
  ITEM_JOY_UP,       // button
  ITEM_JOY_CONNECT,  // 0 or 1
  ITEM_CLOSE,        // the window was closed
  ITEM_VALUE,        // zigzag difference of the point's value from the one expected
};

// A file the program read from the player folder is kept up to this size.
constexpr size_t MAX_FILE = 16u << 20;

enum class Mode { off, recording, playing };

struct Rec {
  Mode mode = Mode::off;
  RecordingFile file;  // recording: the start and the points so far; playing: what plays
  std::set<std::string> data_files;
  std::set<std::string> env_seen, files_seen;  // names the start has, or that the session wrote
  std::string record_path;                     // the file a recording goes to at the end ("" none)
  std::string replays;                         // the folder the replays go to ("" none)
  // The point being met (recording).
  RecPoint kind = RecPoint::start;
  std::vector<uint8_t> items;
  uint64_t empty_run = 0;
  uint32_t games = 0;  // game starts so far
  // Playing.
  size_t pos = 0;
  uint64_t skip_left = 0;
  unsigned speed = 1;
  bool stop = false;       // the player asked to stop
  std::string own_folder;  // the playback's player folder, made for it
  bool finished = false;
};
Rec rec;

bool recording() { return rec.mode == Mode::recording; }

void item(uint8_t op, std::initializer_list<uint8_t> bytes = {}) {
  rec.items.push_back(op);
  rec.items.insert(rec.items.end(), bytes);
}

// A regular file's bytes (a FIFO or a device under its name is never waited
// on: the program would not read it either).
std::string read_all(const std::string& path, bool* ok) {
  std::string s;
  *ok = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return s;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || size_t(st.st_size) > MAX_FILE) {
    ::close(fd);
    return s;
  }
  char buf[16384];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *ok = n == 0;
      break;
    }
    s.append(buf, size_t(n));
  }
  ::close(fd);
  return s;
}

bool write_all(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

// Writes a whole file beside path and renames it over path.  It gets the
// permissions a new file of the player's gets.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
  ok = write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}

// The recording up to now, as a file ends it.
RecordingFile snapshot() {
  RecordingFile r = rec.file;
  varint_put(&r.stream, rec.empty_run);
  r.stream.push_back(0);
  return r;
}

// ------------------------------------------------------------- playing

[[noreturn]] void out_of_step() {
  std::fprintf(
      stderr,
      "fizzpop: the recording went another way than this program: it cannot be played on\n");
  std::fflush(stderr);
  runtime_end(2);
}

uint8_t next_byte() {
  if (rec.pos >= rec.file.stream.size()) out_of_step();
  return rec.file.stream[rec.pos++];
}

uint64_t next_number() {
  uint64_t v;
  if (!varint_get(rec.file.stream, &rec.pos, &v)) out_of_step();
  return v;
}

int64_t next_signed() {
  int64_t v;
  if (!zigzag_get(rec.file.stream, &rec.pos, &v)) out_of_step();
  return v;
}

// A mouse's motion or place as a host hands it: 16 bits.
int next_word() {
  int64_t v = next_signed();
  if (v < -32768 || v > 32767) out_of_step();
  return int(v);
}

// Hands the machine what a point got, in order; returns its value.
uint64_t replay_point(uint64_t expected) {
  uint64_t value = expected;
  for (;;) {
    uint8_t op = next_byte();
    switch (op) {
      case ITEM_END:
        return value;
      case ITEM_KEY_DOWN:
      case ITEM_KEY_UP: {
        uint8_t b = next_byte();
        kbd_host_key(b & 0x7F, (b & 0x80) != 0, op == ITEM_KEY_DOWN);
        break;
      }
      case ITEM_MOUSE_MOVE: {
        int dx = next_word(), dy = next_word();
        mouse_host_move(dx, dy);
        break;
      }
      case ITEM_MOUSE_TO: {
        int x = next_word(), y = next_word();
        mouse_host_to(x, y);
        break;
      }
      case ITEM_MOUSE_DOWN:
      case ITEM_MOUSE_UP:
        mouse_host_button(next_byte(), op == ITEM_MOUSE_DOWN);
        break;
      case ITEM_JOY_AXIS: {
        int axis = next_byte();
        uint8_t raw[8];
        for (uint8_t& b : raw) b = next_byte();
        double pos;
        std::memcpy(&pos, raw, sizeof pos);
        if (!(pos >= -1 && pos <= 1)) out_of_step();  // no stick goes further, nor is NaN
        gameport_host_axis(axis, pos);
        break;
      }
      case ITEM_JOY_DOWN:
      case ITEM_JOY_UP:
        gameport_host_button(next_byte(), op == ITEM_JOY_DOWN);
        break;
      case ITEM_JOY_CONNECT:
        gameport_host_connect(next_byte() != 0);
        break;
      case ITEM_CLOSE:
        close_request();
        break;
      case ITEM_VALUE:
        value = expected + uint64_t(next_signed());
        break;
      default:
        out_of_step();
    }
  }
}

uint64_t play_point(uint64_t expected) {
  if (rec.stop) runtime_end(0);
  if (rec.skip_left > 0) {
    rec.skip_left--;
    return expected;
  }
  uint8_t kind = next_byte();
  if (kind == 0) runtime_end(0);  // the recording ends here
  if (kind != uint8_t(rec.kind)) out_of_step();
  uint64_t value = replay_point(expected);
  rec.skip_left = next_number();
  return value;
}

// A name the recording may put into the playback's player folder: a path
// inside it, made of plain names.
bool inside(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.back() == '/') return false;
  size_t start = 0;
  for (;;) {
    size_t end = name.find('/', start);
    std::string part =
        name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

// Puts the player files of the recording into the playback's player folder.
bool lay_out_files(const std::string& folder, std::string* why) {
  for (const Found& f : rec.file.files) {
    std::string path = folder + "/" + f.name;
    for (size_t at = path.find('/', folder.size() + 1); at != std::string::npos;
         at = path.find('/', at + 1))
      ::mkdir(path.substr(0, at).c_str(), 0700);
    ::unlink(path.c_str());
    if (!f.value) continue;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && write_all(fd, f.value->data(), f.value->size());
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    if (!ok) {
      *why = "cannot put the recording's " + f.name + " into " + folder;
      return false;
    }
  }
  return true;
}

void remove_tree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = ::opendir(path.c_str())) {
      while (const dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") remove_tree(path + "/" + n);
      }
      ::closedir(d);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

// ------------------------------------------------------------- replays

std::string replay_name(const char* table, uint32_t score, int32_t when) {
  time_t t = when;
  struct tm lt;
  localtime_r(&t, &lt);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &lt);
  return std::string(table) + "-" + stamp + "-" + std::to_string(score) + ".rec";
}

bool plain_word(const char* s) {
  if (!s || !*s) return false;
  for (; *s; s++)
    if (!((*s >= 'a' && *s <= 'z') || (*s >= '0' && *s <= '9'))) return false;
  return true;
}

}  // namespace

// ------------------------------------------------------------- set-up

std::string machine_tz() {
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

Digest rec_data_digest(const std::vector<std::string>& names,
                       const std::function<std::string(const std::string&)>& where) {
  Sha256 sha;
  for (const std::string& name : names) {
    bool ok;
    std::string bytes = read_all(where(name), &ok);
    sha.add(name.c_str(), name.size() + 1);
    uint64_t size = ok ? bytes.size() : ~0ull;
    sha.add(&size, sizeof size);
    if (ok) sha.add(bytes.data(), bytes.size());
  }
  return sha.finish();
}

void rec_reset() {
  if (rec.mode == Mode::playing && !rec.own_folder.empty() && !rec.finished)
    remove_tree(rec.own_folder);
  rec = Rec{};
}

void rec_record(const RecordingSetup& s) {
  rec_reset();
  rec.mode = Mode::recording;
  rec.data_files.insert(s.data_files.begin(), s.data_files.end());
  rec.file.version = s.version;
  rec.file.data = s.data;
  rec.file.machine = s.machine;
  rec.record_path = s.record;
  rec.replays = s.replays;
}

bool rec_play(const RecordingSetup& s, const RecordingFile& file, const std::string& folder,
              bool own, std::string* why) {
  rec_reset();
  rec.mode = Mode::playing;
  rec.data_files.insert(s.data_files.begin(), s.data_files.end());
  rec.file = file;
  rec.speed = s.speed;
  if (own) rec.own_folder = folder;
  for (const Found& f : rec.file.files) {
    if (!inside(f.name)) {
      *why = "it is damaged";
      return false;
    }
  }
  if (!lay_out_files(folder, why)) return false;
  if (!varint_get(rec.file.stream, &rec.pos, &rec.skip_left)) {
    *why = "it is damaged";
    return false;
  }
  return true;
}

void rec_watch_from_start() {
  if (rec.mode == Mode::playing && rec.file.watch_from == 0) clock_watch(rec.speed);
}

// ------------------------------------------------------------- points

void rec_begin(RecPoint kind) { rec.kind = kind; }

uint64_t rec_end(uint64_t value, uint64_t expected) {
  switch (rec.mode) {
    case Mode::off:
      return value;
    case Mode::playing:
      return play_point(expected);
    case Mode::recording:
      break;
  }
  if (value != expected) {
    rec.items.push_back(ITEM_VALUE);
    zigzag_put(&rec.items, int64_t(value - expected));
  }
  if (rec.items.empty()) {
    rec.empty_run++;
    return value;
  }
  std::vector<uint8_t>& s = rec.file.stream;
  varint_put(&s, rec.empty_run);
  s.push_back(uint8_t(rec.kind));
  s.insert(s.end(), rec.items.begin(), rec.items.end());
  s.push_back(ITEM_END);
  rec.items.clear();
  rec.empty_run = 0;
  return value;
}

bool rec_playing() { return rec.mode == Mode::playing; }

bool rec_stopping() { return rec.stop; }

bool machine_playing() { return rec.mode == Mode::playing; }

void rec_env_asked(const std::string& name, const char* value) {
  if (!recording() || !rec.env_seen.insert(name).second) return;
  Found f{name, {}};
  if (value) f.value = value;
  rec.file.env.push_back(std::move(f));
}

void rec_file_read(const std::string& name, const std::string& path) {
  if (!recording() || rec.data_files.count(name) || !rec.files_seen.insert(name).second) return;
  Found f{name, {}};
  bool ok;
  std::string bytes = read_all(path, &ok);
  if (ok) f.value = std::move(bytes);
  rec.file.files.push_back(std::move(f));
}

void rec_file_written(const std::string& name) {
  if (recording()) rec.files_seen.insert(name);
}

bool rec_data_file(const std::string& name) { return rec.data_files.count(name) != 0; }

void rec_finish(int status) {
  if (rec.finished) return;
  rec.finished = true;
  if (rec.mode == Mode::playing) {
    if (!rec.own_folder.empty()) remove_tree(rec.own_folder);
    return;
  }
  if (!recording() || rec.record_path.empty()) return;
  if (!write_file(rec.record_path, recfile_pack(snapshot())))
    std::fprintf(stderr, "fizzpop: cannot write the recording %s: %s\n", rec.record_path.c_str(),
                 std::strerror(errno));
}

const RecordingFile& rec_so_far() { return rec.file; }

// ------------------------------------------------------------- host input

void machine_key(uint8_t scan, bool extended, bool down) {
  if (rec_playing()) {
    if (scan == 0x01 && !extended && down) rec.stop = true;  // Esc stops the playback
    return;
  }
  if (recording())
    item(down ? ITEM_KEY_DOWN : ITEM_KEY_UP, {uint8_t((scan & 0x7F) | (extended ? 0x80 : 0))});
  kbd_host_key(scan, extended, down);
}

void machine_mouse_move(int dx, int dy) {
  if (rec_playing()) return;
  if (recording()) {
    item(ITEM_MOUSE_MOVE);
    zigzag_put(&rec.items, dx);
    zigzag_put(&rec.items, dy);
  }
  mouse_host_move(dx, dy);
}

void machine_mouse_to(int x, int y) {
  if (rec_playing()) return;
  if (recording()) {
    item(ITEM_MOUSE_TO);
    zigzag_put(&rec.items, x);
    zigzag_put(&rec.items, y);
  }
  mouse_host_to(x, y);
}

void machine_mouse_button(int button, bool down) {
  if (rec_playing()) return;
  if (recording()) item(down ? ITEM_MOUSE_DOWN : ITEM_MOUSE_UP, {uint8_t(button & 1)});
  mouse_host_button(button & 1, down);
}

void machine_joy_axis(int axis, double pos) {
  if (rec_playing()) return;
  if (recording()) {
    uint8_t raw[8];
    std::memcpy(raw, &pos, sizeof raw);
    item(ITEM_JOY_AXIS, {uint8_t(axis & 1)});
    rec.items.insert(rec.items.end(), raw, raw + 8);
  }
  gameport_host_axis(axis & 1, pos);
}

void machine_joy_button(int button, bool down) {
  if (rec_playing()) return;
  if (recording()) item(down ? ITEM_JOY_DOWN : ITEM_JOY_UP, {uint8_t(button == 2 ? 2 : 1)});
  gameport_host_button(button == 2 ? 2 : 1, down);
}

void machine_joy_connect(bool connected) {
  if (rec_playing()) return;
  if (recording()) item(ITEM_JOY_CONNECT, {uint8_t(connected)});
  gameport_host_connect(connected);
}

void machine_close() {
  if (rec_playing()) {
    rec.stop = true;
    return;
  }
  if (recording()) item(ITEM_CLOSE);
  close_request();
}

// ------------------------------------------------------------- the seam

void dos_replay_start() {
  ipoint();
  rec.games++;
  if (rec.mode == Mode::playing && rec.games == rec.file.watch_from) clock_watch(rec.speed);
}

void dos_replay_keep(const char* table, uint32_t score, int32_t when) {
  ipoint();
  if (!recording() || rec.replays.empty() || !plain_word(table) || rec.games == 0) return;
  if (::mkdir(rec.replays.c_str(), 0700) != 0 && errno != EEXIST) return;
  RecordingFile r = snapshot();
  r.watch_from = rec.games;
  r.table = table;
  r.when = when;
  r.score = score;
  std::string path = rec.replays + "/" + replay_name(table, score, when);
  if (!write_file(path, recfile_pack(r)))
    std::fprintf(stderr, "fizzpop: cannot keep the game's recording %s: %s\n", path.c_str(),
                 std::strerror(errno));
}

void dos_replay_held(const char* table, const uint32_t* scores, const int32_t* whens, int count) {
  ipoint();
  if (!recording() || rec.replays.empty() || !plain_word(table)) return;
  DIR* d = ::opendir(rec.replays.c_str());
  if (!d) return;
  std::string prefix = std::string(table) + "-";
  std::vector<std::string> gone;
  while (const dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n.compare(0, prefix.size(), prefix) != 0 || n.size() < 4 ||
        n.compare(n.size() - 4, 4, ".rec") != 0)
      continue;
    std::string path = rec.replays + "/" + n;
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    std::vector<uint8_t> head(1024);
    ssize_t got = ::read(fd, head.data(), head.size());
    ::close(fd);
    head.resize(got > 0 ? size_t(got) : 0);
    RecordingFile r;
    if (!recfile_peek(head, &r) || r.table != table) continue;
    bool held = false;
    for (int i = 0; i < count && !held; i++) held = scores[i] == r.score && whens[i] == r.when;
    if (!held) gone.push_back(path);
  }
  ::closedir(d);
  for (const std::string& path : gone) ::unlink(path.c_str());
}
