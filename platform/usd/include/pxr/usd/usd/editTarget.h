#ifndef PXR_USD_USD_EDIT_TARGET_H
#define PXR_USD_USD_EDIT_TARGET_H

#include "pxr/pxr.h"
#include "pxr/usd/pcp/mapFunction.h"
#include "pxr/usd/sdf/declareHandles.h"
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/sdf/layerOffset.h"
#include "pxr/usd/usd/api.h"

PXR_NAMESPACE_OPEN_SCOPE

/// Where a stage's edits go: a layer of its layer stack, and for a local variant the mapping of
/// the stage's paths into the variant's specs.
class UsdEditTarget {
public:
    USD_API UsdEditTarget();
    USD_API UsdEditTarget(const SdfLayerHandle &layer, SdfLayerOffset offset = SdfLayerOffset());

    /// Edits into the variant varSelPath ("/x{look=a}") of layer: the prim "/x" and everything
    /// below it map into the variant. A path that is not a variant selection is refused (a null
    /// edit target, with a coding error).
    USD_API static UsdEditTarget ForLocalDirectVariant(const SdfLayerHandle &layer, const SdfPath &varSelPath);

    USD_API bool operator==(const UsdEditTarget &other) const;
    bool operator!=(const UsdEditTarget &other) const { return !(*this == other); }

    bool IsNull() const { return !_layer; }
    bool IsValid() const { return !IsNull(); }
    const SdfLayerHandle &GetLayer() const { return _layer; }

    /// The spec path in the layer for a stage path: unchanged outside the variant's prim (and for
    /// an edit target without a variant); the paths of relationship targets are not mapped. A null
    /// edit target answers the empty path.
    USD_API SdfPath MapToSpecPath(const SdfPath &scenePath) const;

    /// The mapping from the layer to the stage: its time offset takes a time of the layer to the
    /// stage's, so a value written at a stage time goes to the layer at the inverse's.
    const PcpMapFunction &GetMapFunction() const { return _mapping; }

private:
    SdfLayerHandle _layer;
    PcpMapFunction _mapping;
    // The variant selection path edits go into and the stage's prim it maps from; both empty for
    // the identity mapping.
    SdfPath _variantPath, _variantPrim;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
