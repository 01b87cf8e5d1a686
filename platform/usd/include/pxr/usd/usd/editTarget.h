#ifndef PXR_USD_USD_EDIT_TARGET_H
#define PXR_USD_USD_EDIT_TARGET_H

#include "pxr/pxr.h"
#include "pxr/usd/sdf/declareHandles.h"
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/sdf/layerOffset.h"
#include "pxr/usd/usd/api.h"

PXR_NAMESPACE_OPEN_SCOPE

/// Where a stage's edits go: a layer of its layer stack.
class UsdEditTarget {
public:
    USD_API UsdEditTarget();
    USD_API UsdEditTarget(const SdfLayerHandle &layer, SdfLayerOffset offset = SdfLayerOffset());

    USD_API bool operator==(const UsdEditTarget &other) const;
    bool operator!=(const UsdEditTarget &other) const { return !(*this == other); }

    bool IsNull() const { return !_layer; }
    bool IsValid() const { return !IsNull(); }
    const SdfLayerHandle &GetLayer() const { return _layer; }

private:
    SdfLayerHandle _layer;
    SdfLayerOffset _offset;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
