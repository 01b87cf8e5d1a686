#ifndef PXR_BASE_TF_SCRIPT_MODULE_LOADER_H
#define PXR_BASE_TF_SCRIPT_MODULE_LOADER_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/weakBase.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// Records which script module belongs to which C++ library and which libraries' modules must be
/// loaded first, and imports them: when a script module loads (its libraries' predecessors) and
/// when a library is opened through TfDlopen, as Plug opens plug-ins (every module not loaded yet).
/// Nothing is imported while no Python interpreter runs in the process.
class TfScriptModuleLoader : public TfWeakBase {
public:
    typedef TfScriptModuleLoader This;

    TF_API static This &GetInstance();

    /// Registers the library's script module and the libraries whose modules it needs; a library
    /// registered twice keeps its first registration (with a warning).
    TF_API void RegisterLibrary(TfToken const &name, TfToken const &moduleName,
                                std::vector<TfToken> const &predecessors);
    /// The modules known, each after the modules of its library's predecessors.
    TF_API std::vector<std::string> GetModuleNames() const;
    /// Writes the libraries and their predecessors as a dot graph.
    TF_API void WriteDotFile(std::string const &file) const;
    /// Imports the script modules of every registered library not loaded yet, each after its
    /// predecessors'; a module that fails to import is reported with a warning ("Import failed for
    /// module '<name>'!") and the Python error.
    TF_API void LoadModules();
    /// The same for the library's predecessors, each after its own predecessors' (the library's
    /// own module is left to its importer).
    TF_API void LoadModulesForLibrary(TfToken const &name);

private:
    TfScriptModuleLoader() = default;
    struct _LibInfo {
        TfToken moduleName;
        std::vector<TfToken> predecessors;
    };
    // The library's predecessors (every library when empty), each after its own; _mutex held.
    std::vector<TfToken> _OrderedLibraries(TfToken const &name) const;
    // Their modules not loaded yet, in that order, now marked as loaded.
    std::vector<std::string> _TakeModulesToLoad(TfToken const &name);
    void _LoadModulesFor(TfToken const &name);

    mutable std::mutex _mutex;
    std::map<TfToken, _LibInfo> _libInfo;
    std::vector<TfToken> _order;
    std::set<TfToken> _loaded;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
