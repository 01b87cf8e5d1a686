#include "pxr/usd/usd/stage.h"
#include "pxr/usd/usd/notice.h"
#include "pxr/usd/sdf/detail/layerEdits.h"

#include "usdInternal.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/errorMark.h"
#include "pxr/usd/sdf/detail/layerEdits.h"
#include "pxr/usd/sdf/payload.h"
#include "pxr/usd/pcp/detail/dynamicFileFormatContextAccess.h"
#include "pxr/usd/pcp/detail/layerTree.h"
#include "pxr/usd/pcp/dynamicFileFormatInterface.h"
#include "pxr/usd/sdf/schema.h"

PXR_NAMESPACE_OPEN_SCOPE

std::vector<SdfLayerHandle> Usd_Layers(const UsdStage &stage) { return stage.GetLayerStack(true); }

// The variant sets the layer stack names on a prim, its list ops applied weakest first.
std::vector<std::string> Usd_ComposedVariantSets(const SdfLayerHandleVector &stack, const SdfPath &primPath) {
    std::vector<std::string> sets;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        VtValue v;
        if ((*it)->HasField(primPath, SdfFieldKeys->VariantSetNames, &v) && v.IsHolding<SdfStringListOp>())
            v.UncheckedGet<SdfStringListOp>().ApplyOperations(&sets);
    }
    return sets;
}

// The layer stack's strongest selection in a variant set of a prim; empty when none.
std::string Usd_ComposedVariantSelection(const SdfLayerHandleVector &stack, const SdfPath &primPath,
                                     const std::string &set) {
    for (const SdfLayerHandle &layer : stack) {
        VtValue v;
        if (!layer->HasField(primPath, SdfFieldKeys->VariantSelection, &v) || !v.IsHolding<SdfVariantSelectionMap>())
            continue;
        const SdfVariantSelectionMap &m = v.UncheckedGet<SdfVariantSelectionMap>();
        const auto found = m.find(set);
        if (found != m.end())
            return found->second;
    }
    return std::string();
}

namespace {

// The opinions about path (absolute) that the layer stack holds inside the variants of a prim
// index's arcs, in the arcs' order; they are weaker than the layer stack's direct opinions and
// stronger than payloads. Variants inside variants, and in payloads, are not composed.
void appendVariantOpinions(const SdfLayerHandleVector &stack, const std::vector<std::pair<SdfPath, SdfPath>> &arcs,
                           const SdfPath &path, std::vector<Usd_Opinion> *out) {
    for (const auto &arc : arcs) {
        const SdfPath inVariant = path.ReplacePrefix(arc.first, arc.second, false);
        for (const SdfLayerHandle &layer : stack)
            out->push_back({layer, inVariant, SdfPath(), SdfPath(), SdfLayerOffset()});
    }
}

}  // namespace

UsdStage::_VariantArcs UsdStage::_PrimVariantArcs(const SdfPath &primPath) const {
    if (primPath.IsEmpty() || primPath.IsAbsoluteRootPath())
        return {};
    std::lock_guard<std::recursive_mutex> lock(_payloadMutex);
    auto cached = _primIndexCache.find(primPath);
    if (cached != _primIndexCache.end())
        return cached->second;
    // Climbed to the nearest indexed ancestor, then composed downward: each prim's arcs are its
    // own selections ahead of its parent's, so no prim's ancestors are visited twice.
    SdfPathVector pending;  // the prim first
    _VariantArcs above;
    for (SdfPath p = primPath; !p.IsEmpty() && !p.IsAbsoluteRootPath(); p = p.GetParentPath()) {
        auto found = _primIndexCache.find(p);
        if (found != _primIndexCache.end()) {
            above = found->second;
            break;
        }
        pending.push_back(p);
    }
    const SdfLayerHandleVector stack = GetLayerStack(true);
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        const SdfPath &p = *it;
        _VariantArcs arcs;
        bool any = false;
        for (const SdfLayerHandle &layer : stack)
            any = any || layer->HasField(p, SdfFieldKeys->VariantSetNames);
        if (any)
            for (const std::string &set : Usd_ComposedVariantSets(stack, p)) {
                const std::string selection = Usd_ComposedVariantSelection(stack, p, set);
                if (!selection.empty())
                    arcs.emplace_back(p, p.AppendVariantSelection(set, selection));
            }
        arcs.insert(arcs.end(), above.begin(), above.end());
        above = _primIndexCache.emplace(p, std::move(arcs)).first->second;
    }
    return above;
}

bool Usd_ForEachLevel(const UsdStage &stage, const SdfPath &primPath,
                      const std::function<bool(const SdfPath &, const std::vector<Usd_Opinion> &)> &visit) {
    // Done level by level with Usd_Opinions, a prim n levels deep would ask for n^2 payload
    // lookups and map n^2 paths into payload layers; here each ancestor's payloads are asked for
    // once, in the order Usd_Opinions would, and the paths in the payload layers are climbed
    // rather than mapped again.
    SdfPathVector levels;  // the prim first, its root prim last
    for (SdfPath p = primPath; !p.IsEmpty() && !p.IsAbsoluteRootPath(); p = p.GetParentPath())
        levels.push_back(p);
    if (levels.empty())
        return true;
    std::vector<Usd_Opinion> ops;
    // A prototype composes only its sources, mapped under its own root.
    if (const UsdStage::_Prototype *proto = stage._PrototypeOfPath(primPath)) {
        std::vector<SdfPath> mapped;
        for (const UsdStage::_PayloadSource &src : proto->sources)
            mapped.push_back(primPath.ReplacePrefix(proto->path, src.target));
        for (const SdfPath &level : levels) {
            ops.clear();
            for (size_t k = 0; k < mapped.size(); ++k) {
                ops.push_back({SdfLayerHandle(proto->sources[k].layer), mapped[k], proto->path, proto->sources[k].target,
                               proto->sources[k].toStage});
                mapped[k] = mapped[k].GetParentPath();
            }
            if (!visit(level, ops))
                return false;
        }
        return true;
    }
    const SdfLayerHandleVector stack = stage.GetLayerStack(true);
    // The nearest level at or above the current one whose prim has loaded payloads (levels.size()
    // when none has), its sources, whether it is an instance, and the current level's path in each
    // source's layer.
    size_t nearest = 0;
    bool searched = false, instance = false;
    const std::vector<UsdStage::_PayloadSource> *sources = nullptr;
    std::vector<SdfPath> mapped;
    // The prim's variant arcs with the current level's path inside each: climbed with the levels,
    // as the payload paths are, an arc left behind once the level above its own prim is reached.
    std::vector<std::pair<SdfPath, SdfPath>> inVariants;
    for (const auto &arc : stage._PrimVariantArcs(levels.front()))
        inVariants.emplace_back(arc.first, levels.front().ReplacePrefix(arc.first, arc.second, false));
    for (size_t i = 0; i < levels.size(); ++i) {
        if (i > 0) {
            inVariants.erase(std::remove_if(inVariants.begin(), inVariants.end(),
                                            [&](const auto &v) { return v.first == levels[i - 1]; }),
                             inVariants.end());
            for (auto &v : inVariants)
                v.second = v.second.GetParentPath();
        }
        if (!searched || nearest < i) {
            // The levels from i to the former nearest have no payloads: only a new search past it.
            nearest = i;
            sources = nullptr;
            for (; nearest < levels.size(); ++nearest) {
                const std::vector<UsdStage::_PayloadSource> &s = stage._PayloadSources(levels[nearest]);
                if (!s.empty()) {
                    sources = &s;
                    break;
                }
            }
            searched = true;
            instance = false;
            mapped.clear();
            if (sources) {
                instance = nearest != i && stage._ComposedInstanceable(levels[nearest], *sources);
                for (const UsdStage::_PayloadSource &src : *sources)
                    mapped.push_back(levels[i].ReplacePrefix(levels[nearest], src.target));
            }
        } else if (sources) {
            for (SdfPath &m : mapped)
                m = m.GetParentPath();
        }
        ops.clear();
        // Below an instance only the prototype's opinions count: local ones are ignored.
        if (!(instance && nearest != i)) {
            for (const SdfLayerHandle &layer : stack)
                ops.push_back({layer, levels[i], SdfPath(), SdfPath(), SdfLayerOffset()});
            for (const auto &v : inVariants)
                for (const SdfLayerHandle &layer : stack)
                    ops.push_back({layer, v.second, SdfPath(), SdfPath(), SdfLayerOffset()});
        }
        for (size_t k = 0; sources && k < sources->size(); ++k)
            ops.push_back({SdfLayerHandle((*sources)[k].layer), mapped[k], levels[nearest], (*sources)[k].target,
                           (*sources)[k].toStage});
        if (!visit(levels[i], ops))
            return false;
    }
    return true;
}

bool Usd_PrimExists(const UsdStage &stage, const SdfPath &path) {
    if (path == SdfPath::AbsoluteRootPath())
        return true;
    if (!path.IsAbsolutePath() || !path.IsPrimPath())
        return false;
    // A prim below an inactive ancestor is not composed: USD 21.08 answers an invalid prim for it
    // (the inactive prim itself is on the stage, and answers IsActive() false).
    return Usd_ForEachLevel(stage, path, [&path](const SdfPath &level, const std::vector<Usd_Opinion> &ops) {
        bool spec = false;
        for (const Usd_Opinion &op : ops)
            if (op.layer->GetSpecType(op.path) == SdfSpecTypePrim) {
                spec = true;
                break;
            }
        if (!spec || level == path) return spec;
        VtValue active;
        for (const Usd_Opinion &op : ops)
            if (op.layer->HasField(op.path, SdfFieldKeys->Active, &active))
                return !(active.IsHolding<bool>() && !active.UncheckedGet<bool>());
        return true;
    });
}

std::vector<Usd_Opinion> Usd_Opinions(const UsdStage &stage, const SdfPath &path) {
    std::vector<Usd_Opinion> out;
    if (path.IsAbsolutePath() && !path.IsAbsoluteRootPath()) {
        // A prototype composes only the arcs its instances share, mapped under its own root.
        if (const UsdStage::_Prototype *proto = stage._PrototypeOfPath(path)) {
            for (const UsdStage::_PayloadSource &src : proto->sources)
                out.push_back({SdfLayerHandle(src.layer), path.ReplacePrefix(proto->path, src.target), proto->path,
                               src.target, src.toStage});
            return out;
        }
    }
    const SdfLayerHandleVector stack = stage.GetLayerStack(true);
    for (const SdfLayerHandle &layer : stack)
        out.push_back({layer, path, SdfPath(), SdfPath(), SdfLayerOffset()});
    if (!path.IsAbsolutePath() || path.IsAbsoluteRootPath())
        return out;
    appendVariantOpinions(stack, stage._PrimVariantArcs(path.GetPrimPath()), path, &out);
    // One level of arcs: the nearest prim at or above the path with loaded payloads supplies
    // the weaker opinions; the payload layers' own arcs are not followed.
    for (SdfPath p = path.GetPrimPath(); !p.IsEmpty() && !p.IsAbsoluteRootPath(); p = p.GetParentPath()) {
        const std::vector<UsdStage::_PayloadSource> &sources = stage._PayloadSources(p);
        if (sources.empty())
            continue;
        // Below an instance only the prototype's opinions count: local ones are ignored.
        if (p != path.GetPrimPath() && stage._ComposedInstanceable(p, sources))
            out.clear();
        for (const UsdStage::_PayloadSource &src : sources)
            out.push_back({SdfLayerHandle(src.layer), path.ReplacePrefix(p, src.target), p, src.target, src.toStage});
        break;
    }
    return out;
}

// --- native instancing ---

namespace {

const std::string &prototypePrefix() {
    static const std::string prefix("__Prototype_");
    return prefix;
}

}  // namespace

bool UsdStage::_ComposedInstanceable(const SdfPath &primPath, const std::vector<_PayloadSource> &sources) const {
    VtValue v;
    for (const SdfLayerHandle &layer : GetLayerStack(true))
        if (layer->HasField(primPath, SdfFieldKeys->Instanceable, &v))
            return v.IsHolding<bool>() && v.UncheckedGet<bool>();
    for (const _PayloadSource &src : sources)
        if (src.layer->HasField(src.target, SdfFieldKeys->Instanceable, &v))
            return v.IsHolding<bool>() && v.UncheckedGet<bool>();
    return false;
}

bool UsdStage::_IsInstancePath(const SdfPath &primPath) const {
    if (!primPath.IsAbsolutePath() || !primPath.IsPrimPath() || _PrototypeOfPath(primPath))
        return false;
    const std::vector<_PayloadSource> &sources = _PayloadSources(primPath);
    return !sources.empty() && _ComposedInstanceable(primPath, sources);
}

void UsdStage::_GatherInstances(const UsdPrim &prim, std::vector<_Prototype> *out) const {
    for (const TfToken &name : prim.GetAllChildrenNames()) {
        const UsdPrim child = prim.GetChild(name);
        if (!child || !child.IsActive())
            continue;
        if (!_IsInstancePath(child.GetPath())) {
            _GatherInstances(child, out);
            continue;
        }
        const std::vector<_PayloadSource> &sources = _PayloadSources(child.GetPath());
        auto same = [&](const _Prototype &p) {
            if (p.sources.size() != sources.size())
                return false;
            for (size_t i = 0; i < sources.size(); ++i)
                if (p.sources[i].layer != sources[i].layer || p.sources[i].target != sources[i].target ||
                    p.sources[i].toStage != sources[i].toStage)
                    return false;
            return true;
        };
        _Prototype *proto = nullptr;
        for (_Prototype &p : *out)
            if (same(p))
                proto = &p;
        if (!proto) {
            out->push_back({SdfPath::AbsoluteRootPath().AppendChild(
                                TfToken(prototypePrefix() + std::to_string(out->size() + 1))),
                            sources, {}});
            proto = &out->back();
        }
        proto->instances.push_back(child.GetPath());
    }
}

const std::vector<UsdStage::_Prototype> &UsdStage::_Prototypes() const {
    std::lock_guard<std::recursive_mutex> lock(_payloadMutex);
    if (!_prototypesGathered) {
        // Set first: the walk reads prims, and none of them lies in a prototype.
        _prototypesGathered = true;
        std::vector<_Prototype> found;
        _GatherInstances(GetPseudoRoot(), &found);
        _prototypes = std::move(found);
    }
    return _prototypes;
}

const UsdStage::_Prototype *UsdStage::_PrototypeOfPath(const SdfPath &path) const {
    // Only root prims named like a prototype can hold one; other paths never gather.
    SdfPath root = path.GetPrimPath();
    if (root.IsEmpty() || root.IsAbsoluteRootPath())
        return nullptr;
    for (SdfPath p = root.GetParentPath(); !p.IsEmpty() && !p.IsAbsoluteRootPath(); p = p.GetParentPath())
        root = p;
    if (root.GetNameToken().GetString().compare(0, prototypePrefix().size(), prototypePrefix()) != 0)
        return nullptr;
    for (const _Prototype &p : _Prototypes())
        if (p.path == root)
            return &p;
    return nullptr;
}

const UsdStage::_Prototype *UsdStage::_PrototypeOfInstance(const SdfPath &instancePath) const {
    for (const _Prototype &p : _Prototypes())
        if (std::find(p.instances.begin(), p.instances.end(), instancePath) != p.instances.end())
            return &p;
    return nullptr;
}

std::vector<UsdPrim> UsdStage::GetPrototypes() const {
    std::vector<UsdPrim> out;
    for (const _Prototype &p : _Prototypes())
        out.push_back(GetPrimAtPath(p.path));
    return out;
}

// --- payloads ---

bool UsdStage::_IsLoadedByRules(const SdfPath &primPath) const {
    for (SdfPath p = primPath; !p.IsEmpty(); p = p.GetParentPath()) {
        auto it = _loadRules.find(p);
        if (it != _loadRules.end())
            return it->second;
        if (p.IsAbsoluteRootPath())
            break;
    }
    return false;
}

const std::vector<UsdStage::_PayloadSource> &UsdStage::_PayloadSources(const SdfPath &primPath) const {
    std::lock_guard<std::recursive_mutex> lock(_payloadMutex);
    auto cached = _payloadCache.find(primPath);
    if (cached != _payloadCache.end())
        return cached->second;
    std::vector<_PayloadSource> &sources = _payloadCache[primPath];
    _dynamicDeps.erase(primPath);
    // The payload list composed over the stage's own layers, weakest first; each item anchored
    // at the layer that authored it.
    const SdfLayerHandleVector stack = GetLayerStack(true);
    std::vector<std::pair<SdfPayload, SdfLayerHandle>> items;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const VtValue v = (*it)->GetField(primPath, SdfFieldKeys->Payload);
        if (!v.IsHolding<SdfPayloadListOp>())
            continue;
        SdfPayloadVector composed;
        for (const auto &pi : items)
            composed.push_back(pi.first);
        v.UncheckedGet<SdfPayloadListOp>().ApplyOperations(&composed);
        std::vector<std::pair<SdfPayload, SdfLayerHandle>> next;
        for (const SdfPayload &pl : composed) {
            SdfLayerHandle anchor = *it;
            for (const auto &pi : items)
                if (pi.first == pl)
                    anchor = pi.second;
            next.emplace_back(pl, anchor);
        }
        items = next;
    }
    // The rules are asked only of prims with payloads: their answer climbs the whole path, and
    // every prim below a deep one is asked about after each edit.
    if (items.empty() || !_IsLoadedByRules(primPath))
        return sources;
    for (const auto &pi : items) {
        const SdfPayload &payload = pi.first;
        if (payload.GetAssetPath().empty()) {
            TF_WARN("Internal payload on <%s> is not composed: only payloads to other layers are", primPath.GetText());
            continue;
        }
        const std::string resolved = SdfComputeAssetPathRelativeToLayer(pi.second, payload.GetAssetPath());
        SdfLayer::FileFormatArguments args;
        std::string layerPath = resolved;
        SdfLayer::SplitIdentifier(resolved, &layerPath, &args);
        // A dynamic file format composes its arguments from the prim's fields.
        const SdfFileFormatConstPtr format = SdfFileFormat::FindByExtension(layerPath, args);
        if (const auto *dynamic = dynamic_cast<const PcpDynamicFileFormatInterface *>(get_pointer(format))) {
            _DynamicDependency dep;
            dep.format = format;
            const PcpDynamicFileFormatContext context = Pcp_DynamicFileFormatContextAccess::Make(
                [&](const TfToken &field, std::vector<VtValue> *values) {
                    for (const SdfLayerHandle &l : stack) {
                        VtValue v;
                        if (l->HasField(primPath, field, &v))
                            values->push_back(v);
                    }
                    dep.fields[field] = values->empty() ? VtValue() : values->front();
                });
            dynamic->ComposeFieldsForFileFormatArguments(resolved, context, &args, &dep.data);
            _dynamicDeps[primPath].push_back(dep);
        }
        SdfLayerRefPtr layer = SdfLayer::FindOrOpen(layerPath, args);
        if (!layer) {
            TF_WARN("Could not open payload @%s@ of <%s>", resolved.c_str(), primPath.GetText());
            continue;
        }
        // A payload that reaches back into a layer this stage composes would compose it twice
        // (and, followed, without end): refused.
        bool cycle = false;
        for (const SdfLayerHandle &l : stack)
            cycle = cycle || l == SdfLayerHandle(layer);
        if (cycle) {
            TF_RUNTIME_ERROR("Payload @%s@ of <%s> reaches back into layer @%s@, which the stage of @%s@ is composing",
                             payload.GetAssetPath().c_str(), primPath.GetText(), layer->GetIdentifier().c_str(),
                             _rootLayer->GetIdentifier().c_str());
            continue;
        }
        SdfPath target = payload.GetPrimPath();
        if (target.IsEmpty()) {
            const TfToken def = layer->GetDefaultPrim();
            if (def.IsEmpty() || !SdfPath::IsValidIdentifier(def.GetString())) {
                TF_WARN("Payload @%s@ of <%s> names no prim and its layer has no default prim",
                        payload.GetAssetPath().c_str(), primPath.GetText());
                continue;
            }
            target = SdfPath::AbsoluteRootPath().AppendChild(def);
        }
        if (!target.IsAbsolutePath() || !target.IsPrimPath() || layer->GetSpecType(target) != SdfSpecTypePrim) {
            TF_WARN("Payload @%s@ of <%s>: the layer holds no prim <%s>", payload.GetAssetPath().c_str(),
                    primPath.GetText(), target.GetText());
            continue;
        }
        // As Pcp maps a payload arc's times: the payload layer's time codes scaled to the
        // authoring layer's rate, the payload's offset (in the authoring layer's time codes), then
        // the offset the authoring layer has in the stack.
        const SdfLayerOffset rate(0.0, Pcp_TimeCodesPerSecond(pi.second) / Pcp_TimeCodesPerSecond(layer));
        sources.push_back({layer, target, Usd_LayerOffset(*this, pi.second) * payload.GetLayerOffset() * rate});
    }
    return sources;
}

void UsdStage::_SendResync(const SdfPath &path) {
    std::map<SdfPath, TfTokenVector> resynced{{path, {}}}, info;
    const UsdStageWeakPtr self(this);
    UsdNotice::ObjectsChanged(self, &resynced, &info).Send(self);
    UsdNotice::StageContentsChanged(self).Send(self);
}

UsdPrim UsdStage::Load(const SdfPath &path, UsdLoadPolicy policy) {
    LoadAndUnload({path}, {}, policy);
    return GetPrimAtPath(path);
}

void UsdStage::Unload(const SdfPath &path) { LoadAndUnload({}, {path}); }

void UsdStage::LoadAndUnload(const SdfPathSet &loadSet, const SdfPathSet &unloadSet, UsdLoadPolicy policy) {
    for (const SdfPath &p : loadSet)
        if (!p.IsAbsolutePath() || !(p.IsPrimPath() || p.IsAbsoluteRootPath())) {
            TF_CODING_ERROR("Cannot load <%s>: not an absolute prim path", p.GetText());
            return;
        }
    {
        std::lock_guard<std::recursive_mutex> lock(_payloadMutex);
        auto setRule = [&](const SdfPath &path, bool load, bool descendants) {
            std::map<SdfPath, bool> kept;
            if (!descendants) {
                // Only the prim itself: the prims below keep what they had.
                for (const SdfPath &p : FindLoadable(path))
                    if (p != path)
                        kept[p] = _IsLoadedByRules(p);
            }
            for (auto it = _loadRules.begin(); it != _loadRules.end();)
                it = it->first.HasPrefix(path) ? _loadRules.erase(it) : std::next(it);
            _loadRules[path] = load;
            for (const auto &kv : kept)
                _loadRules[kv.first] = kv.second;
        };
        for (const SdfPath &p : unloadSet)
            setRule(p, false, true);
        for (const SdfPath &p : loadSet)
            setRule(p, true, policy == UsdLoadWithDescendants);
        _payloadCache.clear();
        _prototypesGathered = false;
        _prototypes.clear();
    }
    for (const SdfPath &p : unloadSet)
        _SendResync(p);
    for (const SdfPath &p : loadSet)
        _SendResync(p);
}

SdfPathSet UsdStage::FindLoadable(const SdfPath &rootPath) {
    SdfPathSet out;
    const UsdPrim root = GetPrimAtPath(rootPath);
    if (!root)
        return out;
    std::vector<UsdPrim> stack{root};
    while (!stack.empty()) {
        const UsdPrim p = stack.back();
        stack.pop_back();
        if (p.HasAuthoredPayloads())
            out.insert(p.GetPath());
        for (const TfToken &name : p.GetAllChildrenNames())
            if (UsdPrim c = p.GetChild(name))
                stack.push_back(c);
    }
    return out;
}

SdfPathSet UsdStage::GetLoadSet() {
    SdfPathSet out;
    std::lock_guard<std::recursive_mutex> lock(_payloadMutex);
    for (const SdfPath &p : FindLoadable())
        if (_IsLoadedByRules(p))
            out.insert(p);
    return out;
}

// --- edit target ---

UsdEditTarget::UsdEditTarget() = default;
UsdEditTarget::UsdEditTarget(const SdfLayerHandle &layer, SdfLayerOffset offset) : _layer(layer) {
    _mapping._offset = offset;
}
UsdEditTarget UsdEditTarget::ForLocalDirectVariant(const SdfLayerHandle &layer, const SdfPath &varSelPath) {
    if (!varSelPath.IsPrimVariantSelectionPath()) {
        TF_CODING_ERROR("Provided varSelPath <%s> must be a prim variant selection path.", varSelPath.GetText());
        return UsdEditTarget();
    }
    UsdEditTarget target(layer);
    target._variantPath = varSelPath;
    target._variantPrim = varSelPath.StripAllVariantSelections();
    return target;
}

bool UsdEditTarget::operator==(const UsdEditTarget &other) const {
    return _layer == other._layer && _mapping.GetTimeOffset() == other._mapping.GetTimeOffset() &&
           _variantPath == other._variantPath;
}

SdfPath UsdEditTarget::MapToSpecPath(const SdfPath &scenePath) const {
    // A null edit target maps nothing, as USD 21.08 answers.
    if (IsNull())
        return SdfPath();
    if (_variantPath.IsEmpty() || !scenePath.HasPrefix(_variantPrim))
        return scenePath;
    return scenePath.ReplacePrefix(_variantPrim, _variantPath, /*fixTargetPaths=*/false);
}

// --- prim range ---

namespace {

bool passesDefaultPredicate(const UsdPrim &p) { return p.IsActive() && p.IsDefined() && !p.IsAbstract(); }

void gather(const UsdPrim &prim, std::vector<UsdPrim> *out) {
    for (const TfToken &name : prim.GetAllChildrenNames()) {
        const UsdPrim child = prim.GetChild(name);
        if (!child || !passesDefaultPredicate(child))
            continue;
        out->push_back(child);
        gather(child, out);
    }
}

}  // namespace

UsdPrimRange::UsdPrimRange(const UsdPrim &start) {
    auto prims = std::make_shared<std::vector<UsdPrim>>();
    if (start) {
        prims->push_back(start);
        gather(start, prims.get());
    }
    _prims = prims;
}

// --- stage ---

UsdStage::UsdStage(const SdfLayerRefPtr &rootLayer, const SdfLayerRefPtr &sessionLayer)
    : _rootLayer(rootLayer), _sessionLayer(sessionLayer), _editTarget(SdfLayerHandle(rootLayer)) {
    _layerChangeCallback = Sdf_AddLayerChangeCallback(
        [this](const SdfLayer &layer, const SdfPath &path, const TfToken &field, Sdf_LayerChangeKind kind) {
            _HandleLayerChange(layer, path, field, static_cast<int>(kind));
        });
}

UsdStage::~UsdStage() { Sdf_RemoveLayerChangeCallback(_layerChangeCallback); }

namespace {

// Prim fields whose change alters what the prim composes or is: the prim is resynced.
bool resyncsPrim(const TfToken &field) {
    static const TfToken fields[] = {SdfFieldKeys->Specifier,      SdfFieldKeys->TypeName,
                                     SdfFieldKeys->Active,         SdfFieldKeys->Payload,
                                     SdfFieldKeys->Instanceable,   TfToken("references"),
                                     TfToken("inherits"),          TfToken("specializes"),
                                     TfToken("variantSelection"),  TfToken("variantSetNames"),
                                     TfToken("apiSchemas"),        SdfChildrenKeys->PrimChildren};
    return std::find(std::begin(fields), std::end(fields), field) != std::end(fields);
}

}  // namespace

void UsdStage::_HandleLayerChange(const SdfLayer &layer, const SdfPath &specPath, const TfToken &field,
                                  int kindValue) {
    // A change inside a variant is a change of the stage's prim there; a variant or a variant set
    // itself changes what its prim composes.
    const SdfPath path = specPath.StripAllVariantSelections();
    const bool variantSpec = specPath.IsPrimVariantSelectionPath();
    const auto kind_ = static_cast<Sdf_LayerChangeKind>(kindValue);
    bool ours = false, payloadLayer = false, dynamicResync = false;
    for (const SdfLayerHandle &l : GetLayerStack(true))
        ours = ours || get_pointer(l) == &layer;
    {
        std::lock_guard<std::recursive_mutex> lock(_payloadMutex);
        for (const auto &kv : _payloadCache)
            for (const _PayloadSource &src : kv.second)
                payloadLayer = payloadLayer || get_pointer(src.layer) == &layer;
        // A field a dynamic file format read: when the format says the change may alter its
        // arguments, the prim's payload layers are opened again and the prim is resynced.
        if (ours && kind_ == Sdf_LayerChangeKind::FieldChanged && path.IsPrimPath()) {
            auto deps = _dynamicDeps.find(path);
            if (deps != _dynamicDeps.end())
                for (const _DynamicDependency &dep : deps->second) {
                    auto f = dep.fields.find(field);
                    if (f == dep.fields.end())
                        continue;
                    VtValue now;
                    for (const SdfLayerHandle &l : GetLayerStack(true))
                        if (l->HasField(path, field, &now))
                            break;
                    const auto *dynamic = dynamic_cast<const PcpDynamicFileFormatInterface *>(get_pointer(dep.format));
                    if (dynamic && dynamic->CanFieldChangeAffectFileFormatArguments(field, f->second, now, dep.data))
                        dynamicResync = true;
                }
        }
        // Any edit may change what a payload composes (its list op, asset, default prim).
        // The dynamic dependencies stay: they hold the values read last, to compare with.
        if (ours || payloadLayer) {
            _payloadCache.clear();
            _prototypesGathered = false;
            _prototypes.clear();
            _primIndexCache.clear();
        }
        // A sublayer list of the stack, or a layer's whole content, changes the stack itself.
        if (ours && path.IsAbsoluteRootPath() &&
            (field == SdfFieldKeys->SubLayers || kind_ == Sdf_LayerChangeKind::ContentReplaced))
            _layersComposed = false;
    }
    if (payloadLayer && !ours) {
        // An edit inside a payload layer changes the prims it composes under: resync those.
        _SendResync(SdfPath::AbsoluteRootPath());
        return;
    }
    if (!ours)
        return;
    const auto kind = static_cast<Sdf_LayerChangeKind>(kindValue);
    std::map<SdfPath, TfTokenVector> resynced, info;
    // Children lists change with the specs they name; the spec's own change says it.
    if (field == SdfChildrenKeys->PropertyChildren || field == SdfChildrenKeys->PrimChildren)
        return;
    bool resync = kind != Sdf_LayerChangeKind::FieldChanged || dynamicResync || variantSpec;
    if (!resync && path.IsAbsoluteRootPath())
        resync = field == SdfFieldKeys->SubLayers;
    else if (!resync && path.IsPrimPath())
        resync = resyncsPrim(field);
    std::map<SdfPath, TfTokenVector> &target = resync ? resynced : info;
    TfTokenVector &fields = target[path];
    if (!field.IsEmpty())
        fields.push_back(field);
    const UsdStageWeakPtr self(this);
    UsdNotice::ObjectsChanged(self, &resynced, &info).Send(self);
    UsdNotice::StageContentsChanged(self).Send(self);
}

UsdStageRefPtr UsdStage::_Make(const SdfLayerRefPtr &root, const SdfLayerRefPtr &session, InitialLoadSet load) {
    if (!root)
        return UsdStageRefPtr();
    UsdStageRefPtr stage =
        TfCreateRefPtr(new UsdStage(root, session ? session : SdfLayer::CreateAnonymous("session.usda")));
    stage->_loadRules[SdfPath::AbsoluteRootPath()] = load == LoadAll;
    // Composed as the stage opens, so that sublayers that do not open are said then, as in USD.
    stage->_ComposedLayers();
    return stage;
}

UsdStageRefPtr UsdStage::CreateNew(const std::string &identifier, InitialLoadSet load) {
    return _Make(SdfLayer::CreateNew(identifier), SdfLayerRefPtr(), load);
}

UsdStageRefPtr UsdStage::CreateInMemory(InitialLoadSet load) { return CreateInMemory("tmp.usda", load); }

UsdStageRefPtr UsdStage::CreateInMemory(const std::string &identifier, InitialLoadSet load) {
    return _Make(SdfLayer::CreateAnonymous(identifier), SdfLayerRefPtr(), load);
}

UsdStageRefPtr UsdStage::Open(const std::string &filePath, InitialLoadSet load) {
    SdfLayerRefPtr root = SdfLayer::FindOrOpen(filePath);
    if (!root) {
        TF_RUNTIME_ERROR("Failed to open layer @%s@", filePath.c_str());
        return UsdStageRefPtr();
    }
    return _Make(root, SdfLayerRefPtr(), load);
}

UsdStageRefPtr UsdStage::Open(const SdfLayerHandle &rootLayer, InitialLoadSet load) {
    return Open(rootLayer, SdfLayerHandle(), load);
}

UsdStageRefPtr UsdStage::Open(const SdfLayerHandle &rootLayer, const SdfLayerHandle &sessionLayer,
                              InitialLoadSet load) {
    if (!rootLayer) {
        TF_CODING_ERROR("Invalid root layer");
        return UsdStageRefPtr();
    }
    return _Make(SdfLayerRefPtr(get_pointer(rootLayer)),
                 sessionLayer ? SdfLayerRefPtr(get_pointer(sessionLayer)) : SdfLayerRefPtr(), load);
}

SdfLayerHandle UsdStage::GetRootLayer() const { return _rootLayer; }
SdfLayerHandle UsdStage::GetSessionLayer() const { return _sessionLayer; }

const SdfLayerRefPtrVector &UsdStage::_ComposedLayers() const {
    std::lock_guard<std::recursive_mutex> lock(_payloadMutex);
    // Opening a sublayer edits the new layer, whose change reaches this stage and asks for its
    // layers: that asker is answered with the layers as they were.
    if (_layersComposed || _composingLayers)
        return _layers;
    _composingLayers = true;
    SdfLayerRefPtrVector layers;
    SdfLayerOffsetVector offsets;
    PcpErrorVector errors;
    // Every layer's times are mapped to the stack's time codes, whose rate the session layer may set.
    const double rate = Pcp_StackTimeCodesPerSecond(_sessionLayer, _rootLayer);
    Pcp_AppendLayerTree(_sessionLayer, &layers, &errors, &offsets, rate);
    const size_t sessionLayers = layers.size();
    Pcp_AppendLayerTree(_rootLayer, &layers, &errors, &offsets, rate);
    _composingLayers = false;
    _layers = std::move(layers);
    _layerOffsets = std::move(offsets);
    _sessionLayers = sessionLayers;
    _layersComposed = true;
    // As the stage reports its composition errors: each said once, and the layer left out.
    for (const PcpErrorBasePtr &error : errors)
        TF_WARN("%s", error->ToString().c_str());
    return _layers;
}

SdfLayerHandleVector UsdStage::GetLayerStack(bool includeSessionLayers) const {
    std::lock_guard<std::recursive_mutex> lock(_payloadMutex);
    const SdfLayerRefPtrVector &layers = _ComposedLayers();
    return SdfLayerHandleVector(layers.begin() + (includeSessionLayers ? 0 : _sessionLayers), layers.end());
}

SdfLayerOffset Usd_LayerOffset(const UsdStage &stage, const SdfLayerHandle &layer) {
    std::lock_guard<std::recursive_mutex> lock(stage._payloadMutex);
    const SdfLayerRefPtrVector &layers = stage._ComposedLayers();
    // A layer met twice in the stack maps as its first, strongest, place does, as in USD.
    for (size_t i = 0; i < layers.size() && i < stage._layerOffsets.size(); ++i)
        if (SdfLayerHandle(layers[i]) == layer) return stage._layerOffsets[i];
    return SdfLayerOffset();
}

SdfLayerOffset Usd_OpinionOffset(const UsdStage &stage, const Usd_Opinion &op) {
    return op.payloadPrim.IsEmpty() ? Usd_LayerOffset(stage, op.layer) : op.payloadToStage;
}

UsdEditTarget UsdStage::GetEditTargetForLocalLayer(const SdfLayerHandle &layer) {
    return UsdEditTarget(layer, Usd_LayerOffset(*this, layer));
}

bool UsdStage::HasLocalLayer(const SdfLayerHandle &layer) const {
    if (!layer)
        return false;
    for (const SdfLayerHandle &l : GetLayerStack(true))
        if (l == layer)
            return true;
    return false;
}

const UsdEditTarget &UsdStage::GetEditTarget() const { return _editTarget; }

void UsdStage::SetEditTarget(const UsdEditTarget &editTarget) {
    if (!editTarget.IsValid()) {
        TF_CODING_ERROR("Attempt to set an invalid UsdEditTarget as current");
        return;
    }
    if (!HasLocalLayer(editTarget.GetLayer())) {
        TF_CODING_ERROR("Layer @%s@ is not in the local LayerStack rooted at @%s@",
                        editTarget.GetLayer()->GetIdentifier().c_str(), _rootLayer->GetIdentifier().c_str());
        return;
    }
    _editTarget = editTarget;
}

void UsdStage::Save() {
    // The session layer holds transient edits and is never saved, as in USD. Layers here keep no
    // dirty state, so a sublayer is saved by its own Save: saving every sublayer would rewrite
    // files nobody edited.
    if (!_rootLayer->IsAnonymous())
        _rootLayer->Save();
}

UsdPrim UsdStage::GetPseudoRoot() const {
    return UsdPrim(const_cast<UsdStage *>(this), SdfPath::AbsoluteRootPath());
}

UsdPrim UsdStage::GetDefaultPrim() const {
    const TfToken name = _rootLayer->GetDefaultPrim();
    if (name.IsEmpty() || !SdfPath::IsValidIdentifier(name.GetString()))
        return UsdPrim();
    return GetPrimAtPath(SdfPath::AbsoluteRootPath().AppendChild(name));
}

void UsdStage::SetDefaultPrim(const UsdPrim &prim) {
    if (!prim || prim.GetPath().GetParentPath() != SdfPath::AbsoluteRootPath()) {
        TF_CODING_ERROR("The default prim must be a valid root prim");
        return;
    }
    _rootLayer->SetDefaultPrim(prim.GetName());
}

UsdPrim UsdStage::GetPrimAtPath(const SdfPath &path) const {
    if (!Usd_PrimExists(*this, path))
        return UsdPrim();
    return UsdPrim(const_cast<UsdStage *>(this), path);
}

UsdAttribute UsdStage::GetAttributeAtPath(const SdfPath &path) const {
    if (!path.IsPrimPropertyPath())
        return UsdAttribute();
    const UsdPrim prim = GetPrimAtPath(path.GetPrimPath());
    return prim ? prim.GetAttribute(path.GetNameToken()) : UsdAttribute();
}

UsdRelationship UsdStage::GetRelationshipAtPath(const SdfPath &path) const {
    if (!path.IsPrimPropertyPath())
        return UsdRelationship();
    const UsdPrim prim = GetPrimAtPath(path.GetPrimPath());
    return prim ? prim.GetRelationship(path.GetNameToken()) : UsdRelationship();
}

bool UsdStage::RemovePrim(const SdfPath &path) {
    if (!path.IsAbsolutePath() || !path.IsPrimPath() || path.IsAbsoluteRootPath()) {
        TF_CODING_ERROR("Path must be an absolute path to a prim: <%s>", path.GetText());
        return false;
    }
    const SdfLayerHandle layer = _editTarget.GetLayer();
    const SdfPath spec = _editTarget.MapToSpecPath(path);
    if (!layer || layer->GetSpecType(spec) != SdfSpecTypePrim)
        return false;
    return Sdf_RemoveSpecAndDescendants(layer, spec);
}

UsdPrim UsdStage::_DefineOrOverride(const SdfPath &path, SdfSpecifier specifier, const TfToken &typeName) {
    // The pseudo-root is answered as it is, its type left unauthored, as 21.08 answers it.
    if (path == SdfPath::AbsoluteRootPath() && specifier != SdfSpecifierClass)
        return GetPseudoRoot();
    if (!path.IsAbsolutePath() || !path.IsPrimPath()) {
        TF_CODING_ERROR("Path must be an absolute path to a prim: <%s>", path.GetText());
        return UsdPrim();
    }
    if (Usd_RefusesInstanceProxyEdit(*this, path, "create prim"))
        return UsdPrim();
    // A definition that leaves no prim on the stage (its spec written inside a variant that is
    // not selected, say) is refused in USD's words unless the authoring said why already; an
    // over is answered by an invalid prim alone, as in USD.
    TfErrorMark mark;
    const UsdPrim prim = _AuthorPrim(path, specifier, typeName);
    if (!prim && specifier != SdfSpecifierOver && mark.IsClean())
        TF_RUNTIME_ERROR("Failed to define UsdPrim <%s>", path.GetText());
    return prim;
}

UsdPrim UsdStage::_AuthorPrim(const SdfPath &path, SdfSpecifier specifier, const TfToken &typeName) {
    const SdfLayerHandle layer = _editTarget.GetLayer();
    if (!SdfJustCreatePrimInLayer(layer, _editTarget.MapToSpecPath(path)))
        return UsdPrim();
    if (specifier != SdfSpecifierOver) {
        // Ancestors that nothing defines become typeless defs so the new prim is reachable by
        // traversal; classes only exist at the root.
        // Under a variant's edit target the variant itself holds no specifier.
        for (const SdfPath &p : path.GetParentPath().GetPrefixes()) {
            const UsdPrim ancestor = GetPrimAtPath(p);
            const SdfPath spec = _editTarget.MapToSpecPath(p);
            if (ancestor && !ancestor.IsDefined() && spec.IsPrimPath())
                layer->SetField(spec, SdfFieldKeys->Specifier, VtValue(SdfSpecifierDef));
        }
        const SdfPath spec = _editTarget.MapToSpecPath(path);
        layer->SetField(spec, SdfFieldKeys->Specifier, VtValue(specifier));
        if (!typeName.IsEmpty())
            layer->SetField(spec, SdfFieldKeys->TypeName, VtValue(typeName));
    }
    return GetPrimAtPath(path);
}

UsdPrim UsdStage::DefinePrim(const SdfPath &path, const TfToken &typeName) {
    return _DefineOrOverride(path, SdfSpecifierDef, typeName);
}

UsdPrim UsdStage::OverridePrim(const SdfPath &path) {
    if (path.IsAbsolutePath() && path.IsPrimPath() && Usd_RefusesInstanceProxyEdit(*this, path, "create prim"))
        return UsdPrim();
    const UsdPrim existing = GetPrimAtPath(path);
    if (existing)
        return existing;
    return _DefineOrOverride(path, SdfSpecifierOver, TfToken());
}

UsdPrim UsdStage::CreateClassPrim(const SdfPath &rootPrimPath) {
    if (rootPrimPath.GetParentPath() != SdfPath::AbsoluteRootPath()) {
        TF_CODING_ERROR("Classes must be root prims.  <%s> is not a root prim path", rootPrimPath.GetText());
        return UsdPrim();
    }
    return _DefineOrOverride(rootPrimPath, SdfSpecifierClass, TfToken());
}

UsdPrimRange UsdStage::Traverse() {
    UsdPrimRange range;
    auto prims = std::make_shared<std::vector<UsdPrim>>();
    gather(GetPseudoRoot(), prims.get());
    range._prims = prims;
    return range;
}

void UsdStage::SetInterpolationType(UsdInterpolationType interpolationType) { _interpolation = interpolationType; }
UsdInterpolationType UsdStage::GetInterpolationType() const { return _interpolation; }

PXR_NAMESPACE_CLOSE_SCOPE
