#ifndef USDSIM_PRIM_SCHEMA_ACCESS_H
#define USDSIM_PRIM_SCHEMA_ACCESS_H

// Test control for the USD host layer: the run-time forms of UsdPrim's API-schema calls, for
// schema types that a test registers at run time (USD's public forms are templates, checked at
// compile time). Host code never includes this.

#include <pxr/usd/usd/prim.h>

namespace usdsim {

struct PrimSchemaAccess {
    static bool HasAPI(const PXR_NS::UsdPrim &prim, const PXR_NS::TfType &type) { return prim._HasAPI(type); }
    static bool ApplyAPI(const PXR_NS::UsdPrim &prim, const PXR_NS::TfType &type) { return prim._ApplyAPI(type); }
    static bool ApplyAPI(const PXR_NS::UsdPrim &prim, const PXR_NS::TfType &type, const PXR_NS::TfToken &instance) {
        return prim._ApplyAPI(type, instance);
    }
};

}  // namespace usdsim

#endif
