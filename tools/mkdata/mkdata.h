// SPDX-License-Identifier: GPL-3.0-or-later
// mkdata.h -- the pieces of the data builder, one kind of output each.
//
// Each builder reads its sources under the assets folder and writes the
// game's files into the data folder.  A builder whose sources are absent
// builds nothing and succeeds; a broken source prints one line naming the
// file (and line) and fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An 8-bit palette picture as read from a PNG file.
struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> palette;  // 768 bytes, 8-bit components, black padding
  std::vector<uint8_t> pixels;   // width * height indices
};

// False, with a message on stderr, when the file is not an indexed PNG.
bool png_read_indexed(const std::string& path, IndexedImage* image);

// The three full-screen pictures: pictures/NAME.png -> NAME.lcr.
bool build_pictures(const std::string& assets, const std::string& out);
// The art list: art/fp.manifest and its sprite sheets -> fp.gsk, fp.gso.
bool build_artlist(const std::string& assets, const std::string& out);
// The sound effects: sound/fpsfx.manifest and its WAV files -> fpsfx.dbk, fpsfx.dbo.
bool build_sounds(const std::string& assets, const std::string& out);

// The help text: readme.txt, with CR LF line ends.
bool build_helptext(const std::string& assets, const std::string& out);

// Helpers shared by the builders.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
bool file_exists(const std::string& path);
void put_word(std::vector<uint8_t>& out, uint16_t v);
void put_long(std::vector<uint8_t>& out, uint32_t v);
