#include "detail/PluginRegistry.h"

#include <dlfcn.h>
#include <maya/MGlobal.h>
#include <maya/MObject.h>
#include <maya/MPxNode.h>
#include <maya/MTypeId.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "HostText.h"
#include "detail/Modules.h"
#include "detail/Access.h"
#include "detail/CommandRegistry.h"
#include "detail/DrawOverrides.h"
#include "detail/NodeAccess.h"
#include "detail/NodeImpl.h"
#include "detail/NodeRegistry.h"
#include "detail/UndoQueue.h"

namespace MayaInternal {

namespace {

using EntryPoint = MStatus (*)(MObject);

bool isFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A plug-in is known by its file name without folder and extension.
std::string pluginName(const std::string& path) {
    std::string n = path.substr(path.find_last_of('/') + 1);
    if (endsWith(n, ".so")) n.resize(n.size() - 3);
    return n;
}

std::string resolve(const std::string& nameOrPath, const std::vector<std::string>& searchPath) {
    const std::vector<std::string> files = endsWith(nameOrPath, ".so")
                                               ? std::vector<std::string>{nameOrPath}
                                               : std::vector<std::string>{nameOrPath + ".so", nameOrPath};
    if (nameOrPath.find('/') != std::string::npos) {
        for (const std::string& f : files)
            if (isFile(f)) return f;
        return std::string();
    }
    for (const std::string& dir : searchPath)
        for (const std::string& f : files)
            if (!dir.empty() && isFile(dir + "/" + f)) return dir + "/" + f;
    return std::string();
}

void report(const std::string& text) {
    MGlobal::displayError(MayaInternal::toMString(text));
}

}  // namespace

PluginRegistry& PluginRegistry::instance() {
    // Never destroyed: objects torn down at exit (nodes, commands) still reach it.
    static PluginRegistry* registry = new PluginRegistry;
    return *registry;
}

PluginRegistry::PluginRegistry() {
    if (const char* env = std::getenv("MAYA_PLUG_IN_PATH")) {
        std::string all = env;
        size_t start = 0;
        for (;;) {
            const size_t colon = all.find(':', start);
            fSearchPath.push_back(all.substr(start, colon - start));
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
    }
    // Then the plug-ins folders of the modules of MAYA_MODULE_PATH, as Maya adds them at start-up.
    for (const std::string& dir : moduleFolders().plugins) fSearchPath.push_back(dir);
}

std::shared_ptr<PluginImpl> PluginRegistry::find(const std::string& name) const {
    for (const auto& p : fPlugins)
        if (p->name == name) return p;
    return nullptr;
}

std::vector<std::string> PluginRegistry::loadedNames() const {
    std::vector<std::string> out;
    for (const auto& p : fPlugins) out.push_back(p->name);
    return out;
}

std::string PluginRegistry::initializingName() const {
    return fRunning.empty() ? std::string() : fRunning.back()->name;
}

void PluginRegistry::nodeConstructed(MPxNode* node) {
    fLiveNodes.push_back(node);
}

void PluginRegistry::nodeDestroyed(MPxNode* node) {
    auto it = std::find(fLiveNodes.begin(), fLiveNodes.end(), node);
    if (it != fLiveNodes.end()) fLiveNodes.erase(it);
}

bool PluginRegistry::hasNodesOf(const PluginImpl& plugin) const {
    for (MPxNode* user : fLiveNodes) {
        const NodeImpl* node = NodeAccess::node(*user);
        if (!node || !node->type) continue;
        const unsigned int id = node->type->id.id();
        if (std::find(plugin.nodeIds.begin(), plugin.nodeIds.end(), id) != plugin.nodeIds.end()) return true;
    }
    return false;
}

std::string PluginRegistry::inUse(const PluginImpl& plugin) const {
    if (hasNodesOf(plugin)) return "nodes of its types exist";
    const std::vector<std::string> queued = UndoQueue::instance().plugins();
    if (std::find(queued.begin(), queued.end(), plugin.name) != queued.end())
        return "the undo queue holds its commands";
    return std::string();
}

MStatus PluginRegistry::callEntry(PluginImpl& plugin, const char* mangled, const char* plain) {
    void* symbol = ::dlsym(plugin.handle, mangled);
    if (!symbol) symbol = ::dlsym(plugin.handle, plain);
    if (!symbol) return MStatus::kNotFound;
    auto entry = reinterpret_cast<EntryPoint>(symbol);
    fRunning.push_back(&plugin);
    struct Pop {
        std::vector<PluginImpl*>& running;
        ~Pop() { running.pop_back(); }
    } pop{fRunning};
    std::shared_ptr<ObjectImpl> self = find(plugin.name);
    try {
        return entry(MayaInternal::ApiAccess::object(self));
    } catch (...) {
        // An exception is the plug-in's failure; nothing escapes into the host.
        return MStatus::kFailure;
    }
}

MStatus PluginRegistry::load(const std::string& nameOrPath, std::string& name) {
    const std::string path = resolve(nameOrPath, fSearchPath);
    if (path.empty()) {
        report("Plug-in, \"" + nameOrPath + "\", was not found on MAYA_PLUG_IN_PATH.");
        return MStatus::kNotFound;
    }
    name = pluginName(path);
    if (find(name)) return MStatus::kSuccess;
    // Every symbol is bound and every static object built before initializePlugin runs.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        report("Unable to dynamically load : " + path + (why ? std::string(" ") + why : std::string()));
        return MStatus::kFailure;
    }
    auto plugin = std::make_shared<PluginImpl>();
    plugin->name = name;
    plugin->path = path;
    plugin->handle = handle;
    fPlugins.push_back(plugin);
    fInitializing = true;
    const MStatus s = callEntry(*plugin, "_Z16initializePluginN8Autodesk4Maya16OpenMaya202200007MObjectE",
                                "initializePlugin");
    fInitializing = false;
    if (s == MStatus::kSuccess) return s;
    report(s == MStatus::kNotFound ? "Plug-in, \"" + name + "\", has no initializePlugin function."
                                   : "initializePlugin function failed (" + name + ")");
    close(plugin);
    return MStatus::kFailure;
}

MStatus PluginRegistry::unload(const std::string& name) {
    std::shared_ptr<PluginImpl> plugin = find(name);
    if (!plugin) {
        report("Plug-in, \"" + name + "\", is not loaded.");
        return MStatus::kFailure;
    }
    const std::string why = inUse(*plugin);
    if (!why.empty()) {
        report("Plug-in, \"" + name + "\", is still in use (" + why + "). It cannot be unloaded.");
        return MStatus::kFailure;
    }
    const std::string& uiDelete =
        MGlobal::mayaState() == MGlobal::kInteractive ? plugin->uiDelete : plugin->uiDeleteBatch;
    if (!uiDelete.empty()) MGlobal::executeCommand(MayaInternal::toMString(uiDelete));
    const MStatus s = callEntry(*plugin, "_Z18uninitializePluginN8Autodesk4Maya16OpenMaya202200007MObjectE",
                                "uninitializePlugin");
    if (s != MStatus::kSuccess && s != MStatus::kNotFound) {
        report("uninitializePlugin function failed (" + name + ")");
        return MStatus::kFailure;
    }
    close(plugin);
    return MStatus::kSuccess;
}

void PluginRegistry::unloadAll() {
    while (!fPlugins.empty()) {
        std::shared_ptr<PluginImpl> plugin = fPlugins.back();
        callEntry(*plugin, "_Z18uninitializePluginN8Autodesk4Maya16OpenMaya202200007MObjectE",
                  "uninitializePlugin");
        close(plugin);
    }
}

void PluginRegistry::removeRegistrations(PluginImpl& plugin) {
    for (const std::string& n : plugin.commands) {
        const CommandType* t = CommandRegistry::instance().find(n);
        if (t && t->plugin == plugin.name) CommandRegistry::instance().remove(n, t->kind);
    }
    plugin.commands.clear();
    for (unsigned int id : plugin.dataIds) NodeRegistry::instance().deregisterData(MTypeId(id));
    plugin.dataIds.clear();
    std::vector<unsigned int> kept;
    for (unsigned int id : plugin.nodeIds)
        if (NodeRegistry::instance().findType(MTypeId(id)) &&
            !NodeRegistry::instance().deregisterNode(MTypeId(id)))
            kept.push_back(id);
    plugin.nodeIds = kept;
    DrawOverrides::instance().removePlugin(plugin.name);
}

void PluginRegistry::close(const std::shared_ptr<PluginImpl>& plugin) {
    for (const auto& hook : fHooks) hook(plugin->name);
    removeRegistrations(*plugin);
    fPlugins.erase(std::remove(fPlugins.begin(), fPlugins.end(), plugin), fPlugins.end());
    plugin->unloaded = true;
    // Code of a plug-in whose node objects still exist must stay mapped.
    if (!hasNodesOf(*plugin) && plugin->handle) ::dlclose(plugin->handle);
    plugin->handle = nullptr;
}

}  // namespace MayaInternal
