#include "pxr/base/tf/scriptModuleLoader.h"

#include "pxr/base/tf/diagnostic.h"

#include <fstream>
#include <functional>
#include <set>

PXR_NAMESPACE_OPEN_SCOPE

TfScriptModuleLoader &TfScriptModuleLoader::GetInstance() {
    static TfScriptModuleLoader *loader = new TfScriptModuleLoader;
    return *loader;
}

void TfScriptModuleLoader::RegisterLibrary(TfToken const &name, TfToken const &moduleName,
                                           std::vector<TfToken> const &predecessors) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (_libInfo.count(name)) {
        TF_WARN("Library %s already registered, ignoring", name.GetText());
        return;
    }
    _libInfo[name] = _LibInfo{moduleName, predecessors};
    _order.push_back(name);
}

std::vector<std::string> TfScriptModuleLoader::GetModuleNames() const {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<std::string> out;
    std::set<TfToken> done, onPath;
    // Depth first over the predecessors; a library not registered (USD's own, say) adds no module,
    // and a cycle is not followed round.
    std::function<void(const TfToken &)> visit = [&](const TfToken &lib) {
        if (done.count(lib) || !onPath.insert(lib).second)
            return;
        auto it = _libInfo.find(lib);
        if (it != _libInfo.end()) {
            for (const TfToken &p : it->second.predecessors)
                visit(p);
            if (!it->second.moduleName.IsEmpty())
                out.push_back(it->second.moduleName.GetString());
        }
        onPath.erase(lib);
        done.insert(lib);
    };
    for (const TfToken &lib : _order)
        visit(lib);
    return out;
}

void TfScriptModuleLoader::WriteDotFile(std::string const &file) const {
    std::ofstream out(file);
    if (!out) {
        TF_RUNTIME_ERROR("Could not open '%s' for writing", file.c_str());
        return;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    out << "digraph Modules {\n";
    for (const TfToken &lib : _order)
        for (const TfToken &p : _libInfo.at(lib).predecessors)
            out << "\t\"" << lib.GetString() << "\" -> \"" << p.GetString() << "\";\n";
    out << "}\n";
}

PXR_NAMESPACE_CLOSE_SCOPE
