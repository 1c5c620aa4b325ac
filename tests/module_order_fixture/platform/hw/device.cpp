// A chip including a game header: the machine knows no game module.
#include "platform/core/core.h"
#include "graphics/screen.h"
