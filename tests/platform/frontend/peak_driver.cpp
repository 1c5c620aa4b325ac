// SPDX-License-Identifier: GPL-3.0-or-later
// peak_driver -- runs a program and writes the largest resident size it
// reached, in KiB, into a file: a process forked from the tests would
// count the tests' own memory as its, this small one adds next to nothing.
//
//   peak_driver PEAKFILE PROGRAM [ARG]...
//
// Ends with the program's status (128 and the signal when one ended it).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) return 126;
  pid_t pid = fork();
  if (pid == 0) {
    execve(argv[2], argv + 2, environ);
    _exit(127);
  }
  int status = 0;
  struct rusage usage = {};
  while (pid > 0 && wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  if (FILE* f = std::fopen(argv[1], "w")) {
    std::fprintf(f, "%ld\n", usage.ru_maxrss);
    std::fclose(f);
  }
  if (pid < 0) return 126;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
