// SPDX-License-Identifier: GPL-3.0-or-later
// cursor.h -- the small software mouse cursor of the dialog screens.
//
// Drawn into vga_target over a saved copy of what lies beneath it; callers
// keep the target on VGA memory while it is on.  While it is on, a new
// press of the left button reads as one key (Enter unless set otherwise)
// and of the right button as another (Escape), so every dialog that waits
// for keys also works with the mouse.
//
// Drawing of one's own that may touch the cursor goes between cursor_hide
// and mouse_vga; the pairs nest.  Dialogs call cursor_poll in their wait
// loops in place of key_waiting.
#pragma once

#include <cstdint>

struct vgashap;

// Switches the cursor on with the built-in arrow at the mouse position;
// the buttons read as Enter and Escape.  Starts the mouse driver if needed.
void cursor_on();
// Hides the cursor and gives the buttons back their keys from before.
void cursor_off();
// Show: undoes one hide; the last one draws the cursor.
void mouse_vga();
// Takes the cursor off the screen (if it is on it) and counts one more hide.
void cursor_hide();
// Polls the mouse and recomputes the position; returns 1 if it moved.
int16_t cursor_update();
// cursor_update, and redraws the cursor if it moved.
void cursor_follow();
// Puts the mouse at screen pixel (x, y) and follows it.
void cursor_moveto(int16_t x, int16_t y);
// Draws the cursor with another shape (at most 400 pixels).
void cursor_setshape(const vgashap* shape);
// Follows the mouse and turns a new button press into its key; returns
// nonzero when a key is waiting.
int16_t cursor_poll();
void cursor_setleftkey(int16_t key);
void cursor_setrightkey(int16_t key);

// Back to the state at program start: off, no shape, no save buffer (the
// old one went with the old machine), the buttons reading Enter and Escape.
void cursor_reset();
