// SPDX-License-Identifier: GPL-3.0-or-later
// options.h -- the program's command line, checked with the FIZZPOP_*
// settings before anything starts.
//
// Called by program_main (program.cpp) and by the tests.  An option that
// has a setting sets it, so the option beats the environment variable of
// the same setting; each setting's value is then checked against its form
// (settings.h), wherever it came from.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/frontend/program.h"

// The result of reading a command line.
struct CommandLine {
  // -1: start the program with env; else end at once with this status
  // (0 after --help and --version, 2 after a fault), printing out on
  // standard output and err on standard error.
  int status = -1;
  std::string out, err;
  // The environment with the options' settings put in.
  std::map<std::string, std::string> env;
};

// Reads args (without argument zero) over the environment env.
CommandLine options_read(const ProgramInfo& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env);

// Checks the machine's settings in env alone (a program without a command
// line of ours).  "" when all are well formed, else the message.
std::string options_check_settings(const char* program_name,
                                   const std::map<std::string, std::string>& env);

// Usage text of --help.
std::string options_usage(const ProgramInfo& program);
