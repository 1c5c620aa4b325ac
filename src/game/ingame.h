// ingame.h -- the keys that work during play.
//
// During play the keyboard gives commands, it does not steer; ingame_keys
// runs once a frame after the object passes and reads the key table of the
// play keyboard handler.  The sub-screens it opens run inside the frame.
#pragma once

void ingame_keys();
