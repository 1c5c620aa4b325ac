// SPDX-License-Identifier: GPL-3.0-or-later
// vgazip.h -- saving a part of the visible screen, with the palette, and
// putting it back.
//
// Popups, menus and the text-mode screens save what they cover with vgazip
// and give it back with vgaunzip.  The copy is kept in far memory when
// 32000 bytes stay free beside it, else in a temporary file on the disk.
// Pixels always come from and go to VGA memory, whatever vga_target is.
#pragma once

#include <cstdint>

// Saves the w x h pixels at (x, y) and the DAC palette.  Returns the handle,
// or null when the copy could go nowhere (the screen then stays unsaved).
// Runs out of the program with AB_NOMEM when not even the handle fits.
void* vgazip(uint16_t x, uint16_t y, uint16_t w, uint16_t h);

// Puts the palette and then the pixels back and releases the handle; each
// handle is restored once.  A null handle does nothing.
void vgaunzip(void* handle);
