// SPDX-License-Identifier: GPL-3.0-or-later
// fuzz_machine.cpp -- the machine the readers run on.
#include "fuzz_machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/frontend/session.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "support/modules.h"

namespace {

std::string folder;

void remove_folder() {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

}  // namespace

void fuzz_machine_start() {
  // Memory-backed by default: every input is written as a file, and a disk
  // that flushes each rewritten file on close slows the run twentyfold.
  const char* tmp = getenv("TMPDIR");
  std::string base = "/tmp";
  if (tmp && *tmp)
    base = tmp;
  else if (std::filesystem::is_directory("/dev/shm"))
    base = "/dev/shm";
  std::string dir = base + "/fizzpop-fuzz-XXXXXX";
  if (!mkdtemp(dir.data())) {
    perror("fizzpop-fuzz: temporary folder");
    abort();
  }
  folder = dir;
  atexit(remove_folder);
  fuzz_reboot();
}

void fuzz_reboot(const std::map<std::string, std::string>& env) {
  SessionConfig cfg;
  cfg.host = host_headless();
  cfg.trap_exit = true;
  cfg.env["FIZZPOP_EPOCH"] = "946728000";
  // Every read polls the keyboard, and the virtual clock moves with the
  // polls: a long run must not end at the headless tick limit.
  cfg.env["FIZZPOP_MAXTICKS"] = "0";
  for (auto& [k, v] : env) cfg.env[k] = v;
  std::string why;
  if (session_boot(cfg, &why) != 0) {
    fprintf(stderr, "fizzpop-fuzz: %s\n", why.c_str());
    abort();
  }
  modules_reset();
}

const std::string& fuzz_folder() { return folder; }

const char* fuzz_path(const char* name) { return strdup((folder + "/" + name).c_str()); }

void fuzz_write(const char* path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path, "wb");
  if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
    perror(path);
    abort();
  }
}

void fuzz_file(const char* name, std::string_view data) {
  std::string path = folder + "/" + name;
  fuzz_write(path.c_str(), reinterpret_cast<const uint8_t*>(data.data()), data.size());
}

std::vector<std::string_view> fuzz_split(const uint8_t* data, size_t size, size_t n) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < n) {
    size_t at = rest.find(FUZZ_SEPARATOR);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + FUZZ_SEPARATOR.size());
  }
  parts.push_back(rest);
  parts.resize(n);
  return parts;
}

void fuzz_run(const std::function<void()>& fn, std::initializer_list<int> allowed) {
  int here = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (here < 0 || chdir(folder.c_str()) != 0) abort();
  try {
    fn();
  } catch (const DosExit& e) {
    bool ok = false;
    for (int status : allowed) ok = ok || e.status == status;
    if (!ok) {
      fprintf(stderr, "fizzpop-fuzz: the program ended with status %d:\n%s\n", e.status,
              e.output.c_str());
      abort();
    }
  }
  if (fchdir(here) != 0) abort();
  close(here);
}
