#ifndef PXR_USD_PCP_LAYER_STACK_H
#define PXR_USD_PCP_LAYER_STACK_H

#include "pxr/pxr.h"
#include "pxr/base/tf/declarePtrs.h"
#include "pxr/base/tf/refBase.h"
#include "pxr/base/tf/weakBase.h"
#include "pxr/usd/pcp/api.h"
#include "pxr/usd/pcp/errors.h"
#include "pxr/usd/pcp/layerStackIdentifier.h"
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/sdf/layerOffset.h"

PXR_NAMESPACE_OPEN_SCOPE

TF_DECLARE_WEAK_AND_REF_PTRS(PcpLayerStack);

/// The layers of a root layer and a session layer with their sublayers, strongest first.
class PcpLayerStack : public TfRefBase, public TfWeakBase {
public:
    PcpLayerStack(const PcpLayerStack &) = delete;
    PcpLayerStack &operator=(const PcpLayerStack &) = delete;
    PCP_API ~PcpLayerStack() override;

    PCP_API const PcpLayerStackIdentifier &GetIdentifier() const;
    /// The session layer and its sublayers, then the root layer and its sublayers, each layer
    /// before its sublayers in their order.
    PCP_API const SdfLayerRefPtrVector &GetLayers() const;
    /// The errors met while the stack was composed.
    PCP_API const PcpErrorVector &GetLocalErrors() const;
    PCP_API bool HasLayer(const SdfLayerHandle &layer) const;
    /// The time mapping of the layer at layerIdx in GetLayers() to the stack's time (its sublayer
    /// offsets and time-code rates composed from the root), or null where it is the identity or
    /// there is no such layer.
    PCP_API const SdfLayerOffset *GetLayerOffsetForLayer(size_t layerIdx) const;

private:
    friend class PcpCache;
    explicit PcpLayerStack(const PcpLayerStackIdentifier &identifier);

    PcpLayerStackIdentifier _identifier;
    SdfLayerRefPtrVector _layers;
    SdfLayerOffsetVector _layerOffsets;
    PcpErrorVector _localErrors;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
