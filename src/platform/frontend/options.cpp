// SPDX-License-Identifier: GPL-3.0-or-later
// options.cpp -- the command line in the usual GNU form (--opt value,
// --opt=value), read against one table of options, each of which sets a
// setting (settings.cpp checks them all).  Nothing here opens, makes or
// writes a file, so a bad command line leaves no trace.
#include "platform/frontend/options.h"

#include "platform/frontend/settings.h"
#include "platform/machine.h"

namespace {

// The options.  A switch (no value) puts its fixed value into its setting;
// an option with a value puts the value there.  `also` is a second setting
// an option implies, as NAME=VALUE.
enum class Action { set, help, version };
struct Option {
  const char* name;     // without the leading "--"
  const char* value;    // how the usage shows the value; null for a switch
  const char* setting;  // the setting it sets
  const char* fixed;    // a switch's value for it
  const char* also;
  Action action;
  const char* help;
};
const Option options[] = {
    {"fullscreen", nullptr, "FIZZPOP_FULLSCREEN", "1", nullptr, Action::set,
     "start in full screen"},
    {"window", nullptr, "FIZZPOP_FULLSCREEN", "0", nullptr, Action::set, "start in a window"},
    {"scale", "N|fit", "FIZZPOP_SCALE", nullptr, nullptr, Action::set,
     "scale the picture to N times 320x240, or to fit the window"},
    {"renderer", "auto|surface|gpu", "FIZZPOP_RENDERER", nullptr, nullptr, Action::set,
     "draw the window ourselves or through the GPU"},
    {"pause-on-focus-loss", nullptr, "FIZZPOP_PAUSE_ON_FOCUS_LOSS", "1", nullptr, Action::set,
     "pause the game while the window has no focus"},
    {"no-pause-on-focus-loss", nullptr, "FIZZPOP_PAUSE_ON_FOCUS_LOSS", "0", nullptr, Action::set,
     "play on without the focus (the default)"},
    {"data", "DIR", "FIZZPOP_DATA", nullptr, nullptr, Action::set, "read the game's data from DIR"},
    {"home", "DIR", "FIZZPOP_HOME", nullptr, nullptr, Action::set,
     "keep the player's files (settings, halls of fame) in DIR"},
    {"headless", nullptr, "FIZZPOP_HOST", "headless", nullptr, Action::set,
     "run without a window or sound device"},
    {"script", "FILE", "FIZZPOP_SCRIPT", nullptr, "FIZZPOP_HOST=headless", Action::set,
     "play the input script FILE (implies --headless)"},
    {"shots", "DIR", "FIZZPOP_SHOTS", nullptr, nullptr, Action::set,
     "write the script's shots into DIR"},
    {"wav", "FILE", "FIZZPOP_WAV", nullptr, nullptr, Action::set,
     "record the sound of a headless run into FILE"},
    {"record", "FILE", "FIZZPOP_RECORD", nullptr, nullptr, Action::set,
     "record the whole session into FILE"},
    {"play", "FILE", "FIZZPOP_PLAY", nullptr, nullptr, Action::set,
     "play the recording FILE back (Esc stops it)"},
    {"speed", "N", "FIZZPOP_SPEED", nullptr, nullptr, Action::set,
     "play it back N times faster (1 to 16)"},
    {"help", nullptr, nullptr, nullptr, nullptr, Action::help, "show this help and exit"},
    {"version", nullptr, nullptr, nullptr, nullptr, Action::version, "show the version and exit"},
};

const Option* option_named(const std::string& name) {
  for (const Option& o : options)
    if (name == o.name) return &o;
  return nullptr;
}

// what quotes the command line or a setting, a file's name as often as not.
std::string fault(const char* program, const std::string& what) {
  return std::string(program) + ": " + printable(what) + "\nTry '" + program +
         " --help' for more information.\n";
}

// Checks every setting in env; from_option names the option that set a
// setting, for the message.
std::string check_all(const char* program, const std::map<std::string, std::string>& env,
                      const std::map<std::string, std::string>& from_option) {
  std::string bad = settings_check(env, from_option);
  return bad.empty() ? "" : fault(program, bad);
}

}  // namespace

std::string options_usage(const ProgramInfo& p) {
  std::string u = std::string("Usage: ") + p.name + " [OPTION]...\n";
  if (*p.summary) u += std::string(p.summary) + "\n";
  u += "\n";
  for (const Option& o : options) {
    std::string left = std::string("  --") + o.name + (o.value ? std::string(" ") + o.value : "");
    if (left.size() < 20)
      left.resize(20, ' ');
    else
      left += "  ";
    u += left + o.help + "\n";
  }
  u += "\nAn option beats the environment variable of the same setting:";
  std::string line = "\n ";
  std::vector<std::string> names;
  for (const Option& o : options) {
    if (!o.setting) continue;
    bool seen = false;
    for (const std::string& n : names) seen = seen || n == o.setting;
    if (!seen) names.push_back(o.setting);
  }
  for (size_t i = 0; i < names.size(); i++) {
    std::string word = " " + names[i] + (i + 1 < names.size() ? "," : ".");
    if (line.size() + word.size() > 78) {
      u += line;
      line = "\n ";
    }
    line += word;
  }
  u += line + "\n";
  u += std::string("Keys, files and the other variables: man 6 ") + p.name + "\n";
  return u;
}

CommandLine options_read(const ProgramInfo& p, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) {
  CommandLine cl;
  cl.env = env;
  std::map<std::string, std::string> from_option;  // setting -> option name
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& a = args[i];
    if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
      // The program takes no arguments but options; "-x" is no option of ours.
      bool option = a.size() > 1 && a[0] == '-' && a != "--";
      cl.status = 2;
      cl.err = fault(p.name, (option ? "unknown option '" : "unexpected argument '") + a + "'");
      return cl;
    }
    size_t eq = a.find('=');
    std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    const Option* o = option_named(name);
    if (!o) {
      cl.status = 2;
      cl.err = fault(p.name, "unknown option '--" + name + "'");
      return cl;
    }
    std::string value;
    if (!o->value) {
      if (eq != std::string::npos) {
        cl.status = 2;
        cl.err = fault(p.name, "option '--" + name + "' takes no value");
        return cl;
      }
    } else if (eq != std::string::npos) {
      value = a.substr(eq + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      cl.status = 2;
      cl.err = fault(p.name, "option '--" + name + "' needs a value (" + o->value + ")");
      return cl;
    }
    switch (o->action) {
      case Action::help:
        cl.status = 0;
        cl.out = options_usage(p);
        return cl;
      case Action::version:
        cl.status = 0;
        cl.out = std::string(p.name) + " " + p.version + "\n";
        return cl;
      case Action::set:
        cl.env[o->setting] = o->value ? value : o->fixed;
        from_option[o->setting] = name;
        if (o->also) {
          std::string also = o->also;
          size_t at = also.find('=');
          cl.env[also.substr(0, at)] = also.substr(at + 1);
          from_option[also.substr(0, at)] = name;
        }
        break;
    }
  }
  cl.err = check_all(p.name, cl.env, from_option);
  if (!cl.err.empty()) cl.status = 2;
  return cl;
}

std::string options_check_settings(const char* program_name,
                                   const std::map<std::string, std::string>& env) {
  return check_all(program_name, env, {});
}
