// SPDX-License-Identifier: GPL-3.0-or-later
// pathlist.cpp -- search paths: splitting directory lists, DOS path
// normalising, and looking files up along a list.
#include "text/pathlist.h"

#include <cstdio>
#include <cstring>

#include "platform/dos.h"

namespace {

constexpr size_t PATH_BUF = 130;

struct PathList {
  char list[PATH_BUF] = {};   // the list being walked, split in place
  char* cursor = nullptr;     // next entry, null when exhausted
  char found[PATH_BUF] = {};  // path_find's answer
};
PathList pl;

bool can_open(const char* name) {
  FILE* fp = path_fopen(name, "rb");
  if (!fp) return false;
  std::fclose(fp);
  return true;
}

// Copies src into a PATH_BUF buffer, cut to fit.
void copy_cut(char* dst, const char* src) { std::snprintf(dst, PATH_BUF, "%s", src); }

}  // namespace

void pathlist_start(const char* list) {
  std::memset(pl.list, 0, sizeof pl.list);
  copy_cut(pl.list, list ? list : "");
  pl.cursor = pl.list;
  // Quotes are taken off the whole list only, never off single entries.
  if (pl.list[0] == '"') {
    std::memmove(pl.list, pl.list + 1, std::strlen(pl.list));
    size_t n = std::strlen(pl.list);
    if (n > 0 && pl.list[n - 1] == '"') pl.list[n - 1] = '\0';
  }
}

char* pathlist_next() {
  char* entry = pl.cursor;
  if (!entry) return nullptr;
  char* semi = std::strchr(entry, ';');
  if (semi) {
    *semi = '\0';
    pl.cursor = semi + 1;
  } else {
    pl.cursor = nullptr;
  }
  return entry;
}

void path_fix(char* path) {
  char* out = path;
  for (const char* in = path; *in; in++) {
    char c = *in == '/' ? '\\' : *in;
    if (c == '\\' && out > path && out[-1] == '\\') continue;
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    *out++ = c;
  }
  *out = '\0';
}

void path_join(char* out, size_t cap, const char* dir, const char* name) {
  if (!out || cap == 0) return;
  std::snprintf(out, cap, "%s/%s", dir, name);
  path_fix(out);
}

void path_mkdirs(const char* path) {
  char buf[PATH_BUF];
  // A path that does not fit would make a directory under a cut name.
  if (!path || std::strlen(path) >= PATH_BUF - 1) return;
  copy_cut(buf, path);
  path_fix(buf);
  size_t n = std::strlen(buf);
  if (n == 0 || buf[n - 1] != '\\') {
    buf[n++] = '\\';
    buf[n] = '\0';
  }
  for (size_t i = 0; i < n; i++) {
    if (buf[i] != '\\') continue;
    // Every prefix that ends before a backslash, shortest first.
    buf[i] = '\0';
    char host[4096];
    if (i > 0 && dos_hostpath(buf, host, sizeof host) == 0) dos_mkdir(host);
    buf[i] = '\\';
  }
}

const char* path_find(const char* name, const char* list) {
  if (!name) return nullptr;
  if (can_open(name)) return name;
  copy_cut(pl.found, name);
  if (!list) return pl.found;
  const char* slash = std::strrchr(name, '\\');
  const char* tail = slash ? slash : name;
  pathlist_start(list);
  while (const char* dir = pathlist_next()) {
    std::snprintf(pl.found, sizeof pl.found, "%s\\%s", dir, tail);
    path_fix(pl.found);
    if (can_open(pl.found)) break;
  }
  return pl.found;
}

const char* path_find_env(const char* name, const char* var) {
  return path_find(name, var ? dos_getenv(var) : nullptr);
}

FILE* path_fopen(const char* name, const char* mode) {
  char host[4096];
  if (!name || dos_hostpath(name, host, sizeof host) != 0) return nullptr;
  return dos_fopen(host, mode);
}
