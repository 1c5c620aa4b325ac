// SPDX-License-Identifier: GPL-3.0-or-later
// runtime.cpp -- the pieces of the DOS run-time library: the generator,
// time, the environment, the printer stream, temporary files, the at-exit
// list, exit and exec, the current directory and the close handler.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/bios/bios.h"
#include "platform/core/core.h"
#include "platform/dos/kernel.h"
#include "platform/hw/hw.h"
#include "platform/machine.h"

namespace {

struct Runtime {
  uint32_t seed = 1;
  std::map<std::string, std::string> env;
  std::string argv0;
  std::string printer_path;
  std::string playback_tmp;  // the host's folder for a playback's temporary files
  FILE* printer = nullptr;
  std::vector<void (*)()> at_exit;
  void (*close_handler)() = nullptr;
  bool exiting = false;
  bool trap = false;
  std::string exit_note;  // for standard error, after the final screen
  // The temporary files made for the program, removed at its end if it
  // left them: the file at each name is ours only while it is the same.
  struct TmpFile {
    std::string name;
    dev_t dev;
    ino_t ino;
  };
  std::vector<TmpFile> tmpfiles;
};
Runtime rt;

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The text screen as the host's standard output should get it: the lines
// that scrolled off since the last clear, then the screen, without
// trailing blanks or trailing empty lines.
std::string final_text() {
  if (vga_mode() != 3) return "";
  std::vector<std::string> lines;
  for (const std::string& s : text_scrollback()) lines.push_back(rtrim(s));
  for (int r = 0; r < 25; r++) lines.push_back(rtrim(text_row(r)));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (const std::string& l : lines) out += conio_utf8(l) + "\n";
  return out;
}

void run_exit_list() {
  rt.exiting = true;
  // Each hook leaves the list before it runs, so a hook that exits again
  // goes on with the rest.
  while (!rt.at_exit.empty()) {
    void (*fn)() = rt.at_exit.back();
    rt.at_exit.pop_back();
    fn();
  }
  if (rt.printer) std::fflush(rt.printer);
}

bool same_file(const Runtime::TmpFile& t) {
  struct stat st;
  return ::lstat(t.name.c_str(), &st) == 0 && st.st_dev == t.dev && st.st_ino == t.ino;
}

void remove_tmpfiles() {
  for (const Runtime::TmpFile& t : rt.tmpfiles)
    if (same_file(t)) ::unlink(t.name.c_str());
  rt.tmpfiles.clear();
}

// A temporary file of a playback, in the host's own temporary folder (not
// the one the recording names), which it may write where it is: its open
// descriptor, or -1.
int playback_tmpfile(size_t cap, std::string* name) {
  for (const std::string& dir : {rt.playback_tmp, std::string("/tmp")}) {
    *name = dir + "/fzpXXXXXX";
    if (name->size() + 1 > cap) continue;
    int fd = ::mkstemp(name->data());
    if (fd < 0) continue;
    overlay_own(*name);
    return fd;
  }
  return -1;
}

// Removes what temporary files the program left, hands the final screen to
// the host's stdout and stops the machine.
std::string finish() {
  remove_tmpfiles();
  std::string out = final_text();
  if (!rt.trap) {
    std::fflush(nullptr);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    if (!rt.exit_note.empty()) std::fprintf(stderr, "%s\n", rt.exit_note.c_str());
  }
  clock_halt();
  return out;
}

// A line for standard error after the final screen, below any before it.
void add_note(const std::string& line) {
  rt.exit_note += (rt.exit_note.empty() ? "" : "\n") + line;
}

// Whether path is a program that may be started; if not, *why says why.
bool executable(const std::string& path, std::string* why) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    *why = "not a regular file";
    return false;
  }
  if (::access(path.c_str(), X_OK) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  return true;
}

std::string search_path(const char* program, std::string* why) {
  if (std::strchr(program, '/')) return executable(program, why) ? program : "";
  const char* path = dos_getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t end = dirs.find(':', start);
    std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::string cand = (dir.empty() ? "." : dir) + "/" + program;
    std::string skip;
    if (executable(cand, &skip)) return cand;
    if (end == std::string::npos) {
      *why = "not found along PATH";
      return "";
    }
    start = end + 1;
  }
}

}  // namespace

void runtime_configure(const std::map<std::string, std::string>& env, const std::string& argv0,
                       const std::string& printer, const std::string& playback_tmp, bool trap) {
  if (rt.printer) std::fclose(rt.printer);
  rt = Runtime{};
  rt.env = env;
  rt.argv0 = argv0;
  rt.printer_path = printer;
  rt.playback_tmp = playback_tmp;
  rt.trap = trap;
}

void runtime_exit_note(const std::string& note) { rt.exit_note = note; }

bool runtime_exiting() { return rt.exiting; }

void runtime_close() {
  if (rt.close_handler) rt.close_handler();
  else dos_exit(0);
}

int dos_rand() {
  ipoint();
  rt.seed = rt.seed * 22695477u + 1;
  return int((rt.seed >> 16) & 0x7FFF);
}

void dos_srand(unsigned seed) {
  ipoint();
  rt.seed = seed;
}

FILE* dos_stderr() {
  ipoint();
  return stderr;
}

int32_t dos_time(int32_t* out) {
  ipoint();
  int32_t t = int32_t(clock_epoch() + int64_t(clock_now() / PIT_HZ));
  if (out) *out = t;
  return t;
}

const char* dos_getenv(const char* name) {
  ipoint();
  if (!name) return nullptr;
  auto it = rt.env.find(name);
  const char* value = it == rt.env.end() ? nullptr : it->second.c_str();
  journal_env_asked(name, value);
  return value;
}

FILE* dos_stdprn() {
  ipoint();
  if (!rt.printer) rt.printer = overlay_append(rt.printer_path);
  return rt.printer;
}

int dos_tmpfile(char* buf, size_t cap) {
  ipoint();
  const char* dir = dos_getenv("TMPDIR");
  std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/fzpXXXXXX";
  if (!buf || tmpl.size() + 1 > cap) return -1;
  // Whether the host made the file is the host's answer: a point of the
  // recording.  A playback makes its own in the host's temporary folder.
  journal_begin(RecPoint::tmpfile);
  std::string name = tmpl;
  int fd = journal_playing() ? -1 : ::mkstemp(name.data());
  if (journal_end(fd < 0, 0) != 0) return -1;
  if (journal_playing()) fd = playback_tmpfile(cap, &name);
  if (fd < 0) return -1;
  struct stat st;
  ::fstat(fd, &st);
  ::close(fd);
  std::memcpy(buf, name.c_str(), name.size() + 1);
  // Files the program has removed itself need no watching any more.
  std::erase_if(rt.tmpfiles, [](const Runtime::TmpFile& t) { return !same_file(t); });
  rt.tmpfiles.push_back({name, st.st_dev, st.st_ino});
  return 0;
}

void dos_atexit(void (*fn)()) {
  ipoint();
  if (fn) rt.at_exit.push_back(fn);
}

void dos_exit(int status) {
  // The program's own message went to the screen; a person at the terminal
  // also learns what the machine lacked.
  uint32_t kb;
  if (status != 0 && !rt.exiting && farheap_refused(&kb))
    add_note("fizzpop: the program ran short of conventional memory: " + std::to_string(kb) +
             " KB were free at its start (FIZZPOP_CONV_KB)");
  run_exit_list();
  std::string out = finish();
  journal_finish(status);
  if (rt.trap) {
    rt.exiting = false;  // a test may go on with the same machine
    throw DosExit{status, out, ""};
  }
  std::exit(status & 0xFF);
}

void runtime_end(int status) {
  journal_finish(status);
  std::string out = finish();
  if (rt.trap) throw DosExit{status, out, ""};
  std::exit(status & 0xFF);
}

int dos_exec(const char* program) {
  ipoint();
  if (!program || !*program) return -1;
  // Whether the program is there is the host's answer; a playback never
  // starts it.
  journal_begin(RecPoint::exec);
  std::string why;
  std::string path = journal_playing() ? "" : search_path(program, &why);
  if (journal_end(path.empty(), 0) != 0) {
    if (!journal_playing()) add_note("fizzpop: cannot start " + printable(program) + ": " + why);
    return -1;
  }
  run_exit_list();
  std::string out = finish();
  journal_finish(0);
  if (journal_playing()) {
    if (rt.trap) throw DosExit{0, out, ""};
    std::exit(0);
  }
  if (rt.trap) {
    rt.exiting = false;
    throw DosExit{0, out, path};
  }
  std::vector<std::string> env_strings;
  for (auto& [k, v] : rt.env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(program), nullptr};
  ::execve(path.c_str(), argv, envp.data());
  // A file that is there but will not start (a script without its "#!"
  // line, a missing interpreter): the exit list has run and the screen is
  // out, so the exit ends as one that starts nothing.
  int err = errno;
  struct stat st;
  why = err == ENOENT && ::stat(path.c_str(), &st) == 0 ? "its interpreter is missing"
                                                        : std::strerror(err);
  std::fprintf(stderr, "fizzpop: cannot start %s: %s\n", printable(path).c_str(), why.c_str());
  std::fflush(stderr);
  std::exit(0);
}

int dos_chdir(const char* path) {
  ipoint();
  if (journal_playing()) return path ? 0 : -1;  // a playback stays where it is
  return path && ::chdir(overlay_read(path).c_str()) == 0 ? 0 : -1;
}

const char* dos_argv0() {
  ipoint();
  return rt.argv0.c_str();
}

void dos_set_close_handler(void (*fn)()) {
  ipoint();
  rt.close_handler = fn;
}
