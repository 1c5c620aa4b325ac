// SPDX-License-Identifier: GPL-3.0-or-later
// printable.cpp -- words from outside, as a message shows them.
//
// A file's name or what a file says may hold anything, and a terminal
// takes some bytes as commands (ESC starts one, and so does the C1 control
// CSI, as a byte of its own or encoded in UTF-8).  Every message that
// quotes such words goes through here, so a file can only be read, never
// act on the player's terminal.
#include <cstdio>

#include "platform/machine.h"

namespace {

// The length of the UTF-8 sequence at s[i] when it is a well-formed one of
// a character that is no control, else 0.
size_t text_char(const std::string& s, size_t i) {
  auto at = [&](size_t k) { return k < s.size() ? uint8_t(s[k]) : 0; };
  auto follows = [&](size_t k, uint8_t lo, uint8_t hi) { return at(k) >= lo && at(k) <= hi; };
  uint8_t b = at(i);
  if (b >= 0x20 && b < 0x7F) return 1;
  if (b == 0xC2) return follows(i + 1, 0xA0, 0xBF) ? 2 : 0;  // C2 80..9F: the C1 controls
  if (b > 0xC2 && b <= 0xDF) return follows(i + 1, 0x80, 0xBF) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    uint8_t lo = b == 0xE0 ? 0xA0 : 0x80, hi = b == 0xED ? 0x9F : 0xBF;
    return follows(i + 1, lo, hi) && follows(i + 2, 0x80, 0xBF) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    uint8_t lo = b == 0xF0 ? 0x90 : 0x80, hi = b == 0xF4 ? 0x8F : 0xBF;
    return follows(i + 1, lo, hi) && follows(i + 2, 0x80, 0xBF) && follows(i + 3, 0x80, 0xBF) ? 4
                                                                                              : 0;
  }
  return 0;
}

}  // namespace

std::string printable(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (size_t n = text_char(s, i)) {
      out.append(s, i, n);
      i += n;
      continue;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(uint8_t(s[i])));
    out += hex;
    i++;
  }
  return out;
}
