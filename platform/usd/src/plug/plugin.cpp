/*
 * Represents one registered plug-in: its paths, the metadata read from its plugInfo file and, for
 * a library, the load state. Load opens the library at most once and then has script modules
 * imported, outside the load lock. The metadata methods look things up under "Info" in the stored
 * dictionary and do not need the library to be loaded.
 */
#include "pxr/base/plug/plugin.h"

#include "pxr/base/plug/registry.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/dl.h"
#include "pxr/base/tf/scriptModuleLoader.h"
#include "pxr/base/tf/type.h"

#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// Falls back to a shared empty object when the key is absent or holds something else, so calls can
// be nested without checks between them. The reference is good as long as dict is.
const JsObject &objectAt(const JsObject &dict, const char *key) {
    static const JsObject empty;
    const auto it = dict.find(key);
    return it != dict.end() && it->second.IsObject() ? it->second.GetJsObject() : empty;
}

}  // namespace

// A resource plug-in has no library to open, so it counts as loaded from the start and Load
// returns at once.
PlugPlugin::PlugPlugin(const std::string &path, const std::string &name, const std::string &resourcePath,
                       const JsObject &plugInfo, _Type type)
    : _name(name), _path(path), _resourcePath(resourcePath), _dict(plugInfo), _isLoaded(type == ResourceType),
      _type(type) {}

// Plug-ins live as long as the registry (the process); a loaded library stays mapped because
// the types it defined may still be in use.
PlugPlugin::~PlugPlugin() = default;

bool PlugPlugin::Load() {
    // A quick way out without the mutex; _LoadLibrary repeats the test under it.
    if (_isLoaded.load())
        return true;
    if (!_LoadLibrary())
        return false;
    // As USD's TfDlopen does once a library is open: the script modules of the libraries loaded so
    // far are imported (when an interpreter runs), after the lock is let go, since an import may
    // load further plug-ins.
    TfScriptModuleLoader::GetInstance().LoadModules();
    return true;
}

bool PlugPlugin::_LoadLibrary() {
    // Static, so one mutex serves all plug-ins and libraries are opened one at a time.
    static std::mutex loadMutex;
    std::lock_guard<std::mutex> lock(loadMutex);
    // Another thread may have finished the load while this one waited for the lock.
    if (_isLoaded.load())
        return true;
    for (const auto &dep : GetDependencies()) {
        const PlugPluginPtr other = PlugRegistry::GetInstance().GetPluginWithName(dep.first);
        // An unregistered dependency stops the load before the library is opened. _isLoaded stays
        // false, so a later call tries again.
        if (!other) {
            TF_CODING_ERROR("Load failed: plugin '%s' depends on unknown plugin '%s'", _name.c_str(),
                            dep.first.c_str());
            return false;
        }
    }
    std::string why;
    // RTLD_NOW makes unresolved symbols fail here and not at a later call, and RTLD_GLOBAL lets
    // libraries opened afterwards use this one's symbols. Script bindings are turned off because
    // Load imports them once the lock is free.
    _handle = TfDlopen(_path, RTLD_NOW | RTLD_GLOBAL, &why, /* loadScriptBindings = */ false);
    if (!_handle) {
        TF_CODING_ERROR("Load of '%s' for '%s' failed: %s", _path.c_str(), _name.c_str(),
                        why.empty() ? "unknown" : why.c_str());
        return false;
    }
    // Set last, so a thread that sees true without the lock finds the library open.
    _isLoaded.store(true);
    return true;
}

bool PlugPlugin::IsLoaded() const { return _isLoaded.load(); }
bool PlugPlugin::IsResource() const { return _type == ResourceType; }

JsObject PlugPlugin::GetMetadata() { return objectAt(_dict, "Info"); }

JsObject PlugPlugin::GetMetadataForType(const TfType &type) {
    // The reference stays valid through the nested calls, as it points either into _dict or at the
    // static empty object.
    const JsObject &types = objectAt(objectAt(_dict, "Info"), "Types");
    const auto it = types.find(type.GetTypeName());
    return it != types.end() && it->second.IsObject() ? it->second.GetJsObject() : JsObject();
}

JsObject PlugPlugin::GetDependencies() { return objectAt(objectAt(_dict, "Info"), "PluginDependencies"); }

bool PlugPlugin::DeclaresType(const TfType &type, bool includeSubclasses) const {
    const JsObject &types = objectAt(objectAt(_dict, "Info"), "Types");
    for (const auto &kv : types) {
        const TfType declared = TfType::FindByName(kv.first);
        // With includeSubclasses, a declared type that derives from the one asked for is enough.
        if (declared == type || (includeSubclasses && declared && declared.IsA(type)))
            return true;
    }
    return false;
}

std::string PlugPlugin::MakeResourcePath(const std::string &path) const {
    // Absolute and empty paths pass through unchanged; "a.txt" under the resource path "/p/res"
    // becomes "/p/res/a.txt".
    if (path.empty() || path.front() == '/')
        return path;
    return _resourcePath.empty() ? path : _resourcePath + "/" + path;
}

std::string PlugPlugin::FindPluginResource(const std::string &path, bool verify) const {
    std::string result = MakeResourcePath(path);
    struct stat st;
    // With verify, an empty result means that nothing exists at the path. Without it, the path is
    // returned untested.
    if (verify && (result.empty() || ::stat(result.c_str(), &st) != 0))
        return std::string();
    return result;
}

PXR_NAMESPACE_CLOSE_SCOPE
