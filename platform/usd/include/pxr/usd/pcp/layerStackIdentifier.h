/*
 * Serves as the value key under which PcpCache stores each composed layer stack, so equality and
 * ordering decide whether two requests share one stack.
 */
#ifndef PXR_USD_PCP_LAYER_STACK_IDENTIFIER_H
#define PXR_USD_PCP_LAYER_STACK_IDENTIFIER_H

#include "pxr/pxr.h"
#include "pxr/usd/ar/resolverContext.h"
#include "pxr/usd/pcp/api.h"
#include "pxr/usd/sdf/layer.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

/// Names a layer stack: its root layer, an optional session layer and the resolver context.
class PcpLayerStackIdentifier {
public:
    typedef PcpLayerStackIdentifier This;

    PCP_API PcpLayerStackIdentifier();
    PCP_API PcpLayerStackIdentifier(const SdfLayerHandle &rootLayer,
                                    const SdfLayerHandle &sessionLayer = SdfLayerHandle(),
                                    const ArResolverContext &pathResolverContext = ArResolverContext());

    /// Whether it names a root layer.
    explicit operator bool() const { return bool(rootLayer); }

    PCP_API bool operator==(const This &rhs) const;
    bool operator!=(const This &rhs) const { return !(*this == rhs); }
    // Orders the keys of a std::map, so it must be a strict weak ordering and agree with
    // operator==.
    PCP_API bool operator<(const This &rhs) const;

    // Const members keep a key from changing inside a map and also rule out assignment. The handle
    // is weak and does not keep the layer alive.
    const SdfLayerHandle rootLayer;
    const SdfLayerHandle sessionLayer;
    const ArResolverContext pathResolverContext;
};

PCP_API std::ostream &operator<<(std::ostream &, const PcpLayerStackIdentifier &);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
