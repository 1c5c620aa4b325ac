// SPDX-License-Identifier: GPL-3.0-or-later
// Recording files as the tests take them apart and make them again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A file's bytes (none when it cannot be read), and a file written whole.
std::vector<uint8_t> bytes_of(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

// The recording file's header over another body (packed), said to unpack
// to raw bytes, with both checksums right.
std::vector<uint8_t> with_body(std::vector<uint8_t> file, const std::vector<uint8_t>& packed,
                               uint64_t raw);
