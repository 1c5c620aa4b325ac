// A chip including SDL, quoted.
#include "SDL.h"
