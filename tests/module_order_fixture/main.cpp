// The program itself may include anything.
#include "platform/core.h"
#include "game/play.h"
