// Includes a folder above its own.
#  include "graphics/screen.h"
#  include "text/console.h"
