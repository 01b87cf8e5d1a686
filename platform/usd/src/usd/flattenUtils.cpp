// Flattening a layer stack: every spec of every layer once, its fields composed over the layers
// from the weakest to the strongest.
#include "pxr/usd/usd/flattenUtils.h"

#include <algorithm>
#include <set>
#include <vector>

#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/vt/dictionary.h"
#include "pxr/usd/sdf/detail/layerEdits.h"
#include "pxr/usd/sdf/layerUtils.h"
#include "pxr/usd/sdf/payload.h"
#include "pxr/usd/sdf/schema.h"
#include "usdInternal.h"

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// The list op with each payload of each of its lists replaced by map's answer.
template <class Map>
VtValue MapPayloads(const SdfPayloadListOp &op, Map map) {
    auto mapped = [&](SdfListOpType type) {
        std::vector<SdfPayload> items = op.GetItems(type);
        for (SdfPayload &p : items)
            p = map(p);
        return items;
    };
    if (op.IsExplicit())
        return VtValue(SdfPayloadListOp::CreateExplicit(mapped(SdfListOpTypeExplicit)));
    SdfPayloadListOp out;
    for (SdfListOpType t : {SdfListOpTypeAdded, SdfListOpTypeDeleted, SdfListOpTypeOrdered, SdfListOpTypePrepended,
                            SdfListOpTypeAppended})
        out.SetItems(mapped(t), t);
    return VtValue(out);
}

SdfAssetPath Anchor(const SdfAssetPath &p, const SdfLayerHandle &layer) {
    return p.GetAssetPath().empty() ? p : SdfAssetPath(SdfComputeAssetPathRelativeToLayer(layer, p.GetAssetPath()));
}

}  // namespace

// The value with its asset paths anchored to the layer that authored it, so the flattened layer
// names the same files from wherever it is written.
VtValue Usd_AnchorAssetPaths(const VtValue& v, const SdfLayerHandle& layer) {
    if (v.IsHolding<SdfAssetPath>())
        return VtValue(Anchor(v.UncheckedGet<SdfAssetPath>(), layer));
    if (v.IsHolding<VtArray<SdfAssetPath>>()) {
        VtArray<SdfAssetPath> a = v.UncheckedGet<VtArray<SdfAssetPath>>();
        for (SdfAssetPath &p : a)
            p = Anchor(p, layer);
        return VtValue(a);
    }
    if (v.IsHolding<SdfTimeSampleMap>()) {
        SdfTimeSampleMap m = v.UncheckedGet<SdfTimeSampleMap>();
        for (auto& kv : m) kv.second = Usd_AnchorAssetPaths(kv.second, layer);
        return VtValue(m);
    }
    if (v.IsHolding<SdfPayloadListOp>())
        return MapPayloads(v.UncheckedGet<SdfPayloadListOp>(), [&](const SdfPayload &p) {
            return p.GetAssetPath().empty()
                       ? p
                       : SdfPayload(SdfComputeAssetPathRelativeToLayer(layer, p.GetAssetPath()), p.GetPrimPath(),
                                    p.GetLayerOffset());
        });
    return v;
}

// The value with its times taken from its layer's to the stack's: time samples' times, and the
// offsets of payloads, which are in the authoring layer's times.
VtValue MapTimes(const VtValue &v, const SdfLayerOffset *toStack) {
    if (!toStack)
        return v;
    if (v.IsHolding<SdfTimeSampleMap>()) {
        SdfTimeSampleMap m;
        for (const auto &kv : v.UncheckedGet<SdfTimeSampleMap>())
            m[*toStack * kv.first] = kv.second;
        return VtValue(m);
    }
    if (v.IsHolding<SdfPayloadListOp>())
        return MapPayloads(v.UncheckedGet<SdfPayloadListOp>(), [&](const SdfPayload &p) {
            return SdfPayload(p.GetAssetPath(), p.GetPrimPath(), *toStack * p.GetLayerOffset());
        });
    return v;
}

namespace {

// A stronger list op over a weaker one; where the two cannot be written as one op (added or
// ordered items meeting other edits) the result is the explicit list they give together.
template <class T>
bool ComposeListOp(const VtValue &strong, const VtValue &weak, VtValue *out) {
    if (!strong.IsHolding<SdfListOp<T>>() || !weak.IsHolding<SdfListOp<T>>())
        return false;
    const SdfListOp<T> &s = strong.UncheckedGet<SdfListOp<T>>();
    const SdfListOp<T> &w = weak.UncheckedGet<SdfListOp<T>>();
    if (std::optional<SdfListOp<T>> r = s.ApplyOperations(w)) {
        *out = VtValue(*r);
    } else {
        std::vector<T> items = w.GetAppliedItems();
        s.ApplyOperations(&items);
        *out = VtValue(SdfListOp<T>::CreateExplicit(items));
    }
    return true;
}

// The children names of the weaker layers first, in their order, then those only stronger layers
// add, as Pcp orders a site's children.
TfTokenVector MergeChildren(const TfTokenVector &strong, const TfTokenVector &weak) {
    TfTokenVector out = weak;
    std::set<TfToken> seen(weak.begin(), weak.end());
    for (const TfToken &t : strong)
        if (seen.insert(t).second)
            out.push_back(t);
    return out;
}

}  // namespace

VtValue Usd_ComposeField(const TfToken& field, const VtValue& strong, const VtValue& weak) {
    if (field == SdfChildrenKeys->PrimChildren || field == SdfChildrenKeys->PropertyChildren) {
        if (strong.IsHolding<TfTokenVector>() && weak.IsHolding<TfTokenVector>())
            return VtValue(MergeChildren(strong.UncheckedGet<TfTokenVector>(), weak.UncheckedGet<TfTokenVector>()));
        return strong;
    }
    VtValue out;
    if (ComposeListOp<TfToken>(strong, weak, &out) || ComposeListOp<SdfPath>(strong, weak, &out) ||
        ComposeListOp<SdfPayload>(strong, weak, &out) || ComposeListOp<std::string>(strong, weak, &out) ||
        ComposeListOp<int>(strong, weak, &out) || ComposeListOp<unsigned int>(strong, weak, &out) ||
        ComposeListOp<int64_t>(strong, weak, &out) || ComposeListOp<uint64_t>(strong, weak, &out))
        return out;
    // An over says nothing about what the prim is: a weaker def or class stands.
    if (field == SdfFieldKeys->Specifier && strong.IsHolding<SdfSpecifier>() &&
        strong.UncheckedGet<SdfSpecifier>() == SdfSpecifierOver)
        return weak;
    if (strong.IsHolding<VtDictionary>() && weak.IsHolding<VtDictionary>())
        return VtValue(VtDictionaryOverRecursive(strong.UncheckedGet<VtDictionary>(), weak.UncheckedGet<VtDictionary>()));
    // Defaults, time samples and every other field: the strongest opinion.
    return strong;
}

SdfLayerRefPtr UsdFlattenLayerStack(const PcpLayerStackRefPtr &layerStack, const std::string &tag) {
    if (!layerStack) {
        TF_CODING_ERROR("Cannot flatten an invalid layer stack");
        return SdfLayerRefPtr();
    }
    const SdfLayerRefPtrVector &layers = layerStack->GetLayers();  // strongest first
    SdfLayerRefPtr out = SdfLayer::CreateAnonymous(tag.empty() ? std::string("flattened.usda") : tag);

    // Every spec path, parents before children, weakest layer first.
    std::vector<SdfPath> paths;
    std::set<SdfPath> seen;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        (*it)->Traverse(SdfPath::AbsoluteRootPath(), [&](const SdfPath &p) {
            if (seen.insert(p).second)
                paths.push_back(p);
        });

    for (const SdfPath &path : paths) {
        SdfSpecType type = SdfSpecTypeUnknown;
        for (const SdfLayerRefPtr &l : layers)
            if (l->HasSpec(path)) {
                type = l->GetSpecType(path);
                break;
            }
        if (!path.IsAbsoluteRootPath() && !Sdf_CreateEmptySpec(out, path, type))
            continue;
        // Fields in the order they first appear, weakest layer first; layers whose spec here is of
        // another kind than the strongest one's hold no opinion for it.
        std::vector<TfToken> fields;
        for (auto it = layers.rbegin(); it != layers.rend(); ++it)
            if ((*it)->HasSpec(path) && (*it)->GetSpecType(path) == type)
                for (const TfToken &f : (*it)->ListFields(path))
                    if (std::find(fields.begin(), fields.end(), f) == fields.end())
                        fields.push_back(f);
        for (const TfToken &field : fields) {
            if (path.IsAbsoluteRootPath() &&
                (field == SdfFieldKeys->SubLayers || field == SdfFieldKeys->SubLayerOffsets))
                continue;
            VtValue composed;
            for (size_t i = layers.size(); i-- > 0;) {
                const SdfLayerRefPtr &layer = layers[i];
                VtValue v;
                if (!layer->HasSpec(path) || layer->GetSpecType(path) != type || !layer->HasField(path, field, &v))
                    continue;
                v = MapTimes(Usd_AnchorAssetPaths(v, layer), layerStack->GetLayerOffsetForLayer(i));
                composed = composed.IsEmpty() ? v : Usd_ComposeField(field, v, composed);
            }
            out->SetField(path, field, composed);
        }
    }
    return out;
}

PXR_NAMESPACE_CLOSE_SCOPE
