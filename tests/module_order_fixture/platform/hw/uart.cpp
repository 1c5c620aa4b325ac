// A chip including a POSIX file header.
#include <unistd.h>
#include "platform/core/core.h"
