// The braid export offered to the outside bake library: one bake callback for braid-curves prims,
// the attributes whose changes matter to a bake, and the default bake arguments.
#include <pxr/base/tf/registryManager.h>
#include <pxr/base/vt/dictionary.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/imageable.h>

#include <algorithm>

#include "schema/BraidCurves.h"
#include "usd/BakeAPI.h"
#include "usd/CmdExport.h"
#include "utils/MavoBakeLibrary.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvo::trelix::usd {

namespace {

/// The value of `key` when it holds exactly T; anything else leaves the field as it was.
template <class T>
void Take(const VtDictionary& args, const char* key, T& field) {
    const auto found = args.find(key);
    if (found != args.end() && found->second.IsHolding<T>()) field = found->second.UncheckedGet<T>();
}

bool BakeAPI_bakeBraidPrim(const UsdPrim& prim, const std::vector<UsdTimeCode>& times, const VtDictionary& args,
                           UsdStagePtr& stage, std::vector<SdfPath>& outPaths) {
    CmdExportParams p;
    Take(args, "stage", p.stage);
    Take(args, "exportDebris", p.exportDebris);
    Take(args, "interval", p.interval);
    Take(args, "timeCodes", p.timeCodes);
    Take(args, "renderMode", p.renderMode);
    Take(args, "primvars", p.primvars);
    Take(args, "outPrimPath", p.outPrimPath);
    // The bake library's own stage argument decides where the bake goes.
    p.stage = stage;
    // A default time code has no number to bake at; it is left out rather than sampled as NaN.
    for (const UsdTimeCode& t : times)
        if (!t.IsDefault()) p.timeCodes.push_back(t.GetValue());
    std::vector<UsdPrim> out;
    if (CmdExport(&out, prim, p) != 0) return false;
    outPaths.clear();
    for (const UsdPrim& o : out) outPaths.push_back(o.GetPath());
    return true;
}

std::vector<UsdAttribute> BakeAPI_contributingAttrs(const UsdPrim& prim) {
    std::vector<UsdAttribute> attrs = prim.GetAttributes();
    attrs.erase(std::remove_if(attrs.begin(), attrs.end(),
                               [](const UsdAttribute& a) { return !a.ValueMightBeTimeVarying(); }),
                attrs.end());
    return attrs;
}

VtDictionary BakeAPI_getDefaultArgs() {
    const CmdExportParams d;
    VtDictionary args;
    args["stage"] = VtValue(d.stage);
    args["exportDebris"] = VtValue(d.exportDebris);
    args["interval"] = VtValue(d.interval);
    args["timeCodes"] = VtValue(d.timeCodes);
    args["renderMode"] = VtValue(d.renderMode);
    args["primvars"] = VtValue(d.primvars);
    args["outPrimPath"] = VtValue(d.outPrimPath);
    return args;
}

}  // namespace

namespace BakeAPI {
MavoBakeLibrary::BakeFn BakeBraidPrim() { return &BakeAPI_bakeBraidPrim; }
MavoBakeLibrary::ContributingAttrsFn ContributingAttrs() { return &BakeAPI_contributingAttrs; }
MavoBakeLibrary::DefaultArgsFn DefaultArgs() { return &BakeAPI_getDefaultArgs; }
}  // namespace BakeAPI

}  // namespace orvo::trelix::usd

TF_REGISTRY_FUNCTION(UsdGeomImageable) {
    MavoBakeLibrary::Register(TfType::Find<jentra::trelix::usd::BraidCurves>(),
                              orvo::trelix::usd::BakeAPI::BakeBraidPrim(),
                              orvo::trelix::usd::BakeAPI::ContributingAttrs(), orvo::trelix::usd::BakeAPI::DefaultArgs());
}
