// SPDX-License-Identifier: GPL-3.0-or-later
// mode.h -- the two rule sets, Classic and Extended.
//
// A mode operation sets mode_extended, points the hall of fame at that
// mode's file, heading and default table, and loads that file.  Called by
// the start-up (mode_select with the stored mode, then mode_toggle twice) and
// by the title screen (mode_toggle).
#pragma once

#include <cstdint>

// 0 = Classic mode, 1 = Extended mode.  It is the mode byte of the settings
// record itself, so the settings file stores whatever mode is current.
extern uint8_t& mode_extended;

void mode_set_classic();
void mode_set_extended();
void mode_toggle();
void mode_select(int16_t flag);
