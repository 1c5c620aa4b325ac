// dos_replace.cpp -- replacing a file whole: a new file beside the old one,
// flushed to the disk, then renamed over it.
//
// Called by the settings save and the hall-of-fame save.
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core.h"
#include "platform/dos.h"

namespace {

// The folder part of a path ("." for a bare name), for the fsync that makes
// the rename itself durable.
std::string folder_of(const char* name) {
  const char* slash = strrchr(name, '/');
  if (!slash) return ".";
  if (slash == name) return "/";
  return std::string(name, slash - name);
}

// Eight letters nobody can guess, so no one can plant a file (or a link)
// under the name we are about to write.
void random_suffix(char out[9]) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  uint8_t raw[8];
  if (getrandom(raw, sizeof raw, 0) != (ssize_t)sizeof raw) {
    // Still unique enough with O_EXCL; only the guessing gets easier.
    uint64_t v = (uint64_t)getpid() * 0x9E3779B97F4A7C15ull ^ (uint64_t)(uintptr_t)out;
    memcpy(raw, &v, sizeof raw);
  }
  for (int i = 0; i < 8; i++) out[i] = letters[raw[i] % (sizeof letters - 1)];
  out[8] = 0;
}

void sync_folder(const char* name) {
  int fd = open(folder_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // best effort: the data itself is already on the disk
  close(fd);
}

}  // namespace

FILE* dos_fcreate_beside(const char* name, char* tmp, size_t cap) {
  ipoint();
  if (!name || !*name || !tmp || cap == 0) return nullptr;
  tmp[0] = 0;
  std::string path = overlay_write(name);
  if (path.empty()) return nullptr;

  // A file that may not be written stays as it is: replacing it by rename
  // would get round its read-only flag, which a plain open never does.
  struct stat old {};
  bool exists = stat(path.c_str(), &old) == 0;
  if (exists && (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 || !S_ISREG(old.st_mode)))
    return nullptr;

  for (int attempt = 0; attempt < 16; attempt++) {
    char suffix[9];
    random_suffix(suffix);
    // The new file's name is the program's (beside name in its folder);
    // the overlay puts it in the player folder each time it is used.
    int n = snprintf(tmp, cap, "%s.%s", name, suffix);
    if (n < 0 || (size_t)n >= cap) {
      tmp[0] = 0;
      return nullptr;
    }
    int fd = open(overlay_write(tmp).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      tmp[0] = 0;
      return nullptr;
    }
    // The new file takes the old one's permissions.
    if (exists) fchmod(fd, old.st_mode & 07777);
    FILE* f = fdopen(fd, "wb");
    if (!f) {
      close(fd);
      unlink(overlay_write(tmp).c_str());
      tmp[0] = 0;
    }
    return f;
  }
  tmp[0] = 0;
  return nullptr;
}

int dos_freplace(FILE* f, const char* tmp, const char* name) {
  ipoint();
  if (!f) return -1;
  std::string from = overlay_write(tmp), to = overlay_write(name);
  bool ok = fflush(f) == 0 && !ferror(f) && fsync(fileno(f)) == 0;
  ok = (fclose(f) == 0) && ok;
  if (ok && !to.empty() && rename(from.c_str(), to.c_str()) == 0) {
    sync_folder(to.c_str());
    return 0;
  }
  unlink(from.c_str());
  return -1;
}

void dos_fdiscard(FILE* f, const char* tmp) {
  ipoint();
  if (f) fclose(f);
  if (tmp && *tmp) unlink(overlay_write(tmp).c_str());
}
