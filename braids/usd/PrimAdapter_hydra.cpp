// Change tracking, time updates and the value and sample queries of the braid prim adapter.
#include <pxr/base/gf/range3d.h>
#include <pxr/imaging/hd/basisCurvesTopology.h>
#include <pxr/imaging/hd/meshTopology.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xformable.h>
#include <pxr/usdImaging/usdImaging/indexProxy.h>
#include <pxr/usdImaging/usdImaging/primvarDescCache.h>
#include <schema/BraidTokens.h>

#include <cstring>
#include <limits>

#include "imaging/MavoDelegateQuery.h"
#include "usd/PrimAdapter.h"
#include "usd/Primvars.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvo::trelix::usd {

namespace {

using Kind = CacheEntryPtr;
using CT = HdChangeTracker;

constexpr HdDirtyBits kCustomDebrisPrimvar = CT::CustomBitsBegin;
constexpr HdDirtyBits kCustomDebrisTopology = CT::CustomBitsBegin << 1;
constexpr HdDirtyBits kCustomDebrisTransform = CT::CustomBitsBegin << 2;
constexpr HdDirtyBits kBraidRequestMask = 0x8B60;
constexpr unsigned kTopologyPrimvars = 0x4E;
constexpr unsigned kPointsPrimvars = 0xB0;

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The Hydra bits of the braid rprim that the output bits reach. A property change also dirties
// the widths with the fiber topology; the variability does not.
HdDirtyBits braidBits(const BraidProcedural& p, std::uint32_t out, bool widthsWithTopology) {
    HdDirtyBits bits = 0;
    if (p.renderMode == 1) {
        if (out & OutputHullTopology) bits |= CT::DirtyTopology;
        if (out & OutputHullPoints) bits |= CT::DirtyPoints | CT::DirtyExtent | CT::DirtyNormals;
    } else if (p.renderMode == 2) {
        if (out & OutputFiberTopology) {
            bits |= CT::DirtyTopology;
            if (p.primvarFlags & kTopologyPrimvars) bits |= CT::DirtyPrimvar;
            if (widthsWithTopology) bits |= CT::DirtyWidths;
        }
        if (out & OutputFiberPoints) {
            bits |= CT::DirtyPoints | CT::DirtyExtent;
            if (p.primvarFlags & kPointsPrimvars) bits |= CT::DirtyPrimvar;
        }
    }
    if (out & OutputWorldXform) bits |= CT::DirtyTransform;
    return bits;
}

size_t identitySample(size_t maxNumSamples, float* times, GfMatrix4d* values) {
    if (maxNumSamples == 0) return 0;
    times[0] = 0.0f;
    values[0] = GfMatrix4d(1.0);
    return 1;
}

GfRange3d emptyRange() {
    const double big = double(std::numeric_limits<float>::max());
    return GfRange3d(GfVec3d(big), GfVec3d(-big));
}

}  // namespace

// ---- change tracking ----

HdDirtyBits BraidPrimAdapter::ProcessPrimChange(UsdPrim const& prim, SdfPath const& cachePath,
                                                TfTokenVector const& changedFields) {
    HdDirtyBits bits = CT::Clean;
    for (const TfToken& field : changedFields) bits |= ProcessPropertyChange(prim, cachePath, field);
    return bits;
}

HdDirtyBits BraidPrimAdapter::ProcessPropertyChange(UsdPrim const& prim, SdfPath const& cachePath,
                                                    TfToken const& name) {
    if (name == UsdGeomTokens->visibility || name == UsdGeomTokens->purpose) return CT::DirtyVisibility;
    unsigned kind = 0;
    CacheEntry* e = lookup(cachePath, kind);
    if (!e) return CT::Clean;
    BraidProcedural& p = e->procedural;
    const jentra::trelix::usd::TokensType& t = *jentra::trelix::usd::Tokens;
    const char* text = name.GetText();
    auto input = [&](std::uint32_t bit) {
        p.dirtyFlags |= bit;
        e->invalidate();
        return p.identifyDirtyOutputFlags(bit);
    };

    if (kind <= Kind::DebrisPrototypeLast) {
        UsdPrim proto;
        if (const UsdImagingPrimAdapterSharedPtr a = prototypeAdapter(*e, kind, proto))
            a->ProcessPropertyChange(proto, cachePath, name);
        return CT::Clean;
    }
    switch (kind) {
        case Kind::DebrisInstancer: {
            if (name == t.prototypes) return CT::AllDirty;
            if (!startsWith(text, "Debris")) return CT::Clean;
            const std::uint32_t out = input(InputDebrisProperties);
            HdDirtyBits bits = 0;
            if (out & OutputDebrisTopology) bits |= CT::DirtyTopology;
            if (out & OutputDebrisXforms) bits |= CT::DirtyPrimvar;
            return bits;
        }
        case Kind::WindMotionDependency: {
            if (p.renderMode != 2 || !(startsWith(text, "Wind") || startsWith(text, "Fiber")))
                return CT::Clean;
            return (input(InputWindMotion) & OutputFiberPoints) ? CT::DirtyPrimvar : CT::Clean;
        }
        case Kind::DeformerDependency: {
            if (p.renderMode != 2) return CT::Clean;
            std::uint32_t bit = 0;
            if (name == UsdGeomTokens->points)
                bit = InputDeformerPose;
            else if (name == UsdGeomTokens->curveVertexCounts || startsWith(text, "DeformerBindings:"))
                bit = InputDeformerBindPose;
            else if (startsWith(text, "Deformer"))
                bit = InputDeformerPose;
            if (!bit) return CT::Clean;
            return (input(bit) & OutputFiberPoints) ? CT::DirtyPrimvar : CT::Clean;
        }
        case Kind::BraidRprim: {
            std::uint32_t bit = 0;
            if (name == UsdGeomTokens->points || name == UsdGeomTokens->velocities)
                bit = InputCurvesPoints;
            else if (UsdGeomXformable::IsTransformationAffectedByAttrNamed(name))
                bit = InputWorldXform;
            else if (name == UsdGeomTokens->curveVertexCounts || name == UsdGeomTokens->knots ||
                     name == UsdGeomTokens->order)
                bit = InputCurvesTopology;
            else if (name == t.renderMode) {
                input(InputRenderMode);
                return CT::AllDirty;
            } else if (startsWith(text, "Samples:"))
                bit = InputCurvesSamples;
            else if (startsWith(text, "Ref:"))
                bit = InputRefCurves;
            else if (startsWith(text, "BraidProperties:") || startsWith(text, "BraidLayout:"))
                bit = InputBraidProperties;
            if (!bit) return CT::Clean;
            return braidBits(p, input(bit), true);
        }
        default:
            return CT::Clean;
    }
    (void)prim;
}

void BraidPrimAdapter::TrackVariability(UsdPrim const&, SdfPath const& cachePath, HdDirtyBits* bits,
                                        UsdImagingInstancerContext const*) const {
    unsigned kind = 0;
    CacheEntry* e = lookup(cachePath, kind);
    if (!e || !bits) return;
    BraidProcedural& p = e->procedural;
    if (kind <= Kind::DebrisPrototypeLast) {
        UsdPrim proto;
        if (const UsdImagingPrimAdapterSharedPtr a = prototypeAdapter(*e, kind, proto)) {
            HdDirtyBits own = 0;
            a->TrackVariability(proto, cachePath, &own, nullptr);
            *bits |= own;
        }
        if (p.identifyDirtyOutputFlags(p.detectTimeVaryingProperties()) & OutputDebrisTopology)
            *bits |= CT::DirtyInstanceIndex;
    } else if (kind == Kind::DebrisInstancer) {
        const std::uint32_t v = p.identifyDirtyOutputFlags(p.detectTimeVaryingProperties());
        if (v & (OutputDebrisTopology | OutputDebrisXforms)) *bits |= CT::DirtyPrimvar;
        if (v & OutputDebrisTopology) *bits |= CT::DirtyTopology;
        if (v & OutputWorldXform) *bits |= CT::DirtyTransform;
    } else if (kind == Kind::BraidRprim) {
        *bits |= braidBits(p, p.identifyDirtyOutputFlags(p.updateTimeVaryingProperties()), false);
    } else if (kind == Kind::RootInstancer) {
        // Among this adapter's own debris prototypes, the host's debris decides the instances.
        unsigned k = 0;
        if (CacheEntry* host = debrisHost(*e, k)) {
            BraidProcedural& h = host->procedural;
            if (h.identifyDirtyOutputFlags(h.detectTimeVaryingProperties()) & OutputDebrisTopology)
                *bits |= CT::DirtyInstanceIndex;
        }
    }
}

void BraidPrimAdapter::MarkDirty(UsdPrim const&, SdfPath const& cachePath, HdDirtyBits dirty,
                                 UsdImagingIndexProxy* index) {
    unsigned kind = 0;
    CacheEntry* e = lookup(cachePath, kind);
    if (!e) return;
    if (kind <= Kind::DebrisPrototypeLast) {
        index->MarkRprimDirty(cachePath, dirty);
        return;
    }
    switch (kind) {
        case Kind::DebrisInstancer:
        case Kind::RootInstancer:
            index->MarkInstancerDirty(cachePath, dirty);
            break;
        case Kind::WindMotionDependency:
        case Kind::DeformerDependency:
            if (dirty & CT::DirtyPrimvar) {
                index->MarkRprimDirty(e->rprimPath, CT::DirtyPoints);
                if (e->debrisPathCount) index->MarkInstancerDirty(e->debrisInstancerPath(), CT::DirtyPrimvar);
            }
            break;
        case Kind::BraidRprim:
            index->MarkRprimDirty(cachePath, dirty);
            if (e->debrisPathCount) {
                HdDirtyBits d = dirty;
                if (d & CT::DirtyPoints) d |= CT::DirtyPrimvar;
                index->MarkInstancerDirty(e->debrisInstancerPath(),
                                          d & (CT::DirtyPrimvar | CT::DirtyTopology | CT::DirtyTransform));
            }
            break;
        default:
            break;
    }
}

// ---- time updates ----

bool BraidPrimAdapter::updateHydraBraidAndDebris(UsdImagingPrimvarDescCache* cache, CacheEntry& e, UsdTimeCode time,
                                                 std::uint32_t bits) const {
    if (bits == 0) return true;
    std::uint64_t word = 0;
    switch (e.claim(time, bits, word)) {
        case MavoEvaluationGate::Ready:
            break;
        case MavoEvaluationGate::Busy:
            return false;
        case MavoEvaluationGate::Evaluate: {
            const SdfPath* camera = MavoDelegateQuery(*this).getCameraPathForSampling();
            // The cache leaves the procedural evaluated at `time` with the outputs of its render mode.
            e.animCache.updateCacheWithProcedural(e.procedural, time, camera);
            bits = e.finish(time, word);
            break;
        }
    }
    if (!cache) return true;
    const BraidProcedural& p = e.procedural;
    if (bits & (CT::DirtyPoints | CT::DirtyNormals | CT::DirtyWidths | CT::DirtyPrimvar)) {
        HdPrimvarDescriptorVector& list = cache->GetPrimvars(e.rprimPath);
        const HdInterpolation vertex = HdInterpolationVertex, uniform = HdInterpolationUniform;
        if (bits & CT::DirtyPoints)
            _MergePrimvar(&list, HdTokens->points, vertex, HdPrimvarRoleTokens->point);
        if (p.renderMode == 1) {
            if (bits & CT::DirtyNormals)
                _MergePrimvar(&list, HdTokens->normals, vertex, HdPrimvarRoleTokens->normal);
        } else if (p.renderMode == 2) {
            if (bits & CT::DirtyWidths) _MergePrimvar(&list, HdTokens->widths, vertex);
            if (bits & CT::DirtyPrimvar) {
                const unsigned f = p.primvarFlags;
                const TfToken& none = HdPrimvarRoleTokens->none;
                if (f & 0x08) _MergePrimvar(&list, PrimvarTokenId, uniform, none);
                if (f & 0x02) _MergePrimvar(&list, PrimvarTokenGroomHairLength, uniform, none);
                if (f & 0x04) _MergePrimvar(&list, PrimvarTokenHairLength, uniform, none);
                if (f & 0x01)
                    _MergePrimvar(&list, HdTokens->displayColor, vertex, HdPrimvarRoleTokens->color);
                if (f & 0x40) _MergePrimvar(&list, PrimvarTokenRefPose, vertex, none);
                if (f & 0x80) _MergePrimvar(&list, PrimvarTokenNormals, vertex, HdPrimvarRoleTokens->normal);
                if (f & 0x10) _MergePrimvar(&list, PrimvarTokenLocalDensity, vertex, none);
                if (f & 0x20)
                    _MergePrimvar(&list, PrimvarTokenLocalDensityGrad, vertex, HdPrimvarRoleTokens->normal);
            }
        }
        if (bits & CT::DirtyPrimvar)
            for (const UsdGeomPrimvar& pv : p.authoredPrimvars)
                _ComputeAndMergePrimvar(pv.GetAttr().GetPrim(), pv, time, &list);
    }
    if (e.debrisPathCount && (bits & kCustomDebrisPrimvar))
        _MergePrimvar(&cache->GetPrimvars(e.debrisInstancerPath()), HdInstancerTokens->instanceTransform,
                      HdInterpolationInstance);
    return true;
}

void BraidPrimAdapter::UpdateForTime(UsdPrim const&, SdfPath const& cachePath, UsdTimeCode time,
                                     HdDirtyBits requested, UsdImagingInstancerContext const*) const {
    unsigned kind = 0;
    CacheEntry* e = lookup(cachePath, kind);
    if (!e) return;
    UsdImagingPrimvarDescCache* cache = _GetPrimvarDescCache();
    if (kind <= Kind::DebrisPrototypeLast) {
        const HdDirtyBits bits = requested & ~HdDirtyBits(CT::DirtyInstanceIndex);
        UsdPrim proto;
        const UsdImagingPrimAdapterSharedPtr a = prototypeAdapter(*e, kind, proto);
        if (bits && a) a->UpdateForTime(proto, cachePath, time, bits, nullptr);
        return;
    }
    switch (kind) {
        case Kind::DebrisInstancer: {
            std::uint32_t bits = 0;
            if (requested & CT::DirtyPrimvar) bits |= kCustomDebrisPrimvar;
            if (requested & CT::DirtyTopology) bits |= kCustomDebrisTopology;
            if (requested & CT::DirtyTransform) bits |= kCustomDebrisTransform;
            updateHydraBraidAndDebris(cache, *e, time, bits);
            break;
        }
        case Kind::BraidRprim:
            updateHydraBraidAndDebris(cache, *e, time, std::uint32_t(requested & kBraidRequestMask));
            break;
        case Kind::RootInstancer:
            if (cache && (requested & CT::DirtyPrimvar))
                _MergePrimvar(&cache->GetPrimvars(e->rootInstancerPath), HdInstancerTokens->instanceTransform,
                              HdInterpolationInstance);
            break;
        case Kind::WindMotionDependency:
        case Kind::DeformerDependency:
            if (cache && (requested & CT::DirtyPoints))
                _MergePrimvar(&cache->GetPrimvars(cachePath), HdTokens->points, HdInterpolationVertex,
                              HdPrimvarRoleTokens->point);
            break;
        default:
            break;
    }
}

// ---- values and samples ----

VtValue BraidPrimAdapter::GetTopology(UsdPrim const& prim, SdfPath const& cachePath, UsdTimeCode time) const {
    unsigned kind = 0;
    const CacheEntry* e = lookup(cachePath, kind);
    if (!e) return VtValue();
    if (kind <= Kind::DebrisPrototypeLast) {
        return forwardToPrototype(*e, kind, VtValue(), [&](UsdImagingPrimAdapter& a, UsdPrim const& proto) {
            return a.GetTopology(proto, cachePath, time);
        });
    }
    if (kind != Kind::BraidRprim) return VtValue();
    const BraidProcedural& p = e->procedural;
    if (p.renderMode == 2)
        return VtValue(HdBasisCurvesTopology(HdTokens->cubic, HdTokens->bSpline, HdTokens->nonperiodic,
                                             p.vertexCounts, VtIntArray()));
    if (p.renderMode == 1) {
        HdMeshTopology topology(UsdGeomTokens->catmullClark, UsdGeomTokens->rightHanded, p.vertexCounts,
                                p.faceVertexIndices, 0);
        return VtValue(topology);
    }
    (void)prim;
    return VtValue();
}

VtValue BraidPrimAdapter::Get(UsdPrim const& prim, SdfPath const& cachePath, TfToken const& key,
                              UsdTimeCode time, VtIntArray* outIndices) const {
    unsigned kind = 0;
    const CacheEntry* e = lookup(cachePath, kind);
    if (!e) return VtValue();
    if (kind <= Kind::DebrisPrototypeLast) {
        return forwardToPrototype(*e, kind, VtValue(), [&](UsdImagingPrimAdapter& a, UsdPrim const& proto) {
            return a.Get(proto, cachePath, key, time, outIndices);
        });
    }
    const BraidProcedural& p = e->procedural;
    if (kind == Kind::RootInstancer)
        return key == HdInstancerTokens->instanceTransform ? VtValue(VtArray<GfMatrix4d>(1, GfMatrix4d(1.0)))
                                                           : VtValue();
    if (kind == Kind::DebrisInstancer)
        return key == HdInstancerTokens->instanceTransform ? VtValue(p.debrisXforms) : VtValue();
    if (kind != Kind::BraidRprim) return VtValue();
    for (const UsdGeomPrimvar& pv : p.authoredPrimvars) {
        if (pv.GetPrimvarName() != key) continue;
        VtValue value;
        return pv.Get(&value, time) ? value : VtValue();
    }
    if (p.renderMode == 1) {
        if (key == UsdGeomTokens->points) return VtValue(p.points);
        if (key == UsdGeomTokens->normals) return VtValue(p.normals);
        return VtValue();
    }
    if (p.renderMode != 2) return VtValue();
    if (key == UsdGeomTokens->points) return VtValue(p.points);
    if (key == UsdGeomTokens->widths) return VtValue(p.widths);
    if (key == HdTokens->displayColor) return VtValue(p.colors);
    if (key == PrimvarTokenId) return VtValue(p.fiberIds);
    if (key == PrimvarTokenGroomHairLength || key == PrimvarTokenHairLength) return VtValue(p.fiberLengths);
    if (key == PrimvarTokenRefPose) return VtValue(p.refPoints);
    if (key == PrimvarTokenNormals) return VtValue(p.normals);
    if (key == PrimvarTokenLocalDensity) return VtValue(p.localDensity);
    if (key == PrimvarTokenLocalDensityGrad) return VtValue(p.localDensityGradient);
    (void)prim;
    return VtValue();
}

size_t BraidPrimAdapter::SamplePrimvar(UsdPrim const& usdPrim, SdfPath const& cachePath, TfToken const& key,
                                       UsdTimeCode time, size_t maxNumSamples, float* sampleTimes,
                                       VtValue* sampleValues, VtIntArray* sampleIndices) {
    unsigned kind = 0;
    CacheEntry* e = lookup(cachePath, kind);
    if (!e || maxNumSamples == 0) return 0;
    if (kind <= Kind::DebrisPrototypeLast) {
        return forwardToPrototype(*e, kind, size_t(0), [&](UsdImagingPrimAdapter& a, UsdPrim const& proto) {
            return a.SamplePrimvar(proto, cachePath, key, time, maxNumSamples, sampleTimes, sampleValues,
                                   sampleIndices);
        });
    }
    switch (kind) {
        case Kind::DebrisInstancer:
            return key == HdInstancerTokens->instanceTransform
                       ? e->animCache.copyDebrisSamples(e->procedural, time, maxNumSamples, sampleTimes,
                                                        sampleValues)
                       : 0;
        case Kind::BraidRprim:
            return e->animCache.copyPrimvarSamples(key, e->procedural, time, maxNumSamples, sampleTimes,
                                                   sampleValues);
        case Kind::RootInstancer:
            if (key != HdInstancerTokens->instanceTransform) return 0;
            sampleTimes[0] = 0.0f;
            sampleValues[0] = VtValue(VtArray<GfMatrix4d>(1, GfMatrix4d(1.0)));
            return 1;
        default:
            (void)usdPrim;
            return 0;
    }
}

size_t BraidPrimAdapter::SampleTransform(UsdPrim const& prim, SdfPath const& cachePath, UsdTimeCode time,
                                         size_t maxNumSamples, float* sampleTimes, GfMatrix4d* sampleValues) {
    unsigned kind = 0;
    CacheEntry* e = lookup(cachePath, kind);
    if (!e || maxNumSamples == 0) return 0;
    if (kind <= Kind::DebrisPrototypeLast) {
        UsdPrim proto;
        const UsdImagingPrimAdapterSharedPtr a = prototypeAdapter(*e, kind, proto);
        return a ? a->SampleTransform(proto, cachePath, time, maxNumSamples, sampleTimes, sampleValues)
                 : identitySample(maxNumSamples, sampleTimes, sampleValues);
    }
    if (kind == Kind::DebrisInstancer || kind == Kind::BraidRprim)
        return e->animCache.copyXformSamples(e->procedural, time, maxNumSamples, sampleTimes, sampleValues);
    (void)prim;
    return identitySample(maxNumSamples, sampleTimes, sampleValues);
}

size_t BraidPrimAdapter::SampleInstancerTransform(UsdPrim const& instancerPrim, SdfPath const& instancerPath,
                                                  UsdTimeCode time, size_t maxNumSamples, float* sampleTimes,
                                                  GfMatrix4d* sampleValues) {
    return SampleTransform(instancerPrim, instancerPath, time, maxNumSamples, sampleTimes, sampleValues);
}

GfMatrix4d BraidPrimAdapter::GetInstancerTransform(UsdPrim const&, SdfPath const&, UsdTimeCode) const {
    return GfMatrix4d(1.0);
}

GfMatrix4d BraidPrimAdapter::GetTransform(UsdPrim const& prim, SdfPath const& cachePath, UsdTimeCode time,
                                          bool) const {
    unsigned kind = 0;
    const CacheEntry* e = lookup(cachePath, kind);
    if (!e) return GfMatrix4d(1.0);
    if (kind <= Kind::DebrisPrototypeLast) {
        return forwardToPrototype(*e, kind, GfMatrix4d(1.0),
                                  [&](UsdImagingPrimAdapter& a, UsdPrim const& proto) {
                                      return a.GetTransform(proto, cachePath, time, false);
                                  });
    }
    if (kind == Kind::DebrisInstancer || kind == Kind::BraidRprim) return e->procedural.worldXform;
    (void)prim;
    return GfMatrix4d(1.0);
}

GfRange3d BraidPrimAdapter::GetExtent(UsdPrim const&, SdfPath const& cachePath, UsdTimeCode time) const {
    unsigned kind = 0;
    const CacheEntry* e = lookup(cachePath, kind);
    if (!e) return emptyRange();
    if (kind <= Kind::DebrisPrototypeLast) {
        return forwardToPrototype(*e, kind, emptyRange(),
                                  [&](UsdImagingPrimAdapter& a, UsdPrim const& proto) {
                                      return a.GetExtent(proto, cachePath, time);
                                  });
    }
    if (kind == Kind::BraidRprim) return e->procedural.curvesQuery.getBoundingBox(time);
    return emptyRange();
}

bool BraidPrimAdapter::GetVisible(UsdPrim const& prim, SdfPath const& cachePath, UsdTimeCode time) const {
    unsigned kind = 0;
    const CacheEntry* e = lookup(cachePath, kind);
    if (!e) return false;
    if (kind <= Kind::DebrisPrototypeLast) {
        return forwardToPrototype(*e, kind, false, [&](UsdImagingPrimAdapter& a, UsdPrim const& proto) {
            return a.GetVisible(proto, cachePath, time);
        });
    }
    return kind == Kind::BraidRprim && BaseAdapter::GetVisible(prim, cachePath, time);
}

TfToken BraidPrimAdapter::GetPurpose(UsdPrim const& prim, SdfPath const& cachePath,
                                     TfToken const& instanceInheritablePurpose) const {
    unsigned kind = 0;
    const CacheEntry* e = lookup(cachePath, kind);
    if (!e) return TfToken();
    if (kind <= Kind::DebrisPrototypeLast) {
        return forwardToPrototype(*e, kind, TfToken(), [&](UsdImagingPrimAdapter& a, UsdPrim const& proto) {
            return a.GetPurpose(proto, cachePath, instanceInheritablePurpose);
        });
    }
    if (kind == Kind::WindMotionDependency || kind == Kind::DeformerDependency) return TfToken();
    return BaseAdapter::GetPurpose(prim, cachePath, instanceInheritablePurpose);
}

SdfPath BraidPrimAdapter::GetMaterialId(UsdPrim const& prim, SdfPath const& cachePath,
                                        UsdTimeCode time) const {
    unsigned kind = 0;
    const CacheEntry* e = lookup(cachePath, kind);
    if (!e) return SdfPath();
    if (kind <= Kind::DebrisPrototypeLast) {
        return forwardToPrototype(*e, kind, SdfPath(), [&](UsdImagingPrimAdapter& a, UsdPrim const& proto) {
            return a.GetMaterialId(proto, cachePath, time);
        });
    }
    return kind == Kind::BraidRprim ? GetMaterialUsdPath(prim) : SdfPath();
}

}  // namespace orvo::trelix::usd
