// SPDX-License-Identifier: GPL-3.0-or-later
// artlist.h -- numbered shapes from a key file (.gsk) and a shape file
// (.gso).
//
// The key file is text: every line with "@NUMBER:OFFSET" names the shape
// file offset of that shape's record; anything else on a line is a comment,
// and a leading description ended by Ctrl-Z is skipped.  The shape file is a
// short header (byte 6: records carry a hotspot) and the records.  loadat_*
// reads one pair at a time; an artlist holds a whole list in memory.
#pragma once

#include <cstdint>

#include "graphics/shape.h"

struct artlist {
  int16_t loaded;
  int16_t hotspot;  // byte 6 of the shape file's header
  int16_t reserved;
  int16_t maxshapes;  // highest @-number + 1
  Shape** shapes;     // slot n: the shape numbered n, or null
};

// Forgets the open pair and the settings without freeing or closing
// anything: the machine has just been started afresh.
void loadat_reset();
void loadat(const char* name);
// Reads the record numbered num into a new block: a Shape when the shape
// file's records carry a hotspot, else a bare vgashap.
void loadat_loadnum(int16_t num, void** out);
int16_t loadat_count();
int16_t loadat_defined(int16_t num);
// Walk the defined numbers: 0 and the number, or 1 and -1 when none is left.
int16_t loadat_findfirst(int16_t* num);
int16_t loadat_findnext(int16_t* num);
void loadat_close();

// Shapes are re-centred on load and, with auto-trim on, cut to their
// visible rectangle.
void artlist_autotrim(int16_t on);
void artlist_load(const char* name, artlist* list);
// The shape numbered num, or the one in slot 0 when there is none.
Shape* artlist_shape(const artlist* list, int16_t num);
void artlist_free(artlist* list);
