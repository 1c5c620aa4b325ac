// Goes up the order, as the list allows.
#include "game/config.h"
