/*
 * Finds plugInfo.json files, reads the plug-ins they describe and declares their types to TfType
 * without loading any library. RegisterPlugins first reads all files, following their includes,
 * into a pending list, and then registers each entry under its name and its types. The results
 * live in one process-wide state guarded by a mutex, which the lookup methods query by plug-in
 * name or by type. The first call of GetInstance registers the predefined locations.
 */
#include "pxr/base/plug/registry.h"

#include "pxr/base/js/json.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/stringUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <glob.h>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <sys/stat.h>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

namespace fs = std::filesystem;

// Includes may point back at files already read; nesting deeper than this is a loop or a mistake.
constexpr int kMaxIncludeDepth = 32;
// plugInfo.json files are small; anything larger is refused rather than read into memory.
constexpr std::uintmax_t kMaxPlugInfoBytes = 16u << 20;

// The mutex guards all the other members. The two maps point at plug-ins owned by the vector, and
// readFiles holds normalised paths so that a file is read once.
struct PlugState {
    std::mutex mutex;
    std::vector<std::unique_ptr<PlugPlugin>> plugins;  // never removed: weak pointers stay valid
    std::map<std::string, PlugPlugin *> byName;
    std::map<TfType, PlugPlugin *> byType;
    std::set<std::string> readFiles;
};

PlugState &state() {
    static PlugState *s = new PlugState;  // outlives static destructors that may still ask
    return *s;
}

bool isDirectory(const std::string &p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Works on the text alone and does not resolve links, so one file reached through two links has
// two names. "/a/b/../c/" becomes "/a/c"; the root "/" keeps its slash.
std::string normalise(const std::string &p) {
    std::string out = fs::path(p).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// An absolute path ignores the anchor. "../lib/x.so" at "/d/res" gives "/d/lib/x.so", and "."
// gives the anchor itself.
std::string joinPath(const std::string &anchorDir, const std::string &p) {
    if (!p.empty() && p.front() == '/')
        return normalise(p);
    return normalise(anchorDir + "/" + p);
}

// A folder stands for the plugInfo.json inside it.
std::string plugInfoFile(const std::string &p) {
    if (TfStringEndsWith(p, "/") || isDirectory(p))
        return normalise(p + "/plugInfo.json");
    return normalise(p);
}

std::vector<std::string> expandGlob(const std::string &pattern) {
    // A pattern without wildcards yields itself if it exists. No match gives an empty list and no
    // error, so missing paths drop out here.
    std::vector<std::string> out;
    glob_t g{};
    if (::glob(pattern.c_str(), 0, nullptr, &g) == 0)
        for (size_t i = 0; i < g.gl_pathc; ++i)
            out.push_back(g.gl_pathv[i]);
    ::globfree(&g);
    return out;
}

// plugInfo.json allows whole-line comments starting with '#'; they are blanked so that line
// numbers in parse errors still match the file.
std::string stripComments(const std::string &text) {
    std::string out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Only a '#' that comes first after blanks marks a comment; one further along, say inside
        // a string, stays.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] != '#')
            out += line;
        out += '\n';
    }
    return out;
}

// Null covers both a missing key and a value of another type. The pointer reaches into the object
// and must not outlive it.
const std::string *stringAt(const JsObject &o, const char *key) {
    const auto it = o.find(key);
    return it != o.end() && it->second.IsString() ? &it->second.GetString() : nullptr;
}

// A checked entry waiting to be registered, with its paths already resolved. For a resource
// plug-in, path is the root folder; for a library, it is the library file.
struct PendingPlugin {
    std::string path, name, resourcePath;
    JsObject dict;
    bool library;
};

// Adds the plug-ins of one file and of the files it includes to out. Includes are read before the
// file's own entries, so on a shared name the included plug-in is registered first and wins. A bad
// entry is reported and skipped, and the rest of the file still counts.
void readPlugInfo(const std::string &file, int depth, std::set<std::string> &seen,
                  std::vector<PendingPlugin> &out) {
    // The first file has depth 0, so files at depths 0 to 32 are read and one at 33 is refused.
    if (depth > kMaxIncludeDepth) {
        TF_RUNTIME_ERROR("Plugin info file %s: includes nest too deeply", file.c_str());
        return;
    }
    // The file is marked before it is parsed, so two files that include each other end here.
    if (!seen.insert(file).second)
        return;
    std::error_code ec;
    // With an error code the call does not throw; a path without a readable size takes the quiet
    // return below.
    const std::uintmax_t size = fs::file_size(file, ec);
    if (ec) {
        // Missing files are normal during discovery: a search path need not hold plug-ins.
        return;
    }
    if (size > kMaxPlugInfoBytes) {
        TF_RUNTIME_ERROR("Plugin info file %s is too large (%ju bytes)", file.c_str(), size);
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    JsParseError err;
    const JsValue root = JsParseString(stripComments(text.str()), &err);
    if (!root.IsObject()) {
        // A null root is taken as a parse failure, the case in which err carries a position and a
        // reason.
        if (root.IsNull())
            TF_RUNTIME_ERROR("Plugin info file %s couldn't be read (line %u, col %u): %s", file.c_str(), err.line,
                             err.column, err.reason.c_str());
        else
            TF_RUNTIME_ERROR("Plugin info file %s did not contain a JSON object", file.c_str());
        return;
    }
    // Relative paths in the file start from the file's own folder, not from the working directory.
    const std::string dir = fs::path(file).parent_path().string();
    const JsObject &top = root.GetJsObject();
    if (const auto inc = top.find("Includes"); inc != top.end()) {
        if (!inc->second.IsArray()) {
            TF_RUNTIME_ERROR("Plugin info file %s key 'Includes' doesn't hold an array", file.c_str());
        } else {
            for (const JsValue &pattern : inc->second.GetJsArray()) {
                if (!pattern.IsString()) {
                    TF_RUNTIME_ERROR("Plugin info file %s key 'Includes' holds a non-string", file.c_str());
                    continue;
                }
                std::string p = joinPath(dir, pattern.GetString());
                if (TfStringEndsWith(pattern.GetString(), "/"))
                    p += "/plugInfo.json";
                for (const std::string &f : expandGlob(p))
                    readPlugInfo(plugInfoFile(f), depth + 1, seen, out);
            }
        }
    }
    const auto plugs = top.find("Plugins");
    if (plugs == top.end())
        return;
    if (!plugs->second.IsArray()) {
        TF_RUNTIME_ERROR("Plugin info file %s key 'Plugins' doesn't hold an array", file.c_str());
        return;
    }
    size_t index = 0;
    for (const JsValue &entry : plugs->second.GetJsArray()) {
        // Counted before any check, so the number in a message is the entry's place in the file's
        // array, from 0, even after skipped entries.
        const size_t at = index++;
        if (!entry.IsObject()) {
            TF_RUNTIME_ERROR("Plugin info file %s plugin %zu doesn't hold an object", file.c_str(), at);
            continue;
        }
        const JsObject &p = entry.GetJsObject();
        const std::string *type = stringAt(p, "Type");
        const std::string *name = stringAt(p, "Name");
        if (!type || !name || name->empty()) {
            TF_RUNTIME_ERROR("Plugin info file %s plugin %zu lacks a string 'Type' or 'Name'", file.c_str(), at);
            continue;
        }
        if (*type != "library" && *type != "resource") {
            TF_RUNTIME_ERROR("Plugin info file %s plugin '%s' has unsupported type '%s'", file.c_str(),
                             name->c_str(), type->c_str());
            continue;
        }
        // A missing 'Info' is fine, but declareTypes and the plug-in's metadata rely on it being
        // an object when it is there.
        if (const auto info = p.find("Info"); info != p.end() && !info->second.IsObject()) {
            TF_RUNTIME_ERROR("Plugin info file %s plugin '%s' key 'Info' doesn't hold an object", file.c_str(),
                             name->c_str());
            continue;
        }
        const std::string *root = stringAt(p, "Root");
        // 'Root' is relative to the file's folder, the other two paths to the root. For
        // "/p/x/plugInfo.json" with Root "..", ResourcePath "res" and LibraryPath "lib/x.so", the
        // results are "/p", "/p/res" and "/p/lib/x.so".
        const std::string rootDir = joinPath(dir, root ? *root : ".");
        const std::string *res = stringAt(p, "ResourcePath");
        PendingPlugin pending{rootDir, *name, joinPath(rootDir, res ? *res : "."), p, *type == "library"};
        if (pending.library) {
            const std::string *lib = stringAt(p, "LibraryPath");
            if (!lib || lib->empty()) {
                TF_RUNTIME_ERROR("Plugin info file %s plugin '%s' lacks a 'LibraryPath'", file.c_str(),
                                 name->c_str());
                continue;
            }
            pending.path = joinPath(rootDir, *lib);
        }
        out.push_back(std::move(pending));
    }
}

// Declares the plug-in's types, their bases and aliases; a type another plug-in already
// declared stays with that plug-in. A base that the same plug-in declares is declared first, with
// its own bases, whatever the order of the entries (JSON objects are read in name order, so a
// derived type often comes before its base).
void declareTypes(PlugState &s, PlugPlugin *plugin, const JsObject &dict) {
    const auto info = dict.find("Info");
    if (info == dict.end())
        return;
    const JsObject &infoObj = info->second.GetJsObject();
    const auto types = infoObj.find("Types");
    if (types == infoObj.end())
        return;
    if (!types->second.IsObject()) {
        TF_RUNTIME_ERROR("Plugin '%s' key 'Types' doesn't hold an object", plugin->GetName().c_str());
        return;
    }
    const JsObject &entries = types->second.GetJsObject();
    std::set<std::string> started;
    // A std::function, because the lambda has to call itself for bases that are declared in the
    // same dictionary.
    std::function<void(const std::string &, const JsValue &)> declare = [&](const std::string &name,
                                                                            const JsValue &value) {
        // A base cycle among the entries is declared as far as it goes, once per type.
        if (!started.insert(name).second)
            return;
        if (!value.IsObject()) {
            TF_RUNTIME_ERROR("Plugin '%s' type '%s' doesn't hold an object", plugin->GetName().c_str(),
                             name.c_str());
            return;
        }
        const JsObject &meta = value.GetJsObject();
        std::vector<TfType> bases;
        if (const auto b = meta.find("bases"); b != meta.end() && b->second.IsArray()) {
            for (const JsValue &base : b->second.GetJsArray())
                if (base.IsString() && !base.GetString().empty()) {
                    // For an entry A with base B, where B is an entry too, B is declared during
                    // A's turn, and the main loop's later call for B returns at once.
                    if (const auto own = entries.find(base.GetString()); own != entries.end())
                        declare(own->first, own->second);
                    const TfType known = TfType::FindByName(base.GetString());
                    // A base nobody has declared yet is declared by name alone, so a derived type
                    // can come before the plug-in that describes its base.
                    bases.push_back(known ? known : TfType::Declare(base.GetString()));
                }
        }
        const TfType t = TfType::Declare(name, bases);
        // emplace leaves an existing entry alone, so the first plug-in keeps the type. The later
        // one reports an error and its aliases for the type are not added.
        const auto [it, fresh] = s.byType.emplace(t, plugin);
        if (!fresh && it->second != plugin) {
            TF_CODING_ERROR("Plugin '%s' declares type '%s' already declared by plugin '%s'",
                            plugin->GetName().c_str(), name.c_str(), it->second->GetName().c_str());
            return;
        }
        if (const auto a = meta.find("alias"); a != meta.end() && a->second.IsObject()) {
            for (const auto &alias : a->second.GetJsObject()) {
                // Each key names a base type and its value is the alias. With {"Base": "Short"},
                // FindDerivedTypeByName finds this type from Base and "Short".
                const TfType base = TfType::FindByName(alias.first);
                if (!base || !alias.second.IsString()) {
                    TF_CODING_ERROR("Plugin '%s' type '%s': alias under unknown base '%s' or not a string",
                                    plugin->GetName().c_str(), name.c_str(), alias.first.c_str());
                    continue;
                }
                t.AddAlias(base, alias.second.GetString());
            }
        }
    };
    for (const auto &kv : entries)
        declare(kv.first, kv.second);
}

}  // namespace

PlugRegistry::PlugRegistry() = default;

PlugRegistry &PlugRegistry::GetInstance() {
    static PlugRegistry *registry = new PlugRegistry;
    // The plug-ins that ship with the libraries (usdGeom's schemas ...) and those the
    // PXR_PLUGINPATH_NAME folders hold are registered on first use, as USD does.
    static std::once_flag predefined;
    // The lambda goes through the local pointer. Code that runs inside it must not call
    // GetInstance, as the same call_once would wait for itself.
    std::call_once(predefined, [] {
        std::vector<std::string> paths;
        if (const char *env = std::getenv("PXR_PLUGINPATH_NAME"))
            for (const std::string &p : TfStringSplit(env, ":"))
                if (!p.empty())
                    paths.push_back(p);
#ifdef PXR_PLUGIN_BUILD_LOCATION
        // Comes after the folders from the environment. The first plug-in of a name is the one
        // kept, so those folders can replace a plug-in found here.
        paths.push_back(PXR_PLUGIN_BUILD_LOCATION);
#endif
        registry->RegisterPlugins(paths);
    });
    return *registry;
}

PlugPluginPtrVector PlugRegistry::RegisterPlugins(const std::string &pathToPlugInfo) {
    return RegisterPlugins(std::vector<std::string>{pathToPlugInfo});
}

// Returns only the plug-ins that this call added; paths already registered, or holding nothing,
// give an empty list.
PlugPluginPtrVector PlugRegistry::RegisterPlugins(const std::vector<std::string> &pathsToPlugInfo) {
    // Types defined in C++ registry functions must exist before plug-ins declare types by name,
    // or a base named here would be declared without the bases its C++ definition gives it.
    TfRegistryManager::GetInstance().SubscribeTo<TfType>();
    PlugState &s = state();
    // Taken only after the registry functions above have run: one that looked up a plug-in by name
    // or type would otherwise block on this mutex.
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<PendingPlugin> pending;
    for (const std::string &path : pathsToPlugInfo) {
        if (path.empty())
            continue;
        // A relative path is taken from the current working directory.
        const std::string abs = path.front() == '/' ? path : (fs::current_path() / path).string();
        for (const std::string &file : expandGlob(plugInfoFile(abs))) {
            const std::string norm = normalise(file);
            // A file registered before holds nothing new; reading it again would re-declare types.
            if (s.readFiles.count(norm))
                continue;
            // Starts from the files of earlier calls, so an include that was read before is not
            // read again either.
            std::set<std::string> seen = s.readFiles;
            readPlugInfo(norm, 0, seen, pending);
            s.readFiles.insert(seen.begin(), seen.end());
        }
    }
    PlugPluginPtrVector result;
    for (PendingPlugin &p : pending) {
        // The first plug-in of a name stays. Meeting it again with the same path is normal and
        // silent; another path is reported.
        if (const auto it = s.byName.find(p.name); it != s.byName.end()) {
            if (it->second->GetPath() != p.path)
                TF_RUNTIME_ERROR("Plugin '%s' at %s is already registered from %s", p.name.c_str(), p.path.c_str(),
                                 it->second->GetPath().c_str());
            continue;
        }
        s.plugins.emplace_back(new PlugPlugin(p.path, p.name, p.resourcePath, p.dict,
                                              p.library ? PlugPlugin::LibraryType : PlugPlugin::ResourceType));
        // The plug-in has its own heap allocation, so this pointer outlives any growth of the
        // vector.
        PlugPlugin *plugin = s.plugins.back().get();
        s.byName[p.name] = plugin;
        declareTypes(s, plugin, p.dict);
        result.emplace_back(plugin);
    }
    return result;
}

TfType PlugRegistry::FindTypeByName(std::string const &typeName) { return TfType::FindByName(typeName); }

TfType PlugRegistry::FindDerivedTypeByName(TfType base, std::string const &typeName) {
    return base.FindDerivedByName(typeName);
}

std::vector<TfType> PlugRegistry::GetDirectlyDerivedTypes(TfType base) { return base.GetDirectlyDerivedTypes(); }

void PlugRegistry::GetAllDerivedTypes(TfType base, std::set<TfType> *result) { base.GetAllDerivedTypes(result); }

// Matches the exact type and does not try its bases. A type that no plugInfo file declared gives a
// null pointer.
PlugPluginPtr PlugRegistry::GetPluginForType(TfType t) const {
    PlugState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.byType.find(t);
    return it == s.byType.end() ? PlugPluginPtr() : PlugPluginPtr(it->second);
}

PlugPluginPtrVector PlugRegistry::GetAllPlugins() const {
    PlugState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Plug-ins come in the order of registration.
    PlugPluginPtrVector out;
    for (const auto &p : s.plugins)
        out.emplace_back(p.get());
    return out;
}

PlugPluginPtr PlugRegistry::GetPluginWithName(const std::string &name) const {
    PlugState &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.byName.find(name);
    return it == s.byName.end() ? PlugPluginPtr() : PlugPluginPtr(it->second);
}

JsValue PlugRegistry::GetDataFromPluginMetaData(TfType type, const std::string &key) const {
    // The lock is released again when this returns. The plug-in can still be used, because
    // registered plug-ins are never removed.
    const PlugPluginPtr plugin = GetPluginForType(type);
    if (!plugin)
        return JsValue();
    const JsObject meta = plugin->GetMetadataForType(type);
    const auto it = meta.find(key);
    // An unknown type and a missing key both give a null value, so a caller cannot tell them
    // apart.
    return it == meta.end() ? JsValue() : it->second;
}

std::string PlugRegistry::GetStringFromPluginMetaData(TfType type, const std::string &key) const {
    const JsValue v = GetDataFromPluginMetaData(type, key);
    // Tested first because GetString would report a coding error on another type; a missing or
    // non-string value quietly gives an empty string.
    return v.IsString() ? v.GetString() : std::string();
}

PXR_NAMESPACE_CLOSE_SCOPE
