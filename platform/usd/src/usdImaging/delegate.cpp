// The imaging delegate: population through the adapter registry, the index proxy's record of what
// adapters tell the render index, the adapter registry and the value cache of primvar descriptors.
#include "pxr/usdImaging/usdImaging/adapterRegistry.h"
#include "pxr/usdImaging/usdImaging/delegate.h"
#include "pxr/usdImaging/usdImaging/indexProxy.h"
#include "pxr/usdImaging/usdImaging/instanceAdapter.h"
#include "pxr/usdImaging/usdImaging/primvarDescCache.h"

#include "pxr/base/js/value.h"
#include "pxr/base/plug/plugin.h"
#include "pxr/base/plug/registry.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/usd/usd/stage.h"

#include <set>

PXR_NAMESPACE_OPEN_SCOPE

// --- value cache ---

HdPrimvarDescriptorVector &UsdImagingPrimvarDescCache::GetPrimvars(SdfPath const &path) const {
    std::lock_guard<std::mutex> lock(_mutex);
    // Looking up a path that is not there creates an empty entry, after which FindPrimvars
    // succeeds for it. Use FindPrimvars to ask without adding one.
    return _primvars[path];
}

bool UsdImagingPrimvarDescCache::FindPrimvars(SdfPath const &path, HdPrimvarDescriptorVector *value) const {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _primvars.find(path);
    if (it == _primvars.end())
        return false;
    // A null value asks only whether the entry exists; otherwise the caller gets a copy and the
    // entry stays.
    if (value)
        *value = it->second;
    return true;
}

bool UsdImagingPrimvarDescCache::ExtractPrimvars(SdfPath const &path, HdPrimvarDescriptorVector *value) {
    std::lock_guard<std::mutex> lock(_mutex);
    auto it = _primvars.find(path);
    if (it == _primvars.end())
        return false;
    // The descriptors are moved out and the entry is erased, so a second call for the same path
    // returns false. With a null value they are simply dropped.
    if (value)
        *value = std::move(it->second);
    _primvars.erase(it);
    return true;
}

void UsdImagingPrimvarDescCache::Clear(SdfPath const &path) {
    std::lock_guard<std::mutex> lock(_mutex);
    _primvars.erase(path);
}

// --- adapter registry ---

UsdImagingAdapterRegistry &UsdImagingAdapterRegistry::GetInstance() {
    // Allocated once and not destroyed, so the reference stays valid even while other statics are
    // torn down at exit.
    static UsdImagingAdapterRegistry *r = new UsdImagingAdapterRegistry;
    return *r;
}

// Reads again whenever plug-ins were added: every type derived from UsdImagingPrimAdapter whose
// plug-in metadata names a "primTypeName".
void UsdImagingAdapterRegistry::_Refresh() {
    PlugRegistry &plug = PlugRegistry::GetInstance();
    const size_t plugins = plug.GetAllPlugins().size();
    if (plugins == _pluginsSeen)
        return;
    _pluginsSeen = plugins;
    std::set<TfType> types;
    PlugRegistry::GetAllDerivedTypes(TfType::Find<UsdImagingPrimAdapter>(), &types);
    for (const TfType &t : types) {
        // The metadata can be read without loading the plug-in's library. Since emplace does not
        // overwrite, the first type found for a prim type name keeps it, also across later
        // refreshes.
        const JsValue name = plug.GetDataFromPluginMetaData(t, "primTypeName");
        if (name.IsString() && !name.GetString().empty())
            _typeMap.emplace(TfToken(name.GetString()), t);
    }
}

// Answers from metadata only; ConstructAdapter can still fail for a key that is reported here, for
// instance when the type has no factory.
bool UsdImagingAdapterRegistry::HasAdapter(TfToken const &adapterKey) {
    std::lock_guard<std::mutex> lock(_mutex);
    _Refresh();
    return _typeMap.count(adapterKey) != 0;
}

UsdImagingPrimAdapterSharedPtr UsdImagingAdapterRegistry::ConstructAdapter(TfToken const &adapterKey) {
    TfType type;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _Refresh();
        auto it = _typeMap.find(adapterKey);
        if (it == _typeMap.end())
            return UsdImagingPrimAdapterSharedPtr();
        // Only the type is taken out under the lock. Loading a plug-in runs its code, and _mutex
        // is not recursive, so a call back into the registry from there would block if the lock
        // were still held.
        type = it->second;
    }
    UsdImagingPrimAdapterFactoryBase *factory = type.GetFactory<UsdImagingPrimAdapterFactoryBase>();
    // The factory is registered by the plug-in's own code, so it can be absent until the library
    // is loaded; hence the second lookup after Load.
    if (!factory) {
        if (PlugPluginPtr plugin = PlugRegistry::GetInstance().GetPluginForType(type))
            plugin->Load();
        factory = type.GetFactory<UsdImagingPrimAdapterFactoryBase>();
    }
    if (!factory) {
        TF_CODING_ERROR("No prim adapter factory for type '%s'", type.GetTypeName().c_str());
        return UsdImagingPrimAdapterSharedPtr();
    }
    UsdImagingPrimAdapterSharedPtr adapter = factory->New();
    if (!adapter)
        TF_CODING_ERROR("Prim adapter factory for type '%s' made nothing", type.GetTypeName().c_str());
    return adapter;
}

// --- index proxy ---

void UsdImagingDelegate::_InsertPrim(TfToken const &primType, SdfPath const &cachePath, UsdPrim const &usdPrim,
                                     UsdImagingPrimAdapterSharedPtr const &adapter, char const *call) {
    // A prim inserted again at a path answers for the earlier insertion first.
    _ResolveInstancerIds(cachePath);
    // Overwrites the entry of an earlier insertion, including its adapter and prim. That is why
    // the pending record of the path has to be resolved before this line.
    _HdPrimInfo &info = _hdPrimInfoMap[cachePath];
    info.primType = primType;
    info.usdPrim = usdPrim;
    // Adapters may pass themselves in to stay responsible for the prim; with a null one, the
    // adapter for the prim's type takes over.
    info.adapter = adapter ? adapter : _AdapterLookup(usdPrim);
    info.dirtyBits = HdChangeTracker::AllDirty;
    _dependencies.emplace(usdPrim.GetPath(), cachePath);
    _ProxyCall record{call, cachePath, SdfPath(), primType, 0};
    // The instancer's id is not asked for yet. The record keeps an empty path in its place until
    // _ResolveInstancerIds fills it in.
    record.instancerPending = true;
    _Record(std::move(record));
}

void UsdImagingDelegate::_ResolveInstancerIds(SdfPath const &cachePath) {
    // An empty cachePath resolves all pending records, any other just those of that path.
    // GetInstancerId is called with _recordMutex held, so an adapter must not make a recorded
    // proxy call from inside it.
    std::lock_guard<std::mutex> lock(_recordMutex);
    for (_ProxyCall &c : _calls) {
        if (!c.instancerPending || (!cachePath.IsEmpty() && c.cachePath != cachePath))
            continue;
        // Cleared before the lookup, so a record is handled once even if the prim or its adapter
        // is gone; its id then stays empty.
        c.instancerPending = false;
        auto it = _hdPrimInfoMap.find(c.cachePath);
        if (it != _hdPrimInfoMap.end() && it->second.adapter)
            c.other = it->second.adapter->GetInstancerId(it->second.usdPrim, c.cachePath);
    }
}

void UsdImagingIndexProxy::InsertRprim(TfToken const &primType, SdfPath const &cachePath, UsdPrim const &usdPrim,
                                       UsdImagingPrimAdapterSharedPtr adapter) {
    _delegate->_InsertPrim(primType, cachePath, usdPrim, adapter, "InsertRprim");
}

void UsdImagingIndexProxy::InsertInstancer(SdfPath const &cachePath, UsdPrim const &usdPrim,
                                           UsdImagingPrimAdapterSharedPtr adapter) {
    _delegate->_InsertPrim(TfToken(), cachePath, usdPrim, adapter, "InsertInstancer");
}

void UsdImagingIndexProxy::AddDependency(SdfPath const &cachePath, UsdPrim const &usdPrim) {
    // Dependencies run from the USD prim's path to the cache path, so that a change on the stage
    // can be traced to the prims built from it.
    _delegate->_dependencies.emplace(usdPrim.GetPath(), cachePath);
    _delegate->_Record({"AddDependency", cachePath, usdPrim.GetPath(), TfToken(), 0});
}

void UsdImagingIndexProxy::MarkRprimDirty(SdfPath const &cachePath, HdDirtyBits dirtyBits) {
    auto it = _delegate->_hdPrimInfoMap.find(cachePath);
    // Bits add up over calls, and a path that was not inserted gets none. The call is recorded
    // either way.
    if (it != _delegate->_hdPrimInfoMap.end())
        it->second.dirtyBits |= dirtyBits;
    _delegate->_Record({"MarkRprimDirty", cachePath, SdfPath(), TfToken(), dirtyBits});
}

void UsdImagingIndexProxy::MarkInstancerDirty(SdfPath const &cachePath, HdDirtyBits dirtyBits) {
    auto it = _delegate->_hdPrimInfoMap.find(cachePath);
    if (it != _delegate->_hdPrimInfoMap.end())
        it->second.dirtyBits |= dirtyBits;
    _delegate->_Record({"MarkInstancerDirty", cachePath, SdfPath(), TfToken(), dirtyBits});
}

namespace {

template <class Map>
void EraseDependenciesOf(Map &deps, SdfPath const &cachePath) {
    for (auto it = deps.begin(); it != deps.end();)
        it = it->second == cachePath ? deps.erase(it) : std::next(it);
}

}  // namespace

void UsdImagingIndexProxy::RemoveRprim(SdfPath const &cachePath) {
    // Has to come before the erase: finding the instancer's id needs the adapter and prim stored
    // in the entry.
    _delegate->_ResolveInstancerIds(cachePath);
    _delegate->_hdPrimInfoMap.erase(cachePath);
    EraseDependenciesOf(_delegate->_dependencies, cachePath);
    _delegate->_primvarDescCache.Clear(cachePath);
    _delegate->_Record({"RemoveRprim", cachePath, SdfPath(), TfToken(), 0});
}

void UsdImagingIndexProxy::RemoveInstancer(SdfPath const &instancerPath) {
    // As in RemoveRprim, pending ids are resolved while the entry still exists.
    _delegate->_ResolveInstancerIds(instancerPath);
    _delegate->_hdPrimInfoMap.erase(instancerPath);
    EraseDependenciesOf(_delegate->_dependencies, instancerPath);
    _delegate->_Record({"RemoveInstancer", instancerPath, SdfPath(), TfToken(), 0});
}

void UsdImagingIndexProxy::Repopulate(SdfPath const &usdPath) {
    // Only queues the path; no prim is removed or populated during the call.
    _delegate->_repopulate.push_back(usdPath);
    _delegate->_Record({"Repopulate", usdPath, SdfPath(), TfToken(), 0});
}

UsdImagingPrimAdapterSharedPtr UsdImagingIndexProxy::GetMaterialAdapter(UsdPrim const &materialPrim) {
    return materialPrim ? _delegate->_AdapterLookup(materialPrim) : UsdImagingPrimAdapterSharedPtr();
}

// --- delegate ---

UsdImagingDelegate::UsdImagingDelegate(HdRenderIndex *parentIndex, SdfPath const &delegateID)
    : _renderIndex(parentIndex), _delegateID(delegateID) {
    // The error does not stop construction. GetRenderIndex dereferences the pointer, so it may be
    // called only on a delegate that was given an index.
    if (!_renderIndex)
        TF_CODING_ERROR("An imaging delegate needs a render index");
}

UsdImagingDelegate::~UsdImagingDelegate() = default;

HdRenderIndex &UsdImagingDelegate::GetRenderIndex() { return *_renderIndex; }
SdfPath const &UsdImagingDelegate::GetDelegateID() const { return _delegateID; }
void UsdImagingDelegate::SetCameraForSampling(SdfPath const &id) { _cameraPathForSampling = id; }

// One adapter per prim type and delegate, made on first use.
const UsdImagingPrimAdapterSharedPtr &UsdImagingDelegate::_AdapterLookup(UsdPrim const &prim) {
    static const UsdImagingPrimAdapterSharedPtr none;
    const TfToken type = prim ? prim.GetTypeName() : TfToken();
    if (type.IsEmpty())
        return none;
    auto it = _adapterMap.find(type);
    if (it == _adapterMap.end()) {
        UsdImagingPrimAdapterSharedPtr adapter = UsdImagingAdapterRegistry::GetInstance().ConstructAdapter(type);
        // A failed construction is stored as null too, so the registry is asked once per type, and
        // prims of a type without an adapter cost just a map lookup. The adapter learns its
        // delegate before anyone can get hold of it.
        if (adapter)
            adapter->SetDelegate(this);
        it = _adapterMap.emplace(type, adapter).first;
    }
    return it->second;
}

void UsdImagingDelegate::_PopulateSubtree(UsdPrim const &prim, UsdImagingIndexProxy *proxy) {
    if (UsdImagingPrimAdapter::ShouldCullSubtree(prim))
        return;
    // Instances go to the delegate's instance adapter, which populates their prototypes.
    if (prim.IsInstance()) {
        if (!_instanceAdapter) {
            _instanceAdapter = std::make_shared<UsdImagingInstanceAdapter>();
            _instanceAdapter->SetDelegate(this);
        }
        _instanceAdapter->Populate(prim, proxy, nullptr);
        return;
    }
    const UsdImagingPrimAdapterSharedPtr &adapter = _AdapterLookup(prim);
    // Without a usable adapter the prim itself adds nothing, but its children are still visited. A
    // supported adapter can stop the descent when it handles the children itself.
    if (adapter && adapter->IsSupported(proxy)) {
        adapter->Populate(prim, proxy, nullptr);
        if (adapter->ShouldCullChildren())
            return;
    }
    // These names are not filtered by active, loaded or defined state, so the ShouldCullSubtree
    // test at the top is where a subtree can be turned away.
    for (const TfToken &name : prim.GetAllChildrenNames())
        _PopulateSubtree(prim.GetChild(name), proxy);
}

void UsdImagingDelegate::Populate(UsdPrim const &rootPrim) {
    if (!rootPrim) {
        TF_CODING_ERROR("Cannot populate from an invalid prim");
        return;
    }
    _stage = rootPrim.GetStage();
    // The proxy lives only for this call, so adapters must not keep the pointer they receive.
    UsdImagingIndexProxy proxy(this);
    // The pseudo-root has no type and nothing to draw, so population starts from its children; any
    // other root is populated itself.
    if (rootPrim.GetPath().IsAbsoluteRootPath()) {
        for (const TfToken &name : rootPrim.GetAllChildrenNames())
            _PopulateSubtree(rootPrim.GetChild(name), &proxy);
    } else {
        _PopulateSubtree(rootPrim, &proxy);
    }
}

// Takes _recordMutex itself, so callers must not hold it. Records are appended in call order.
void UsdImagingDelegate::_Record(_ProxyCall call) {
    std::lock_guard<std::mutex> lock(_recordMutex);
    _calls.push_back(std::move(call));
}

PXR_NAMESPACE_CLOSE_SCOPE
