// A contract that is not its door: the game never boots the machine.
#include "platform/machine.h"
