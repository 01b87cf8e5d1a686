// Change tracking of the fur-node prim adapter: time variability, property changes of the fur
// node, its debris nodes and the prims it depends on, and dirty marking.
#include "imaging/MavoFurNodePrimAdapter.h"

#include <pxr/usd/usd/attributeQuery.h>
#include <pxr/usd/usdGeom/pointBased.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xformable.h>
#include <pxr/usdImaging/usdImaging/indexProxy.h>

#include <schema/skinningNode.h>
#include <schema/tokens.h>

#include <cstring>

#include "procedural/MavoXformQuery.h"

// Every entry point here turns a Hydra path into a cache entry and a role tag through lookup, then
// branches on the tag. Property changes take two routes at once: flags gathered in the
// procedural's dirtyFlags say what to evaluate again, while the returned Hydra bits say what to
// pull again. A change on a dependency's placeholder comes back as DirtyPrimvar, and MarkDirty
// turns that bit into dirtiness of the fur curves and the debris instancer. Since these methods
// write to the shared entry and procedural without locking here, they must not overlap with value
// queries.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using P = MavoProcedural;
using Role = MavoCacheEntryPtr;

// What Hydra must pull again once the groom is re-read or its strands are selected anew: the
// number of curves can change, so topology, points, widths and primvars go together. The transform
// is left out because neither event moves the prim.
constexpr HdDirtyBits kGroomReadBits = HdChangeTracker::DirtyWidths | HdChangeTracker::DirtyTopology |
                                       HdChangeTracker::DirtyPrimvar | HdChangeTracker::DirtyPoints;

// Case-sensitive, and a text equal to the prefix also matches. Both pointers must be non-null.
bool startsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

// Bits are only added to the caller's mask, never cleared. For the fur and the debris instancer,
// the procedural's time-varying flags are first reduced to geometric attributes, then mapped one
// by one to Hydra bits.
void MavoFurNodePrimAdapter::TrackVariability(UsdPrim const&, SdfPath const& cachePath, HdDirtyBits* bits,
                                              UsdImagingInstancerContext const*) const {
    unsigned tag = 0;
    MavoCacheEntry* e = lookup(cachePath, tag);
    if (!e || !bits) return;
    MavoProcedural& p = *e->procedural;
    if (tag == Role::FurRprim) {
        const unsigned attrs = p.getGeometricAttrsFromFlags(p.updateTimeVaryingProperties());
        if (attrs & P::Topology) *bits |= HdChangeTracker::DirtyTopology;
        if (attrs & P::Points) *bits |= HdChangeTracker::DirtyPoints;
        if (attrs & P::CurveWidths) *bits |= HdChangeTracker::DirtyWidths;
        if (attrs & P::Primvars) *bits |= HdChangeTracker::DirtyPrimvar;
        if (attrs & P::Transform) *bits |= HdChangeTracker::DirtyTransform;
    } else if (tag == Role::DebrisInstancer) {
        const unsigned attrs = p.getGeometricAttrsFromFlags(p.detectTimeVaryingProperties());
        if (attrs & P::DebrisIndices) *bits |= HdChangeTracker::DirtyTopology;
        // Instance transforms reach Hydra as primvars of the instancer, so varying ones set
        // DirtyPrimvar; DirtyTransform stands for the instancer's own matrix.
        if (attrs & P::DebrisXforms) *bits |= HdChangeTracker::DirtyPrimvar;
        if (attrs & P::DebrisTransform) *bits |= HdChangeTracker::DirtyTransform;
    } else if (tag <= Role::DebrisPrototypeLast) {
        UsdPrim proto;
        if (const UsdImagingPrimAdapterSharedPtr* a = prototypeAdapter(*e, tag, proto)) {
            // The prototype's adapter writes into its own zeroed mask, so whatever it assigns
            // cannot wipe bits the caller already had.
            HdDirtyBits own = 0;
            (*a)->TrackVariability(proto, cachePath, &own, nullptr);
            *bits |= own;
        }
    }
}

// Each field is processed even after one has returned AllDirty, since every call may also record
// flags in the procedural. An empty list gives Clean.
HdDirtyBits MavoFurNodePrimAdapter::ProcessPrimChange(UsdPrim const& prim, SdfPath const& cachePath,
                                                      TfTokenVector const& changedFields) {
    HdDirtyBits bits = HdChangeTracker::Clean;
    for (const TfToken& field : changedFields) bits |= ProcessPropertyChange(prim, cachePath, field);
    return bits;
}

HdDirtyBits MavoFurNodePrimAdapter::ProcessPropertyChange(UsdPrim const& prim, SdfPath const& cachePath,
                                                          TfToken const& name) {
    unsigned tag = 0;
    MavoCacheEntry* e = lookup(cachePath, tag);
    if (!e) return HdChangeTracker::Clean;
    // True for xformOpOrder and for names in the xformOp: namespace, such as xformOp:translate.
    const bool transformName = UsdGeomXformable::IsTransformationAffectedByAttrNamed(name);
    switch (tag) {
    case Role::FurRprim: return ProcessPropertyChange_FurNode(*e, name);
    case Role::DebrisInstancer: return ProcessPropertyChange_DebrisNode(*e, name);
    case Role::FurGeoDependency: {
        // A name that is neither points nor a transform leaves flags at 0, which the dependency
        // handler answers with Clean without invalidating the entry.
        unsigned flags = 0;
        if (name == UsdGeomTokens->points)
            flags = P::FurGeoPose;
        else if (transformName)
            flags = P::FurGeoXform;
        return ProcessPropertyChange_Dependency(*e, prim, flags);
    }
    case Role::SkinningDependency: {
        unsigned flags = 0;
        const char* text = name.GetText();
        // The name is matched in two steps: "mavoSkinning:controls:x" leaves "controls:x" and
        // gives DeformerControls. Another name in this namespace keeps flags at 0 and does not
        // reach the tests below.
        if (startsWith(text, "mavoSkinning:")) {
            const char* rest = text + std::strlen("mavoSkinning:");
            if (startsWith(rest, "controls:"))
                flags = P::DeformerControls;
            else if (startsWith(rest, "bindings:"))
                flags = P::DeformerBindings;
        } else if (name == UsdGeomTokens->points) {
            flags = P::DeformerPose;
        } else if (transformName) {
            // Counts and indices, tested next, map to the bindings rather than the pose, because a
            // binding refers to the topology of the skinning prim.
            flags = P::DeformerXform;
        } else if (name == UsdGeomTokens->curveVertexCounts || name == UsdGeomTokens->faceVertexCounts ||
                   name == UsdGeomTokens->faceVertexIndices) {
            flags = P::DeformerBindings;
        }
        return ProcessPropertyChange_Dependency(*e, prim, flags);
    }
    case Role::IntersectorDependency: {
        const bool pose = name == UsdGeomTokens->points || name == UsdGeomTokens->faceVertexCounts ||
                          name == UsdGeomTokens->faceVertexIndices || transformName;
        return ProcessPropertyChange_Dependency(*e, prim, pose ? unsigned(P::IntersectorPose) : 0u);
    }
    case Role::CameraDependency:
    case Role::FurInstancer: return HdChangeTracker::Clean;
    default: {
        UsdPrim proto;
        if (const UsdImagingPrimAdapterSharedPtr* a = prototypeAdapter(*e, tag, proto))
            (*a)->ProcessPropertyChange(proto, cachePath, name);
        return HdChangeTracker::Clean;
    }
    }
}

// The first match wins, so a narrower prefix has to stand before the wider one that contains it:
// "strands:rootExtension:" before "strands:", and the two culling prefixes before "reduction:".
HdDirtyBits MavoFurNodePrimAdapter::ProcessPropertyChange_FurNode(MavoCacheEntry& e, TfToken const& name) const {
    const jentra::MavoUsdTokensType& t = *jentra::MavoUsdTokens;
    MavoProcedural& p = *e.procedural;
    const char* text = name.GetText();
    // Records what to evaluate again, invalidates the entry so that the next update does not reuse
    // its results, and hands the bits through as the return value.
    auto mark = [&](unsigned flags, HdDirtyBits bits) {
        p.dirtyFlags |= flags;
        e.invalidate();
        return bits;
    };
    if (name == UsdGeomTokens->visibility || name == UsdGeomTokens->purpose) return HdChangeTracker::DirtyVisibility;
    // These properties decide which prims the groom is built from. UsdImaging answers AllDirty
    // with a resync of the prim, so no procedural flag is set.
    if (startsWith(text, "mavoFur:") &&
        (name == t.mavoFurGroomFilePath || name == t.mavoFurFurGeo || name == t.mavoFurSkinningNodes ||
         name == t.mavoFurDebrisNodes || name == t.mavoFurIntersectors))
        return HdChangeTracker::AllDirty;
    if (startsWith(text, "strands:rootExtension:")) return mark(P::GroomFile, kGroomReadBits);
    if (startsWith(text, "strands:")) return mark(P::Widths, HdChangeTracker::DirtyWidths);
    if (startsWith(text, "drawing:") || startsWith(text, "clumps:"))
        return mark(P::Colors, HdChangeTracker::DirtyPrimvar);
    if (startsWith(text, "visibility:")) return HdChangeTracker::AllDirty;
    if (startsWith(text, "render:")) return mark(P::GroomFile, HdChangeTracker::DirtyPrimvar);
    if (startsWith(text, "reduction:backFaceCulling:") || startsWith(text, "reduction:frustumCulling:")) {
        // A new camera-based selection is forced at the next evaluation.
        p.renderedStrandsTime = UsdTimeCode::Default();
        return mark(P::RenderedStrands, kGroomReadBits);
    }
    if (startsWith(text, "reduction:")) return mark(P::GroomFile, kGroomReadBits);
    if (startsWith(text, "collection:") || startsWith(text, "material:")) return HdChangeTracker::AllDirty;
    // The deformation mode decides how the groom is posed: the groom is read again.
    if (name == t.animationDeformationMode) return mark(P::GroomFile, kGroomReadBits);
    return HdChangeTracker::Clean;
}

HdDirtyBits MavoFurNodePrimAdapter::ProcessPropertyChange_DebrisNode(MavoCacheEntry& e, TfToken const& name) const {
    const jentra::MavoUsdTokensType& t = *jentra::MavoUsdTokens;
    MavoProcedural& p = *e.procedural;
    if (startsWith(name.GetText(), "instancing:")) {
        p.dirtyFlags |= P::DebrisProperties;
        e.invalidate();
        return HdChangeTracker::DirtyPrimvar;
    }
    if (name == t.strandIDs) {
        p.dirtyFlags |= P::DebrisStrandIDs;
        e.invalidate();
        return HdChangeTracker::DirtyInstanceIndex;
    }
    // Other prototypes mean other child prims under the instancer, which takes a repopulation
    // rather than a new value.
    if (name == t.prototypes) return HdChangeTracker::AllDirty;
    return HdChangeTracker::Clean;
}

HdDirtyBits MavoFurNodePrimAdapter::ProcessPropertyChange_Dependency(MavoCacheEntry& e, UsdPrim const& prim,
                                                                     unsigned flags) const {
    // Leaves early so that unrelated edits on a dependency do not cost a new evaluation.
    if (flags == 0) return HdChangeTracker::Clean;
    MavoProcedural& p = *e.procedural;
    p.dirtyFlags |= flags;
    e.invalidate();
    // UsdAttributeQuery keeps the value resolution found when it was built. An edit can change
    // where the value comes from, for instance by adding the first time sample, so the cached
    // queries are rebuilt here.
    if (flags & (P::FurGeoPose | P::FurGeoXform)) {
        const UsdGeomPointBased geo(prim);
        MavoFurGeoQuery* q = p.furGeoCache.furGeoQuery.get();
        // Skipped while no query has been built yet, or when the cache currently holds another
        // growth surface.
        if (geo && q && prim.GetPath() == p.furGeoCache.furGeoPath) {
            if (flags & P::FurGeoPose) q->pointsQuery = UsdAttributeQuery(geo.GetPointsAttr());
            if (flags & P::FurGeoXform) {
                // Emptied first so that no transform query from before the edit remains beside the
                // new ones.
                q->xformQuery.stack.clear();
                MavoXformQuery::InitializeXformQueryStack(q->xformQuery.stack, prim, 0);
            }
        }
    }
    if (flags & (P::DeformerPose | P::DeformerXform)) {
        const jentra::MavoUsdSkinningNode skinning(prim);
        if (skinning) {
            for (MavoSkinningCacheEntry& c : p.skinningCache) {
                // An entry for this prim without a query is passed over and the search goes on;
                // the loop ends at the first one refreshed.
                if (c.primPath != prim.GetPath() || !c.query) continue;
                if (flags & P::DeformerPose) c.query->pointsQuery = UsdAttributeQuery(skinning.GetPointsAttr());
                if (flags & P::DeformerXform) {
                    c.query->xformStack.stack.clear();
                    MavoXformQuery::InitializeXformQueryStack(c.query->xformStack.stack, prim, 0);
                }
                break;
            }
        }
    }
    // A signal rather than a literal primvar change: MarkDirty looks for exactly this bit on a
    // dependency's placeholder.
    return HdChangeTracker::DirtyPrimvar;
}

void MavoFurNodePrimAdapter::MarkDirty(UsdPrim const&, SdfPath const& cachePath, HdDirtyBits dirty,
                                       UsdImagingIndexProxy* index) {
    unsigned tag = 0;
    MavoCacheEntry* e = lookup(cachePath, tag);
    if (!e) return;
    // The fur bits that also mean something to the debris instancer; the rest are dropped before
    // it is marked.
    constexpr HdDirtyBits debrisMask =
        HdChangeTracker::DirtyPrimvar | HdChangeTracker::DirtyTopology | HdChangeTracker::DirtyTransform;
    switch (tag) {
    case Role::FurRprim:
        index->MarkRprimDirty(cachePath, dirty);
        if (e->debrisPathCount) {
            HdDirtyBits bits = dirty;
            // Debris sits on the strands, so moved points mean new instance transforms.
            // DirtyPoints alone becomes DirtyPoints and DirtyPrimvar, of which the mask keeps
            // DirtyPrimvar.
            if (bits & HdChangeTracker::DirtyPoints) bits |= HdChangeTracker::DirtyPrimvar;
            index->MarkInstancerDirty(e->debrisInstancerPath(), bits & debrisMask);
        }
        break;
    case Role::FurInstancer:
    case Role::DebrisInstancer: index->MarkInstancerDirty(cachePath, dirty); break;
    case Role::FurGeoDependency:
    case Role::SkinningDependency:
    case Role::IntersectorDependency:
        if (dirty & HdChangeTracker::DirtyPrimvar) {
            // Marks the fur rprim's path held by the entry, not the placeholder path passed in.
            index->MarkRprimDirty(e->cachePath, HdChangeTracker::DirtyPoints | HdChangeTracker::DirtyTransform);
            if (e->debrisPathCount)
                index->MarkInstancerDirty(e->debrisInstancerPath(),
                                          HdChangeTracker::DirtyPrimvar | HdChangeTracker::DirtyTransform);
        }
        break;
    case Role::CameraDependency: break;
    default: index->MarkRprimDirty(cachePath, dirty); break;
    }
}
