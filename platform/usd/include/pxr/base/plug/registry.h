#ifndef PXR_BASE_PLUG_REGISTRY_H
#define PXR_BASE_PLUG_REGISTRY_H

#include "pxr/pxr.h"
#include "pxr/base/js/value.h"
#include "pxr/base/plug/api.h"
#include "pxr/base/plug/plugin.h"
#include "pxr/base/tf/type.h"
#include "pxr/base/tf/weakBase.h"

#include <set>
#include <string>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// The registry of plug-ins read from plugInfo.json files. Types a plug-in lists under
/// "Info"/"Types" are declared to TfType with their bases and aliases when it is registered.
class PlugRegistry : public TfWeakBase {
public:
    typedef PlugRegistry This;
    typedef std::vector<TfType> TypeVector;

    PlugRegistry(PlugRegistry const &) = delete;
    PlugRegistry &operator=(PlugRegistry const &) = delete;

    PLUG_API static PlugRegistry &GetInstance();

    /// Registers the plug-ins in the plugInfo.json at the path (a folder ending in "/" or an
    /// existing folder stands for its plugInfo.json); returns the ones newly registered.
    PLUG_API PlugPluginPtrVector RegisterPlugins(const std::string &pathToPlugInfo);
    PLUG_API PlugPluginPtrVector RegisterPlugins(const std::vector<std::string> &pathsToPlugInfo);

    PLUG_API static TfType FindTypeByName(std::string const &typeName);
    PLUG_API static TfType FindDerivedTypeByName(TfType base, std::string const &typeName);
    template <class Base>
    static TfType FindDerivedTypeByName(std::string const &typeName) {
        return FindDerivedTypeByName(TfType::Find<Base>(), typeName);
    }
    PLUG_API static std::vector<TfType> GetDirectlyDerivedTypes(TfType base);
    PLUG_API static void GetAllDerivedTypes(TfType base, std::set<TfType> *result);
    template <class Base>
    static void GetAllDerivedTypes(std::set<TfType> *result) {
        GetAllDerivedTypes(TfType::Find<Base>(), result);
    }

    PLUG_API PlugPluginPtr GetPluginForType(TfType t) const;
    PLUG_API PlugPluginPtrVector GetAllPlugins() const;
    PLUG_API PlugPluginPtr GetPluginWithName(const std::string &name) const;
    PLUG_API std::string GetStringFromPluginMetaData(TfType type, const std::string &key) const;
    PLUG_API JsValue GetDataFromPluginMetaData(TfType type, const std::string &key) const;

private:
    PlugRegistry();
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
