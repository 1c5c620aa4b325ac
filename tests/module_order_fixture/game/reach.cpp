// Reaches past the seam into the machine.
#include "platform/dos.h"
#include "platform/core.h"
