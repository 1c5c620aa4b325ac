// SPDX-License-Identifier: GPL-3.0-or-later
// keyfile.h -- what the key files of the art lists (.gsk) and of the
// resource database (.dbk) share: they may begin with a text description
// ended by Ctrl-Z, which their readers pass over.  Called by both readers.
#pragma once

#include <cstdint>
#include <cstdio>

// Skips a text header ended by Ctrl-Z within the first 80 bytes; 1 if there
// was one (the stream is left just after it), else 0 (rewound).
int16_t skip_ctrlz_header(FILE* stream);
