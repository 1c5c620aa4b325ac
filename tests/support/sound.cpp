// SPDX-License-Identifier: GPL-3.0-or-later
// sound.cpp -- see sound.h.
#include "support/sound.h"

#include <fstream>

#include "platform/dos.h"
#include "sound/blaster.h"
#include "sound/settings.h"

void SoundTest::write_db(const std::string& name, const std::vector<std::string>& lines,
                         const Bytes& data) {
  std::string key;
  // Every line ends in CR LF, the last one too.
  for (const std::string& l : lines) key += l + "\r\n";
  write_bytes(dir() + "/" + name + ".dbk", Bytes(key.begin(), key.end()));
  write_bytes(dir() + "/" + name + ".dbo", data);
}

std::string SoundTest::line(const std::string& name, int n, uint32_t offset, uint32_t size,
                            int encoding, const std::string& rest) {
  // line("boom", 2, 0, 512) gives boom,@2,0,512,0,11025,i0; the rate field is always 11025.
  return name + ",@" + std::to_string(n) + "," + std::to_string(offset) + "," +
         std::to_string(size) + "," + std::to_string(encoding) + ",11025," + rest;
}

Bytes SoundTest::pattern(uint32_t n) {
  Bytes b(n);
  // The i / 16384 term shifts each 16 KiB page by one: byte 0 is 0, but byte 16384 is (16384 * 7 +
  // 1) mod 256 = 1, so a page copied to the wrong place does not match.
  for (uint32_t i = 0; i < n; i++) b[i] = uint8_t(i * 7 + i / 16384);
  return b;
}

uint16_t SoundTest::ems_free_pages() {
  Regs r;
  // Function 42h of INT 67h returns the free page count in BX.
  r.h.ah = 0x42;
  int86(0x67, r);
  return r.x.bx;
}

void SoundTest::start_card() {
  snd_init(11025);
  sb.enable = 1;
  // Sets the card's bit in the PIC's mask register, so its IRQ is held back and the ring is
  // converted only when a test calls convert().
  outportb(0x21, uint8_t(inportb(0x21) | sb.pic_bit));
}

void SoundTest::convert() { sb_isr(); }

std::vector<int16_t> SoundTest::ring(uint32_t at, uint32_t n) {
  std::vector<int16_t> out;
  // Wraps modulo SB_RING: at = SB_RING - 1 with n = 2 reads the last entry, then entry 0.
  for (uint32_t i = 0; i < n; i++) out.push_back(sb.ring[(at + i) % SB_RING]);
  return out;
}

bool SoundTest::ring_silent() {
  for (uint32_t i = 0; i < SB_RING; i++)
    if (sb.ring[i] != 0) return false;
  return true;
}
