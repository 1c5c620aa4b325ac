// The BIOS including a DOS header.
#include "platform/dos/kernel.h"
