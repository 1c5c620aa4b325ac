// SPDX-License-Identifier: GPL-3.0-or-later
// popup.h -- framed boxes with text and buttons over the picture, and the
// ready-made dialogs built on them.
//
// Up to three popups at once, numbered 0..2 by their slot.  Between
// popup_open and popup_close the keyboard handler is out, vga_target is
// the visible screen and the console's state is saved; closing puts all of
// it back with what lay under the box.  Popups close in the reverse order
// of opening.  Contents are set before the first popup_draw.
#pragma once

#include <cstdint>

using popup_action_fn = void (*)();

int16_t popup_open();
void popup_close(int16_t n);
void popup_title(int16_t n, const char* text);
void popup_addline(int16_t n, const char* text);
void popup_setlines(int16_t n, int16_t count, const char* const* texts);
void popup_buttons(int16_t n, int16_t count, const char* const* labels);
void popup_fillcolour(int16_t n, int16_t colour);
void popup_defbutton(int16_t n, int16_t index);
// Lays out and draws the popup the first time; later calls change nothing.
void popup_draw(int16_t n);
// The button under screen pixel (x, y), or -1.
int16_t popup_hit(int16_t n, int16_t x, int16_t y);

// What F1 does in the exit confirmation and the audio menu (null: nothing).
extern popup_action_fn popup_help;
void popup_set_help(popup_action_fn action);

// A box without buttons for a number of ticks.  A colour of -1 keeps the
// default fill; null texts are left out.
void popup_message(int16_t colour, const char* title, const char* line1, const char* line2,
                   uint16_t ticks);
// Yes and No; true for Yes.
bool popup_yesno(const char* title, const char* line1, const char* line2);
// One Ok button; returns when it is dismissed.
void popup_ok(int16_t colour, const char* title, const char* line1, const char* line2);
// "Confirm exit to DOS?": a Yes ends the program through the goodbye
// screen; anything that says no returns.
void confirm_exit();

// Back to the state at program start: every slot free, no help action.
void popup_reset();
