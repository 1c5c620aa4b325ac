// A host through its doors, with SDL.
#include <SDL.h>
#include "platform/host.h"
#include "platform/machine.h"
