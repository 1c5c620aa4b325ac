// SPDX-License-Identifier: GPL-3.0-or-later
// overlay.cpp -- the program's DOS current folder: the player folder laid
// over the data folder.
//
// An installed game's data folder is read-only and shared; the player's
// own files (settings, halls of fame, logs) live in a folder of the
// player's.  The game still sees one folder: a name is read from the player
// folder when it is there and from the data folder otherwise, and every
// write, rename and delete goes to the player folder, so the data folder is
// never written.  Started in a folder that holds its data, the game runs
// there as it always has: both folders are the current folder and names
// pass through as they are.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/dos/kernel.h"

namespace {

struct Overlay {
  std::string data, player;  // "" is the host's current folder
  bool can_write = true;     // false: there is no player folder at all
  std::string player_path;   // the player folder as hosts are told it
  // A playback writes nothing outside its player folder: a host path it
  // writes is kept there instead, under its last name, and read back from
  // there; only its own temporary files stay where they are.
  std::map<std::string, std::string> moved;
  std::set<std::string> own;
};
Overlay ov;

bool relative(const std::string& name) { return !name.empty() && name[0] != '/'; }

std::string in(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

bool present(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Copies the data folder's file into the player folder, so that a file
// opened to be changed in place starts from what the game read before.
void copy_up(const std::string& from, const std::string& to) {
  int in_fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in_fd < 0) return;
  int out_fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  bool ok = out_fd >= 0;
  char buf[8192];
  while (ok) {
    ssize_t n = ::read(in_fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = files_write_all(out_fd, buf, size_t(n));
  }
  ::close(in_fd);
  if (out_fd >= 0) {
    ::close(out_fd);
    if (!ok) ::unlink(to.c_str());
  }
}

}  // namespace

void overlay_reset(const std::string& data, const std::string& player, bool can_write,
                   const std::string& player_path) {
  ov = Overlay{};
  ov.data = data;
  ov.player = player;
  ov.can_write = can_write;
  ov.player_path = can_write ? player_path : "";
}

namespace {

// Where a relative name is read from.  A playback reads only the data files
// from the data folder: every other name is the recording's, in its own
// player folder.
std::string read_path(const std::string& name) {
  if (ov.data == ov.player) return name;
  std::string mine = in(ov.player, name);
  if (journal_playing() && !journal_data_file(name)) return mine;
  if (ov.can_write && present(mine)) return mine;
  return in(ov.data, name);
}

// A relative name that climbs out of its folder ("../log").
bool climbs(const std::string& name) {
  for (size_t at = name.find(".."); at != std::string::npos; at = name.find("..", at + 1)) {
    bool starts = at == 0 || name[at - 1] == '/';
    bool ends = at + 2 == name.size() || name[at + 2] == '/';
    if (starts && ends) return true;
  }
  return false;
}

std::string outside(const std::string& path, bool writing) {
  if (!journal_playing() || !ov.can_write) return path;
  auto it = ov.moved.find(path);
  if (it != ov.moved.end()) return it->second;
  if (!writing || ov.own.count(path)) return path;
  std::string last = path.substr(path.rfind('/') + 1);
  if (last.empty() || last == "." || last == "..") last = "outside";
  return ov.moved[path] = in(ov.player, last);
}

// Outside the folders: a host path, or a playback's name that climbs out.
bool is_outside(const std::string& name) {
  return !relative(name) || (journal_playing() && climbs(name));
}

}  // namespace

void overlay_own(const std::string& path) { ov.own.insert(path); }

std::string overlay_where(const std::string& name) {
  return is_outside(name) ? outside(name, false) : read_path(name);
}

std::string overlay_read(const std::string& name) {
  std::string path = overlay_where(name);
  if (!is_outside(name)) journal_file_read(name, path);
  return path;
}

std::string overlay_write(const std::string& name) {
  if (is_outside(name)) return outside(name, true);
  if (!ov.can_write) return "";
  return in(ov.player, name);
}

std::string overlay_replace(const std::string& name) {
  if (relative(name)) journal_file_written(name);
  return overlay_write(name);
}

std::string overlay_update(const std::string& name) {
  if (is_outside(name)) return outside(name, true);
  journal_file_read(name, read_path(name));
  std::string mine = overlay_write(name);
  if (mine.empty() || !relative(name) || ov.data == ov.player || present(mine)) return mine;
  std::string theirs = in(ov.data, name);
  if (present(theirs) && !(journal_playing() && !journal_data_file(name))) copy_up(theirs, mine);
  return mine;
}

std::vector<std::string> overlay_folders() {
  if (ov.data == ov.player) return {ov.data};
  if (!ov.can_write) return {ov.data};
  return {ov.player, ov.data};
}

std::string overlay_player_path() { return ov.player_path; }

FILE* overlay_append(const std::string& name) {
  return std::fopen(overlay_write(name).c_str(), "ab");
}
