// SPDX-License-Identifier: GPL-3.0-or-later
// ingame.h -- the keys that work during play, the cheat menu and the help
// text.
//
// During play the keyboard gives commands, it does not steer; ingame_keys
// runs once a frame after the object passes and reads the key table of the
// play keyboard handler.  The sub-screens it opens run inside the frame,
// and each ends with the play handler back in and the key table empty.
#pragma once

void ingame_keys();
// Alt+F3: gives all three buckets back.  Opening it marks the game as
// cheated, whatever is chosen.
void cheat_menu();
// The help text "readme.txt" in the text viewer, from the title screen,
// during play and from the dialogs' F1.
void readme_help();
