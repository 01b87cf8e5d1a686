/*
 * Records which script module belongs to each library and which libraries must come before it,
 * then imports the modules in that order. Loading first checks that an interpreter is ready, next
 * lets pending registry functions add their libraries, and finally takes the names not yet loaded
 * and imports them. The maps are guarded by _mutex, while the two import hooks are atomics that
 * can be installed at any time.
 */
#include "pxr/base/tf/scriptModuleLoader.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/registryManager.h"

#include "scriptModuleImport.h"

#include <atomic>
#include <fstream>
#include <functional>
#include <set>

PXR_NAMESPACE_OPEN_SCOPE

namespace {
struct ScriptModuleImport {
    std::atomic<bool (*)()> isReady{nullptr};
    std::atomic<void (*)(std::string const &)> import{nullptr};
};
ScriptModuleImport &scriptModuleImport() {
    static ScriptModuleImport *import = new ScriptModuleImport;
    return *import;
}
}  // namespace

void Tf_SetScriptModuleImport(bool (*isReady)(), void (*import)(std::string const &)) {
    // Store the import function first: a loader that sees isReady set then also finds a function
    // to call.
    scriptModuleImport().import.store(import);
    scriptModuleImport().isReady.store(isReady);
}

TfScriptModuleLoader &TfScriptModuleLoader::GetInstance() {
    static TfScriptModuleLoader *loader = new TfScriptModuleLoader;
    return *loader;
}

void TfScriptModuleLoader::RegisterLibrary(TfToken const &name, TfToken const &moduleName,
                                           std::vector<TfToken> const &predecessors) {
    std::lock_guard<std::mutex> lock(_mutex);
    // The first registration wins; a repeat changes neither the module name nor the order.
    if (_libInfo.count(name)) {
        TF_WARN("Library %s already registered, ignoring", name.GetText());
        return;
    }
    _libInfo[name] = _LibInfo{moduleName, predecessors};
    _order.push_back(name);
}

// The caller must hold _mutex. An empty name orders every registered library; otherwise the result
// holds only the direct and indirect predecessors of the named one, not the library itself.
std::vector<TfToken> TfScriptModuleLoader::_OrderedLibraries(TfToken const &name) const {
    std::vector<TfToken> out;
    std::set<TfToken> done, onPath;
    // Depth first over the predecessors; a library not registered (USD's own, say) is left out,
    // and a cycle is not followed round.
    std::function<void(const TfToken &)> visit = [&](const TfToken &lib) {
        // If A and B name each other, visiting A reaches B, the way back to A stops here, and the
        // order is B, A.
        if (done.count(lib) || !onPath.insert(lib).second)
            return;
        auto it = _libInfo.find(lib);
        if (it != _libInfo.end()) {
            for (const TfToken &p : it->second.predecessors)
                visit(p);
            // Added after its predecessors, which is what puts them first in the result.
            if (lib != name)
                out.push_back(lib);
        }
        onPath.erase(lib);
        done.insert(lib);
    };
    if (name.IsEmpty()) {
        for (const TfToken &lib : _order)
            visit(lib);
    } else {
        visit(name);
    }
    return out;
}

std::vector<std::string> TfScriptModuleLoader::GetModuleNames() const {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<std::string> out;
    for (const TfToken &lib : _OrderedLibraries(TfToken())) {
        const TfToken &module = _libInfo.at(lib).moduleName;
        if (!module.IsEmpty())
            out.push_back(module.GetString());
    }
    return out;
}

std::vector<std::string> TfScriptModuleLoader::_TakeModulesToLoad(TfToken const &name) {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<std::string> out;
    for (const TfToken &lib : _OrderedLibraries(name)) {
        const TfToken &module = _libInfo.at(lib).moduleName;
        // Marked as loaded before the import runs, so a nested load does not import it again. A
        // failed import is not retried either.
        if (!module.IsEmpty() && _loaded.insert(lib).second)
            out.push_back(module.GetString());
    }
    return out;
}

// No lock is held while the modules import, so an import may load further libraries and theirs.
void TfScriptModuleLoader::_LoadModulesFor(TfToken const &name) {
    ScriptModuleImport &import = scriptModuleImport();
    bool (*isReady)() = import.isReady.load();
    // Leaves before anything is marked as loaded, so a later call can still import these modules
    // once an interpreter runs.
    if (!isReady || !isReady())
        return;
    // The libraries loaded so far register their modules first.
    TfRegistryManager::GetInstance().SubscribeTo<TfScriptModuleLoader>();
    for (const std::string &module : _TakeModulesToLoad(name))
        import.import.load()(module);
}

void TfScriptModuleLoader::LoadModules() { _LoadModulesFor(TfToken()); }

void TfScriptModuleLoader::LoadModulesForLibrary(TfToken const &name) { _LoadModulesFor(name); }

void TfScriptModuleLoader::WriteDotFile(std::string const &file) const {
    std::ofstream out(file);
    if (!out) {
        TF_RUNTIME_ERROR("Could not open '%s' for writing", file.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    out << "digraph Modules {\n";
    // One edge from each library to each direct predecessor. A library without any appears only if
    // another one names it.
    for (const TfToken &lib : _order)
        for (const TfToken &p : _libInfo.at(lib).predecessors)
            out << "\t\"" << lib.GetString() << "\" -> \"" << p.GetString() << "\";\n";
    out << "}\n";
}

PXR_NAMESPACE_CLOSE_SCOPE
