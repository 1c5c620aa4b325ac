// The machine including a game header.
#include "platform/core.h"
#include "graphics/screen.h"
