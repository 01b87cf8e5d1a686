#ifndef MAVOUSD_MAVOBAKECALLBACKS_H
#define MAVOUSD_MAVOBAKECALLBACKS_H

#include "utils/MavoBakeLibrary.h"

/// The callbacks offered to the outside bake library for fur-node prims (registered when
/// UsdGeomImageable registrations are subscribed to).
namespace MavoBakeCallbacks {
MavoBakeLibrary::BakeFn BakeFurNode();
MavoBakeLibrary::ContributingAttrsFn ContributingAttrs();
MavoBakeLibrary::DefaultArgsFn DefaultArgs();
}  // namespace MavoBakeCallbacks

#endif
