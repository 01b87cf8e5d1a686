#ifndef PXR_USD_SDF_ATTRIBUTE_SPEC_H
#define PXR_USD_SDF_ATTRIBUTE_SPEC_H

#include "pxr/pxr.h"
#include "pxr/usd/sdf/api.h"
#include "pxr/usd/sdf/declareHandles.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/sdf/valueTypeName.h"

PXR_NAMESPACE_OPEN_SCOPE

SDF_DECLARE_HANDLES(SdfLayer);

/// Creates an attribute spec (and its prim, as over, if missing) with a type name, variability
/// and custom flag; false when the path is not a prim property path or the type name is invalid.
SDF_API bool SdfJustCreatePrimAttributeInLayer(const SdfLayerHandle &layer, const SdfPath &attrPath,
                                               const SdfValueTypeName &typeName,
                                               SdfVariability variability = SdfVariabilityVarying,
                                               bool isCustom = false);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
