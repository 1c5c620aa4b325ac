// SPDX-License-Identifier: GPL-3.0-or-later
// program.cpp -- see program.h.
#include "support/program.h"

#include <fcntl.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

// Makes the folder, writes the script when script_file is named, builds the child's environment
// and argument vector, forks and waits, then reads back the exit status, the peak size, standard
// output and the folder's debug.out.
Outcome run_program(const Program& p) {
  fs::create_directories(p.folder);
  std::map<std::string, std::string> vars = p.vars;
  if (!p.script_file.empty()) {
    std::ofstream(p.script_file) << p.script;
    // A FIZZPOP_SCRIPT given in p.vars is replaced here whenever a script file is named.
    vars["FIZZPOP_SCRIPT"] = p.script_file;
  }
  // Everything the child needs is made before the fork.
  std::vector<std::string> env = {std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "")};
  // The given variables follow PATH, so a PATH in vars is added after the host's rather than in
  // its place.
  for (auto& [k, v] : vars) env.push_back(k + "=" + v);
  std::vector<char*> envp;
  // These pointers point into env's strings, which stay alive until the function returns and so
  // past execve.
  for (auto& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {p.exe};
  args.insert(args.end(), p.args.begin(), p.args.end());
  // Measured by a small program in between: a process forked from here
  // would count the tests' memory as its own.
  const std::string peak_file = p.output + ".peak";
  if (p.peak)
    args.insert(args.begin(), {std::string(FIZZPOP_BINARY_DIR) + "/tests/peak_driver", peak_file});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    int out = open(p.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // With no errors file, standard error shares standard output's descriptor and so its file.
    int err = p.errors.empty() ? out : open(p.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Status 126 marks a failed redirect or folder change and 127 a failed execve, so a test can
    // tell these from the program's own status.
    if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
    if (chdir(p.folder.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  // Retries only when a signal interrupted the wait; a failed fork (pid -1) skips it and leaves
  // status at -1.
  while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }

  Outcome r;
  // Only a normal exit gives a status; death by a signal or a failed fork gives -1.
  r.status = pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (p.peak) {
    // An empty or unreadable peak file gives 0.
    r.peak_kb = std::atol(slurp(peak_file).c_str());
    fs::remove(peak_file);
  }
  r.out = slurp(p.output);
  // No debug.out gives an empty log, as slurp returns an empty string.
  r.log = lines_of(slurp(p.folder + "/debug.out"));
  return r;
}

void copy_game_data(const std::string& folder, const std::vector<std::string>& names) {
  fs::create_directories(folder);
  // An empty names list means every file from the build's list.
  for (const std::string& name : names.empty() ? game_data_files() : names) {
    fs::path to = fs::path(folder) / name;
    if (!fs::exists(to)) fs::copy_file(fs::path(FIZZPOP_DATA_DIR) / name, to);
  }
}

std::vector<std::string> game_data_files() {
  std::vector<std::string> names = lines_of(slurp(FIZZPOP_DATA_LIST));
  // Throws rather than letting copy_game_data copy nothing.
  if (names.empty()) throw std::runtime_error("no data files listed in " FIZZPOP_DATA_LIST);
  return names;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // One trailing CR is cut so CR LF lines match LF ones; a last line without a newline still
    // counts, and empty text gives no lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

Shot read_shot(const std::string& path) {
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  // Either read failing returns an empty shot of 0 x 0.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  Shot shot;
  shot.w = int(image.width);
  shot.h = int(image.height);
  // Packs each RGB triple as 0xRRGGBB, so bytes 12 34 56 become 0x123456.
  for (size_t i = 0; i + 2 < rgb.size(); i += 3)
    shot.px.push_back(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2]);
  return shot;
}

std::string sweeping(int seconds) {
  std::string s = "mouse down left\n";
  // Each cycle is 24 moves, each with a wait; seconds * 18 / 24 cycles, so 4 seconds gives 3
  // cycles and 72 waits, and 1 second gives none, only the button going down.
  for (int cycle = 0; cycle < seconds * 18 / 24; cycle++)
    for (int way : {12, -12})
      for (int step = 0; step < 12; step++)
        s += "mouse move " + std::to_string(way) + " 0\nwait 1\n";
  return s;
}
