#include "commands/MavoCmdFrame.h"

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/layerOffset.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/sdf/types.h>
#include <pxr/usd/usd/variantSets.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "utils/MavoUtils.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Whether what the stage's edit target holds for `path` reaches the prim there: each variant the
// target authors into is the one its prim selects on the stage, and no prim of the path is
// inactive. USD composes an opinion inside a variant that is not selected into nothing, so the
// merge must not be made at all. An edit target through an arc (a payload's node) maps only the
// arc's namespace: a path outside it has no spec in the target's layer.
bool Reaches(const UsdStagePtr& stage, const SdfPath& path, std::string* why) {
    const SdfPath spec = stage->GetEditTarget().MapToSpecPath(path);
    if (spec.IsEmpty()) {
        *why = "the edit target maps it to no place in its layer @" +
               stage->GetEditTarget().GetLayer()->GetIdentifier() + "@";
        return false;
    }
    for (const SdfPath& prefix : spec.GetPrefixes()) {
        if (!prefix.IsPrimVariantSelectionPath()) continue;
        const SdfPath owner = prefix.GetParentPath().StripAllVariantSelections();
        const std::pair<std::string, std::string> variant = prefix.GetVariantSelection();
        const UsdPrim prim = stage->GetPrimAtPath(owner);
        if (!prim) {
            *why = "the edit target's variant set \"" + variant.first + "\" is on " + owner.GetString() +
                   ", which the stage does not hold";
            return false;
        }
        const std::string selected = prim.GetVariantSets().GetVariantSelection(variant.first);
        if (selected != variant.second) {
            *why = "the edit target's variant \"" + variant.second + "\" of " + owner.GetString() +
                   "'s set \"" + variant.first + "\" is not selected" +
                   (selected.empty() ? "" : " (\"" + selected + "\" is)");
            return false;
        }
    }
    for (SdfPath p = path; !p.IsEmpty() && p != SdfPath::AbsoluteRootPath(); p = p.GetParentPath()) {
        const UsdPrim prim = stage->GetPrimAtPath(p);
        if (prim && !prim.IsActive()) {
            *why = p.GetString() + " is inactive";
            return false;
        }
    }
    return true;
}

// The command wrote its samples at the stage's times; the edit target's layer holds them at its own,
// which its time offset takes to the stage's (a sublayer's offset, say): each staged sample moves to
// the inverse of that offset, so that it composes at the time it was written for. A value written
// once at the earliest time (the lowest double) would overflow to minus infinity under a scale
// above 1, a time no layer can hold a sample at: it stays the earliest time the layer has, as a
// time past the greatest double stays the greatest.
void MapToEditTargetTimes(const SdfLayerHandle& staged, const UsdEditTarget& target) {
    const SdfLayerOffset toLayer = target.GetMapFunction().GetTimeOffset().GetInverse();
    if (toLayer.IsIdentity()) return;
    SdfPathVector sampled;
    staged->Traverse(SdfPath::AbsoluteRootPath(), [&](const SdfPath& path) {
        if (path.IsPropertyPath() && staged->HasField(path, SdfFieldKeys->TimeSamples))
            sampled.push_back(path);
    });
    for (const SdfPath& path : sampled) {
        SdfTimeSampleMap mapped;
        for (const auto& [time, value] :
             staged->GetFieldAs<SdfTimeSampleMap>(path, SdfFieldKeys->TimeSamples))
            mapped[std::clamp(toLayer * time, std::numeric_limits<double>::lowest(),
                              std::numeric_limits<double>::max())] = value;
        staged->SetField(path, SdfFieldKeys->TimeSamples, VtValue(mapped));
    }
}

// An optional output this run did not write: the properties it owns leave the edit-target layer's
// spec of it, and the spec itself goes when nothing is left of it but the definition an export
// gives it (anything else there is someone else's opinion, which stays).
void RemoveUnwritten(const UsdStagePtr& stage, const MavoUsdCmdFrame::Output& out) {
    const UsdEditTarget& editTarget = stage->GetEditTarget();
    const SdfLayerHandle layer = editTarget.GetLayer();
    const SdfPath spec = editTarget.MapToSpecPath(out.path);
    if (layer->GetSpecType(spec) != SdfSpecTypePrim) return;
    UsdPrim prim = stage->GetPrimAtPath(out.path);
    for (const TfToken& name : layer->GetFieldAs<TfTokenVector>(spec, SdfChildrenKeys->PropertyChildren))
        if (out.owns(name)) prim.RemoveProperty(name);
    const bool typed = layer->GetFieldAs<TfToken>(spec, SdfFieldKeys->TypeName) == out.optionalType;
    for (const TfToken& field : layer->ListFields(spec)) {
        if (field == SdfFieldKeys->Specifier) continue;
        if (field == SdfFieldKeys->TypeName && typed) continue;
        if ((field == SdfChildrenKeys->PropertyChildren || field == SdfChildrenKeys->PrimChildren) &&
            layer->GetFieldAs<TfTokenVector>(spec, field).empty())
            continue;
        // Others' opinions stay, as an over of no type: the command's own definition of the prim
        // goes with the rest of what it wrote, so that the stage holds no output it did not make.
        if (typed) {
            layer->EraseField(spec, SdfFieldKeys->TypeName);
            layer->SetField(spec, SdfFieldKeys->Specifier, SdfSpecifierOver);
        }
        return;
    }
    stage->RemovePrim(out.path);
}

}  // namespace

namespace MavoUsdCmdFrame {

Stages ChooseStages(const UsdStagePtr& requested, const UsdPrim& inputPrim) {
    Stages s;
    const UsdStageRefPtr own = inputPrim.GetStage();
    s.target = requested ? UsdStageRefPtr(requested) : own;
    s.staged = s.target == own;
    s.work = s.staged ? UsdStage::CreateInMemory(UsdStage::LoadAll) : s.target;
    return s;
}

Stages StageAlways(const Stages& stages) {
    if (stages.staged) return stages;
    Stages s = stages;
    s.staged = true;
    s.work = UsdStage::CreateInMemory(UsdStage::LoadAll);
    return s;
}

bool MergeStaged(const Stages& s, const Outputs& outputs) {
    if (!s.staged) return true;
    const UsdEditTarget& editTarget = s.target->GetEditTarget();
    const SdfLayerHandle staged = s.work->GetRootLayer(), target = editTarget.GetLayer();
    SdfPathVector prims;
    staged->Traverse(SdfPath::AbsoluteRootPath(), [&](const SdfPath& path) {
        if (path.IsPrimPath()) prims.push_back(path);
    });
    std::string why;
    for (const SdfPath& path : prims)
        if (!Reaches(s.target, path, &why)) {
            TF_WARN("%s cannot be written on the target stage: %s; nothing is written", path.GetText(),
                    why.c_str());
            return false;
        }
    MapToEditTargetTimes(staged, editTarget);
    // What composes once written is known only then (a stronger layer may hold the prim as another
    // type): the edit-target layer as it was goes back whole if anything written does not compose.
    const SdfLayerRefPtr before = SdfLayer::CreateAnonymous("before.usda");
    before->TransferContent(target);
    MavoUtils::MergePrimSpecsOntoLayer(staged, editTarget);
    // Each prim written composes on the target, as the type it was written as.
    bool composed = true;
    for (const SdfPath& path : prims) {
        const UsdPrim prim = s.target->GetPrimAtPath(path);
        const TfToken type = s.work->GetPrimAtPath(path).GetTypeName();
        if (!prim || (!type.IsEmpty() && prim.GetTypeName() != type)) {
            TF_WARN(
                "%s does not compose on the target stage%s once written; the edit target's layer is "
                "left as it was",
                path.GetText(), prim ? (" as a " + type.GetString()).c_str() : "");
            composed = false;
        }
    }
    if (!composed) {
        target->TransferContent(before);
        return false;
    }
    for (const Output& out : outputs) {
        UsdPrim prim = s.target->GetPrimAtPath(out.path);
        if (!prim || !out.owns) continue;
        if (!out.optionalType.IsEmpty() && !staged->HasSpec(out.path)) {
            RemoveUnwritten(s.target, out);
            continue;
        }
        // The properties of the output that the command can write and did not write this time, as
        // the edit-target layer holds them.
        const SdfPath spec = editTarget.MapToSpecPath(out.path);
        for (const TfToken& name : target->GetFieldAs<TfTokenVector>(spec, SdfChildrenKeys->PropertyChildren))
            if (out.owns(name) && !staged->HasSpec(out.path.AppendProperty(name))) prim.RemoveProperty(name);
    }
    // A command writes each value it authors whole, as a single default or as time samples, and the
    // target's older opinion of the other kind would outlive it: samples outweigh a default at every
    // time, and an old default still answers reads at the default time. So that kind goes.
    std::vector<std::pair<SdfPath, TfToken>> stale;
    staged->Traverse(SdfPath::AbsoluteRootPath(), [&](const SdfPath& path) {
        if (!path.IsPropertyPath()) return;
        const SdfPath spec = editTarget.MapToSpecPath(path);
        const bool value = staged->HasField(path, SdfFieldKeys->Default),
                   samples = staged->HasField(path, SdfFieldKeys->TimeSamples);
        if (value && !samples && target->HasField(spec, SdfFieldKeys->TimeSamples))
            stale.emplace_back(spec, SdfFieldKeys->TimeSamples);
        if (samples && !value && target->HasField(spec, SdfFieldKeys->Default))
            stale.emplace_back(spec, SdfFieldKeys->Default);
    });
    for (const auto& [path, field] : stale) target->EraseField(path, field);
    return true;
}

bool DebrisInstancerProperty(const TfToken& name) {
    static const TfToken written[] = {UsdGeomTokens->protoIndices, UsdGeomTokens->positions,
                                      UsdGeomTokens->orientations, UsdGeomTokens->scales,
                                      UsdGeomTokens->prototypes};
    return std::find(std::begin(written), std::end(written), name) != std::end(written);
}

void AddDebrisInstancerOutput(Outputs& outputs, const SdfPath& output) {
    const SdfPath path = output.AppendChild(TfToken("debris"));
    for (const Output& out : outputs)
        if (out.path == path) return;
    outputs.push_back({path, DebrisInstancerProperty, TfToken("PointInstancer")});
}

UsdPrim Resolve(const Stages& s, const UsdPrim& prim) {
    if (!s.staged) return prim;
    return s.target->GetPrimAtPath(prim.GetPath());
}

bool ParamFits(const char* command, const UsdPrim& prim, const char* name, double value, double least,
               double most, const char* takes) {
    if (value >= least && value <= most) return true;
    TF_WARN("%s - %s: %s %s is not a value it can take (%s); nothing is done", command,
            prim.GetPath().GetText(), name, TfStringify(value).c_str(), takes);
    return false;
}

bool OutputPathFits(const char* command, const UsdPrim& prim, const SdfPath& path) {
    if (path.IsAbsolutePath() && path.IsPrimPath()) return true;
    TF_WARN(
        "%s - %s: outPrimPath <%s> names no prim that can be defined (it must be a prim path); nothing is "
        "written",
        command, prim.GetPath().GetText(), path.GetText());
    return false;
}

}  // namespace MavoUsdCmdFrame
