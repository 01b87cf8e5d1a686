/*
 * Drives UsdImaging prim adapters over a stage through a UsdImagingDelegate, whose prim map,
 * dependencies and repopulate queue it uses directly. Populate or PopulateUnder fills the map;
 * UpdateForTime then tracks variability and updates the dirty prims on several threads, and the
 * queries go to the adapter stored for a cache path. Edits come by direct call or through the
 * notice listener, turn into resyncs or dirty bits, and end in _Repopulate, which populates what
 * the adapters asked for. The driver takes no lock on the prim map, so edits must not overlap with
 * UpdateForTime or with each other.
 */
#include "usdsim/ImagingDriver.h"

#include <pxr/base/tf/notice.h>
#include <pxr/usd/usd/notice.h>

#include <pxr/base/tf/diagnostic.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

PXR_NAMESPACE_USING_DIRECTIVE

namespace usdsim {

ImagingDriver::ImagingDriver(const UsdStageRefPtr &stage, HdRenderDelegate *renderDelegate)
    : _stage(stage), _index(HdRenderIndex::New(renderDelegate, HdDriverVector())),
      _delegate(new UsdImagingDelegate(_index.get(), SdfPath("/usdsim"))) {}

// Members go in reverse order of declaration: the listener revokes its notice first, and the
// delegate goes before the render index it was given.
ImagingDriver::~ImagingDriver() = default;

void ImagingDriver::Populate() { _delegate->Populate(_stage->GetPseudoRoot()); }

void ImagingDriver::UpdateForTime(UsdTimeCode time, int threads) {
    auto &prims = _delegate->_hdPrimInfoMap;
    // Variability first, for prims not tracked yet, as the delegate does after population.
    for (auto &kv : prims) {
        // A prim without an adapter stays untracked and is looked at again on the next call.
        if (std::find(_tracked.begin(), _tracked.end(), kv.first) != _tracked.end() || !kv.second.adapter)
            continue;
        kv.second.adapter->TrackVariability(kv.second.usdPrim, kv.first, &kv.second.timeVaryingBits);
        _tracked.push_back(kv.first);
    }
    // A new time dirties what varies over time.
    if (time != _time)
        for (auto &kv : prims)
            kv.second.dirtyBits |= kv.second.timeVaryingBits;
    // _time starts at Default, so a first call at Default adds no time-varying bits. Going from 1
    // to 2 adds them; a second call at 2 updates just the prims that are dirty for other reasons.
    _time = time;
    // Holds pointers into the prim map, so no prim may be added or removed until the threads have
    // joined.
    std::vector<std::pair<SdfPath, UsdImagingDelegate::_HdPrimInfo *>> work;
    for (auto &kv : prims)
        if (kv.second.dirtyBits != HdChangeTracker::Clean && kv.second.adapter)
            work.emplace_back(kv.first, &kv.second);
    std::atomic<size_t> next{0};
    // Counts the threads yet to arrive, the caller included. With threads = 4, three are spawned
    // and the caller is the fourth; with 0 or less the caller works alone and the count of 1 still
    // reaches zero. A count above the real number of threads would spin forever.
    std::atomic<int> waiting{std::max(threads, 1)};
    auto run = [&] {
        // Every thread starts at once, so adapters meet concurrent calls.
        --waiting;
        while (waiting.load() > 0)
            std::this_thread::yield();
        // The atomic counter gives out each index once, so no prim is updated twice: with two
        // threads and three prims, 0, 1 and 2 are worked on, and 3 and 4 end the two loops.
        for (size_t i; (i = next++) < work.size();)
            work[i].second->adapter->UpdateForTime(work[i].second->usdPrim, work[i].first, time,
                                                   work[i].second->dirtyBits);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(run);
    run();
    for (std::thread &t : pool)
        t.join();
    // Cleared after the join, so the bits stay in place for as long as a thread may read them.
    for (auto &w : work)
        w.second->dirtyBits = HdChangeTracker::Clean;
}

VtValue ImagingDriver::Get(const SdfPath &cachePath, const TfToken &key, UsdTimeCode time) {
    auto it = _delegate->_hdPrimInfoMap.find(cachePath);
    // An unknown path or a prim without an adapter gives an empty value. The null at the end asks
    // for no primvar indices.
    return it == _delegate->_hdPrimInfoMap.end() || !it->second.adapter
               ? VtValue()
               : it->second.adapter->Get(it->second.usdPrim, cachePath, key, time, nullptr);
}

VtValue ImagingDriver::GetTopology(const SdfPath &cachePath, UsdTimeCode time) {
    auto it = _delegate->_hdPrimInfoMap.find(cachePath);
    return it == _delegate->_hdPrimInfoMap.end() || !it->second.adapter
               ? VtValue()
               : it->second.adapter->GetTopology(it->second.usdPrim, cachePath, time);
}

GfRange3d ImagingDriver::GetExtent(const SdfPath &cachePath, UsdTimeCode time) {
    auto it = _delegate->_hdPrimInfoMap.find(cachePath);
    // The fallback GfRange3d is an empty range, not a point at the origin.
    return it == _delegate->_hdPrimInfoMap.end() || !it->second.adapter
               ? GfRange3d()
               : it->second.adapter->GetExtent(it->second.usdPrim, cachePath, time);
}

size_t ImagingDriver::SamplePrimvar(const SdfPath &cachePath, const TfToken &key, UsdTimeCode time,
                                    size_t maxNumSamples, float *times, VtValue *values) {
    auto it = _delegate->_hdPrimInfoMap.find(cachePath);
    // Without an adapter the count is 0, and times and values are left untouched.
    return it == _delegate->_hdPrimInfoMap.end() || !it->second.adapter
               ? 0
               : it->second.adapter->SamplePrimvar(it->second.usdPrim, cachePath, key, time, maxNumSamples, times,
                                                   values, nullptr);
}

HdPrimvarDescriptorVector ImagingDriver::Primvars(const SdfPath &cachePath) {
    HdPrimvarDescriptorVector out;
    _delegate->_primvarDescCache.FindPrimvars(cachePath, &out);
    return out;
}

void ImagingDriver::PropertyChanged(const SdfPath &propertyPath) {
    // For /World/Mesh.points the dependencies are looked up under /World/Mesh, and the adapter is
    // handed the name points.
    const SdfPath primPath = propertyPath.GetPrimPath();
    // Collected before anything changes, since a resync may alter the maps being walked. A cache
    // path listed twice for the prim is processed once.
    std::vector<SdfPath> cachePaths;
    auto range = _delegate->_dependencies.equal_range(primPath);
    for (auto it = range.first; it != range.second; ++it)
        if (std::find(cachePaths.begin(), cachePaths.end(), it->second) == cachePaths.end())
            cachePaths.push_back(it->second);
    UsdImagingIndexProxy proxy = _delegate->_Proxy();
    for (const SdfPath &cachePath : cachePaths) {
        // Looked up afresh for each path, as resyncing one can remove another.
        auto info = _delegate->_hdPrimInfoMap.find(cachePath);
        if (info == _delegate->_hdPrimInfoMap.end() || !info->second.adapter)
            continue;
        // The adapter and prim are copied because a resync may erase the entry that info points to
        // while the adapter is still at work.
        UsdImagingPrimAdapterSharedPtr adapter = info->second.adapter;
        const UsdPrim prim = info->second.usdPrim;
        const HdDirtyBits bits = adapter->ProcessPropertyChange(prim, cachePath, propertyPath.GetNameToken());
        // AllDirty has to be tested first, as it differs from Clean too and would otherwise end in
        // MarkDirty.
        if (bits == HdChangeTracker::AllDirty)
            adapter->ProcessPrimResync(cachePath, &proxy);
        else if (bits != HdChangeTracker::Clean)
            adapter->MarkDirty(prim, cachePath, bits, &proxy);
    }
    _Repopulate();
}

// Sorts the paths of a stage notice and passes them to the driver, prims before properties.
// TfWeakBase lets TfNotice hold it by weak pointer; the plain driver pointer stays valid because
// the driver owns the listener.
struct ImagingDriver::_Listener : public TfWeakBase {
    ImagingDriver *driver = nullptr;
    TfNotice::Key key;
    void Changed(const UsdNotice::ObjectsChanged &n) {
        std::vector<SdfPath> prims, properties;
        for (const SdfPath &p : n.GetResyncedPaths())
            (p.IsPropertyPath() ? properties : prims).push_back(p);
        for (const SdfPath &p : n.GetChangedInfoOnlyPaths())
            if (p.IsPropertyPath())
                properties.push_back(p);
        // A new prim below a populated one (a child a fur adapter culls, say) resyncs the nearest
        // populated ancestor, as the delegate hands structural edits to the adapter that owns them.
        const std::vector<SdfPath> cached = driver->CachePaths();
        // True when a cache path at or below p was in the index as the notice arrived; the
        // snapshot is not refreshed between resyncs.
        auto populatedAt = [&](const SdfPath &p) {
            return std::any_of(cached.begin(), cached.end(), [&](const SdfPath &c) { return c.HasPrefix(p); });
        };
        // With only /World/Mesh populated, a new /World/Mesh/Fur finds nothing at or below itself,
        // climbs to /World/Mesh and resyncs that. With no populated ancestor p stays as it is, and
        // PrimResynced populates it afresh.
        for (SdfPath p : prims) {
            if (!populatedAt(p))
                for (SdfPath a = p.GetParentPath(); !a.IsEmpty() && !a.IsAbsoluteRootPath(); a = a.GetParentPath())
                    if (std::find(cached.begin(), cached.end(), a) != cached.end()) {
                        p = a;
                        break;
                    }
            driver->PrimResynced(p);
        }
        for (const SdfPath &p : properties)
            driver->PropertyChanged(p);
    }
    ~_Listener() { TfNotice::Revoke(key); }
};

void ImagingDriver::FollowStageEdits() {
    // A second registration would process each edit twice.
    if (_listener)
        return;
    _listener.reset(new _Listener);
    // Set before registering, since Changed uses it as soon as a notice arrives.
    _listener->driver = this;
    _listener->key = TfNotice::Register(TfWeakPtr<_Listener>(_listener.get()), &_Listener::Changed,
                                        UsdStageWeakPtr(_stage));
}

void ImagingDriver::PrimResynced(const SdfPath &primPath) {
    // Chosen by the path of the USD prim, not by the cache path, as the two can differ. HasPrefix
    // takes in primPath itself as well as what lies below it.
    std::vector<SdfPath> cachePaths;
    for (const auto &kv : _delegate->_hdPrimInfoMap)
        if (kv.second.usdPrim.GetPath().HasPrefix(primPath))
            cachePaths.push_back(kv.first);
    UsdImagingIndexProxy proxy = _delegate->_Proxy();
    bool any = false;
    for (const SdfPath &cachePath : cachePaths) {
        auto info = _delegate->_hdPrimInfoMap.find(cachePath);
        if (info == _delegate->_hdPrimInfoMap.end() || !info->second.adapter)
            continue;  // gone with an earlier resync of the same prim
        UsdImagingPrimAdapterSharedPtr adapter = info->second.adapter;
        adapter->ProcessPrimResync(cachePath, &proxy);
        any = true;
    }
    // A resynced prim that had no Hydra prims (a new child, say) is populated afresh.
    if (!any)
        proxy.Repopulate(primPath);
    _Repopulate();
}

void ImagingDriver::_Repopulate() {
    std::vector<SdfPath> paths;
    // The swap empties the queue first, so a path asked for during population waits for the next
    // call and does not disturb the loop below.
    paths.swap(_delegate->_repopulate);
    // unique drops only neighbouring duplicates, so the sort is needed: /B, /A, /B becomes /A, /B.
    // A path that no longer names a prim on the stage is skipped below.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    UsdImagingIndexProxy proxy = _delegate->_Proxy();
    for (const SdfPath &p : paths)
        if (UsdPrim prim = _stage->GetPrimAtPath(p))
            _delegate->_PopulateSubtree(prim, &proxy);
    _tracked.erase(std::remove_if(_tracked.begin(), _tracked.end(),
                                  [&](const SdfPath &p) { return !_delegate->_hdPrimInfoMap.count(p); }),
                   _tracked.end());
}

void ImagingDriver::PopulateUnder(const SdfPath &primPath, const UsdImagingInstancerContext &context) {
    const UsdPrim prim = _stage->GetPrimAtPath(primPath);
    if (!prim)
        return;
    const UsdImagingPrimAdapterSharedPtr &adapter = _delegate->_AdapterLookup(prim);
    if (!adapter)
        return;
    // The delegate gets the stage here because this route does not pass through Populate.
    _delegate->_stage = _stage;
    UsdImagingIndexProxy proxy = _delegate->_Proxy();
    adapter->Populate(prim, &proxy, &context);
}

void ImagingDriver::Remove(const SdfPath &cachePath) {
    // Held by value, so the adapter outlives the map entry that its own removal may erase.
    const UsdImagingPrimAdapterSharedPtr adapter = Adapter(cachePath);
    if (!adapter)
        return;
    UsdImagingIndexProxy proxy = _delegate->_Proxy();
    adapter->ProcessPrimRemoval(cachePath, &proxy);
    // Removal may take out more than cachePath, so each path gone from the map is forgotten; a
    // prim populated there later gets TrackVariability again.
    _tracked.erase(std::remove_if(_tracked.begin(), _tracked.end(),
                                  [&](const SdfPath &p) { return !_delegate->_hdPrimInfoMap.count(p); }),
                   _tracked.end());
}

void ImagingDriver::Resync(const SdfPath &cachePath) {
    const UsdImagingPrimAdapterSharedPtr adapter = Adapter(cachePath);
    if (!adapter)
        return;
    UsdImagingIndexProxy proxy = _delegate->_Proxy();
    adapter->ProcessPrimResync(cachePath, &proxy);
    _Repopulate();
}

UsdImagingPrimAdapterSharedPtr ImagingDriver::Adapter(const SdfPath &cachePath) const {
    auto it = _delegate->_hdPrimInfoMap.find(cachePath);
    return it == _delegate->_hdPrimInfoMap.end() ? UsdImagingPrimAdapterSharedPtr() : it->second.adapter;
}

UsdPrim ImagingDriver::Prim(const SdfPath &cachePath) const {
    auto it = _delegate->_hdPrimInfoMap.find(cachePath);
    return it == _delegate->_hdPrimInfoMap.end() ? UsdPrim() : it->second.usdPrim;
}

std::vector<SdfPath> ImagingDriver::CachePaths() const {
    // A copy, so callers can resync or remove prims while they walk it.
    std::vector<SdfPath> out;
    for (const auto &kv : _delegate->_hdPrimInfoMap)
        out.push_back(kv.first);
    return out;
}

HdDirtyBits ImagingDriver::DirtyBits(const SdfPath &cachePath) const {
    auto it = _delegate->_hdPrimInfoMap.find(cachePath);
    // Clean is also the answer for an unknown path, so it does not prove that the prim exists.
    return it == _delegate->_hdPrimInfoMap.end() ? HdChangeTracker::Clean : it->second.dirtyBits;
}

std::vector<ImagingDriver::Call> ImagingDriver::Calls() const {
    _delegate->_ResolveInstancerIds(SdfPath());
    std::lock_guard<std::mutex> lock(_delegate->_recordMutex);
    // Copied under the lock, so the result stays as it is when more calls are recorded or
    // ClearCalls runs.
    std::vector<Call> out;
    for (const auto &c : _delegate->_calls)
        out.push_back(Call{c.call, c.cachePath, c.other, c.primType, c.bits});
    return out;
}

void ImagingDriver::ClearCalls() {
    std::lock_guard<std::mutex> lock(_delegate->_recordMutex);
    _delegate->_calls.clear();
}

}  // namespace usdsim
