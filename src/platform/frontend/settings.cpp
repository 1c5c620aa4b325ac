// SPDX-License-Identifier: GPL-3.0-or-later
// settings.cpp -- the FIZZPOP_* settings: one table of their forms and
// defaults, read and checked against it.
//
// A form lists what a value may be, alternatives separated by '|': a word
// taken as it is ("fit"), a range of whole numbers ("1..16"), an existing
// folder ("DIR"), a file that can be read ("FILE") or a file to be made in
// an existing folder ("NEWFILE").  Nothing here opens, makes or writes a
// file, so a bad setting leaves no trace.
#include "platform/frontend/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// How the machine takes a setting.
enum class Machine {
  no,    // the program's start or a host reads it; a recording does not keep it
  yes,   // it makes the machine: a recording keeps it
  file,  // a file the machine writes: a recording keeps its last name
};

struct Setting {
  const char* name;
  const char* form;      // null: any value
  const char* fallback;  // the value when unset; null: none
  Machine machine;
};

// Checked in this order: a command line with several faults names the first.
const Setting table[] = {
    {"FIZZPOP_HOST", "sdl|headless", nullptr, Machine::no},
    {"FIZZPOP_SCRIPT", "FILE", nullptr, Machine::no},
    {"FIZZPOP_SHOTS", "DIR", nullptr, Machine::no},
    {"FIZZPOP_WAV", "NEWFILE", nullptr, Machine::no},
    {"FIZZPOP_DATA", "DIR", nullptr, Machine::no},
    {"FIZZPOP_HOME", "DIR", nullptr, Machine::no},
    {"FIZZPOP_FULLSCREEN", "0|1", nullptr, Machine::no},
    {"FIZZPOP_SCALE", "1..16|fit", nullptr, Machine::no},
    {"FIZZPOP_RENDERER", "auto|surface|gpu", nullptr, Machine::no},
    {"FIZZPOP_PAUSE_ON_FOCUS_LOSS", "0|1", nullptr, Machine::no},
    {"FIZZPOP_EPOCH", "0..2147483647", nullptr, Machine::yes},  // unset: the host's time
    {"FIZZPOP_MAXTICKS", "0..1000000000000", "100000", Machine::yes},
    {"FIZZPOP_CONV_KB", "0..600", "560", Machine::yes},
    {"FIZZPOP_EMS_PAGES", "0..2048", "256", Machine::yes},
    {"FIZZPOP_EMS_VERSION", "4.0|3.2", nullptr, Machine::yes},
    {"FIZZPOP_MOUSE", "0|1", "1", Machine::yes},
    {"FIZZPOP_SB", "0|1", "1", Machine::yes},
    {"FIZZPOP_RECORD", "NEWFILE", nullptr, Machine::no},
    {"FIZZPOP_PLAY", "FILE", nullptr, Machine::no},
    {"FIZZPOP_SPEED", "1..16", "1", Machine::no},
    // The card's line as DOS programs read it; the machine sets this one
    // for its own card when the environment has none.
    {"BLASTER", nullptr, "A220 I5 D1 T3", Machine::yes},
    {"FIZZPOP_PRINTER", nullptr, "printer.out", Machine::file},
    {"FIZZPOP_COM1", nullptr, nullptr, Machine::file},
    {"FIZZPOP_COM2", nullptr, nullptr, Machine::file},
    {"FIZZPOP_COM3", nullptr, nullptr, Machine::file},
    {"FIZZPOP_COM4", nullptr, nullptr, Machine::file},
};

const Setting* setting(const std::string& name) {
  for (const Setting& s : table)
    if (name == s.name) return &s;
  return nullptr;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t end = s.find(sep, start);
    out.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

// A whole number in decimal, nothing before or after it.
bool whole(const std::string& s, long long* v) {
  if (s.empty() || s.size() > 19) return false;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  for (size_t j = i; j < s.size(); j++)
    if (s[j] < '0' || s[j] > '9') return false;
  errno = 0;
  *v = std::strtoll(s.c_str(), nullptr, 10);
  return errno == 0;
}

bool is_folder(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string folder_part(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The range of a form's "LO..HI" alternative; false when it has none.
bool range(const char* form, long long* lo, long long* hi) {
  if (!form) return false;
  for (const std::string& alt : split(form, '|')) {
    size_t dots = alt.find("..");
    if (dots == std::string::npos) continue;
    *lo = std::atoll(alt.substr(0, dots).c_str());
    *hi = std::atoll(alt.substr(dots + 2).c_str());
    return true;
  }
  return false;
}

// Whether value fits one alternative of the form; *why says what it lacks
// when the alternative is a file or a folder.
bool fits(const std::string& value, const std::string& alt, std::string* why) {
  if (alt == "DIR") {
    if (is_folder(value)) return true;
    *why = "no such folder";
    return false;
  }
  if (alt == "FILE") {
    struct stat st;
    if (::stat(value.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(value.c_str(), R_OK) == 0)
      return true;
    *why = "no such file, or it cannot be read";
    return false;
  }
  if (alt == "NEWFILE") {
    if (!value.empty() && value.back() != '/' && !is_folder(value) && is_folder(folder_part(value)))
      return true;
    *why = "no folder to make it in";
    return false;
  }
  size_t dots = alt.find("..");
  if (dots != std::string::npos) {
    long long v, lo = std::atoll(alt.substr(0, dots).c_str()),
                 hi = std::atoll(alt.substr(dots + 2).c_str());
    return whole(value, &v) && v >= lo && v <= hi;
  }
  return value == alt;
}

// "" when value fits the form, else what is wrong with it.
std::string check(const std::string& value, const char* form) {
  std::vector<std::string> alts = split(form, '|');
  std::string why;
  for (const std::string& alt : alts)
    if (fits(value, alt, &why)) return "";
  if (!why.empty() && alts.size() == 1) return why;
  std::string want = "expected ";
  for (size_t i = 0; i < alts.size(); i++) want += (i ? " or " : "") + alts[i];
  return want;
}

std::vector<std::string> names_of(bool (*which)(Machine)) {
  std::vector<std::string> names;
  for (const Setting& s : table)
    if (which(s.machine)) names.push_back(s.name);
  return names;
}

}  // namespace

std::string settings_check(const Environment& env, const Environment& from_option) {
  for (const Setting& s : table) {
    if (!s.form) continue;
    auto it = env.find(s.name);
    auto opt = from_option.find(s.name);
    bool given = opt != from_option.end();
    if (it == env.end() || (it->second.empty() && !given)) continue;
    std::string why = check(it->second, s.form);
    if (why.empty()) continue;
    std::string who = given ? "--" + opt->second + " '" + it->second + "'"
                            : std::string(s.name) + "=" + it->second;
    return who + ": " + why;
  }
  return "";
}

std::string settings_text(const Environment& env, const std::string& name) {
  auto it = env.find(name);
  if (it != env.end() && !it->second.empty()) return it->second;
  const Setting* s = setting(name);
  return s && s->fallback ? s->fallback : "";
}

long long settings_number(const Environment& env, const std::string& name, long long unset) {
  const Setting* s = setting(name);
  long long fallback = s && s->fallback ? std::atoll(s->fallback) : unset;
  auto it = env.find(name);
  if (it == env.end() || it->second.empty()) return fallback;
  char* end = nullptr;
  long long v = std::strtoll(it->second.c_str(), &end, 10);
  if (*end) return fallback;
  long long lo, hi;
  if (s && range(s->form, &lo, &hi)) v = v < lo ? lo : v > hi ? hi : v;
  return v;
}

const std::vector<std::string>& settings_machine() {
  static const std::vector<std::string> names = names_of([](Machine m) { return m != Machine::no; });
  return names;
}

const std::vector<std::string>& settings_machine_files() {
  static const std::vector<std::string> names =
      names_of([](Machine m) { return m == Machine::file; });
  return names;
}
