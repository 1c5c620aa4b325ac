// fuzz_machine.cpp -- the machine the readers run on.
#include "fuzz_machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/host/host.h"
#include "platform/machine.h"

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
  MachineConfig cfg;
  cfg.host = host_headless();
  cfg.trap_exit = true;
  cfg.env["FIZZPOP_EPOCH"] = "946728000";
  // Every read polls the keyboard, and the virtual clock moves with the
  // polls: a long run must not end at the headless tick limit.
  cfg.env["FIZZPOP_MAXTICKS"] = "0";
  std::string why;
  if (machine_boot(cfg, &why) != 0) {
    fprintf(stderr, "fizzpop-fuzz: %s\n", why.c_str());
    abort();
  }
}

const char* fuzz_path(const char* name) { return strdup((folder + "/" + name).c_str()); }

void fuzz_write(const char* path, const uint8_t* data, size_t size) {
  FILE* f = fopen(path, "wb");
  if (!f || fwrite(data, 1, size, f) != size || fclose(f) != 0) {
    perror(path);
    abort();
  }
}
