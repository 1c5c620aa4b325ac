// SPDX-License-Identifier: GPL-3.0-or-later
// folders.cpp -- finding the data folder and the player folder.
#include "platform/frontend/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// When getcwd fails, for instance because the path is longer than the buffer, the current folder
// is given as the relative ".".
std::string current_folder() {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? buf : ".";
}

// Worked cases: "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string parent(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Keeps a root folder from producing a doubled slash: "/" with "x" gives "/x".
std::string join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// Only a regular file counts, so a folder or device under the data file's name is not taken as the
// data.
bool holds(const std::string& folder, const char* file) {
  struct stat st;
  return ::stat(join(folder, file).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Compares device and inode, so "." and the absolute path of the same folder, or a link to it,
// compare equal; false when either path cannot be examined.
bool same_folder(const std::string& a, const std::string& b) {
  struct stat x, y;
  return ::stat(a.c_str(), &x) == 0 && ::stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

// An empty value reads the same as an unset one, so every caller treats both alike.
std::string setting(const std::map<std::string, std::string>& env, const char* name) {
  auto it = env.find(name);
  return it == env.end() ? "" : it->second;
}

// Makes path and the folders above it that are missing, private to the
// player as the XDG base directories want.
bool make_folders(const std::string& path) {
  // An existing path that is not a folder fails with ENOTDIR rather than being made over.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  std::string up = parent(path);
  // The recursion stops at "/" (whose parent is itself) and at "." for relative paths; EEXIST
  // below tolerates another process making the folder first.
  if (up != path && up != "." && !make_folders(up)) return false;
  return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

Folders folders_find(const ProgramInfo& p, const std::map<std::string, std::string>& env,
                     const std::string& exe) {
  Folders f;
  if (!p.data_file) return f;  // the program runs in its current folder
  std::string cwd = current_folder();
  std::string given = setting(env, "FIZZPOP_DATA");
  if (!given.empty()) {
    f.data = folders_absolute(given);
    f.searched = {f.data};
    f.found = holds(f.data, p.data_file);
  } else {
    std::string bin = parent(exe);
    // An install keeps its data where the Debian games policy puts it.
    f.searched = {cwd, join(parent(bin), std::string("share/games/") + p.name), join(bin, "data")};
    f.found = false;
    for (const std::string& folder : f.searched) {
      if (holds(folder, p.data_file)) {
        f.data = folder;
        f.found = true;
        break;
      }
    }
    // Nothing anywhere: the game starts in the current folder as it always
    // did, and says what it misses.
    if (!f.found) f.data = cwd;
  }
  // An empty data folder stands for the current folder from here on.
  if (same_folder(f.data, cwd)) f.data = "";

  std::string home = setting(env, "FIZZPOP_HOME");
  std::string xdg = setting(env, "XDG_DATA_HOME");
  if (!home.empty()) {
    f.player = folders_absolute(home);
    if (same_folder(f.player, cwd)) f.player = "";
  } else if (f.data.empty()) {
    f.player = "";
  } else if (!xdg.empty() && xdg[0] == '/') {  // a relative one is to be ignored
    f.player = join(xdg, p.name);
    f.make_player = true;
  } else if (!setting(env, "HOME").empty()) {
    f.player = join(join(setting(env, "HOME"), ".local/share"), p.name);
    f.make_player = true;
  } else {
    f.player_ok = false;
    f.problem = "no player folder (neither XDG_DATA_HOME nor HOME is set; --home DIR names one)";
  }
  // A player folder that is the data folder takes the data's form, so "" keeps meaning the current
  // folder.
  if (!f.player.empty() && same_folder(f.player, f.data.empty() ? cwd : f.data)) f.player = f.data;
  return f;
}

// Returns "" when saving can go ahead, otherwise a message ending in the note that nothing will be
// saved.
std::string folders_prepare(const ProgramInfo& p, Folders* f) {
  std::string what = std::string(p.name) + ": ";
  std::string after = "; settings and halls of fame will not be saved";
  if (!f->player_ok) return what + f->problem + after;
  std::string path = f->player.empty() ? current_folder() : f->player;
  if (f->make_player && !make_folders(path))
    return what + "cannot make the player folder " + path + " (" + std::strerror(errno) + ")" +
           after;
  // The player folder needs write and search permission both, since saves create files inside it.
  if (::access(path.c_str(), W_OK | X_OK) != 0)
    return what + "cannot write in the player folder " + path + " (" + std::strerror(errno) + ")" +
           after;
  return "";
}

std::string folders_not_found(const ProgramInfo& p, const Folders& f) {
  std::string s = std::string(p.name) + ": the game's data (" + p.data_file + ") is in none of ";
  for (size_t i = 0; i < f.searched.size(); i++) s += (i ? ", " : "") + f.searched[i];
  return s + "; --data DIR names its folder";
}

// Nothing is normalised: "x/../y" stays as written, behind the current folder.
std::string folders_absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string here = current_folder();
  return path.empty() ? here : here + "/" + path;
}

std::string folders_temporary() {
  // An empty TMPDIR counts as unset.
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}
