#ifndef PXR_USD_USD_SHADE_TYPES_H
#define PXR_USD_USD_SHADE_TYPES_H

#include "pxr/pxr.h"
#include "pxr/usd/usdShade/api.h"

PXR_NAMESPACE_OPEN_SCOPE

/// What a shading attribute is, from its namespace ("inputs:" or "outputs:").
enum class UsdShadeAttributeType {
    Invalid,
    Input,
    Output,
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
