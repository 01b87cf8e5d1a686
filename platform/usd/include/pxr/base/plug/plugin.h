#ifndef PXR_BASE_PLUG_PLUGIN_H
#define PXR_BASE_PLUG_PLUGIN_H

#include "pxr/pxr.h"
#include "pxr/base/js/types.h"
#include "pxr/base/js/value.h"
#include "pxr/base/plug/api.h"
#include "pxr/base/tf/declarePtrs.h"
#include "pxr/base/tf/weakBase.h"

#include <atomic>
#include <string>

PXR_NAMESPACE_OPEN_SCOPE

class TfType;

TF_DECLARE_WEAK_PTRS(PlugPlugin);

/// A plug-in read from a plugInfo.json: its name, paths, metadata and the types it declares.
class PlugPlugin : public TfWeakBase {
public:
    PLUG_API ~PlugPlugin();

    /// Loads the plug-in's library; resource plug-ins are always loaded.
    PLUG_API bool Load();
    PLUG_API bool IsLoaded() const;
    PLUG_API bool IsResource() const;

    /// The plug-in's "Info" dictionary.
    PLUG_API JsObject GetMetadata();
    /// The entry for type under "Info"/"Types"; empty when the plug-in does not declare it.
    PLUG_API JsObject GetMetadataForType(const TfType &type);
    /// The plug-in's "Info"/"PluginDependencies" dictionary.
    PLUG_API JsObject GetDependencies();
    PLUG_API bool DeclaresType(const TfType &type, bool includeSubclasses = false) const;

    std::string const &GetName() const { return _name; }
    std::string const &GetPath() const { return _path; }
    std::string const &GetResourcePath() const { return _resourcePath; }

    /// An absolute path as given, a relative one joined to the resource path.
    PLUG_API std::string MakeResourcePath(const std::string &path) const;
    /// MakeResourcePath, or empty when verify is set and nothing exists there.
    PLUG_API std::string FindPluginResource(const std::string &path, bool verify = true) const;

private:
    friend class PlugRegistry;
    enum _Type { LibraryType, ResourceType };
    PlugPlugin(const std::string &path, const std::string &name, const std::string &resourcePath,
               const JsObject &plugInfo, _Type type);
    // Opens the library (once, under a lock).
    bool _LoadLibrary();

    std::string _name;
    std::string _path;
    std::string _resourcePath;
    JsObject _dict;
    void *_handle = nullptr;
    std::atomic<bool> _isLoaded;
    _Type _type;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
