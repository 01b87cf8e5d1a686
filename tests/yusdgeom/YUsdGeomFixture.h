#pragma once

// The outside bake library's entry as the USD library looks it up by name, and the fixture's
// record of what registered. The fixture (libyUsdGeom.so, built only in the test tree) stands in
// for that outside library; it is not a host SDK.

#include <pxr/base/tf/type.h>
#include <pxr/base/vt/dictionary.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/common.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/timeCode.h>

#include <vector>

namespace orvo {

using YUsdGeomBakeFn = bool (*)(const PXR_NS::UsdPrim &, const std::vector<PXR_NS::UsdTimeCode> &,
                                const PXR_NS::VtDictionary &, PXR_NS::UsdStagePtr &, std::vector<PXR_NS::SdfPath> &);
using YUsdGeomContributingAttrsFn = std::vector<PXR_NS::UsdAttribute> (*)(const PXR_NS::UsdPrim &);
using YUsdGeomDefaultArgsFn = PXR_NS::VtDictionary (*)();

/// Registers the bake callbacks of one prim type.
void YUsdGeomRegisterBakeFunctions(const PXR_NS::TfType &primType, const YUsdGeomBakeFn &bake,
                                   const YUsdGeomContributingAttrsFn &contributingAttrs,
                                   const YUsdGeomDefaultArgsFn &defaultArgs);

}  // namespace orvo

/// One registration the fixture received.
struct YUsdGeomFixtureRegistration {
    PXR_NS::TfType primType;
    orvo::YUsdGeomBakeFn bake;
    orvo::YUsdGeomContributingAttrsFn contributingAttrs;
    orvo::YUsdGeomDefaultArgsFn defaultArgs;
};

/// The fixture's test hooks, looked up with dlsym: subscribe to UsdGeomImageable registrations
/// (which runs the registry functions keyed on it), and the registrations so far.
extern "C" void yUsdGeomFixtureSubscribe();
extern "C" const std::vector<YUsdGeomFixtureRegistration> *yUsdGeomFixtureRegistrations();
