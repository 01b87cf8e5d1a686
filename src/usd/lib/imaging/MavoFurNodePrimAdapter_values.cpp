// Value queries of the fur-node prim adapter: the one evaluation per time shared by every Hydra
// prim of a fur node, the primvars declared for it, and the answers of each role.
#include "imaging/MavoFurNodePrimAdapter.h"

#include <pxr/imaging/hd/basisCurvesTopology.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usdImaging/usdImaging/primvarDescCache.h>

#include <cstring>
#include <limits>

#include "imaging/MavoDelegateQuery.h"
#include "procedural/MavoPrimvars.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using Role = MavoCacheEntryPtr;

// Mask of the change bits the fur rprim may pass on. It shares no bit with the three debris flags
// below, so one flags word can carry either kind of request through the same gate.
constexpr unsigned kFurFlags = 0x8B68;
constexpr unsigned kDebrisPrimvars = 0x1000000;
constexpr unsigned kDebrisTopology = 0x2000000;
constexpr unsigned kDebrisTransform = 0x4000000;

// Writes one identity matrix at time 0 and returns the number of samples written. With room for
// none it returns 0 before touching either array.
size_t identitySample(size_t maxNumSamples, float* times, GfMatrix4d* values) {
    if (maxNumSamples == 0) return 0;
    times[0] = 0.0f;
    values[0] = GfMatrix4d(1.0);
    return 1;
}

}  // namespace

// Brings the entry up to date for the time and flags, then declares the primvars. The fur rprim
// and the debris instancer both come through here with the same entry, so the gate decides which
// call evaluates the procedural and which finds the result ready. It returns false only when the
// gate is busy, and then this call has neither evaluated nor declared anything.
bool MavoFurNodePrimAdapter::updateHydraFurAndDebris(MavoCacheEntry& e, UsdTimeCode time, unsigned flags) const {
    // An empty request counts as done and never reaches the gate.
    if (flags == 0) return true;
    std::uint64_t word = 0;
    // On Evaluate this call has to run the evaluation itself and hand the word filled in here back
    // to finish.
    switch (e.claim(time, flags, word)) {
    case MavoEvaluationGate::Ready: declarePrimvars(e, time, flags); return true;
    case MavoEvaluationGate::Busy: return false;
    case MavoEvaluationGate::Evaluate: break;
    }
    // The camera is optional: a null pointer becomes an empty path for the sampling.
    const SdfPath* camera = MavoDelegateQuery(*this).getCameraPathForSampling();
    e.animPrimvarCache.updateCacheWithProcedural(*e.procedural, time, camera ? *camera : SdfPath());
    // The flags declared are those finish returns, not this call's own. The evaluation must come
    // first, because the declarations read the procedural.
    declarePrimvars(e, time, e.finish(time, word));
    return true;
}

// Merges descriptors into the cache for the flagged groups. Fur primvars go under the entry's own
// rprim path and the debris transform under the debris instancer's, whichever prim triggered the
// call. A name declared here needs a matching branch in Get, which produces its value.
void MavoFurNodePrimAdapter::declarePrimvars(MavoCacheEntry& e, UsdTimeCode time, unsigned flags) const {
    UsdImagingPrimvarDescCache* cache = _GetPrimvarDescCache();
    if (!cache) return;
    const MavoProcedural& p = *e.procedural;
    if (flags & kFurFlags & (HdChangeTracker::DirtyPoints | HdChangeTracker::DirtyWidths |
                             HdChangeTracker::DirtyPrimvar)) {
        HdPrimvarDescriptorVector& list = cache->GetPrimvars(e.cachePath);
        if (flags & HdChangeTracker::DirtyPoints)
            _MergePrimvar(&list, HdTokens->points, HdInterpolationVertex, HdPrimvarRoleTokens->point);
        if (flags & HdChangeTracker::DirtyWidths) _MergePrimvar(&list, HdTokens->widths, HdInterpolationVertex);
        if (flags & HdChangeTracker::DirtyPrimvar) {
            // Tracks whether the node authors displayColor itself. If it does, its own descriptor
            // stands and the generated vertex color is not merged over it; Get gives the authored
            // value the same precedence.
            bool authoredColor = false;
            for (const UsdGeomPrimvar& pv : p.authoredPrimvars) {
                _ComputeAndMergePrimvar(pv.GetAttr().GetPrim(), pv, time, &list);
                authoredColor = authoredColor || pv.GetPrimvarName() == HdTokens->displayColor;
            }
            // The generated color is also left out for one kind of render delegate, even when
            // nothing is authored.
            if (!authoredColor && m_renderDelegateKind != MavoDelegateQuery::Sorvane)
                _MergePrimvar(&list, HdTokens->displayColor, HdInterpolationVertex, HdPrimvarRoleTokens->color);
            const MavoPrimvars n;
            // Each bit tells which optional outputs the procedural produces, and some bits stand
            // for two names: LocalDensity, Length and BasePoints each declare a pair. Vertex
            // interpolation means one value per curve vertex, uniform one value per strand.
            const unsigned out = p.getOutputPrimvars();
            const HdInterpolation vertex = HdInterpolationVertex, uniform = HdInterpolationUniform;
            const TfToken& none = HdPrimvarRoleTokens->none;
            if (out & MavoPrimvars::FrameM1) _MergePrimvar(&list, n.frame_m1, vertex, HdPrimvarRoleTokens->normal);
            if (out & MavoPrimvars::LocalDensity) {
                _MergePrimvar(&list, n.localDensity, vertex, none);
                _MergePrimvar(&list, n.localDensityGradient, vertex, HdPrimvarRoleTokens->normal);
            }
            if (out & MavoPrimvars::Pref) _MergePrimvar(&list, n.pref, vertex, none);
            if (out & MavoPrimvars::BasePref) _MergePrimvar(&list, n.base_pref, uniform, none);
            if (out & MavoPrimvars::Id) _MergePrimvar(&list, n.id, uniform, none);
            if (out & MavoPrimvars::Length) {
                _MergePrimvar(&list, n.lengthref, uniform, none);
                _MergePrimvar(&list, n.length, uniform, none);
            }
            if (out & MavoPrimvars::BasePoints) {
                _MergePrimvar(&list, n.base_points, uniform, HdPrimvarRoleTokens->point);
                _MergePrimvar(&list, n.base_normals, uniform, HdPrimvarRoleTokens->normal);
            }
            if (out & MavoPrimvars::BaseSt) _MergePrimvar(&list, n.base_st, uniform, HdPrimvarRoleTokens->textureCoordinate);
            if (out & MavoPrimvars::BaseStMapId) _MergePrimvar(&list, n.base_st_mapId, uniform, none);
            if (out & MavoPrimvars::WorldToTextureSpaceFaceAreaRatio)
                _MergePrimvar(&list, n.worldToTextureSpaceFaceAreaRatio, uniform, none);
            // Names known only to the procedural. Get has no branch for them and reaches them
            // through its final fallback.
            std::vector<TfToken> perStrand, perVertex;
            p.getExtraStrandPrimvars(perStrand, perVertex);
            for (const TfToken& name : perStrand) _MergePrimvar(&list, name, uniform, none);
            for (const TfToken& name : perVertex) _MergePrimvar(&list, name, vertex, none);
        }
    }
    // The path count is tested first because debrisInstancerPath reads element 0 of an array that
    // does not exist while the entry has no debris.
    if (e.debrisPathCount && (flags & kDebrisPrimvars))
        _MergePrimvar(&cache->GetPrimvars(e.debrisInstancerPath()), HdInstancerTokens->instanceTransform,
                      HdInterpolationInstance);
}

// Translates Hydra's dirty bits for one path into work according to the role of its slot. Only the
// fur rprim and the debris instancer can start an evaluation; the fur instancer and the
// placeholders merely declare a descriptor, and prototypes go to their own adapters.
void MavoFurNodePrimAdapter::UpdateForTime(UsdPrim const&, SdfPath const& cachePath, UsdTimeCode time,
                                           HdDirtyBits requestedBits, UsdImagingInstancerContext const*) const {
    unsigned tag = 0;
    MavoCacheEntry* e = lookup(cachePath, tag);
    if (!e) return;
    UsdImagingPrimvarDescCache* cache = _GetPrimvarDescCache();
    switch (tag) {
    // The mask drops bits that do not concern the fur, so 0x10060 becomes 0x60, and a request made
    // only of other bits becomes 0 and evaluates nothing.
    case Role::FurRprim: updateHydraFurAndDebris(*e, time, unsigned(requestedBits) & kFurFlags); break;
    case Role::DebrisInstancer: {
        // Hydra's bits are renamed to debris flags so that declarePrimvars can tell them from the
        // fur's. Only kDebrisPrimvars leads to a descriptor; the topology and transform flags
        // matter to the gate alone.
        unsigned flags = 0;
        if (requestedBits & HdChangeTracker::DirtyPrimvar) flags |= kDebrisPrimvars;
        if (requestedBits & HdChangeTracker::DirtyTopology) flags |= kDebrisTopology;
        if (requestedBits & HdChangeTracker::DirtyTransform) flags |= kDebrisTransform;
        updateHydraFurAndDebris(*e, time, flags);
        break;
    }
    case Role::FurInstancer:
        if (cache && (requestedBits & HdChangeTracker::DirtyPrimvar))
            _MergePrimvar(&cache->GetPrimvars(e->instancerPath), HdInstancerTokens->instanceTransform,
                          HdInterpolationInstance);
        break;
    case Role::CameraDependency:
    case Role::IntersectorDependency:
    case Role::SkinningDependency:
    case Role::FurGeoDependency:
        // Placeholders declare points under their own path, while Get answers an empty value for
        // them and SamplePrimvar no samples.
        if (cache && (requestedBits & HdChangeTracker::DirtyPoints))
            _MergePrimvar(&cache->GetPrimvars(cachePath), HdTokens->points, HdInterpolationVertex,
                          HdPrimvarRoleTokens->point);
        break;
    // Tags 0 to 248 are prototype numbers. The instance index bit is removed before forwarding,
    // and if nothing else was requested the prototype's adapter is not called. That adapter
    // receives the prototype's prim, not the one passed in.
    default: {
        const HdDirtyBits bits = requestedBits & ~HdDirtyBits(HdChangeTracker::DirtyInstanceIndex);
        UsdPrim proto;
        const UsdImagingPrimAdapterSharedPtr* a = prototypeAdapter(*e, tag, proto);
        if (bits && a) (*a)->UpdateForTime(proto, cachePath, time, bits, nullptr);
        break;
    }
    }
}

// Answers from the state the procedural already holds and starts no evaluation, so UpdateForTime
// has to run first for the same time. The time argument reaches only authored attributes and the
// prototypes' adapters. Unknown paths, and keys an instancer does not have, yield an empty value.
VtValue MavoFurNodePrimAdapter::Get(UsdPrim const& prim, SdfPath const& cachePath, TfToken const& key,
                                    UsdTimeCode time, VtIntArray* outIndices) const {
    unsigned tag = 0;
    const MavoCacheEntry* e = lookup(cachePath, tag);
    if (!e) return VtValue();
    const MavoProcedural& p = *e->procedural;
    // The root instancer holds exactly one instance, placed by identity.
    if (tag == Role::FurInstancer)
        return key == HdInstancerTokens->instanceTransform ? VtValue(VtArray<GfMatrix4d>(1, GfMatrix4d(1.0)))
                                                          : VtValue();
    if (tag == Role::DebrisInstancer) {
        if (key != HdInstancerTokens->instanceTransform) return VtValue();
        VtArray<GfMatrix4d> xforms;
        p.getDebrisInstanceXforms(xforms);
        return VtValue(xforms);
    }
    // Both instancers are dealt with above, and every tag up to 248 is a prototype, so past this
    // block and the next test only the fur rprim remains.
    if (tag <= Role::DebrisPrototypeLast) {
        UsdPrim proto;
        const UsdImagingPrimAdapterSharedPtr* a = prototypeAdapter(*e, tag, proto);
        return a ? (*a)->Get(proto, cachePath, key, time, outIndices) : VtValue();
    }
    if (tag != Role::FurRprim) return VtValue();
    (void)prim;

    using Vec3Array = VtArray<GfVec3f>;
    // Points and widths come before the authored primvars, so these two keys are answered with the
    // procedural's arrays even if a primvar of the same name is authored.
    if (key == UsdGeomTokens->points) {
        Vec3Array a;
        p.getVertexPositions(a);
        return VtValue(a);
    }
    if (key == UsdGeomTokens->widths) {
        VtArray<float> a;
        p.getVertexWidths(a);
        return VtValue(a);
    }
    // Authored primvars come before the generated names below, so an authored displayColor wins
    // over the procedural's vertex colors.
    if (const UsdGeomPrimvar* authored = MavoPrimvars::FindPrimvar(p.authoredPrimvars, key)) {
        VtValue v;
        authored->GetAttr().Get(&v, time);
        return v;
    }
    const MavoPrimvars n;
    if (key == HdTokens->displayColor) {
        Vec3Array a;
        p.getVertexColors(a);
        return VtValue(a);
    }
    if (key == n.frame_m1) {
        Vec3Array a;
        p.getVertexNormals(a);
        return VtValue(a);
    }
    // One call fills both arrays, and the key picks which of them is returned.
    if (key == n.localDensity || key == n.localDensityGradient) {
        VtArray<float> d;
        Vec3Array g;
        p.getVertexDensities(d, g);
        return key == n.localDensity ? VtValue(d) : VtValue(g);
    }
    if (key == n.pref) {
        Vec3Array a;
        p.getVertexRefPose(a);
        return VtValue(a);
    }
    if (key == n.base_pref) {
        Vec3Array a;
        p.getUniformBaseRefPose(a);
        return VtValue(a);
    }
    if (key == n.id) {
        VtArray<int> a;
        p.getUniformStrandIds(a);
        return VtValue(a);
    }
    // Both names return the same array of strand lengths.
    if (key == n.lengthref || key == n.length) {
        VtArray<float> a;
        p.getUniformHairLength(a);
        return VtValue(a);
    }
    if (key == n.base_points || key == n.base_normals) {
        Vec3Array points, normals;
        p.getUniformStrandBase(points, normals);
        return key == n.base_points ? VtValue(points) : VtValue(normals);
    }
    if (key == n.base_st) {
        VtArray<GfVec2f> a;
        p.getUniformSurfaceUVs(a);
        return VtValue(a);
    }
    if (key == n.base_st_mapId) {
        VtArray<int> a;
        p.getUniformMapId(a);
        return VtValue(a);
    }
    if (key == n.worldToTextureSpaceFaceAreaRatio) {
        VtArray<float> a;
        p.getUniformWorldToTextureSpaceFaceAreaRatio(a);
        return VtValue(a);
    }
    // Last resort for the extra strand primvars, whose names are known only to the procedural. Any
    // key not matched above ends up here too.
    return p.getExtraStrandPrimvarValue(key.IsEmpty() ? "" : key.GetText());
}

VtValue MavoFurNodePrimAdapter::GetTopology(UsdPrim const&, SdfPath const& cachePath, UsdTimeCode time) const {
    unsigned tag = 0;
    const MavoCacheEntry* e = lookup(cachePath, tag);
    if (!e) return VtValue();
    if (tag <= Role::DebrisPrototypeLast) {
        UsdPrim proto;
        const UsdImagingPrimAdapterSharedPtr* a = prototypeAdapter(*e, tag, proto);
        return a ? (*a)->GetTopology(proto, cachePath, time) : VtValue();
    }
    if (tag != Role::FurRprim) return VtValue();
    const MavoProcedural& p = *e->procedural;
    VtIntArray counts;
    p.getCurveVertexCounts(counts);
    // The index array is empty, so the curves take their vertices in sequence: counts of 4 and 3
    // use vertices 0 to 3 and 4 to 6. A basis value of 1 gives cubic curves and any other value
    // linear ones, for which Hydra ignores the bSpline basis.
    return VtValue(HdBasisCurvesTopology(p.basis == 1 ? HdTokens->cubic : HdTokens->linear, HdTokens->bSpline,
                                         HdTokens->nonperiodic, counts, VtIntArray()));
}

// Only the fur rprim and the prototypes have bounds. Instancers, placeholders and unknown paths
// return a default range, which is empty.
GfRange3d MavoFurNodePrimAdapter::GetExtent(UsdPrim const&, SdfPath const& cachePath, UsdTimeCode time) const {
    unsigned tag = 0;
    const MavoCacheEntry* e = lookup(cachePath, tag);
    if (!e) return GfRange3d();
    if (tag == Role::FurRprim) return e->procedural->getExtent();
    if (tag <= Role::DebrisPrototypeLast) {
        UsdPrim proto;
        const UsdImagingPrimAdapterSharedPtr* a = prototypeAdapter(*e, tag, proto);
        return a ? (*a)->GetExtent(proto, cachePath, time) : GfRange3d();
    }
    return GfRange3d();
}

GfMatrix4d MavoFurNodePrimAdapter::GetTransform(UsdPrim const&, SdfPath const& cachePath, UsdTimeCode time,
                                                bool) const {
    unsigned tag = 0;
    const MavoCacheEntry* e = lookup(cachePath, tag);
    if (!e) return GfMatrix4d(1.0);
    // The fur and its debris instancer share one world transform, so debris instance transforms
    // are applied on top of it and move with the fur.
    if (tag == Role::FurRprim || tag == Role::DebrisInstancer) return e->procedural->furWorldXform;
    if (tag <= Role::DebrisPrototypeLast) {
        UsdPrim proto;
        const UsdImagingPrimAdapterSharedPtr* a = prototypeAdapter(*e, tag, proto);
        return a ? (*a)->GetTransform(proto, cachePath, time, false) : GfMatrix4d(1.0);
    }
    return GfMatrix4d(1.0);
}

// Motion counterpart of GetTransform with the same split by role. An unknown path gives 0 samples
// here, whereas GetTransform gives identity.
size_t MavoFurNodePrimAdapter::SampleTransform(UsdPrim const&, SdfPath const& cachePath, UsdTimeCode time,
                                               size_t maxNumSamples, float* sampleTimes, GfMatrix4d* sampleValues) {
    unsigned tag = 0;
    MavoCacheEntry* e = lookup(cachePath, tag);
    if (!e) return 0;
    if (tag == Role::FurRprim || tag == Role::DebrisInstancer)
        return e->animPrimvarCache.copyXformSamples(*e->procedural, time, maxNumSamples, sampleTimes, sampleValues);
    if (tag <= Role::DebrisPrototypeLast) {
        UsdPrim proto;
        if (const UsdImagingPrimAdapterSharedPtr* a = prototypeAdapter(*e, tag, proto))
            return (*a)->SampleTransform(proto, cachePath, time, maxNumSamples, sampleTimes, sampleValues);
    }
    // Also reached by a prototype without an adapter, which gets the single identity sample just
    // as GetTransform gives it identity.
    return identitySample(maxNumSamples, sampleTimes, sampleValues);
}

// Motion counterpart of Get. The fur and debris samples come from the entry's sample cache, and
// sampleIndices is passed on only to a prototype's adapter.
size_t MavoFurNodePrimAdapter::SamplePrimvar(UsdPrim const& usdPrim, SdfPath const& cachePath, TfToken const& key,
                                             UsdTimeCode time, size_t maxNumSamples, float* sampleTimes,
                                             VtValue* sampleValues, VtIntArray* sampleIndices) {
    unsigned tag = 0;
    MavoCacheEntry* e = lookup(cachePath, tag);
    if (!e) return 0;
    (void)usdPrim;
    switch (tag) {
    case Role::FurRprim:
        return e->animPrimvarCache.copyPrimvarSamples(key, *e->procedural, time, maxNumSamples, sampleTimes,
                                                      sampleValues);
    case Role::DebrisInstancer:
        if (key != HdInstancerTokens->instanceTransform) return 0;
        return e->animPrimvarCache.copyDebrisSamples(*e->procedural, time, maxNumSamples, sampleTimes, sampleValues);
    case Role::FurInstancer:
        // The same single identity instance that Get returns, as one sample at time 0. The room is
        // checked before anything is written.
        if (key != HdInstancerTokens->instanceTransform || maxNumSamples == 0) return 0;
        sampleTimes[0] = 0.0f;
        sampleValues[0] = VtValue(VtArray<GfMatrix4d>(1, GfMatrix4d(1.0)));
        return 1;
    case Role::CameraDependency:
    case Role::IntersectorDependency:
    case Role::SkinningDependency:
    case Role::FurGeoDependency: return 0;
    default: {
        UsdPrim proto;
        const UsdImagingPrimAdapterSharedPtr* a = prototypeAdapter(*e, tag, proto);
        return a ? (*a)->SamplePrimvar(proto, cachePath, key, time, maxNumSamples, sampleTimes, sampleValues,
                                       sampleIndices)
                 : 0;
    }
    }
}

GfMatrix4d MavoFurNodePrimAdapter::GetInstancerTransform(UsdPrim const& instancerPrim, SdfPath const& instancerPath,
                                                         UsdTimeCode time) const {
    // Instancer paths have slots in the same cache, so the ordinary lookup by role applies: the
    // debris instancer gets the fur's transform and the root instancer identity.
    return GetTransform(instancerPrim, instancerPath, time, false);
}

size_t MavoFurNodePrimAdapter::SampleInstancerTransform(UsdPrim const& instancerPrim, SdfPath const& instancerPath,
                                                        UsdTimeCode time, size_t maxNumSamples, float* sampleTimes,
                                                        GfMatrix4d* sampleValues) {
    return SampleTransform(instancerPrim, instancerPath, time, maxNumSamples, sampleTimes, sampleValues);
}

bool MavoFurNodePrimAdapter::GetVisible(UsdPrim const& prim, SdfPath const& cachePath, UsdTimeCode time) const {
    unsigned tag = 0;
    const MavoCacheEntry* e = lookup(cachePath, tag);
    if (!e) return false;
    if (tag == Role::FurRprim) return BaseAdapter::GetVisible(prim, cachePath, time);
    if (tag <= Role::DebrisPrototypeLast) {
        UsdPrim proto;
        const UsdImagingPrimAdapterSharedPtr* a = prototypeAdapter(*e, tag, proto);
        return a ? (*a)->GetVisible(proto, cachePath, time) : false;
    }
    // Instancers and placeholders report themselves invisible; only the fur rprim and the
    // prototypes have a visibility of their own.
    return false;
}

TfToken MavoFurNodePrimAdapter::GetPurpose(UsdPrim const& prim, SdfPath const& cachePath,
                                           TfToken const& inheritable) const {
    unsigned tag = 0;
    const MavoCacheEntry* e = lookup(cachePath, tag);
    if (!e) return TfToken();
    // The instancers take the node's own purpose like the fur rprim; without this test they would
    // fall through to guide.
    if (tag == Role::FurRprim || tag == Role::FurInstancer || tag == Role::DebrisInstancer)
        return BaseAdapter::GetPurpose(prim, cachePath, inheritable);
    if (tag <= Role::DebrisPrototypeLast) {
        UsdPrim proto;
        const UsdImagingPrimAdapterSharedPtr* a = prototypeAdapter(*e, tag, proto);
        return a ? (*a)->GetPurpose(proto, cachePath, inheritable) : TfToken();
    }
    // Placeholders are guides, so that renders of the default purpose skip them.
    return UsdGeomTokens->guide;
}

SdfPath MavoFurNodePrimAdapter::GetMaterialId(UsdPrim const& prim, SdfPath const& cachePath,
                                              UsdTimeCode time) const {
    unsigned tag = 0;
    const MavoCacheEntry* e = lookup(cachePath, tag);
    if (!e) return SdfPath();
    // The binding is resolved on the prim passed in, while a prototype's material comes from its
    // own adapter and prim.
    if (tag == Role::FurRprim) return GetMaterialUsdPath(prim);
    if (tag <= Role::DebrisPrototypeLast) {
        UsdPrim proto;
        const UsdImagingPrimAdapterSharedPtr* a = prototypeAdapter(*e, tag, proto);
        return a ? (*a)->GetMaterialId(proto, cachePath, time) : SdfPath();
    }
    return SdfPath();
}
