// SPDX-License-Identifier: GPL-3.0-or-later
// What a message quotes from outside: ordinary names and text, in ASCII
// or UTF-8, as they are; whatever a terminal would take as a command, and
// bytes that are not UTF-8, as \xNN.
#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"

TEST(Printable, ShowsTextAsItIsAndEveryCommandEscaped) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"/home/kim/My Games/fizzpop-1.0.0 (copy)/session.rec",
       "/home/kim/My Games/fizzpop-1.0.0 (copy)/session.rec"},
      {"Ch\xC3\xA9rie \xC3\x9F \xE6\xBC\xA2 \xF0\x9F\x8E\xAE",
       "Ch\xC3\xA9rie \xC3\x9F \xE6\xBC\xA2 \xF0\x9F\x8E\xAE"},
      {"1.0\x1b[2J\x1b]0;owned\x07", "1.0\\x1B[2J\\x1B]0;owned\\x07"},
      {std::string("a\0b\nc\rd\te\x7F", 10), "a\\x00b\\x0Ac\\x0Dd\\x09e\\x7F"},
      {"csi \xC2\x9B" "31m, alone \x9B" "31m", "csi \\xC2\\x9B31m, alone \\x9B31m"},
      {"no-break\xC2\xA0space", "no-break\xC2\xA0space"},
      {"overlong \xC0\xAF, surrogate \xED\xA0\x80, cut \xE6\xBC",
       "overlong \\xC0\\xAF, surrogate \\xED\\xA0\\x80, cut \\xE6\\xBC"},
      {"latin-1 caf\xE9", "latin-1 caf\\xE9"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.out;
}
