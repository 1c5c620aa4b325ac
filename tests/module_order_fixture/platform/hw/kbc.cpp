// A chip including a BIOS header.
#include "platform/bios/bios.h"
