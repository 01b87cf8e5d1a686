#ifndef TRELIXUSD_BAKEAPI_H
#define TRELIXUSD_BAKEAPI_H
// The bake callbacks of braid-curves prims, as the outside bake library receives them; reached
// by name only for tests, the library itself registers them when its bake key type runs.
#include "utils/MavoBakeLibrary.h"

namespace orvo::trelix::usd::BakeAPI {

MavoBakeLibrary::BakeFn BakeBraidPrim();
MavoBakeLibrary::ContributingAttrsFn ContributingAttrs();
MavoBakeLibrary::DefaultArgsFn DefaultArgs();

}  // namespace orvo::trelix::usd::BakeAPI

#endif
