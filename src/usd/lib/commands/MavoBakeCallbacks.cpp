#include "commands/MavoBakeCallbacks.h"

#include <pxr/base/tf/registryManager.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/imageable.h>

#include <algorithm>

#include "commands/MavoUsdCmd.h"
#include "schema/furNode.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

template <class T>
void Take(const VtDictionary& args, const char* key, T& field) {
    const auto found = args.find(key);
    if (found != args.end() && found->second.IsHolding<T>()) field = found->second.UncheckedGet<T>();
}

bool BakeAPI_bakeFurNode(const UsdPrim& prim, const std::vector<UsdTimeCode>& times, const VtDictionary& args,
                         UsdStagePtr& stage, std::vector<SdfPath>& outPaths) {
    MavoUsdCmd::ExportParams p;
    Take(args, "stage", p.stage);
    Take(args, "asCubic", p.asCubic);
    Take(args, "exportRatio", p.exportRatio);
    Take(args, "exportWidths", p.exportWidths);
    Take(args, "exportColors", p.exportColors);
    Take(args, "exportDebris", p.exportDebris);
    Take(args, "interval", p.interval);
    Take(args, "timeCodes", p.timeCodes);
    Take(args, "primvars", p.primvars);
    Take(args, "outPrimPath", p.outPrimPath);
    // The bake library's own stage argument decides where the bake goes.
    p.stage = stage;
    for (const UsdTimeCode& t : times) p.timeCodes.push_back(t.GetValue());
    std::vector<UsdPrim> out;
    if (MavoUsdCmd::Export(&out, prim, p) != 0) return false;
    outPaths.clear();
    for (const UsdPrim& o : out) outPaths.push_back(o.GetPath());
    return true;
}

std::vector<UsdAttribute> BakeAPI_contributingAttrs(const UsdPrim& prim) {
    const jentra::MavoUsdFurNode fur(prim);
    std::vector<UsdAttribute> attrs;
    if (!fur) return attrs;
    for (const UsdRelationship& rel : {fur.GetFurGeoRel(), fur.GetSkinningNodesRel()}) {
        SdfPathVector targets;
        if (!rel || !rel.GetTargets(&targets)) continue;
        for (const SdfPath& path : targets) {
            const UsdPrim target = prim.GetStage()->GetPrimAtPath(path);
            if (!target) continue;
            const std::vector<UsdAttribute> own = target.GetAttributes();
            attrs.insert(attrs.end(), own.begin(), own.end());
        }
    }
    attrs.erase(std::remove_if(attrs.begin(), attrs.end(),
                               [](const UsdAttribute& a) { return !a.ValueMightBeTimeVarying(); }),
                attrs.end());
    return attrs;
}

VtDictionary BakeAPI_getDefaultArgs() {
    const MavoUsdCmd::ExportParams d;
    VtDictionary args;
    args["stage"] = VtValue(d.stage);
    args["asCubic"] = VtValue(d.asCubic);
    args["exportRatio"] = VtValue(d.exportRatio);
    args["exportWidths"] = VtValue(d.exportWidths);
    args["exportColors"] = VtValue(d.exportColors);
    args["exportDebris"] = VtValue(d.exportDebris);
    args["interval"] = VtValue(d.interval);
    args["timeCodes"] = VtValue(d.timeCodes);
    args["primvars"] = VtValue(d.primvars);
    args["outPrimPath"] = VtValue(d.outPrimPath);
    return args;
}

}  // namespace

namespace MavoBakeCallbacks {
MavoBakeLibrary::BakeFn BakeFurNode() { return &BakeAPI_bakeFurNode; }
MavoBakeLibrary::ContributingAttrsFn ContributingAttrs() { return &BakeAPI_contributingAttrs; }
MavoBakeLibrary::DefaultArgsFn DefaultArgs() { return &BakeAPI_getDefaultArgs; }
}  // namespace MavoBakeCallbacks

TF_REGISTRY_FUNCTION(UsdGeomImageable) {
    MavoBakeLibrary::Register(TfType::Find<jentra::MavoUsdFurNode>(), &BakeAPI_bakeFurNode, &BakeAPI_contributingAttrs,
                              &BakeAPI_getDefaultArgs);
}
