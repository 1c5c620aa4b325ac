// An outside header where it belongs.
#include <png.h>
