// DOS including the front end's options: only the front end and main.cpp do.
#include <unistd.h>
#include "platform/frontend/options.h"
