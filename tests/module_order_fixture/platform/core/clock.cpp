// The core implements the contracts, which it may include wherever they stand.
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/core/core.h"
