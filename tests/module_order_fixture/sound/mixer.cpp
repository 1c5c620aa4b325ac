// A folder the list does not place.
#include "platform/dos.h"
