// SPDX-License-Identifier: GPL-3.0-or-later
// replace.cpp -- replacing a file whole: a new file beside the old one,
// flushed to the disk, then renamed over it; and the leftovers of saves
// that were killed half-way.
//
// Called by the settings, calibration and hall-of-fame saves, and through
// machine_save by the front end's recordings.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/core/core.h"
#include "platform/dos.h"
#include "platform/dos/kernel.h"

namespace {

constexpr int SUFFIX = 8;      // letters after the dot of a new file's name
constexpr int MAX_LINKS = 40;  // as the kernel allows in one path

// A save under way: where its new file is and what it replaces.
struct Pending {
  std::string tmp, target;
};
std::map<FILE*, Pending> pending;

// The folder part of a path ("." for a bare name).
std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Eight letters nobody can guess, so no one can plant a file (or a link)
// under the name we are about to write.
void random_suffix(char out[SUFFIX + 1]) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  uint8_t raw[SUFFIX];
  if (getrandom(raw, sizeof raw, 0) != (ssize_t)sizeof raw) {
    // Still unique enough with O_EXCL; only the guessing gets easier.
    uint64_t v = (uint64_t)getpid() * 0x9E3779B97F4A7C15ull ^ (uint64_t)(uintptr_t)out;
    memcpy(raw, &v, sizeof raw);
  }
  for (int i = 0; i < SUFFIX; i++) out[i] = letters[raw[i] % (sizeof letters - 1)];
  out[SUFFIX] = 0;
}

bool is_suffix(const char* s) {
  for (int i = 0; i < SUFFIX; i++) {
    char c = s[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return s[SUFFIX] == 0;
}

void sync_folder(const std::string& path) {
  int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // best effort: the data itself is already on the disk
  close(fd);
}

// The file a save of path writes: path itself, or, when path is a symbolic
// link, the file at the end of its links (which need not exist yet), so
// that the link stays and the file it names is replaced.  "" with errno
// when the links go round or the path is too long.
std::string save_target(std::string path) {
  for (int hops = 0; hops < MAX_LINKS; hops++) {
    char link[PATH_MAX];
    ssize_t n = readlink(path.c_str(), link, sizeof link);
    if (n < 0) return errno == EINVAL || errno == ENOENT ? path : "";
    if (n == sizeof link) {
      errno = ENAMETOOLONG;
      return "";
    }
    std::string to(link, size_t(n));
    path = to[0] == '/' ? to : folder_of(path) + "/" + to;
  }
  errno = ELOOP;
  return "";
}

// A fresh file at path (never through a link), locked while it is written
// so that another copy of the program cleaning up after a killed save
// leaves it alone, with the permissions of the file it replaces (old, when
// there is one).  Its descriptor, or -1 with errno set.
int open_beside(const std::string& path, const struct stat* old) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  flock(fd, LOCK_EX | LOCK_NB);
  if (old) fchmod(fd, old->st_mode & 07777);
  return fd;
}

// The new file, written, to the disk and in the place of target; renamed
// while still open, so its lock holds until it has its name.
bool into_place(int fd, const std::string& tmp, const std::string& target) {
  return fsync(fd) == 0 && rename(tmp.c_str(), target.c_str()) == 0;
}

// The file a save of the program's name writes, as save_target.
std::string target_of(const char* name) {
  std::string path = overlay_write(name);
  if (path.empty()) {
    errno = DOS_ENOPLAYER;
    return "";
  }
  return save_target(path);
}

}  // namespace

const char* dos_strerror(int err) {
  if (err == DOS_ENOTFILE) return "Not a regular file";
  if (err == DOS_ENOPLAYER) return "no player folder";
  return strerror(err);
}

FILE* dos_fcreate_beside(const char* name, char* tmp, size_t cap) {
  ipoint();
  if (!name || !*name || !tmp || cap == 0) {
    errno = EINVAL;
    return nullptr;
  }
  tmp[0] = 0;
  std::string target = target_of(name);
  if (target.empty()) return nullptr;

  // Only a regular file is a player's file: a folder, a FIFO or a device
  // under its name is never replaced.  A file that may not be written
  // stays as it is too: replacing it by rename would get round its
  // read-only flag, which a plain open never does.
  struct stat old {};
  bool exists = stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    errno = S_ISDIR(old.st_mode) ? EISDIR : DOS_ENOTFILE;
    return nullptr;
  }
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return nullptr;

  for (int attempt = 0; attempt < 16; attempt++) {
    char suffix[SUFFIX + 1];
    random_suffix(suffix);
    // The program is told its own name of the new file; the host's is kept
    // here with the file it replaces.
    int n = snprintf(tmp, cap, "%s.%s", name, suffix);
    if (n < 0 || (size_t)n >= cap) {
      tmp[0] = 0;
      errno = ENAMETOOLONG;
      return nullptr;
    }
    std::string path = target + "." + suffix;
    int fd = open_beside(path, exists ? &old : nullptr);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      tmp[0] = 0;
      return nullptr;
    }
    FILE* f = fdopen(fd, "wb");
    if (!f) {
      int err = errno;
      close(fd);
      unlink(path.c_str());
      tmp[0] = 0;
      errno = err;
      return nullptr;
    }
    pending[f] = Pending{path, target};
    return f;
  }
  tmp[0] = 0;
  errno = EEXIST;
  return nullptr;
}

int dos_freplace(FILE* f, const char* tmp, const char* name) {
  ipoint();
  auto it = pending.find(f);
  if (!f || it == pending.end()) {
    errno = EINVAL;
    return -1;
  }
  Pending p = it->second;
  pending.erase(it);
  bool ok = fflush(f) == 0 && !ferror(f) && into_place(fileno(f), p.tmp, p.target);
  int err = errno;
  if (!ok) unlink(p.tmp.c_str());
  if (fclose(f) != 0 && ok) {
    // The data was on the disk before the rename; a close that fails now
    // changes nothing.
  }
  if (!ok) {
    errno = err ? err : EIO;
    return -1;
  }
  sync_folder(p.target);
  if (name) journal_file_written(name);  // its old bytes no longer matter to a recording
  return 0;
}

void dos_fdiscard(FILE* f, const char* tmp) {
  ipoint();
  int err = errno;  // the caller may still want to say why the save failed
  auto it = pending.find(f);
  if (it != pending.end()) {
    unlink(it->second.tmp.c_str());
    pending.erase(it);
  }
  if (f) fclose(f);
  errno = err;
}

bool replace_whole(const std::string& path, const void* bytes, size_t size) {
  std::string target = save_target(path);
  if (target.empty()) return false;
  struct stat old {};
  bool exists = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  for (int attempt = 0; attempt < 16; attempt++) {
    char suffix[SUFFIX + 1];
    random_suffix(suffix);
    std::string tmp = target + "." + suffix;
    int fd = open_beside(tmp, exists ? &old : nullptr);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    bool ok = files_write_all(fd, bytes, size) && into_place(fd, tmp, target);
    int err = errno;
    if (!ok) unlink(tmp.c_str());
    close(fd);
    if (!ok) {
      errno = err ? err : EIO;
      return false;
    }
    sync_folder(target);
    return true;
  }
  errno = EEXIST;
  return false;
}

void dos_fclean_beside(const char* name) {
  ipoint();
  if (!name || !*name) return;
  std::string target = target_of(name);
  if (target.empty()) return;
  std::string folder = folder_of(target), base = base_of(target) + ".";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    if (strncmp(e->d_name, base.c_str(), base.size()) != 0 || !is_suffix(e->d_name + base.size()))
      continue;
    std::string path = folder + "/" + e->d_name;
    // Only a regular file of ours that no save holds any more.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0)
      unlink(path.c_str());
    close(fd);
  }
  closedir(dir);
}
