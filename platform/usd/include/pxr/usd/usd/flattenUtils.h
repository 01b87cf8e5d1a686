#ifndef PXR_USD_USD_FLATTEN_UTILS_H
#define PXR_USD_USD_FLATTEN_UTILS_H

#include "pxr/pxr.h"
#include "pxr/usd/pcp/layerStack.h"
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/usd/api.h"

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

/// The layers of the stack merged into one new anonymous layer: list-edited fields composed as
/// Sdf composes them, children lists merged, dictionaries merged key by key, other fields taken
/// from the strongest layer; asset paths are anchored to the layer that authored them and the
/// sublayer list is dropped. The tag names the new layer.
USD_API SdfLayerRefPtr UsdFlattenLayerStack(const PcpLayerStackRefPtr &layerStack, const std::string &tag = std::string());

PXR_NAMESPACE_CLOSE_SCOPE

#endif
