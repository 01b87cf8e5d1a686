// The native-instance adapter: one Hydra instancer per prototype, the prototype's prims populated
// under it, and the scene paths of their instances.
#include "pxr/usdImaging/usdImaging/instanceAdapter.h"

#include "pxr/imaging/hd/changeTracker.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usdImaging/usdImaging/indexProxy.h"
#include "pxr/usdImaging/usdImaging/instancerContext.h"

#include <algorithm>
#include <string>

// Folds native instances that share a prototype into one Hydra instancer. Populate looks up the
// prim's prototype in _instancers: the first instance adds an entry, inserts the instancer and
// walks the prototype's prims into the index, while later ones add their path and dirty the
// instance index. GetInstancerId, GetScenePrimPath and _RemovePrim answer from the same entries,
// so they find nothing for a path until Populate has run for it.
PXR_NAMESPACE_OPEN_SCOPE

UsdImagingInstanceAdapter::~UsdImagingInstanceAdapter() = default;

bool UsdImagingInstanceAdapter::ShouldCullChildren() const { return true; }
bool UsdImagingInstanceAdapter::IsInstancerAdapter() const { return true; }

// Walks depth first. A prim with no adapter, or with one that is not supported, is still descended
// into, because prims that can be drawn may lie below it.
void UsdImagingInstanceAdapter::_PopulatePrototypeSubtree(UsdPrim const &prim, UsdImagingIndexProxy *index,
                                                          UsdImagingInstancerContext const &ctx,
                                                          _InstancerData *data) {
    for (const TfToken &name : prim.GetAllChildrenNames()) {
        const UsdPrim child = prim.GetChild(name);
        if (!child || UsdImagingPrimAdapter::ShouldCullSubtree(child))
            continue;
        const UsdImagingPrimAdapterSharedPtr &adapter = _GetPrimAdapter(child, true);
        if (adapter && adapter->IsSupported(index)) {
            // The copy keeps childName out of ctx, which siblings and deeper prims share. For
            // instancer /World/A and child Mesh, UsdImagingGprimAdapter::_ResolveCachePath turns
            // this context into /World/A.proto_Mesh.
            UsdImagingInstancerContext childCtx = ctx;
            childCtx.childName = TfToken("proto_" + child.GetName().GetString());
            const SdfPath cachePath = adapter->Populate(child, index, &childCtx);
            if (!cachePath.IsEmpty())
                data->populated.emplace_back(cachePath, child.GetPath());
            if (adapter->ShouldCullChildren())
                continue;
        }
        _PopulatePrototypeSubtree(child, index, ctx, data);
    }
}

SdfPath UsdImagingInstanceAdapter::Populate(UsdPrim const &prim, UsdImagingIndexProxy *index,
                                            UsdImagingInstancerContext const *instancerContext) {
    const UsdPrim prototype = prim.GetPrototype();
    // A prim that is not an instance has no prototype; the empty path reports that nothing was
    // populated.
    if (!prototype)
        return SdfPath();
    for (_InstancerData &data : _instancers)
        if (data.prototypePath == prototype.GetPath()) {
            // Populating an instance again must not list it twice, since its position in instances
            // is the index that GetScenePrimPath takes.
            if (std::find(data.instances.begin(), data.instances.end(), prim.GetPath()) == data.instances.end())
                data.instances.push_back(prim.GetPath());
            index->MarkInstancerDirty(data.instancerPath, HdChangeTracker::DirtyInstanceIndex);
            return data.instancerPath;
        }
    const SdfPath parentInstancerPath = instancerContext ? instancerContext->instancerCachePath : SdfPath();
    // The first instance gets index 0 and its path also names the instancer. The parent path stays
    // empty when no instancer context is passed in.
    _instancers.push_back({prim.GetPath(), prototype.GetPath(), parentInstancerPath, {prim.GetPath()}, {}});
    const SdfPath instancerPath = prim.GetPath();
    index->InsertInstancer(instancerPath, prim, shared_from_this());
    UsdImagingInstancerContext ctx;
    ctx.instancerCachePath = instancerPath;
    ctx.instancerAdapter = shared_from_this();
    _PopulatePrototypeSubtree(prototype, index, ctx, &_instancers.back());
    return instancerPath;
}

// The parent is the instancer that was current when the entry was made; an unknown path and an
// instancer without a parent both give the empty path.
SdfPath UsdImagingInstanceAdapter::GetInstancerId(UsdPrim const &, SdfPath const &cachePath) const {
    for (const _InstancerData &data : _instancers)
        if (data.instancerPath == cachePath)
            return data.parentInstancerPath;
    return SdfPath();
}

void UsdImagingInstanceAdapter::TrackVariability(UsdPrim const &, SdfPath const &, HdDirtyBits *,
                                                 UsdImagingInstancerContext const *) const {}

void UsdImagingInstanceAdapter::UpdateForTime(UsdPrim const &, SdfPath const &, UsdTimeCode, HdDirtyBits,
                                              UsdImagingInstancerContext const *) const {}

HdDirtyBits UsdImagingInstanceAdapter::ProcessPropertyChange(UsdPrim const &, SdfPath const &, TfToken const &) {
    return HdChangeTracker::Clean;
}

void UsdImagingInstanceAdapter::MarkDirty(UsdPrim const &, SdfPath const &cachePath, HdDirtyBits dirty,
                                          UsdImagingIndexProxy *index) {
    index->MarkInstancerDirty(cachePath, dirty);
}

// Maps a populated path back to its prototype prim, then swaps the prototype's path for that of
// the chosen instance. With /World/A.proto_Mesh recorded for /__Prototype_1/Mesh and /World/B at
// index 1, index 1 gives /World/B/Mesh.
SdfPath UsdImagingInstanceAdapter::GetScenePrimPath(SdfPath const &cachePath, int instanceIndex,
                                                    HdInstancerContext *instancerCtx) const {
    for (const _InstancerData &data : _instancers) {
        // The prototype prim a populated path stands for; else the path's own prim.
        SdfPath usdPath = cachePath.GetAbsoluteRootOrPrimPath();
        for (const auto &p : data.populated)
            if (p.first == cachePath)
                usdPath = p.second;
        if (!usdPath.HasPrefix(data.prototypePath))
            continue;
        // The negative test has to come first, as the cast would turn a negative index into a huge
        // one. The context is left untouched on this exit.
        if (instanceIndex < 0 || size_t(instanceIndex) >= data.instances.size())
            return SdfPath();
        if (instancerCtx)
            instancerCtx->emplace_back(data.instancerPath, instanceIndex);
        return usdPath.ReplacePrefix(data.prototypePath, data.instances[size_t(instanceIndex)]);
    }
    return SdfPath();
}

void UsdImagingInstanceAdapter::_RemovePrim(SdfPath const &cachePath, UsdImagingIndexProxy *index) {
    for (auto it = _instancers.begin(); it != _instancers.end(); ++it)
        if (it->instancerPath == cachePath) {
            index->RemoveInstancer(cachePath);
            _instancers.erase(it);
            // Leaves at once, because the erase has invalidated the iterator.
            return;
        }
}

PXR_NAMESPACE_CLOSE_SCOPE
