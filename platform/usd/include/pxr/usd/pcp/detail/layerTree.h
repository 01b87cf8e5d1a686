#ifndef PXR_USD_PCP_DETAIL_LAYER_TREE_H
#define PXR_USD_PCP_DETAIL_LAYER_TREE_H

// How the stage composes its layer stack from its root and session layers, as the cache does.
// Internal: not part of the public Pcp API.

#include "pxr/pxr.h"
#include "pxr/usd/pcp/api.h"
#include "pxr/usd/pcp/errors.h"
#include "pxr/usd/sdf/layer.h"

PXR_NAMESPACE_OPEN_SCOPE

/// Appends layer, then its sublayers depth first in their order (strongest first), to layers; a
/// sublayer that does not open or that reaches back into the layers above it is left out and
/// named in errors. With offsets, each appended layer's time mapping to the stack's time goes
/// there alongside: its sublayer offsets composed down the tree, and each layer's time codes
/// scaled from its own rate to its parent's, and layer's to stackTimeCodesPerSecond.
PCP_API void Pcp_AppendLayerTree(const SdfLayerRefPtr &layer, SdfLayerRefPtrVector *layers,
                                 PcpErrorVector *errors, SdfLayerOffsetVector *offsets = nullptr,
                                 double stackTimeCodesPerSecond = 24.0);

/// A layer's time codes per second: its authored timeCodesPerSecond, else its authored
/// framesPerSecond, else 24.
PCP_API double Pcp_TimeCodesPerSecond(const SdfLayerHandle &layer);

/// The rate of a stack's time codes: the session layer's authored timeCodesPerSecond, else the
/// root layer's, else the session layer's authored framesPerSecond, else the root layer's, else 24.
PCP_API double Pcp_StackTimeCodesPerSecond(const SdfLayerHandle &sessionLayer, const SdfLayerHandle &rootLayer);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
