// A composed stage written as one layer: what every prim and property composes to, with the
// composition arcs that gave it (sublayers, variants, payloads) taken out.
#include <algorithm>
#include <string>
#include <vector>

#include "pxr/base/tf/diagnostic.h"
#include "pxr/usd/sdf/detail/layerEdits.h"
#include "pxr/usd/sdf/listOp.h"
#include "pxr/usd/sdf/schema.h"
#include "pxr/usd/usd/attribute.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usd/usd/relationship.h"
#include "pxr/usd/usd/stage.h"
#include "usdInternal.h"

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// Fields a flattened spec does not copy: the arcs that are composed into it, the children lists
// (written from what is composed), and the values written from value resolution.
bool isComposedAway(const TfToken& field) {
    return field == SdfFieldKeys->Payload || field == SdfFieldKeys->VariantSetNames ||
           field == SdfFieldKeys->VariantSelection || field == SdfFieldKeys->Specifier ||
           field == SdfFieldKeys->Default || field == SdfFieldKeys->TimeSamples ||
           field == SdfFieldKeys->ConnectionPaths || field == SdfFieldKeys->TargetPaths ||
           field == SdfChildrenKeys->PrimChildren || field == SdfChildrenKeys->PropertyChildren ||
           field == SdfChildrenKeys->VariantSetChildren || field == SdfChildrenKeys->VariantChildren;
}

// Arcs this layer's stage does not compose: a flattened layer would lose what they bring, so the
// flatten is refused rather than written without it.
const TfToken& uncomposedArc(const SdfLayerHandle& layer, const SdfPath& path) {
    static const TfToken arcs[] = {TfToken("references"), TfToken("inheritPaths"), TfToken("specializes")};
    for (const TfToken& arc : arcs)
        if (layer->HasField(path, arc)) return arc;
    static const TfToken none;
    return none;
}

// Whether a variant of a set named on the spec holds an opinion: a field, a property or a child
// prim. A set whose variants hold none brings nothing to compose, so a flatten that leaves the set
// out writes what the stage composes.
bool variantsHoldOpinions(const SdfLayerHandle& layer, const SdfPath& path) {
    for (const TfToken& set : layer->GetFieldAs<TfTokenVector>(path, SdfChildrenKeys->VariantSetChildren)) {
        const SdfPath setPath = path.AppendVariantSelection(set.GetString(), std::string());
        for (const TfToken& variant : layer->GetFieldAs<TfTokenVector>(setPath, SdfChildrenKeys->VariantChildren)) {
            const SdfPath variantPath = path.AppendVariantSelection(set.GetString(), variant.GetString());
            for (const TfToken& field : layer->ListFields(variantPath)) {
                if (field == SdfFieldKeys->Specifier) continue;
                const VtValue value = layer->GetField(variantPath, field);
                if (value.IsHolding<TfTokenVector>() && value.UncheckedGet<TfTokenVector>().empty()) continue;
                return true;
            }
        }
    }
    return false;
}

class Flattener {
public:
    Flattener(const UsdStage& stage, const SdfLayerRefPtr& out) : _stage(stage), _out(out) {}

    // Writes the prim and everything below it; false, with a runtime error, when it cannot be
    // written as the stage composes it.
    bool Prim(const UsdPrim& prim) {
        const SdfPath& path = prim.GetPath();
        if (prim.IsInstance()) {
            TF_RUNTIME_ERROR(
                "Cannot flatten the stage: <%s> is an instance, and its prototype is not written",
                path.GetText());
            return false;
        }
        const std::vector<Usd_Opinion> ops = Usd_Opinions(_stage, path);
        for (const Usd_Opinion& op : ops) {
            const TfToken& arc = uncomposedArc(op.layer, op.path);
            if (!arc.IsEmpty()) {
                TF_RUNTIME_ERROR(
                    "Cannot flatten the stage: <%s> has %s in @%s@, which this stage does not compose",
                    path.GetText(), arc.GetText(), op.layer->GetIdentifier().c_str());
                return false;
            }
            // Only the layer stack's own variants are composed: a set named inside a variant or a
            // payload is not, and flattening would drop what its variants hold.
            if (op.layer->HasField(op.path, SdfFieldKeys->VariantSetNames) &&
                (!op.payloadPrim.IsEmpty() || op.path.ContainsPrimVariantSelection()) &&
                variantsHoldOpinions(op.layer, op.path)) {
                TF_RUNTIME_ERROR(
                    "Cannot flatten the stage: <%s> has variant sets in @%s@ <%s>, which this stage "
                    "does not compose",
                    path.GetText(), op.layer->GetIdentifier().c_str(), op.path.GetText());
                return false;
            }
        }
        Sdf_CreateEmptySpec(_out, path, SdfSpecTypePrim);
        _out->SetField(path, SdfFieldKeys->Specifier, VtValue(prim.GetSpecifier()));
        Fields(ops, path, SdfSpecTypePrim);

        TfTokenVector properties;
        for (const TfToken& name : prim.GetPropertyNames())
            if (Property(path.AppendProperty(name))) properties.push_back(name);
        if (!properties.empty()) _out->SetField(path, SdfChildrenKeys->PropertyChildren, VtValue(properties));
        return Children(prim);
    }

    // The active children, in the stage's order; an inactive prim is left out with its subtree.
    bool Children(const UsdPrim& prim) {
        TfTokenVector names;
        for (const TfToken& name : prim.GetAllChildrenNames()) {
            const UsdPrim child = prim.GetChild(name);
            if (!child || !child.IsActive()) continue;
            if (!Prim(child)) return false;
            names.push_back(name);
        }
        if (!names.empty()) _out->SetField(prim.GetPath(), SdfChildrenKeys->PrimChildren, VtValue(names));
        return true;
    }

private:
    // The spec's fields composed over the opinions whose spec is of the given kind, strongest
    // last applied; the fields written elsewhere left out.
    void Fields(const std::vector<Usd_Opinion>& ops, const SdfPath& path, SdfSpecType type) {
        std::vector<TfToken> fields;
        for (auto it = ops.rbegin(); it != ops.rend(); ++it)
            if (it->layer->GetSpecType(it->path) == type)
                for (const TfToken& f : it->layer->ListFields(it->path))
                    if (!isComposedAway(f) && std::find(fields.begin(), fields.end(), f) == fields.end())
                        fields.push_back(f);
        for (const TfToken& field : fields) {
            VtValue composed;
            for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
                VtValue v;
                if (it->layer->GetSpecType(it->path) != type || !it->layer->HasField(it->path, field, &v))
                    continue;
                v = Usd_AnchorAssetPaths(v, it->layer);
                composed = composed.IsEmpty() ? v : Usd_ComposeField(field, v, composed);
            }
            _out->SetField(path, field, composed);
        }
    }

    // The property as the stage resolves it: its kind from the strongest spec, its default from
    // the strongest default, its time samples from the opinion that decides its value (at the
    // stage's times), its targets or connections as the stage composes them.
    bool Property(const SdfPath& path) {
        const std::vector<Usd_Opinion> ops = Usd_Opinions(_stage, path);
        SdfSpecType type = SdfSpecTypeUnknown;
        for (const Usd_Opinion& op : ops)
            if (op.layer->HasSpec(op.path)) {
                type = op.layer->GetSpecType(op.path);
                break;
            }
        if (type != SdfSpecTypeAttribute && type != SdfSpecTypeRelationship) return false;
        Sdf_CreateEmptySpec(_out, path, type);
        Fields(ops, path, type);
        if (type == SdfSpecTypeRelationship) {
            const UsdRelationship rel = _stage.GetRelationshipAtPath(path);
            SdfPathVector targets;
            if (rel && rel.HasAuthoredTargets() && rel.GetTargets(&targets))
                _out->SetField(path, SdfFieldKeys->TargetPaths,
                               VtValue(SdfPathListOp::CreateExplicit(targets)));
            return true;
        }
        bool hasSamples = false;
        const Usd_Opinion def = Usd_ValueOpinion(_stage, path, false, &hasSamples);
        if (def.layer)
            _out->SetField(
                path, SdfFieldKeys->Default,
                Usd_AnchorAssetPaths(def.layer->GetField(def.path, SdfFieldKeys->Default), def.layer));
        const Usd_Opinion value = Usd_ValueOpinion(_stage, path, true, &hasSamples);
        if (hasSamples) {
            const SdfLayerOffset toStage = Usd_OpinionOffset(_stage, value);
            SdfTimeSampleMap samples;
            for (double t : value.layer->ListTimeSamplesForPath(value.path)) {
                VtValue v;
                value.layer->QueryTimeSample(value.path, t, &v);
                samples[toStage * t] = Usd_AnchorAssetPaths(v, value.layer);
            }
            _out->SetField(path, SdfFieldKeys->TimeSamples, VtValue(samples));
        }
        const UsdAttribute attr = _stage.GetAttributeAtPath(path);
        SdfPathVector sources;
        if (attr && attr.HasAuthoredConnections() && attr.GetConnections(&sources))
            _out->SetField(path, SdfFieldKeys->ConnectionPaths,
                           VtValue(SdfPathListOp::CreateExplicit(sources)));
        return true;
    }

    const UsdStage& _stage;
    SdfLayerRefPtr _out;
};

}  // namespace

SdfLayerRefPtr UsdStage::Flatten(bool addSourceFileComment) const {
    SdfLayerRefPtr out = SdfLayer::CreateAnonymous(".usda");
    // The layer's metadata is the root layer's, without its sublayers (flattened in).
    const SdfPath root = SdfPath::AbsoluteRootPath();
    for (const TfToken& field : _rootLayer->ListFields(root))
        if (field != SdfFieldKeys->SubLayers && field != SdfFieldKeys->SubLayerOffsets &&
            field != SdfChildrenKeys->PrimChildren)
            out->SetField(root, field, _rootLayer->GetField(root, field));
    if (addSourceFileComment) {
        std::string doc;
        const VtValue authored = _rootLayer->GetField(root, SdfFieldKeys->Documentation);
        if (authored.IsHolding<std::string>() && !authored.UncheckedGet<std::string>().empty())
            doc = authored.UncheckedGet<std::string>() + "\n\n";
        doc += "Generated from Composed Stage of root layer " + _rootLayer->GetRealPath() + "\n";
        out->SetField(root, SdfFieldKeys->Documentation, VtValue(doc));
    }
    Flattener flattener(*this, out);
    if (!flattener.Children(GetPseudoRoot())) return SdfLayerRefPtr();
    return out;
}

bool UsdStage::Export(const std::string& filename, bool addSourceFileComment,
                      const SdfLayer::FileFormatArguments& args) const {
    const SdfLayerRefPtr flat = Flatten(addSourceFileComment);
    return flat && flat->Export(filename, std::string(), args);
}

bool UsdStage::ExportToString(std::string* result, bool addSourceFileComment) const {
    if (!result) return false;
    const SdfLayerRefPtr flat = Flatten(addSourceFileComment);
    return flat && flat->ExportToString(result);
}

PXR_NAMESPACE_CLOSE_SCOPE
