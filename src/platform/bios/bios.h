// SPDX-License-Identifier: GPL-3.0-or-later
// bios.h -- the BIOS of the virtual PC and the drivers that sit in it:
// the video BIOS with its teletype and scroll-back, the keyboard BIOS, the
// time of day, the mouse driver and the EMS driver.
//
// Called by DOS (dos/) and machine.cpp, which resets them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ------------------------------------------------------- video, interrupt 10h
void video_bios_reset();
// Text mode: the cursor as the BIOS keeps it (0-based), and its shape.
void text_cursor(int* col, int* row);
void text_set_cursor(int col, int row);
uint16_t text_cursor_shape();
// Row r (0..24) of the text screen as 80 characters in code page 437.
std::string text_row(int r);
// Teletype output at the cursor: CR, LF, BS and BEL act, other bytes are
// written with attr (or keep the cell's attribute when attr < 0), the
// cursor wraps and the screen scrolls.  lf_is_newline: LF also returns.
void text_put(uint8_t c, int attr, bool lf_is_newline);
// Lines that scrolled off the top since the last clear.
void text_scrollback_clear();
const std::vector<std::string>& text_scrollback();

// ---------------------------------------------------- keyboard, interrupt 16h
void bios_keyboard_reset();
bool bios_key_peek(uint16_t* key);
bool bios_key_get(uint16_t* key);
int bios_key_count();

// ------------------------------------------------ time of day, interrupt 1Ah
void bios_time_reset();

// ------------------------------------------------------ the mouse driver, 33h
void mouse_reset(bool installed);
// The driver's pointer as a text cell, when it is shown.
bool mouse_text_cell(int* col, int* row);
// Whether the program read the motion counters in the last second.
bool mouse_relative();
// The host's mouse: motion in mickeys, a place in driver units, buttons.
void mouse_host_move(int dx, int dy);
void mouse_host_to(int x, int y);
void mouse_host_button(int button, bool down);

// ------------------------------------------------------- the EMS driver, 67h
// So many pages (0: none), version "4.0" or "3.2".
void ems_reset(uint32_t pages, const std::string& version);
