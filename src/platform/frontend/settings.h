// SPDX-License-Identifier: GPL-3.0-or-later
// settings.h -- the FIZZPOP_* settings in one table: the form each value
// must have, its default, and which of them make the machine (those a
// recording keeps, and its playback takes instead of the host's).
//
// Called by the command line (options.cpp), by session.cpp, which turns
// them into the machine's setup, and by the tests.  An empty value counts
// as unset, as the machine has always taken it.
#pragma once

#include <map>
#include <string>
#include <vector>

using Environment = std::map<std::string, std::string>;

// Checks the value of every setting in env against its form; from_option
// names the option that set a setting (for the message).  "" when all are
// well formed, else what is wrong with the first that is not, as
// "--scale '0': expected 1..16 or fit" or "FIZZPOP_SB=2: expected 0 or 1".
std::string settings_check(const Environment& env, const Environment& from_option);

// The setting's value, or its default when it is unset ("" when it has none).
std::string settings_text(const Environment& env, const std::string& name);
// A number: the default (unset when there is none) when it is unset or
// malformed, else the value, kept within the range of its form.
long long settings_number(const Environment& env, const std::string& name, long long unset = 0);

// The settings that make the machine, which a recording keeps.
const std::vector<std::string>& settings_machine();
// Those of them that name a file the machine writes (the printer's, the
// serial ports'): a recording keeps only their last name, and a playback
// writes them into its own folder.
const std::vector<std::string>& settings_machine_files();
