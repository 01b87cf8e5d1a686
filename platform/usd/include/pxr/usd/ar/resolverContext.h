#ifndef PXR_USD_AR_RESOLVER_CONTEXT_H
#define PXR_USD_AR_RESOLVER_CONTEXT_H

#include "pxr/pxr.h"
#include "pxr/usd/ar/api.h"

#include <cstddef>
#include <string>

PXR_NAMESPACE_OPEN_SCOPE

/// The context an asset resolver resolves paths in. The layer resolves asset paths as file paths
/// relative to their layer, so the only context it has is the empty one.
class ArResolverContext {
public:
    ArResolverContext() = default;

    bool IsEmpty() const { return true; }
    std::string GetDebugString() const { return std::string(); }

    bool operator==(const ArResolverContext &) const { return true; }
    bool operator!=(const ArResolverContext &rhs) const { return !(*this == rhs); }
    bool operator<(const ArResolverContext &) const { return false; }
};

inline size_t hash_value(const ArResolverContext &) { return 0; }

PXR_NAMESPACE_CLOSE_SCOPE

#endif
