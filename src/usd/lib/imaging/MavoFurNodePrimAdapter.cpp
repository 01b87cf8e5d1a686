// Population, removal, resync, scene paths and selection of the fur-node prim adapter.
#include "imaging/MavoFurNodePrimAdapter.h"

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

#include <schema/furNode.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/MavoDebrisPrototypes.h"
#include "imaging/MavoDelegateQuery.h"
#include "imaging/MavoScenePaths.h"
#include "procedural/MavoCameraQuery.h"
#include "procedural/MavoPrimvars.h"

PXR_NAMESPACE_USING_DIRECTIVE

TF_REGISTRY_FUNCTION(TfType) {
    TfType::Define<MavoFurNodePrimAdapter, TfType::Bases<UsdImagingPrimAdapter>>()
        .SetFactory<UsdImagingPrimAdapterFactory<MavoFurNodePrimAdapter>>();
    TfType::Define<LegacyMavoFurNodePrimAdapter, TfType::Bases<MavoFurNodePrimAdapter>>()
        .SetFactory<UsdImagingPrimAdapterFactory<LegacyMavoFurNodePrimAdapter>>();
}

namespace {

// Numbers the fur instancers of populations under a named instancer; never reset, so a number is
// never taken twice in a process.
std::uint32_t s_instancerCount = 0;

const int s_primvarMode = MavoFurNodePrimAdapter::PrimvarModeFromText(std::getenv("MAVOUSD_PRIMVAR_MODE"));

constexpr HdDirtyBits kFurInstancerDirty =
    HdChangeTracker::DirtyPrimvar | HdChangeTracker::DirtyTransform | HdChangeTracker::DirtyInstanceIndex;
constexpr HdDirtyBits kDebrisInstancerDirty =
    HdChangeTracker::DirtyPrimvar | HdChangeTracker::DirtyTopology | HdChangeTracker::DirtyTransform;

const char* roleName(unsigned role) {
    switch (role) {
    case MavoCacheEntryPtr::FurGeoDependency: return "furGeo";
    case MavoCacheEntryPtr::SkinningDependency: return "skinning";
    case MavoCacheEntryPtr::IntersectorDependency: return "intersectors";
    default: return "camera";
    }
}

}  // namespace

int MavoFurNodePrimAdapter::PrimvarModeFromText(const char* text) {
    if (!text) return 0;
    if (std::strcmp(text, "FORCE_ALL") == 0) return 1;
    if (std::strcmp(text, "FORCE_COMMON") == 0) return 2;
    return 0;
}

int MavoFurNodePrimAdapter::PrimvarMode() { return s_primvarMode; }

TfToken MavoFurNodePrimAdapter::DependencyChildName(const SdfPath& furPath, unsigned role) {
    // Each path element after its length: no two paths give the same text.
    std::string name = std::string("mavoDependency_") + roleName(role);
    const std::string text = furPath.GetAbsoluteRootOrPrimPath().GetString();
    std::size_t at = 1;
    while (at < text.size()) {
        std::size_t end = text.find('/', at);
        if (end == std::string::npos) end = text.size();
        const std::string element = text.substr(at, end - at);
        name += "_" + std::to_string(element.size()) + element;
        at = end + 1;
    }
    return TfToken(name);
}

MavoFurNodePrimAdapter::MavoFurNodePrimAdapter() : m_cache(new MavoPrimAdapterCache) {}
MavoFurNodePrimAdapter::~MavoFurNodePrimAdapter() = default;
LegacyMavoFurNodePrimAdapter::~LegacyMavoFurNodePrimAdapter() = default;

bool MavoFurNodePrimAdapter::ShouldCullChildren() const { return true; }
bool MavoFurNodePrimAdapter::IsInstancerAdapter() const { return true; }
bool MavoFurNodePrimAdapter::CanPopulateMaster() const { return false; }
bool MavoFurNodePrimAdapter::ShouldCullSubtree(UsdPrim const& prim) {
    return UsdImagingPrimAdapter::ShouldCullSubtree(prim);
}

MavoCacheEntry* MavoFurNodePrimAdapter::lookup(const SdfPath& cachePath, unsigned& tag) const {
    const MavoCacheEntryPtr* slot = m_cache->find(cachePath);
    if (!slot) return nullptr;
    tag = slot->tag();
    return slot->get();
}

const MavoCacheEntry* MavoFurNodePrimAdapter::entryOf(const SdfPath& cachePath) const {
    unsigned tag = 0;
    return lookup(cachePath, tag);
}

const UsdImagingPrimAdapterSharedPtr* MavoFurNodePrimAdapter::prototypeAdapter(const MavoCacheEntry& e, unsigned k,
                                                                               UsdPrim& prim) const {
    if (k >= e.prototypeCount() || !e.debrisAdapters[k]) return nullptr;
    prim = _GetPrim(e.prototypeUsdPath(k));
    return &e.debrisAdapters[k];
}

SdfPath MavoFurNodePrimAdapter::resolveMaterialUsdPath(UsdPrim const& prim,
                                                       UsdImagingInstancerContext const* ctx) const {
    if (ctx && !ctx->instancerMaterialUsdPath.IsEmpty()) return ctx->instancerMaterialUsdPath;
    return GetMaterialUsdPath(prim);
}

SdfPath MavoFurNodePrimAdapter::Populate(UsdPrim const& prim, UsdImagingIndexProxy* index,
                                         UsdImagingInstancerContext const* ctx) {
    if (m_renderDelegateKind == 0) m_renderDelegateKind = MavoDelegateQuery(*this).getRenderDelegateType();

    SdfPath cachePath = prim.GetPath();
    SdfPath instancerPath;
    if (ctx) {
        const std::string selection = ctx->instancerCachePath.IsEmpty() ? UsdGeomTokens->default_.GetString()
                                                                        : std::to_string(++s_instancerCount);
        instancerPath = prim.GetPath().GetAbsoluteRootOrPrimPath().AppendVariantSelection("root", selection);
        cachePath = instancerPath.AppendProperty(TfToken("fur"));
        index->InsertInstancer(instancerPath, prim, ctx->instancerAdapter);
        index->MarkInstancerDirty(instancerPath, kFurInstancerDirty);
    }
    index->InsertRprim(HdPrimTypeTokens->basisCurves, cachePath, prim, _GetPrimAdapter(prim, false));

    // The material decides which optional primvars the curves carry.
    unsigned primvarFlags = 0;
    const SdfPath materialPath = resolveMaterialUsdPath(prim, ctx);
    const UsdPrim material = materialPath.IsEmpty() ? UsdPrim() : prim.GetStage()->GetPrimAtPath(materialPath);
    if (material && material.IsA<UsdShadeMaterial>()) {
        if (UsdImagingPrimAdapterSharedPtr materialAdapter = index->GetMaterialAdapter(material)) {
            materialAdapter->Populate(material, index, nullptr);
            index->AddDependency(cachePath, material);
        }
        const bool filtering = _IsPrimvarFilteringNeeded();
        if (!filtering && s_primvarMode == 1)
            primvarFlags = MavoPrimvars::All;
        else if (!filtering && s_primvarMode == 2)
            primvarFlags = MavoPrimvars::All & ~unsigned(MavoPrimvars::LocalDensity);
        else {
            // The render delegate's most preferred material context; an empty one reads the
            // universal outputs.
            const TfTokenVector contexts = _GetMaterialRenderContexts();
            primvarFlags = MavoPrimvars::GetMaterialInputPrimvars(material, contexts.empty() ? TfToken() : contexts[0],
                                                                  _GetShaderSourceTypes());
        }
    }

    // The same path populated again replaces its entry.
    unsigned oldTag = 0;
    if (MavoCacheEntry* old = lookup(cachePath, oldTag)) m_cache->eraseEntry(*old);

    const jentra::MavoUsdFurNode furNode(prim);
    MavoCacheEntry* entry = new MavoCacheEntry(furNode, primvarFlags);
    if (ctx) {
        entry->parentInstancerAdapter = ctx->instancerAdapter;
        entry->parentInstancerPath = ctx->instancerCachePath;
    }
    entry->instancerPath = instancerPath;
    entry->cachePath = cachePath;
    if (!instancerPath.IsEmpty()) m_cache->set(instancerPath, entry, MavoCacheEntryPtr::FurInstancer);
    m_cache->set(cachePath, entry, MavoCacheEntryPtr::FurRprim);

    const SdfPath furGeo =
        trackExternalDependencies(prim, furNode.GetFurGeoRel(), MavoCacheEntryPtr::FurGeoDependency, index);
    const SdfPath skinning =
        trackExternalDependencies(prim, furNode.GetSkinningNodesRel(), MavoCacheEntryPtr::SkinningDependency, index);
    const SdfPath intersectors =
        trackExternalDependencies(prim, furNode.GetIntersectorsRel(), MavoCacheEntryPtr::IntersectorDependency, index);
    const SdfPath camera = trackExternalPrim(
        prim, MavoCameraUtils::GetCurrentCameraPrim(MavoCameraUtils::GetRenderSettingsPrim(prim.GetStage())),
        MavoCacheEntryPtr::CameraDependency, index);
    m_cache->clearDependencies(*entry);
    const struct {
        const SdfPath& path;
        SdfPath& field;
        unsigned tag;
    } deps[] = {{furGeo, entry->furGeoDependency, MavoCacheEntryPtr::FurGeoDependency},
                {skinning, entry->skinningDependency, MavoCacheEntryPtr::SkinningDependency},
                {intersectors, entry->intersectorDependency, MavoCacheEntryPtr::IntersectorDependency},
                {camera, entry->cameraDependency, MavoCacheEntryPtr::CameraDependency}};
    for (const auto& d : deps) {
        if (d.path.IsEmpty()) continue;
        d.field = d.path;
        m_cache->set(d.path, entry, d.tag);
    }

    populateDebris(prim, *entry, index, ctx);
    return ctx ? instancerPath : cachePath;
}

SdfPath MavoFurNodePrimAdapter::trackExternalPrim(UsdPrim const& furPrim, UsdPrim const& dependency, unsigned role,
                                                  UsdImagingIndexProxy* index) {
    if (!dependency) return SdfPath();
    UsdImagingInstancerContext ctx;
    ctx.childName = DependencyChildName(furPrim.GetPath(), role);
    ctx.instancerAdapter = _GetPrimAdapter(furPrim, false);
    const SdfPath path = UsdImagingGprimAdapter::_ResolveCachePath(dependency.GetPath(), &ctx);
    index->InsertRprim(HdPrimTypeTokens->points, path, dependency, _GetPrimAdapter(furPrim, false));
    return path;
}

SdfPath MavoFurNodePrimAdapter::trackExternalDependencies(UsdPrim const& furPrim, UsdRelationship const& rel,
                                                          unsigned role, UsdImagingIndexProxy* index) {
    SdfPath result;
    SdfPathVector targets;
    if (!rel || !rel.GetTargets(&targets)) return result;
    for (const SdfPath& t : targets) {
        const UsdPrim dep = _GetPrim(t);
        if (!dep) continue;
        if (result.IsEmpty())
            result = trackExternalPrim(furPrim, dep, role, index);
        else
            index->AddDependency(result, dep);
    }
    return result;
}

void MavoFurNodePrimAdapter::populateDebris(UsdPrim const& prim, MavoCacheEntry& entry, UsdImagingIndexProxy* index,
                                            UsdImagingInstancerContext const* ctx) {
    const MavoDebrisQuery& debris = entry.procedural->debrisQuery;
    const std::size_t nodes = debris.getNumDebrisNodes();
    if (nodes == 0) return;
    const std::string selection = ctx && !ctx->instancerCachePath.IsEmpty() ? std::to_string(s_instancerCount)
                                                                             : UsdGeomTokens->default_.GetString();
    const SdfPath instancer = prim.GetPath().AppendVariantSelection("debris", selection);
    const UsdPrim* nodePrims = debris.getAllDebrisPrims();
    const UsdPrim* protoPrims = debris.getAllPrototypesPrims();
    const unsigned* perNode = debris.getNumPrototypesPerDebris();
    const UsdImagingPrimAdapterSharedPtr& self = _GetPrimAdapter(prim, false);
    index->InsertInstancer(instancer, nodePrims[0], self);

    // The role tag numbers at most kMaxPrototypes prototypes; the rest are not imaged.
    const MavoDebrisPrototypes protos = MavoPopulateDebrisPrototypes(
        *this, self, [this](const UsdPrim& proto) { return _GetPrimAdapter(proto, false); }, instancer, nodePrims,
        protoPrims, perNode, nodes, MavoCacheEntryPtr::kMaxPrototypes, index,
        "MavoFurNodePrimAdapter::populateDebris", prim.GetPath());
    const std::vector<SdfPath>& cachePaths = protos.cachePaths;
    if (cachePaths.empty()) {
        index->RemoveInstancer(instancer);
        return;
    }
    m_cache->updateDebrisDependencies(entry, instancer, cachePaths.data(), protos.usdPaths.data(),
                                      protos.adapters.data(), cachePaths.size());
    index->MarkInstancerDirty(instancer, kDebrisInstancerDirty);
}

void MavoFurNodePrimAdapter::_RemovePrim(SdfPath const& cachePath, UsdImagingIndexProxy* index) {
    unsigned tag = 0;
    MavoCacheEntry* e = lookup(cachePath, tag);
    if (!e) return;
    for (std::size_t k = 0; k < e->prototypeCount(); ++k)
        if (e->debrisAdapters[k] && !e->prototypeCachePath(k).IsEmpty())
            e->debrisAdapters[k]->ProcessPrimRemoval(e->prototypeCachePath(k), index);
    if (e->debrisPathCount) index->RemoveInstancer(e->debrisInstancerPath());
    for (const SdfPath* p :
         {&e->furGeoDependency, &e->skinningDependency, &e->intersectorDependency, &e->cameraDependency})
        if (!p->IsEmpty()) index->RemoveRprim(*p);
    index->RemoveRprim(e->cachePath);
    if (!e->instancerPath.IsEmpty()) index->RemoveInstancer(e->instancerPath);
    m_cache->eraseEntry(*e);
}

void MavoFurNodePrimAdapter::ProcessPrimResync(SdfPath const& cachePath, UsdImagingIndexProxy* index) {
    unsigned tag = 0;
    MavoCacheEntry* e = lookup(cachePath, tag);
    if (!e) return;
    const SdfPath rprim = e->cachePath;
    const SdfPath furPath = rprim.GetAbsoluteRootOrPrimPath();
    _RemovePrim(rprim, index);
    if (_GetPrim(furPath)) index->Repopulate(furPath);
}

namespace {
using ScenePaths = MavoScenePaths<MavoCacheEntry, MavoCacheEntryPtr::DebrisPrototypeLast>;
static_assert(ScenePaths::kRprim == MavoCacheEntryPtr::FurRprim &&
                  ScenePaths::kRootInstancer == MavoCacheEntryPtr::FurInstancer &&
                  ScenePaths::kDebrisInstancer == MavoCacheEntryPtr::DebrisInstancer,
              "the shared scene paths read the rprim, root-instancer and debris-instancer tags");
}  // namespace

SdfPath MavoFurNodePrimAdapter::GetInstancerId(UsdPrim const&, SdfPath const& cachePath) const {
    unsigned tag = 0;
    const MavoCacheEntry* e = lookup(cachePath, tag);
    return ScenePaths::instancerId(e, tag);
}

SdfPath MavoFurNodePrimAdapter::GetScenePrimPath_FurNode(const MavoCacheEntry& e, int instanceIndex,
                                                         HdInstancerContext* instancerCtx) const {
    return ScenePaths::primScenePath(*this, e, instanceIndex, instancerCtx);
}

SdfPath MavoFurNodePrimAdapter::GetScenePrimPath_DebrisProto(const MavoCacheEntry& e, std::size_t k,
                                                             int instanceIndex,
                                                             HdInstancerContext* instancerCtx) const {
    return ScenePaths::prototypeScenePath(*this, e, k, instanceIndex, instancerCtx);
}

SdfPath MavoFurNodePrimAdapter::GetScenePrimPath(SdfPath const& cachePath, int instanceIndex,
                                                 HdInstancerContext* instancerCtx) const {
    unsigned tag = 0;
    const MavoCacheEntry* e = lookup(cachePath, tag);
    return ScenePaths::scenePath(*this, e, tag, instanceIndex, instancerCtx);
}

bool MavoFurNodePrimAdapter::PopulateSelection_DebrisProto(const MavoCacheEntry& e, std::size_t k,
                                                           HdSelection::HighlightMode const& mode,
                                                           UsdPrim const& usdPrim, int instanceIndex,
                                                           VtIntArray const& parentIndices,
                                                           HdSelectionSharedPtr const& result) const {
    return ScenePaths::selectPrototype(e, k, mode, usdPrim, instanceIndex, parentIndices, result);
}

bool MavoFurNodePrimAdapter::PopulateSelection(HdSelection::HighlightMode const& mode, SdfPath const& cachePath,
                                               UsdPrim const& usdPrim, int const instanceIndex,
                                               VtIntArray const& parentIndices,
                                               HdSelectionSharedPtr const& result) const {
    unsigned tag = 0;
    const MavoCacheEntry* e = lookup(cachePath, tag);
    return ScenePaths::select(*this, e, tag, mode, usdPrim, instanceIndex, parentIndices, result);
}
