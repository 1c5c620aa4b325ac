// The program itself may include anything of the tree.
#include "platform/core/core.h"
#include "platform/frontend/options.h"
#include "game/play.h"
