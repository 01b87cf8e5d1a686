#ifndef MAVOUSD_MAVOBAKELIBRARY_H
#define MAVOUSD_MAVOBAKELIBRARY_H

#include <pxr/base/tf/type.h>
#include <pxr/base/vt/dictionary.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/common.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/timeCode.h>

#include <string>
#include <vector>

/// The outside bake library, loaded by name at run time, to which the USD library offers bake
/// callbacks per prim type. It is optional: without it nothing is registered.
namespace MavoBakeLibrary {

using BakeFn = bool (*)(const PXR_NS::UsdPrim&, const std::vector<PXR_NS::UsdTimeCode>&, const PXR_NS::VtDictionary&,
                        PXR_NS::UsdStagePtr&, std::vector<PXR_NS::SdfPath>&);
using ContributingAttrsFn = std::vector<PXR_NS::UsdAttribute> (*)(const PXR_NS::UsdPrim&);
using DefaultArgsFn = PXR_NS::VtDictionary (*)();

/// The library's file name.
constexpr const char* LibraryName = "libyUsdGeom.so";

/// The mangled name of orvo::YUsdGeomRegisterBakeFunctions(const TfType&, const BakeFn&,
/// const ContributingAttrsFn&, const DefaultArgsFn&) for the USD build in use.
std::string RegisterEntrySymbol();

/// Opens the library and registers the three callbacks for `primType`. The library stays open
/// once its entry was called, since the registry holding the callbacks lives in it; false, with
/// the library closed again, when it or its entry is missing.
bool Register(const PXR_NS::TfType& primType, BakeFn bake, ContributingAttrsFn contributingAttrs,
              DefaultArgsFn defaultArgs, const char* library = LibraryName);

}  // namespace MavoBakeLibrary

#endif
