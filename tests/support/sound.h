// SPDX-License-Identifier: GPL-3.0-or-later
// sound.h -- what the EMS, database and sound tests share: databases
// written into the test's folder, EMS pages as the driver reports them,
// and the sound card started with its interrupt held back, so that a test
// converts the mixing ring one block at a time when it chooses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resources/db.h"
#include "support/graphics.h"

using Bytes = std::vector<uint8_t>;

class SoundTest : public GfxTest {
 protected:
  // Writes NAME.dbk (the lines as given, CR LF after each) and NAME.dbo.
  void write_db(const std::string& name, const std::vector<std::string>& lines, const Bytes& data);
  // A key line: name,@n,offset,size,encoding,extra,rest.
  static std::string line(const std::string& name, int n, uint32_t offset, uint32_t size,
                          int encoding = 0, const std::string& rest = "i0");
  // Bytes 0, 1, 2, ... of a given length (a different value on each page).
  static Bytes pattern(uint32_t n);

  // Free EMS pages as the driver reports them.
  static uint16_t ems_free_pages();

  // The card started at 11025 Hz from BLASTER as the machine sets it, with
  // its IRQ masked at the controller; convert() runs the handler once.
  void start_card();
  static void convert();
  // Ring entries from index at (wrapping), n of them.
  static std::vector<int16_t> ring(uint32_t at, uint32_t n);
  static bool ring_silent();
};
