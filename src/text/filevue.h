// SPDX-License-Identifier: GPL-3.0-or-later
// filevue.h -- a text file full-screen in the 80x25 text mode: scrolled
// with the cursor keys, printed with P.
//
// The help screen sets the status line and the start line, then calls
// filevue_text from the graphics screen.  Tabs are shown as spaces to the
// next multiple of four; a line longer than 255 characters is shown as
// several lines.
#pragma once

#include <cstdint>

using filevue_key_fn = int16_t (*)();
using filevue_puts_fn = void (*)(const char* text);
using filevue_gotoxy_fn = void (*)(int16_t col, int16_t row);
using filevue_hook_fn = void (*)();

// Saves the graphics screen and palette, shows the file in text mode, and
// puts the graphics screen back.
void filevue_text(const char* path);

// The viewer on a text screen of width x height cells (width at most 256).
// Null functions take their defaults: key_get, key_waiting, the text-mode
// output at the cursor set by the gotoxy function, and three hooks that do
// nothing (run before the first drawing, before each wait for a key, and
// while waiting).
void filevue(const char* path, int16_t width, int16_t height, filevue_key_fn getkey = nullptr,
             filevue_key_fn keytest = nullptr, filevue_puts_fn puts = nullptr,
             filevue_gotoxy_fn gotoxy = nullptr, filevue_hook_fn first = nullptr,
             filevue_hook_fn prewait = nullptr, filevue_hook_fn waiting = nullptr);

// The status line in the last row (null: none).  Kept until changed.
void filevue_status(const char* text);
// The viewer opens at the first line starting with this text, in any case
// (null: at the top).  Kept until changed.
void filevue_find(const char* text);

// Back to the state at program start: no status line, no start line.
void filevue_reset();
