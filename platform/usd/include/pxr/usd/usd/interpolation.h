#ifndef PXR_USD_USD_INTERPOLATION_H
#define PXR_USD_USD_INTERPOLATION_H

#include "pxr/pxr.h"
#include "pxr/usd/usd/api.h"

PXR_NAMESPACE_OPEN_SCOPE

/// How values between time samples are found: the earlier sample held, or linear blending for
/// the types that allow it.
enum UsdInterpolationType { UsdInterpolationTypeHeld, UsdInterpolationTypeLinear };

PXR_NAMESPACE_CLOSE_SCOPE

#endif
