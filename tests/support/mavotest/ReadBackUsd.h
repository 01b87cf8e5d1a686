#pragma once
// The read-back check of a USD stage already open (mavotest/ReadBack.h reads one from its file).
#include <pxr/usd/usd/stage.h>

#include "mavotest/ReadBack.h"

namespace mavotest {

/// Checks every curves, mesh, points and point instancer prim of `stage` at every time sample.
ReadBack readBackUsdStage(const PXR_NS::UsdStageRefPtr& stage);

}  // namespace mavotest
