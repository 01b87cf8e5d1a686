#pragma once
// Loaded plug-ins: the loader (search path, dlopen, entry points, unload refusal) and what each registered.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "detail/ObjectImpl.h"

namespace MayaInternal {

// The object behind the MObject a plug-in's entry points receive.
class PluginImpl : public ObjectImpl {
public:
    MFn::Type apiType() const override { return MFn::kPlugin; }
    std::vector<MFn::Type> fnChain() const override { return {MFn::kBase, MFn::kPlugin}; }
    bool exists() const override { return !unloaded; }

    std::string name;
    std::string path;
    std::string vendor = "Unknown";
    std::string version = "Unknown";
    std::string apiVersion = "Any";
    void* handle = nullptr;
    bool unloaded = false;
    std::vector<unsigned int> nodeIds;
    std::vector<unsigned int> dataIds;
    std::vector<std::string> commands;
    std::string uiCreate, uiDelete, uiCreateBatch, uiDeleteBatch;
};

class PluginRegistry {
public:
    static PluginRegistry& instance();

    // Directories searched for a plug-in given by name; starts from MAYA_PLUG_IN_PATH.
    std::vector<std::string>& searchPath() { return fSearchPath; }

    // Loads a plug-in by path or by name on the search path and runs its initializePlugin; one loaded
    // already answers with its name. Failures are reported as host errors.
    MStatus load(const std::string& nameOrPath, std::string& name);
    // Refused while nodes of its types exist (in the scene or kept for undo) or the undo queue holds its
    // commands; otherwise runs uninitializePlugin, removes what it left registered and closes it.
    MStatus unload(const std::string& name);
    // Unloads every plug-in regardless (end of a session, after the scene and undo queue were cleared).
    void unloadAll();

    std::shared_ptr<PluginImpl> find(const std::string& name) const;
    std::vector<std::string> loadedNames() const;
    // The plug-in whose entry point is running, or empty.
    std::string initializingName() const;
    PluginImpl* running() const { return fRunning.empty() ? nullptr : fRunning.back(); }
    // True while the running entry point is initializePlugin.
    bool initializing() const { return fInitializing; }
    // Why a plug-in cannot be unloaded now, or empty.
    std::string inUse(const PluginImpl& plugin) const;
    // Host parts that hold plug-in objects (contexts, pending tool commands) drop them before a close.
    void addUnloadHook(std::function<void(const std::string&)> hook) { fHooks.push_back(std::move(hook)); }

    // Plug-in node objects alive anywhere (scene, undo queue, modifiers).
    void nodeConstructed(MPxNode* node);
    void nodeDestroyed(MPxNode* node);

private:
    PluginRegistry();
    void removeRegistrations(PluginImpl& plugin);
    bool hasNodesOf(const PluginImpl& plugin) const;
    MStatus callEntry(PluginImpl& plugin, const char* mangled, const char* plain);
    void close(const std::shared_ptr<PluginImpl>& plugin);

    std::vector<std::shared_ptr<PluginImpl>> fPlugins;
    std::vector<PluginImpl*> fRunning;
    bool fInitializing = false;
    std::vector<std::string> fSearchPath;
    std::vector<std::function<void(const std::string&)>> fHooks;
    std::vector<MPxNode*> fLiveNodes;
};

}  // namespace MayaInternal
