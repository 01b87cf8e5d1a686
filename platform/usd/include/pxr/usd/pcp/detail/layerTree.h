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
/// named in errors. With offsets, each appended layer's time mapping to the root layer's time (its
/// sublayer offsets composed down the tree) goes there alongside.
PCP_API void Pcp_AppendLayerTree(const SdfLayerRefPtr &layer, SdfLayerRefPtrVector *layers,
                                 PcpErrorVector *errors, SdfLayerOffsetVector *offsets = nullptr);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
