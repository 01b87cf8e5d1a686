#ifndef PXR_USD_USD_PRIM_FLAGS_H
#define PXR_USD_USD_PRIM_FLAGS_H

#include "pxr/pxr.h"

PXR_NAMESPACE_OPEN_SCOPE

/// A predicate over prim flags, as traversals and maya-usd's import chasers take it. The layer
/// keeps only the default predicate (every prim), which is what its callers pass around.
class Usd_PrimFlagsPredicate {
public:
    Usd_PrimFlagsPredicate() = default;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
