// The resolver context holds nothing here; the library exists under USD's name for code that links it.
#include "pxr/usd/ar/resolverContext.h"
