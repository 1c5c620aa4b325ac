// SPDX-License-Identifier: GPL-3.0-or-later
// sdl_prefs.cpp -- the window as the player left it: full screen or not,
// its scale, its size and place, and whether it pauses when it loses the
// focus, kept in "window.cfg" in the player folder (the game's own
// settings file is the game's business and stays as it is).
//
// A few lines of text, "fullscreen 0|1", "scale N|fit", "size W H",
// "place X Y" and "pause-on-focus-loss 0|1"; a line that is not one of
// those, or a value out of its range, counts as unsaid, so a damaged file
// only costs the remembered window.  Saved whole: written
// beside the old file under a name of its own, then renamed over it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "platform/host/sdl/sdl_host.h"

namespace {

const char* const FILE_NAME = "window.cfg";

bool scale_value(const std::string& v) {
  if (v == "fit") return true;
  if (v.empty() || v.size() > 2 || v.find_first_not_of("0123456789") != std::string::npos) return false;
  int n = std::atoi(v.c_str());
  return n >= 1 && n <= 16;
}

// A whole number of at most 5 digits, with a sign when `negative` allows
// one, within lo..hi.
bool number(const std::string& v, bool negative, int lo, int hi, int* out) {
  size_t digits = v.size() - (negative && !v.empty() && v[0] == '-');
  if (digits == 0 || digits > 5 || v.find_first_not_of("0123456789", v.size() - digits) != std::string::npos)
    return false;
  int n = std::atoi(v.c_str());
  if (n < lo || n > hi) return false;
  *out = n;
  return true;
}

}  // namespace

WindowPrefs sdl_prefs_parse(const std::string& text) {
  WindowPrefs p;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key, value, second, extra;
    if (!(words >> key >> value)) continue;
    bool pair = bool(words >> second);
    if (words >> extra) continue;
    if (!pair) {
      if (key == "fullscreen" && (value == "0" || value == "1")) p.fullscreen = value;
      if (key == "scale" && scale_value(value)) p.scale = value;
      if (key == "pause-on-focus-loss" && (value == "0" || value == "1")) p.pause_on_focus_loss = value;
      continue;
    }
    int a, b;
    if (key == "size" && number(value, false, 320, 32767, &a) && number(second, false, 240, 32767, &b)) {
      p.w = a;
      p.h = b;
    }
    if (key == "place" && number(value, true, -32768, 32767, &a) && number(second, true, -32768, 32767, &b)) {
      p.placed = true;
      p.x = a;
      p.y = b;
    }
  }
  return p;
}

std::string sdl_prefs_text(const WindowPrefs& p) {
  std::string t = "# The game's window as it was left, written when it closes.\n";
  if (!p.fullscreen.empty()) t += "fullscreen " + p.fullscreen + "\n";
  if (!p.scale.empty()) t += "scale " + p.scale + "\n";
  if (p.w) t += "size " + std::to_string(p.w) + " " + std::to_string(p.h) + "\n";
  if (p.placed) t += "place " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
  if (!p.pause_on_focus_loss.empty()) t += "pause-on-focus-loss " + p.pause_on_focus_loss + "\n";
  return t;
}

WindowPrefs sdl_prefs_load(const std::string& folder) {
  if (folder.empty()) return {};
  FILE* f = std::fopen((folder + "/" + FILE_NAME).c_str(), "rb");
  if (!f) return {};
  char buf[512];
  size_t n = std::fread(buf, 1, sizeof buf, f);  // far more than the file ever holds
  std::fclose(f);
  return sdl_prefs_parse(std::string(buf, n));
}

bool sdl_prefs_save(const std::string& folder, const WindowPrefs& p) {
  if (folder.empty()) return false;
  std::string path = folder + "/" + FILE_NAME, tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return false;
  std::string text = sdl_prefs_text(p);
  bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(tmp.c_str(), path.c_str()) == 0) return true;
  ::unlink(tmp.c_str());
  return false;
}
