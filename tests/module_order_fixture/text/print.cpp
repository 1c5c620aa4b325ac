// An outside header where it does not belong.
#include <png.h>
