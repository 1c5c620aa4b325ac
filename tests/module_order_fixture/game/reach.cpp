// Reaches past its door into the machine.
#include "platform/dos.h"
#include "platform/core/core.h"
