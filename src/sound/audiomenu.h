// SPDX-License-Identifier: GPL-3.0-or-later
// audiomenu.h -- the F5 audio menu.
//
// Called by the title screen and the in-game keys.  The menu sets the
// three audio flags; what follows it lets the player hear the choice and
// writes the flags back into the settings record, which is saved at exit.
#pragma once

// The menu, the confirmation sound, the card's enable word and the
// settings record's audio flags.
void snd_settings();
// Shows the menu over the visible screen and changes the flags.
void snd_menu();
