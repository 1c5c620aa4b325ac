// SPDX-License-Identifier: GPL-3.0-or-later
// web_libc.cpp -- what Emscripten's C library declares but lacks.
#include <sys/types.h>
#include <cstddef>
// After cstddef: its size_t is what this header needs.
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>

// getrandom over getentropy (the browser's or Node's crypto), which takes
// 256 bytes at a time.
extern "C" ssize_t getrandom(void* buf, size_t count, unsigned /*flags*/) {
  auto* p = static_cast<unsigned char*>(buf);
  for (size_t done = 0; done < count;) {
    size_t n = std::min<size_t>(count - done, 256);
    if (getentropy(p + done, n) != 0) return done ? ssize_t(done) : -1;
    done += n;
  }
  return ssize_t(count);
}
