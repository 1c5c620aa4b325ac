// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as an LZSS stream: the decoder writes no more than the room it
// is given and counts every byte it produced; and any bytes coded and then
// decoded come back the same.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_machine.h"
#include "graphics/lzss.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_machine_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly as much room as the cap says, so a byte past it is caught.
  uint32_t cap = size ? data[0] * 37u : 0;
  std::vector<uint8_t> out(cap);
  uint32_t count = 0;
  lzss_unpack(data, uint32_t(size), out.data(), cap, &count);
  // A stream never makes more than 18 bytes out of two.
  if (count > size * 9 + 18) abort();
  std::vector<uint8_t> whole(count);
  uint32_t again = 0;
  lzss_unpack(data, uint32_t(size), whole.data(), count, &again);
  uint32_t kept = cap < count ? cap : count;
  if (again != count || (kept && std::memcmp(out.data(), whole.data(), kept) != 0)) abort();

  std::vector<uint8_t> packed(size * 9 / 8 + 16);
  uint32_t n = 0;
  lzss_pack(data, uint32_t(size), packed.data(), uint32_t(packed.size()), &n);
  if (n > packed.size()) abort();
  std::vector<uint8_t> back(size);
  uint32_t m = 0;
  lzss_unpack(packed.data(), n, back.data(), uint32_t(size), &m);
  if (m != size || (size && std::memcmp(back.data(), data, size) != 0)) abort();
  return 0;
}
