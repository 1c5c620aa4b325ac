// SPDX-License-Identifier: GPL-3.0-or-later
// names.cpp -- DOS file names on the host's file system, and mkdir.
//
// The game builds its paths the DOS way (backslashes, any case, often folded
// to lower case).  The host's names are case-sensitive and separated by '/',
// so a DOS name is matched one name at a time against what the host holds.
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/dos/kernel.h"

namespace {

bool same_ignoring_case(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; i++) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = uint8_t(x + 32);
    if (y >= 'A' && y <= 'Z') y = uint8_t(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The host's spelling of name inside dir, or "" when there is none.
std::string host_spelling(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return "";
  std::string best;
  while (const dirent* e = ::readdir(d)) {
    if (!same_ignoring_case(name, e->d_name)) continue;
    if (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
  }
  ::closedir(d);
  return best;
}

// The host path that the DOS name means when its names are looked up
// inside the folder base ("" for the current folder, or for an absolute
// name); *found tells whether every name along it exists there.
std::string spell(const std::string& base, const char* name, bool* found) {
  std::string path;      // the host path so far, without base
  bool matching = true;  // every name so far exists, so the next may be looked up
  const char* p = name;
  if (*p == '\\' || *p == '/') path = "/";
  auto at = [&](const std::string& rel) { return base.empty() ? rel : base + "/" + rel; };
  while (*p) {
    while (*p == '\\' || *p == '/') p++;
    const char* end = p;
    while (*end && *end != '\\' && *end != '/') end++;
    if (end == p) break;
    std::string part(p, end);
    std::string dir = path;
    if (!path.empty() && path.back() != '/') path += '/';
    if (matching && part != "." && part != ".." && !exists(at(path + part))) {
      std::string found_name = host_spelling(dir.empty() ? base : at(dir), part);
      if (found_name.empty())
        matching = false;
      else
        part = found_name;
    }
    path += part;
    p = end;
  }
  *found = matching;
  return path;
}

}  // namespace

int dos_mkdir(const char* path) {
  ipoint();
  if (!path) return -1;
  std::string host = overlay_write(path);
  return !host.empty() && ::mkdir(host.c_str(), 0777) == 0 ? 0 : -1;
}

int dos_hostpath(const char* name, char* out, size_t cap) {
  ipoint();
  if (!name || !out || cap == 0) return -1;
  // A relative name is looked up in each folder of the overlay in turn
  // (the player's first); one found whole in neither keeps the first
  // folder's spelling.
  bool absolute = *name == '\\' || *name == '/';
  std::vector<std::string> bases = absolute ? std::vector<std::string>{""} : overlay_folders();
  std::string path;
  for (size_t i = 0; i < bases.size(); i++) {
    bool found = false;
    std::string p = spell(bases[i], name, &found);
    if (i == 0) path = p;
    if (found) {
      path = p;
      break;
    }
  }
  // A trailing separator names the same directory; keep it.
  size_t len = std::strlen(name);
  if (len > 0 && (name[len - 1] == '\\' || name[len - 1] == '/') && path != "/") path += '/';
  if (path.size() + 1 > cap) return -1;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 0;
}
