// SPDX-License-Identifier: GPL-3.0-or-later
// files.cpp -- dos_fopen: host files as DOS streams.
//
// A text stream translates as the DOS run-time does: '\n' is written as
// CR LF, CR LF reads back as '\n', and a Ctrl-Z ends the input.  It is a
// glibc cookie stream over the host file, so game code uses ordinary stdio
// on it.  Streams that read are unbuffered at the stdio level, so that
// ftell and fseek see raw file offsets, as on DOS.  A binary stream is a
// cookie stream too, without the translation: the machine knows every
// stream the program has open and closes them all when a new machine
// starts, as DOS closes the files of a program that ended.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "platform/core/core.h"
#include "platform/dos/kernel.h"

namespace {

struct TextFile;
// The streams the program has open, by their cookies.  Never destroyed:
// streams still open when the process ends stay known.
std::set<TextFile*>& open_streams = *new std::set<TextFile*>;

struct TextFile {
  int fd = -1;
  FILE* fp = nullptr;
  bool eof_mark = false;  // a Ctrl-Z was met
  uint8_t buf[4096];
  size_t len = 0, pos = 0;  // read-ahead of raw bytes
  off_t raw = 0;            // file offset of buf[pos]
};

bool fill(TextFile* f) {
  if (f->pos < f->len) return true;
  ssize_t n;
  do n = ::read(f->fd, f->buf, sizeof f->buf);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  f->len = size_t(n);
  f->pos = 0;
  return true;
}

ssize_t text_read(void* cookie, char* out, size_t size) {
  auto* f = static_cast<TextFile*>(cookie);
  size_t got = 0;
  while (got < size && !f->eof_mark) {
    if (!fill(f)) break;
    uint8_t c = f->buf[f->pos];
    if (c == 0x1A) {
      f->eof_mark = true;
      break;
    }
    if (c == '\r') {
      // A CR LF pair reads as one newline; a lone CR stays.
      f->pos++;
      f->raw++;
      if (fill(f) && f->buf[f->pos] == '\n') {
        f->pos++;
        f->raw++;
        c = '\n';
      }
      out[got++] = char(c);
      continue;
    }
    out[got++] = char(c);
    f->pos++;
    f->raw++;
  }
  return ssize_t(got);
}

ssize_t text_write(void* cookie, const char* in, size_t size) {
  auto* f = static_cast<TextFile*>(cookie);
  // Writing drops the read-ahead: the file position is the raw offset.
  if (f->pos < f->len) {
    ::lseek(f->fd, f->raw, SEEK_SET);
    f->pos = f->len = 0;
  }
  std::string out;
  out.reserve(size + size / 8);
  for (size_t i = 0; i < size; i++) {
    if (in[i] == '\n') out += '\r';
    out += in[i];
  }
  if (!files_write_all(f->fd, out.data(), out.size())) return 0;
  f->raw += off_t(out.size());
  return ssize_t(size);
}

int text_seek(void* cookie, off64_t* offset, int whence) {
  auto* f = static_cast<TextFile*>(cookie);
  off_t target;
  if (whence == SEEK_CUR) {
    target = f->raw + *offset;
    whence = SEEK_SET;
  } else {
    target = *offset;
  }
  off_t r = ::lseek(f->fd, target, whence);
  if (r < 0) return -1;
  f->raw = r;
  f->pos = f->len = 0;
  f->eof_mark = false;
  *offset = r;
  return 0;
}

int text_close(void* cookie) {
  auto* f = static_cast<TextFile*>(cookie);
  open_streams.erase(f);
  int r = ::close(f->fd);
  delete f;
  return r;
}

ssize_t binary_read(void* cookie, char* out, size_t size) {
  auto* f = static_cast<TextFile*>(cookie);
  ssize_t n;
  do n = ::read(f->fd, out, size);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t binary_write(void* cookie, const char* in, size_t size) {
  auto* f = static_cast<TextFile*>(cookie);
  return files_write_all(f->fd, in, size) ? ssize_t(size) : 0;
}

int binary_seek(void* cookie, off64_t* offset, int whence) {
  auto* f = static_cast<TextFile*>(cookie);
  off_t r = ::lseek(f->fd, *offset, whence);
  if (r < 0) return -1;
  *offset = r;
  return 0;
}

struct Mode {
  int flags = 0;
  bool text = true, reads = false, valid = false;
  bool keeps = false;  // opens an existing file to change it (r+, a, a+)
  std::string stdio;  // the mode for the host's fopen / fdopen
};

Mode parse_mode(const char* m) {
  Mode mode;
  if (!m || !*m) return mode;
  bool plus = std::strchr(m, '+') != nullptr;
  switch (m[0]) {
    case 'r':
      mode.flags = plus ? O_RDWR : O_RDONLY;
      mode.reads = true;
      mode.keeps = plus;
      break;
    case 'w':
      mode.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      mode.reads = plus;
      break;
    case 'a':
      mode.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      mode.reads = plus;
      mode.keeps = true;
      break;
    default:
      return mode;
  }
  for (const char* p = m + 1; *p; p++) {
    if (*p == 'b') mode.text = false;
    else if (*p == 't') mode.text = true;
    else if (*p != '+') return mode;
  }
  mode.stdio = std::string(1, m[0]) + (plus ? "+" : "");
  mode.valid = true;
  return mode;
}

}  // namespace

FILE* dos_fopen(const char* name, const char* mode) {
  ipoint();
  Mode md = parse_mode(mode);
  if (!md.valid || !name) {
    errno = EINVAL;
    return nullptr;
  }
  // Reading looks through the player folder into the data folder; writing
  // stays in the player folder.
  std::string path = md.flags == O_RDONLY ? overlay_read(name)
                     : md.keeps           ? overlay_update(name)
                                          : overlay_replace(name);
  if (path.empty()) {
    errno = DOS_ENOPLAYER;
    return nullptr;
  }
  // Never waiting to open (a FIFO would wait for its other end), and
  // reading only what is a file: a folder, a FIFO or a device under a
  // file's name is no file of the game's.  A stream that only writes may
  // go to a device (the debug log to a terminal).
  int fd = ::open(path.c_str(), md.flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || (md.reads && !S_ISREG(st.st_mode))) {
    int err = S_ISDIR(st.st_mode) ? EISDIR : DOS_ENOTFILE;
    ::close(fd);
    errno = err;
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto* f = new TextFile;
  f->fd = fd;
  f->raw = ::lseek(fd, 0, SEEK_CUR);
  cookie_io_functions_t io = md.text ? cookie_io_functions_t{text_read, text_write, text_seek, text_close}
                                     : cookie_io_functions_t{binary_read, binary_write, binary_seek, text_close};
  FILE* fp = ::fopencookie(f, md.stdio.c_str(), io);
  if (!fp) {
    ::close(fd);
    delete f;
    return nullptr;
  }
  f->fp = fp;
  open_streams.insert(f);
  if (md.text && md.reads) std::setvbuf(fp, nullptr, _IONBF, 0);
  return fp;
}

bool files_write_all(int fd, const void* data, size_t n) {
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

void files_reset() {
  std::set<TextFile*> left = open_streams;
  for (TextFile* f : left) std::fclose(f->fp);
  open_streams.clear();
}
