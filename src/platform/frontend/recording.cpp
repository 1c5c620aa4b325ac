// SPDX-License-Identifier: GPL-3.0-or-later
// recording.cpp -- every session recorded, and a recording played back
// exactly: what the session started from, the replays the halls of fame
// keep, and the playback's own folder.
//
// The machine is deterministic: given what it started from and what the
// host handed it at each point, it runs the same way again, tick for tick.
// The machine keeps the points itself (core/journal.cpp); the recorder
// keeps the start: the machine's settings, the variables the program asked
// for, the player files it read as they were before it changed them, and a
// digest of the data files.  The machine tells it those through the hooks
// of rec_recorder as the session goes.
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

#include "platform/machine.h"

namespace {

enum class Mode { off, recording, playing };

struct Rec {
  Mode mode = Mode::off;
  RecordingFile file;                     // recording: the start
  const RecordingFile* playing = nullptr;  // playing: what plays (the caller's)
  std::set<std::string> data_files;
  std::set<std::string> env_seen, files_seen;  // names the start has, or that the session wrote
  size_t files_kept = 0;                       // the bytes of the player files kept
  std::string record_path;                     // the file a recording goes to at the end ("" none)
  std::string replays;                         // the folder the replays go to ("" none)
  uint32_t games = 0;  // game starts so far
  unsigned speed = 1;  // playing: how much faster a watched playback runs
  std::string own_folder;  // the playback's player folder, made for it
  bool finished = false;
};
Rec rec;

bool recording() { return rec.mode == Mode::recording; }

// The recording up to now, as a file ends it, with the ticks it lasted.
RecordingFile snapshot() {
  RecordingFile r = rec.file;
  r.machine["ticks"] = std::to_string(machine_ticks());
  r.stream = machine_points();
  return r;
}

// Puts the player files of the recording into the playback's player folder
// (their names are plain paths inside it: the reader saw to that), and
// what stood in the place of others: a folder, or a FIFO for anything else
// that is no file (the program neither reads nor replaces either).
bool lay_out_files(const std::string& folder, std::string* why) {
  for (const Found& f : rec.playing->files) {
    std::string path = folder + "/" + f.name;
    for (size_t at = path.find('/', folder.size() + 1); at != std::string::npos;
         at = path.find('/', at + 1))
      ::mkdir(path.substr(0, at).c_str(), 0700);
    ::unlink(path.c_str());
    bool ok = true;
    if (f.value)
      ok = machine_save(path, f.value->data(), f.value->size());
    else if (f.stands == Found::Stands::folder)
      ok = ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
    else if (f.stands == Found::Stands::other)
      ok = ::mkfifo(path.c_str(), 0600) == 0;
    if (!ok) {
      *why = "cannot put the recording's " + printable(f.name) + " into " + printable(folder);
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

// ------------------------------------------------------------- the hooks

void env_asked(const std::string& name, const char* value) {
  if (!recording() || !rec.env_seen.insert(name).second) return;
  Found f{name, {}};
  if (value) f.value = value;
  rec.file.env.push_back(std::move(f));
}

void file_read(const std::string& name, const std::string& path) {
  if (!recording() || rec.data_files.count(name) || !rec.files_seen.insert(name).second) return;
  // Beyond what a recording holds, a file is kept as missing, and plays
  // back as such.
  Found f{name, {}};
  std::string bytes;
  struct stat st;
  if (rec_read_file(path, RECFILE_MAX_PLAYER_FILE, &bytes) &&
      bytes.size() <= RECFILE_MAX_PLAYER_FILES - rec.files_kept) {
    rec.files_kept += bytes.size();
    f.value = std::move(bytes);
  } else if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    // What stands there keeps the program from replacing it, which its
    // playback must see too.
    f.stands = S_ISDIR(st.st_mode) ? Found::Stands::folder : Found::Stands::other;
  }
  rec.file.files.push_back(std::move(f));
}

void file_written(const std::string& name) {
  if (recording()) rec.files_seen.insert(name);
}

bool data_file(const std::string& name) { return rec.data_files.count(name) != 0; }

void replay_start() {
  rec.games++;
  if (rec.mode == Mode::playing && rec.games == rec.playing->watch_from) machine_watch(rec.speed);
}

void replay_keep(const char* table, uint32_t score, int32_t when) {
  if (!recording() || rec.replays.empty() || !plain_word(table) || rec.games == 0) return;
  if (::mkdir(rec.replays.c_str(), 0700) != 0 && errno != EEXIST) return;
  RecordingFile r = snapshot();
  r.watch_from = rec.games;
  r.table = table;
  r.when = when;
  r.score = score;
  std::string path = rec.replays + "/" + replay_name(table, score, when);
  if (!machine_save(path, recfile_pack(r)))
    std::fprintf(stderr, "fizzpop: cannot keep the game's recording %s: %s\n",
                 printable(path).c_str(), std::strerror(errno));
}

void replay_held(const char* table, const uint32_t* scores, const int32_t* whens, int count) {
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

const Recorder recorder = {env_asked,    file_read,   file_written, data_file,
                           rec_finish,   replay_start, replay_keep, replay_held};

}  // namespace

// ------------------------------------------------------------- set-up

bool rec_read_file(const std::string& path, size_t max, std::string* bytes) {
  bytes->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > max) {
    ::close(fd);
    return false;
  }
  bool ok = false;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    bytes->append(buf, size_t(n));
    if (bytes->size() > max) break;  // it grew while it was read
  }
  ::close(fd);
  return ok;
}

Digest rec_data_digest(const std::vector<std::string>& names,
                       const std::function<std::string(const std::string&)>& where) {
  Sha256 sha;
  for (const std::string& name : names) {
    std::string bytes;
    bool ok = rec_read_file(where(name), RECFILE_MAX_PLAYER_FILE, &bytes);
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
  rec.file.machine = s.machine;
  rec.record_path = s.record;
  rec.replays = s.replays;
}

void rec_data(const Digest& data) { rec.file.data = data; }

bool rec_play(const RecordingSetup& s, const RecordingFile& file, const std::string& folder,
              bool own, std::string* why) {
  rec_reset();
  rec.mode = Mode::playing;
  rec.data_files.insert(s.data_files.begin(), s.data_files.end());
  rec.playing = &file;
  rec.speed = s.speed;
  if (own) rec.own_folder = folder;
  return lay_out_files(folder, why);
}

void rec_watch_from_start() {
  if (rec.mode == Mode::playing && rec.playing->watch_from == 0) machine_watch(rec.speed);
}

const Recorder* rec_recorder() { return &recorder; }

void rec_finish(int status) {
  if (rec.finished) return;
  rec.finished = true;
  if (rec.mode == Mode::playing) {
    if (!rec.own_folder.empty()) remove_tree(rec.own_folder);
    return;
  }
  if (!recording() || rec.record_path.empty()) return;
  if (!machine_save(rec.record_path, recfile_pack(snapshot())))
    std::fprintf(stderr, "fizzpop: cannot write the recording %s: %s\n",
                 printable(rec.record_path).c_str(), std::strerror(errno));
}
