#ifndef PXR_USD_USD_INTERNAL_H
#define PXR_USD_USD_INTERNAL_H

// Helpers shared by the stage, prim and attribute sources.

#include "pxr/base/vt/value.h"
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/sdf/attributeSpec.h"
#include "pxr/usd/sdf/layerUtils.h"
#include "pxr/usd/sdf/primSpec.h"
#include "pxr/usd/usd/interpolation.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

class UsdStage;

/// The value at fraction alpha between two samples (lo for held or types that do not blend).
VtValue Usd_Interpolate(UsdInterpolationType type, double alpha, const VtValue &lo, const VtValue &hi);

/// The stage's layers, strongest first.
std::vector<SdfLayerHandle> Usd_Layers(const UsdStage &stage);

class UsdPrimDefinition;

/// The built-in properties of the prim at primPath: its concrete type's, then its applied
/// schemas'.
const UsdPrimDefinition &Usd_GetPrimDefinition(const UsdStage &stage, const SdfPath &primPath);

/// Whether a prim exists at path: some layer holds a prim spec there and its parent exists.
bool Usd_PrimExists(const UsdStage &stage, const SdfPath &path);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
