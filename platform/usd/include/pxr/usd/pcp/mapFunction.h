#ifndef PXR_USD_PCP_MAP_FUNCTION_H
#define PXR_USD_PCP_MAP_FUNCTION_H

#include "pxr/pxr.h"
#include "pxr/usd/pcp/api.h"
#include "pxr/usd/sdf/layerOffset.h"

PXR_NAMESPACE_OPEN_SCOPE

class UsdEditTarget;

/// The mapping from a composition arc's source to its target. Here only its time part: the layer
/// offset that takes a time of the source (an edit target's layer) to the stage's time. The
/// namespace part of an edit target is its own (UsdEditTarget::MapToSpecPath).
class PcpMapFunction {
public:
    PcpMapFunction() = default;

    PCP_API static const PcpMapFunction &Identity();

    const SdfLayerOffset &GetTimeOffset() const { return _offset; }

private:
    friend class UsdEditTarget;
    SdfLayerOffset _offset;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
