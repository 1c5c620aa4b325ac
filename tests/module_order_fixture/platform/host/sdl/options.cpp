// A host including the front end's options.
#include "platform/frontend/options.h"
