// Registration, population, removal, resync, scene paths and selection of the braid prim adapter.
#include "usd/PrimAdapter.h"

#include <pxr/base/tf/diagnostic.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/base/tf/type.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdShade/material.h>
#include <pxr/usdImaging/usdImaging/gprimAdapter.h>
#include <pxr/usdImaging/usdImaging/indexProxy.h>
#include <pxr/usdImaging/usdImaging/instancerContext.h>
#include <schema/BraidCurves.h>
#include <schema/BraidTokens.h>

#include <string>
#include <vector>

#include "imaging/MavoDebrisPrototypes.h"
#include "imaging/MavoScenePaths.h"
#include "usd/Primvars.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvo::trelix::usd {

TF_REGISTRY_FUNCTION(TfType) {
    TfType::Define<BraidPrimAdapter, TfType::Bases<UsdImagingPrimAdapter>>()
        .SetFactory<UsdImagingPrimAdapterFactory<BraidPrimAdapter>>();
    TfType::Define<LegacyBraidPrimAdapter, TfType::Bases<BraidPrimAdapter>>()
        .SetFactory<UsdImagingPrimAdapterFactory<LegacyBraidPrimAdapter>>();
}

namespace {

// Numbers the braid populations under a named instancer; never reset, so a number is never taken
// twice in a process.
std::uint32_t s_instancerCount = 0;

constexpr HdDirtyBits kRootInstancerDirty =
    HdChangeTracker::DirtyPrimvar | HdChangeTracker::DirtyTransform | HdChangeTracker::DirtyInstanceIndex;
constexpr HdDirtyBits kDebrisInstancerDirty =
    HdChangeTracker::DirtyPrimvar | HdChangeTracker::DirtyTopology | HdChangeTracker::DirtyTransform;

}  // namespace

CacheEntry::CacheEntry(const jentra::trelix::usd::BraidCurves& curves, unsigned renderMode,
                       unsigned primvarFlags)
    : procedural(curves, renderMode, primvarFlags) {}

BraidPrimAdapter::BraidPrimAdapter() : m_cacheMap(new CacheMap) {}

BraidPrimAdapter::~BraidPrimAdapter() {
    // Owning slots delete their entries as the map goes.
    m_cacheMap.reset();
}

LegacyBraidPrimAdapter::~LegacyBraidPrimAdapter() = default;

bool BraidPrimAdapter::ShouldCullChildren() const {
    return true;
}
bool BraidPrimAdapter::IsInstancerAdapter() const {
    return true;
}

CacheEntry* BraidPrimAdapter::lookup(const SdfPath& cachePath, unsigned& kind) const {
    auto it = m_cacheMap->find(cachePath);
    if (it == m_cacheMap->end() || !it->second) return nullptr;
    kind = it->second.tag();
    return it->second.get();
}

void BraidPrimAdapter::setKey(const SdfPath& path, CacheEntry* entry, unsigned kind) {
    (*m_cacheMap)[path].reset(entry, kind);
}

void BraidPrimAdapter::eraseReference(const SdfPath& path, const CacheEntry& e) {
    auto it = m_cacheMap->find(path);
    if (it != m_cacheMap->end() && it->second.get() == &e && it->second.tag() != CacheEntryPtr::BraidRprim)
        m_cacheMap->erase(it);
}

void BraidPrimAdapter::clearDebris(CacheEntry& e) {
    for (std::uint32_t i = 0; i < e.debrisPathCount; ++i) eraseReference(e.debrisPaths[i], e);
    e.debrisPaths.reset();
    e.debrisAdapters.reset();
    e.debrisPathCount = 0;
}

void BraidPrimAdapter::eraseEntry(CacheEntry& e) {
    clearDebris(e);
    for (SdfPath* p : {&e.deformerDependencyPath, &e.windMotionDependencyPath}) {
        if (!p->IsEmpty()) eraseReference(*p, e);
        *p = SdfPath();
    }
    if (!e.rootInstancerPath.IsEmpty()) eraseReference(e.rootInstancerPath, e);
    // Last the owning key, which deletes the entry (and its paths, so copy first).
    const SdfPath rprim = e.rprimPath;
    m_cacheMap->erase(rprim);
}

UsdImagingPrimAdapterSharedPtr BraidPrimAdapter::prototypeAdapter(const CacheEntry& e, unsigned k,
                                                                  UsdPrim& prim) const {
    if (k >= e.prototypeCount()) return nullptr;
    UsdImagingPrimAdapterSharedPtr a = e.debrisAdapter(k);
    if (a) prim = _GetPrim(e.prototypeUsdPath(k));
    return a;
}

CacheEntry* BraidPrimAdapter::debrisHost(const CacheEntry& e, unsigned& k) const {
    if (e.rootInstancerPath.IsEmpty() || e.parentInstancerPath.IsEmpty()) return nullptr;
    unsigned kind = 0;
    CacheEntry* host = lookup(e.parentInstancerPath, kind);
    if (!host || kind != CacheEntryPtr::DebrisInstancer) return nullptr;
    for (std::size_t i = 0; i < host->prototypeCount(); ++i)
        if (host->prototypeCachePath(i) == e.rootInstancerPath) {
            k = unsigned(i);
            return host;
        }
    return nullptr;
}

SdfPath BraidPrimAdapter::resolveMaterialUsdPath(UsdPrim const& prim,
                                                 UsdImagingInstancerContext const* ctx) const {
    if (ctx && !ctx->instancerMaterialUsdPath.IsEmpty()) return ctx->instancerMaterialUsdPath;
    return GetMaterialUsdPath(prim);
}

SdfPath BraidPrimAdapter::Populate(UsdPrim const& prim, UsdImagingIndexProxy* index,
                                   UsdImagingInstancerContext const* ctx) {
    const unsigned renderMode = ReadRenderMode(prim);
    if (renderMode == 0) return SdfPath();

    const SdfPath primPath = prim.GetPath();
    SdfPath rootPath;
    SdfPath rprimPath = primPath;
    if (ctx) {
        const std::string selection = ctx->instancerCachePath.IsEmpty() ? UsdGeomTokens->default_.GetString()
                                                                        : std::to_string(++s_instancerCount);
        rootPath = primPath.GetAbsoluteRootOrPrimPath().AppendVariantSelection("root", selection);
        rprimPath = rootPath.AppendProperty(TfToken("braid"));
        index->InsertInstancer(rootPath, prim, ctx->instancerAdapter);
        index->MarkInstancerDirty(rootPath, kRootInstancerDirty);
    }
    index->InsertRprim(renderMode == 1 ? HdPrimTypeTokens->mesh : HdPrimTypeTokens->basisCurves, rprimPath, prim,
                       _GetPrimAdapter(prim, false));

    // The material decides which optional primvars the fibers carry.
    unsigned primvarFlags = 1;
    const SdfPath materialPath = resolveMaterialUsdPath(prim, ctx);
    const UsdPrim material =
        materialPath.IsEmpty() ? UsdPrim() : prim.GetStage()->GetPrimAtPath(materialPath);
    if (material && material.IsA<UsdShadeMaterial>()) {
        if (UsdImagingPrimAdapterSharedPtr materialAdapter = index->GetMaterialAdapter(material))
            materialAdapter->Populate(material, index, nullptr);
        // The render delegate's most preferred material context; an empty one reads the universal
        // outputs.
        const TfTokenVector contexts = _GetMaterialRenderContexts();
        primvarFlags = _IsPrimvarFilteringNeeded() ? GetMaterialInputPrimvars(material,
                                                                              contexts.empty() ? TfToken() : contexts[0],
                                                                              _GetShaderSourceTypes())
                                                   : 0xFFu;
    }

    // The same rprim path populated again replaces its entry.
    unsigned oldKind = 0;
    if (CacheEntry* old = lookup(rprimPath, oldKind)) eraseEntry(*old);

    CacheEntry* entry = new CacheEntry(jentra::trelix::usd::BraidCurves(prim), renderMode, primvarFlags);
    if (!CacheEntryPtr::fits(entry)) {
        // The slot word cannot hold this address: the braid is not imaged rather than mis-keyed.
        TF_WARN("BraidPrimAdapter::Populate - %s: the cache entry's address does not fit a slot",
                primPath.GetText());
        delete entry;
        index->RemoveRprim(rprimPath);
        if (!rootPath.IsEmpty()) index->RemoveInstancer(rootPath);
        return SdfPath();
    }
    if (ctx) {
        entry->instancerAdapter = ctx->instancerAdapter;
        entry->parentInstancerPath = ctx->instancerCachePath;
    }
    entry->rootInstancerPath = rootPath;
    entry->rprimPath = rprimPath;
    if (!rootPath.IsEmpty()) setKey(rootPath, entry, CacheEntryPtr::RootInstancer);
    setKey(rprimPath, entry, CacheEntryPtr::BraidRprim);

    const jentra::trelix::usd::BraidCurves curves(prim);
    const SdfPath deformer = trackExternalDependencies(prim, curves.GetDeformerNodeRel(), index);
    const SdfPath wind = trackExternalDependencies(prim, curves.GetWindMotionNodeRel(), index);
    if (!deformer.IsEmpty()) {
        entry->deformerDependencyPath = deformer;
        setKey(deformer, entry, CacheEntryPtr::DeformerDependency);
    }
    if (!wind.IsEmpty()) {
        entry->windMotionDependencyPath = wind;
        setKey(wind, entry, CacheEntryPtr::WindMotionDependency);
    }

    populateDebris(prim, *entry, index, ctx);
    return ctx ? rootPath : rprimPath;
}

SdfPath BraidPrimAdapter::trackExternalDependencies(UsdPrim const& prim, UsdRelationship const& rel,
                                                    UsdImagingIndexProxy* index) {
    SdfPath result;
    SdfPathVector targets;
    if (!rel || !rel.GetTargets(&targets)) return result;
    for (const SdfPath& t : targets) {
        const UsdPrim dep = _GetPrim(t);
        if (!dep) continue;
        if (!result.IsEmpty()) {
            index->AddDependency(result, dep);
            continue;
        }
        UsdImagingInstancerContext depCtx;
        depCtx.childName = TfToken(TfStringPrintf("braidDependency_%s", prim.GetName().GetText()));
        depCtx.instancerAdapter = _GetPrimAdapter(prim, false);
        result = UsdImagingGprimAdapter::_ResolveCachePath(t, &depCtx);
        index->InsertRprim(HdPrimTypeTokens->points, result, dep, _GetPrimAdapter(prim, false));
    }
    return result;
}

void BraidPrimAdapter::populateDebris(UsdPrim const& prim, CacheEntry& entry, UsdImagingIndexProxy* index,
                                      UsdImagingInstancerContext const* ctx) {
    const BraidDebrisQuery& debris = entry.procedural.debrisQuery;
    const std::size_t nodes = debris.getNumDebrisNodes();
    if (nodes == 0) return;
    const std::string selection = ctx && !ctx->instancerCachePath.IsEmpty()
                                      ? std::to_string(s_instancerCount)
                                      : UsdGeomTokens->default_.GetString();
    const SdfPath instancer = prim.GetPath().AppendVariantSelection("debris", selection);
    const UsdPrim* nodePrims = debris.getAllDebrisPrims();
    const UsdPrim* protoPrims = debris.getAllPrototypesPrims();
    const std::uint32_t* perNode = debris.getNumPrototypesPerDebris();
    const UsdImagingPrimAdapterSharedPtr& self = _GetPrimAdapter(prim, false);
    index->InsertInstancer(instancer, nodePrims[0], self);

    // A slot's kind numbers at most kMaxPrototypes prototypes; the rest are not imaged.
    const MavoDebrisPrototypes protos = MavoPopulateDebrisPrototypes(
        *this, self, [this](const UsdPrim& proto) { return _GetPrimAdapter(proto, false); }, instancer,
        nodePrims, protoPrims, perNode, nodes, CacheEntryPtr::kMaxPrototypes, index,
        "BraidPrimAdapter::populateDebris", prim.GetPath());
    const std::vector<SdfPath>& cachePaths = protos.cachePaths;
    const std::size_t n = cachePaths.size();
    if (n == 0) {
        index->RemoveInstancer(instancer);
        return;
    }
    clearDebris(entry);
    entry.debrisPaths.reset(new SdfPath[2 * n + 1]);
    entry.debrisAdapters.reset(new std::weak_ptr<UsdImagingPrimAdapter>[n]);
    entry.debrisPathCount = std::uint32_t(n + 1);
    entry.debrisPaths[0] = instancer;
    setKey(instancer, &entry, CacheEntryPtr::DebrisInstancer);
    for (std::size_t k = 0; k < n; ++k) {
        entry.debrisPaths[1 + k] = cachePaths[k];
        entry.debrisPaths[n + 1 + k] = protos.usdPaths[k];
        entry.debrisAdapters[k] = protos.adapters[k];
        // A prototype without an adapter keeps its index but gets no key: an empty path is no
        // Hydra prim, and two of them would share one key. Nor does a braid that this adapter
        // images among the prototypes: its path is its own root instancer's key, whose entry
        // answers for it, while a key of the host's would forward its calls back to itself.
        if (!cachePaths[k].IsEmpty() && protos.adapters[k].get() != this)
            setKey(cachePaths[k], &entry, unsigned(k));
    }
    index->MarkInstancerDirty(instancer, kDebrisInstancerDirty);
}

void BraidPrimAdapter::_RemovePrim(SdfPath const& cachePath, UsdImagingIndexProxy* index) {
    unsigned kind = 0;
    CacheEntry* e = lookup(cachePath, kind);
    if (!e) return;
    for (std::size_t k = 0; k < e->prototypeCount(); ++k)
        if (const UsdImagingPrimAdapterSharedPtr a = e->debrisAdapter(k))
            if (!e->prototypeCachePath(k).IsEmpty()) a->ProcessPrimRemoval(e->prototypeCachePath(k), index);
    if (e->debrisPathCount) index->RemoveInstancer(e->debrisInstancerPath());
    index->RemoveRprim(e->rprimPath);
    if (!e->rootInstancerPath.IsEmpty()) index->RemoveInstancer(e->rootInstancerPath);
    // The dependency rprims stay in the render index.
    eraseEntry(*e);
}

void BraidPrimAdapter::ProcessPrimResync(SdfPath const& cachePath, UsdImagingIndexProxy* index) {
    unsigned kind = 0;
    CacheEntry* e = lookup(cachePath, kind);
    if (!e) return;
    const SdfPath rprim = e->rprimPath;
    const SdfPath primPath = rprim.GetAbsoluteRootOrPrimPath();
    _RemovePrim(rprim, index);
    if (_GetPrim(primPath)) index->Repopulate(primPath);
}

namespace {
using ScenePaths = MavoScenePaths<CacheEntry, CacheEntryPtr::DebrisPrototypeLast>;
static_assert(ScenePaths::kRprim == CacheEntryPtr::BraidRprim &&
                  ScenePaths::kRootInstancer == CacheEntryPtr::RootInstancer &&
                  ScenePaths::kDebrisInstancer == CacheEntryPtr::DebrisInstancer,
              "the shared scene paths read the rprim, root-instancer and debris-instancer kinds");
}  // namespace

SdfPath BraidPrimAdapter::GetInstancerId(UsdPrim const&, SdfPath const& cachePath) const {
    unsigned kind = 0;
    const CacheEntry* e = lookup(cachePath, kind);
    return ScenePaths::instancerId(e, kind);
}

SdfPath BraidPrimAdapter::GetScenePrimPath_BraidCurve(const CacheEntry& e, int instanceIndex,
                                                      HdInstancerContext* instancerCtx) const {
    return ScenePaths::primScenePath(*this, e, instanceIndex, instancerCtx);
}

SdfPath BraidPrimAdapter::GetScenePrimPath_DebrisProto(const CacheEntry& e, unsigned k, int instanceIndex,
                                                       HdInstancerContext* instancerCtx) const {
    return ScenePaths::prototypeScenePath(*this, e, k, instanceIndex, instancerCtx);
}

SdfPath BraidPrimAdapter::GetScenePrimPath(SdfPath const& cachePath, int instanceIndex,
                                           HdInstancerContext* instancerCtx) const {
    unsigned kind = 0;
    const CacheEntry* e = lookup(cachePath, kind);
    // The root instancer of a braid among this adapter's own debris prototypes is where the host's
    // prototype lies.
    unsigned k = 0;
    if (e && kind == CacheEntryPtr::RootInstancer)
        if (const CacheEntry* host = debrisHost(*e, k))
            return ScenePaths::prototypeScenePath(*this, *host, k, instanceIndex, instancerCtx);
    return ScenePaths::scenePath(*this, e, kind, instanceIndex, instancerCtx);
}

bool BraidPrimAdapter::PopulateSelection_DebrisProto(const CacheEntry& e, unsigned k,
                                                     HdSelection::HighlightMode const& mode,
                                                     UsdPrim const& usdPrim, int instanceIndex,
                                                     VtIntArray const& parentIndices,
                                                     HdSelectionSharedPtr const& result) const {
    return ScenePaths::selectPrototype(e, k, mode, usdPrim, instanceIndex, parentIndices, result);
}

bool BraidPrimAdapter::PopulateSelection(HdSelection::HighlightMode const& mode, SdfPath const& cachePath,
                                         UsdPrim const& usdPrim, int const instanceIndex,
                                         VtIntArray const& parentIndices,
                                         HdSelectionSharedPtr const& result) const {
    unsigned kind = 0;
    const CacheEntry* e = lookup(cachePath, kind);
    return ScenePaths::select(*this, e, kind, mode, usdPrim, instanceIndex, parentIndices, result);
}

}  // namespace orvo::trelix::usd
