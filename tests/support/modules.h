// SPDX-License-Identifier: GPL-3.0-or-later
// modules.h -- every module of the game back at its start.
//
// The machine resets its devices at every boot, but module state lives in
// the game's own files (input, diagnostics, graphics, dialogs, settings,
// hall of fame, resources, sound and the game).  Called after a boot by the
// module tests (support/module_test.h) and by the fuzz targets.
#pragma once

void modules_reset();
