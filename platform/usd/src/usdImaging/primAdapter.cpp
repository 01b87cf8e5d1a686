// The base adapter's operations: neutral answers where an adapter images nothing of its own,
// attribute reads and transforms where UsdImaging reads the prim itself, and the helpers that
// reach the delegate.
#include "pxr/usdImaging/usdImaging/primAdapter.h"
#include "pxr/usdImaging/usdImaging/delegate.h"
#include "pxr/usdImaging/usdImaging/gprimAdapter.h"
#include "pxr/usdImaging/usdImaging/indexProxy.h"
#include "pxr/usdImaging/usdImaging/instancerContext.h"

#include "pxr/base/tf/registryManager.h"
#include "pxr/imaging/hd/tokens.h"
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/sdf/valueTypeName.h"
#include "pxr/usd/usd/attribute.h"
#include "pxr/usd/usd/relationship.h"
#include "pxr/usd/usd/stage.h"
#include "pxr/usd/usdGeom/imageable.h"
#include "pxr/usd/usdGeom/primvar.h"
#include "pxr/usd/usdGeom/tokens.h"

#include <algorithm>

// Supplies the behaviour an adapter falls back on: identity transforms, empty values and no-op
// dirtying where there is nothing to image, and direct reads of the prim for visibility, purpose,
// transform, material binding and attribute values. The Sample methods wrap the matching
// single-value getter and yield at most one sample. Lookups of prims, adapters and renderer
// properties go through the delegate given to SetDelegate, and return empty answers while it is
// null. Primvar descriptors are built from the USD interpolation and role and merged by name, and
// the gprim adapter's cache paths are derived from the instancer context.
PXR_NAMESPACE_OPEN_SCOPE

TF_REGISTRY_FUNCTION(TfType) {
    TfType::Define<UsdImagingPrimAdapter>();
    // Naming the base lets TfType queries treat the gprim adapter as a prim adapter.
    TfType::Define<UsdImagingGprimAdapter, TfType::Bases<UsdImagingPrimAdapter>>();
}

UsdImagingPrimAdapter::~UsdImagingPrimAdapter() = default;

// Culls typed prims that are not imageable. A prim without a type is kept, since it may merely
// group imageable prims below it.
bool UsdImagingPrimAdapter::ShouldCullSubtree(UsdPrim const &prim) {
    return !prim.IsA<UsdGeomImageable>() && !prim.GetTypeName().IsEmpty();
}

bool UsdImagingPrimAdapter::ShouldCullChildren() const { return false; }
bool UsdImagingPrimAdapter::ShouldIgnoreNativeInstanceSubtrees() const { return false; }
bool UsdImagingPrimAdapter::IsInstancerAdapter() const { return false; }
bool UsdImagingPrimAdapter::CanPopulateUsdInstance() const { return false; }

HdDirtyBits UsdImagingPrimAdapter::ProcessPrimChange(UsdPrim const &, SdfPath const &, TfTokenVector const &) {
    return HdChangeTracker::Clean;
}

// The old entry must go before the prim is populated again. Repopulate takes a prim path, so a
// property suffix is dropped: /World/A.proto_Mesh repopulates /World/A.
void UsdImagingPrimAdapter::ProcessPrimResync(SdfPath const &cachePath, UsdImagingIndexProxy *index) {
    _RemovePrim(cachePath, index);
    index->Repopulate(cachePath.GetAbsoluteRootOrPrimPath());
}

void UsdImagingPrimAdapter::ProcessPrimRemoval(SdfPath const &cachePath, UsdImagingIndexProxy *index) {
    _RemovePrim(cachePath, index);
}

void UsdImagingPrimAdapter::MarkRefineLevelDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) {}
void UsdImagingPrimAdapter::MarkReprDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) {}
void UsdImagingPrimAdapter::MarkCullStyleDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) {}
void UsdImagingPrimAdapter::MarkRenderTagDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) {}
void UsdImagingPrimAdapter::MarkTransformDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) {}
void UsdImagingPrimAdapter::MarkVisibilityDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) {}
void UsdImagingPrimAdapter::MarkMaterialDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) {}
void UsdImagingPrimAdapter::MarkLightParamsDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) {}
void UsdImagingPrimAdapter::MarkWindowPolicyDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) {}

void UsdImagingPrimAdapter::InvokeComputation(SdfPath const &, HdExtComputationContext *) {}

std::vector<VtArray<TfToken>> UsdImagingPrimAdapter::GetInstanceCategories(UsdPrim const &) { return {}; }

GfMatrix4d UsdImagingPrimAdapter::GetInstancerTransform(UsdPrim const &, SdfPath const &, UsdTimeCode) const {
    return GfMatrix4d(1.0);
}

// Reports the transform as constant, with a single sample at time offset 0. With no room for a
// sample the arrays are not touched, so they may then be null.
size_t UsdImagingPrimAdapter::SampleInstancerTransform(UsdPrim const &instancerPrim, SdfPath const &instancerPath,
                                                       UsdTimeCode time, size_t maxNumSamples, float *sampleTimes,
                                                       GfMatrix4d *sampleValues) {
    if (maxNumSamples == 0)
        return 0;
    sampleTimes[0] = 0.0f;
    sampleValues[0] = GetInstancerTransform(instancerPrim, instancerPath, time);
    return 1;
}

SdfPath UsdImagingPrimAdapter::GetInstancerId(UsdPrim const &, SdfPath const &) const { return SdfPath(); }

SdfPathVector UsdImagingPrimAdapter::GetInstancerPrototypes(UsdPrim const &, SdfPath const &) const {
    return SdfPathVector();
}

// One sample at offset 0, like the transform samplers, but an empty value counts as zero samples.
// The first slots have been written by then, so callers must go by the returned count.
size_t UsdImagingPrimAdapter::SamplePrimvar(UsdPrim const &usdPrim, SdfPath const &cachePath, TfToken const &key,
                                            UsdTimeCode time, size_t maxNumSamples, float *sampleTimes,
                                            VtValue *sampleValues, VtIntArray *sampleIndices) {
    if (maxNumSamples == 0)
        return 0;
    sampleTimes[0] = 0.0f;
    sampleValues[0] = Get(usdPrim, cachePath, key, time, sampleIndices);
    return sampleValues[0].IsEmpty() ? 0 : 1;
}

PxOsdSubdivTags UsdImagingPrimAdapter::GetSubdivTags(UsdPrim const &, SdfPath const &, UsdTimeCode) const {
    return PxOsdSubdivTags();
}

GfMatrix4d UsdImagingPrimAdapter::GetRelativeInstancerTransform(SdfPath const &, SdfPath const &, UsdTimeCode) const {
    return GfMatrix4d(1.0);
}

// Drops any property part, which leaves the prim itself; the instance index and the context play
// no part here.
SdfPath UsdImagingPrimAdapter::GetScenePrimPath(SdfPath const &cachePath, int, HdInstancerContext *) const {
    return cachePath.GetAbsoluteRootOrPrimPath();
}

bool UsdImagingPrimAdapter::PopulateSelection(HdSelection::HighlightMode const &highlightMode,
                                              SdfPath const &cachePath, UsdPrim const &, int const,
                                              VtIntArray const &parentInstanceIndices,
                                              HdSelectionSharedPtr const &result) const {
    // Without parent indices the whole rprim is highlighted; with them, just the listed instances
    // of it.
    if (parentInstanceIndices.empty())
        result->AddRprim(highlightMode, cachePath);
    else
        result->AddInstance(highlightMode, cachePath, parentInstanceIndices);
    return true;
}

HdVolumeFieldDescriptorVector UsdImagingPrimAdapter::GetVolumeFieldDescriptors(UsdPrim const &, SdfPath const &,
                                                                               UsdTimeCode) const {
    return {};
}

// Visibility is inherited: an "invisible" opinion on the prim or an ancestor hides it.
bool UsdImagingPrimAdapter::GetVisible(UsdPrim const &prim, SdfPath const &, UsdTimeCode time) const {
    // The walk ends at the first prim found invisible, or below the pseudo-root. Any value other
    // than invisible passes the question on to the parent, so a visible child cannot override a
    // hidden ancestor.
    for (UsdPrim p = prim; p && !p.GetPath().IsAbsoluteRootPath(); p = p.GetParent()) {
        TfToken vis;
        UsdAttribute attr = p.GetAttribute(UsdGeomTokens->visibility);
        if (attr && attr.Get(&vis, time) && vis == UsdGeomTokens->invisible)
            return false;
    }
    return true;
}

// Tries three sources in order: the nearest authored purpose on the prim or its ancestors, the
// purpose handed down from the instance, then the prim's own attribute. GetInheritablePurpose also
// returns empty for an authored default, so with an instance purpose of render such a prim still
// resolves to render.
TfToken UsdImagingPrimAdapter::GetPurpose(UsdPrim const &prim, SdfPath const &,
                                          TfToken const &instanceInheritablePurpose) const {
    const TfToken inherited = GetInheritablePurpose(prim);
    if (!inherited.IsEmpty())
        return inherited;
    if (!instanceInheritablePurpose.IsEmpty())
        return instanceInheritablePurpose;
    TfToken own;
    UsdAttribute attr = prim.GetAttribute(UsdGeomTokens->purpose);
    // The conditional applies to the whole && chain: own is returned if it was read and is not
    // empty, otherwise the default purpose. Unlike the inherited lookup, this read accepts a
    // schema fallback.
    return attr && attr.Get(&own) && !own.IsEmpty() ? own : UsdGeomTokens->default_;
}

// The full local-to-world matrix, ancestors included, at the given time. A prim that is not
// imageable gets the identity, and the trailing flag is ignored.
GfMatrix4d UsdImagingPrimAdapter::GetTransform(UsdPrim const &prim, SdfPath const &, UsdTimeCode time, bool) const {
    const UsdGeomImageable imageable(prim);
    return imageable ? imageable.ComputeLocalToWorldTransform(time) : GfMatrix4d(1.0);
}

// One sample at offset 0 taken from GetTransform, so motion within the frame is not reported.
size_t UsdImagingPrimAdapter::SampleTransform(UsdPrim const &prim, SdfPath const &cachePath, UsdTimeCode time,
                                              size_t maxNumSamples, float *sampleTimes, GfMatrix4d *sampleValues) {
    if (maxNumSamples == 0)
        return 0;
    sampleTimes[0] = 0.0f;
    sampleValues[0] = GetTransform(prim, cachePath, time);
    return 1;
}

VtValue UsdImagingPrimAdapter::Get(UsdPrim const &prim, SdfPath const &, TfToken const &key, UsdTimeCode time,
                                   VtIntArray *outIndices) const {
    // The value comes back without indices, and clearing keeps a caller's earlier contents from
    // being taken for them.
    if (outIndices)
        outIndices->clear();
    VtValue value;
    // A missing attribute, or one without a value, leaves value empty, which SamplePrimvar turns
    // into zero samples.
    if (UsdAttribute attr = prim.GetAttribute(key))
        attr.Get(&value, time);
    return value;
}

HdCullStyle UsdImagingPrimAdapter::GetCullStyle(UsdPrim const &, SdfPath const &, UsdTimeCode) const {
    return HdCullStyleDontCare;
}

VtValue UsdImagingPrimAdapter::GetTopology(UsdPrim const &, SdfPath const &, UsdTimeCode) const { return VtValue(); }
GfRange3d UsdImagingPrimAdapter::GetExtent(UsdPrim const &, SdfPath const &, UsdTimeCode) const { return GfRange3d(); }
bool UsdImagingPrimAdapter::GetDoubleSided(UsdPrim const &, SdfPath const &, UsdTimeCode) const { return false; }
SdfPath UsdImagingPrimAdapter::GetMaterialId(UsdPrim const &, SdfPath const &, UsdTimeCode) const { return SdfPath(); }
VtValue UsdImagingPrimAdapter::GetMaterialResource(UsdPrim const &, SdfPath const &, UsdTimeCode) const {
    return VtValue();
}

const TfTokenVector &UsdImagingPrimAdapter::GetExtComputationSceneInputNames(SdfPath const &) const {
    // The method returns a reference, so the empty list must outlive the call.
    static const TfTokenVector empty;
    return empty;
}

HdExtComputationInputDescriptorVector
UsdImagingPrimAdapter::GetExtComputationInputs(UsdPrim const &, SdfPath const &, const UsdImagingInstancerContext *) const {
    return HdExtComputationInputDescriptorVector();
}

HdExtComputationOutputDescriptorVector
UsdImagingPrimAdapter::GetExtComputationOutputs(UsdPrim const &, SdfPath const &, const UsdImagingInstancerContext *) const {
    return HdExtComputationOutputDescriptorVector();
}

HdExtComputationPrimvarDescriptorVector
UsdImagingPrimAdapter::GetExtComputationPrimvars(UsdPrim const &, SdfPath const &, HdInterpolation,
                                                 const UsdImagingInstancerContext *) const {
    return HdExtComputationPrimvarDescriptorVector();
}

VtValue UsdImagingPrimAdapter::GetExtComputationInput(UsdPrim const &, SdfPath const &, TfToken const &, UsdTimeCode,
                                                      const UsdImagingInstancerContext *) const {
    return VtValue();
}

// Takes its single value from GetExtComputationInput. Unlike SamplePrimvar it does not test the
// value, so an empty one still counts as a sample.
size_t UsdImagingPrimAdapter::SampleExtComputationInput(UsdPrim const &prim, SdfPath const &cachePath,
                                                        TfToken const &name, UsdTimeCode time,
                                                        const UsdImagingInstancerContext *instancerContext,
                                                        size_t maxSampleCount, float *sampleTimes,
                                                        VtValue *sampleValues) {
    if (maxSampleCount == 0)
        return 0;
    sampleTimes[0] = 0.0f;
    sampleValues[0] = GetExtComputationInput(prim, cachePath, name, time, instancerContext);
    return 1;
}

std::string UsdImagingPrimAdapter::GetExtComputationKernel(UsdPrim const &, SdfPath const &,
                                                           const UsdImagingInstancerContext *) const {
    return std::string();
}

VtValue UsdImagingPrimAdapter::GetInstanceIndices(UsdPrim const &, SdfPath const &, SdfPath const &,
                                                  UsdTimeCode) const {
    return VtValue();
}

bool UsdImagingPrimAdapter::IsSupported(UsdImagingIndexProxy const *) const { return true; }

// Keeps the pointer that the lookup helpers below go through; each of them tests it for null
// first.
void UsdImagingPrimAdapter::SetDelegate(UsdImagingDelegate *delegate) { _delegate = delegate; }

// Child prims of an instancer are named as properties of its path, as in /World/A.proto_Mesh, so
// being a property path is what marks a child.
bool UsdImagingPrimAdapter::IsChildPath(SdfPath const &path) const { return path.IsPropertyPath(); }

// The nearest binding wins, searching from the prim upwards. A relationship with no targets does
// not stop the search, and where several targets exist the first is used.
SdfPath UsdImagingPrimAdapter::GetMaterialUsdPath(UsdPrim const &prim) const {
    static const TfToken binding("material:binding");
    for (UsdPrim p = prim; p && !p.GetPath().IsAbsoluteRootPath(); p = p.GetParent()) {
        SdfPathVector targets;
        UsdRelationship rel = p.GetRelationship(binding);
        if (rel && rel.GetTargets(&targets) && !targets.empty())
            return targets.front();
    }
    return SdfPath();
}

TfToken UsdImagingPrimAdapter::GetModelDrawMode(UsdPrim const &) { return UsdGeomTokens->default_; }

// The nearest authored purpose decides, even when it is default, which is reported as the empty
// token. With nothing authored on a mesh, default on its parent and render above that, the result
// is empty and not render.
TfToken UsdImagingPrimAdapter::GetInheritablePurpose(UsdPrim const &prim) const {
    for (UsdPrim p = prim; p && !p.GetPath().IsAbsoluteRootPath(); p = p.GetParent()) {
        TfToken purpose;
        UsdAttribute attr = p.GetAttribute(UsdGeomTokens->purpose);
        // The authored test is essential: purpose has a schema fallback, so a plain Get would
        // succeed on an imageable prim with no opinion and end the walk there.
        if (attr && attr.HasAuthoredValue() && attr.Get(&purpose))
            return purpose == UsdGeomTokens->default_ ? TfToken() : purpose;
    }
    return TfToken();
}

// The cache is a member of the delegate, so the pointer is valid no longer than the delegate is;
// callers must expect null.
UsdImagingPrimvarDescCache *UsdImagingPrimAdapter::_GetPrimvarDescCache() const {
    return _delegate ? &_delegate->_primvarDescCache : nullptr;
}

// Gives an invalid prim when there is no delegate, no stage or nothing at the path, so one
// validity test by the caller covers all three.
UsdPrim UsdImagingPrimAdapter::_GetPrim(SdfPath const &usdPath) const {
    return _delegate && _delegate->_stage ? _delegate->_stage->GetPrimAtPath(usdPath) : UsdPrim();
}

const UsdImagingPrimAdapterSharedPtr &UsdImagingPrimAdapter::_GetPrimAdapter(UsdPrim const &prim, bool) const {
    // A reference is returned, so the null result needs an object with static lifetime behind it.
    static const UsdImagingPrimAdapterSharedPtr none;
    return _delegate ? _delegate->_AdapterLookup(prim) : none;
}

// Keeps descriptors unique by name. A later one replaces the earlier in place, which preserves its
// position, and a new name goes to the end.
void UsdImagingPrimAdapter::_MergePrimvar(HdPrimvarDescriptorVector *vec, TfToken const &name, HdInterpolation interp,
                                          TfToken const &role, bool indexed) const {
    const HdPrimvarDescriptor desc(name, interp, role, indexed);
    for (HdPrimvarDescriptor &d : *vec)
        if (d.name == name) {
            d = desc;
            return;
        }
    vec->push_back(desc);
}

namespace {

HdInterpolation InterpolationOf(TfToken const &interp) {
    if (interp == UsdGeomTokens->uniform)
        return HdInterpolationUniform;
    if (interp == UsdGeomTokens->varying)
        return HdInterpolationVarying;
    if (interp == UsdGeomTokens->vertex)
        return HdInterpolationVertex;
    if (interp == UsdGeomTokens->faceVarying)
        return HdInterpolationFaceVarying;
    // Constant is both the answer for the constant token and the fallback for a token not
    // recognised above.
    return HdInterpolationConstant;
}

// Hydra's role of a USD value role; none for the roles Hydra has no name for.
TfToken HdRoleOf(TfToken const &usdRole) {
    // A color3f primvar carries the Color role and maps to Hydra's color, while a plain float
    // carries no role and falls through to the empty token.
    if (usdRole == SdfValueRoleNames->Point)
        return HdPrimvarRoleTokens->point;
    if (usdRole == SdfValueRoleNames->Normal)
        return HdPrimvarRoleTokens->normal;
    if (usdRole == SdfValueRoleNames->Vector)
        return HdPrimvarRoleTokens->vector;
    if (usdRole == SdfValueRoleNames->Color)
        return HdPrimvarRoleTokens->color;
    if (usdRole == SdfValueRoleNames->TextureCoordinate)
        return HdPrimvarRoleTokens->textureCoordinate;
    return TfToken();
}

}  // namespace

// An interpolation given by the caller takes precedence over the one on the primvar. The role
// comes from the primvar's type name, and neither the prim nor the time is consulted.
void UsdImagingPrimAdapter::_ComputeAndMergePrimvar(UsdPrim const &, UsdGeomPrimvar const &primvar, UsdTimeCode,
                                                    HdPrimvarDescriptorVector *primvarDescs,
                                                    HdInterpolation *interpOverride) const {
    const HdInterpolation interp = interpOverride ? *interpOverride : InterpolationOf(primvar.GetInterpolation());
    _MergePrimvar(primvarDescs, primvar.GetPrimvarName(), interp, HdRoleOf(primvar.GetTypeName().GetRole()));
}

// Without a delegate there is no renderer to ask, and the answer is that no filtering is needed.
bool UsdImagingPrimAdapter::_IsPrimvarFilteringNeeded() const {
    return _delegate && _delegate->GetRenderIndex().GetRenderDelegate()->IsPrimvarFilteringNeeded();
}

TfTokenVector UsdImagingPrimAdapter::_GetMaterialRenderContexts() const {
    return _delegate ? _delegate->GetRenderIndex().GetRenderDelegate()->GetMaterialRenderContexts() : TfTokenVector();
}

TfTokenVector UsdImagingPrimAdapter::_GetShaderSourceTypes() const {
    return _delegate ? _delegate->GetRenderIndex().GetRenderDelegate()->GetShaderSourceTypes() : TfTokenVector();
}

// Without a context the prim's own path is the cache path. Otherwise the instancer's path, if set,
// replaces it, and childName, if set, is appended as a property. So /__Prototype_1/Mesh with
// instancer /World/A and childName proto_Mesh becomes /World/A.proto_Mesh, which ties the prim to
// its instancer and not to its place in the prototype.
SdfPath UsdImagingGprimAdapter::_ResolveCachePath(SdfPath const &usdPath,
                                                  UsdImagingInstancerContext const *instancerContext) {
    SdfPath cachePath = usdPath;
    if (!instancerContext)
        return cachePath;
    if (!instancerContext->instancerCachePath.IsEmpty())
        cachePath = instancerContext->instancerCachePath;
    if (!instancerContext->childName.IsEmpty())
        cachePath = cachePath.AppendProperty(instancerContext->childName);
    return cachePath;
}

PXR_NAMESPACE_CLOSE_SCOPE
