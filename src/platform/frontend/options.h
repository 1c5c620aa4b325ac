// options.h -- the program's command line and the machine's FIZZPOP_*
// settings, checked before anything starts.
//
// Called by machine_main (machine.cpp) and by the tests.  An option that
// has a machine setting sets it, so the option beats the environment
// variable of the same setting; each setting's value is then checked
// against its form, wherever it came from.
#pragma once

#include <map>
#include <string>
#include <vector>

// What a program tells the machine about itself.
struct ProgramInfo {
  const char* name = "fizzpop";  // in messages, usage and --version
  const char* version = "";
  const char* summary = "";  // the line under the usage line of --help
  // A file that the program's data folder always holds: the folders are
  // searched for it (platform/folders.h).  Null: the program has no data
  // folder and runs in its current folder.
  const char* data_file = nullptr;
  // Every file of the data folder, null-terminated (null: none).  A
  // recording names their digest, and its playback reads only them from
  // the data folder.
  const char* const* data_files = nullptr;
};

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
