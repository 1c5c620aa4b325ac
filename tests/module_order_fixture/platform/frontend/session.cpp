// The front end reaching past its doors into the core.
#include "platform/machine.h"
#include "platform/core/core.h"
