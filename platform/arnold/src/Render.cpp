// Plug-in loading and the procedural expansion of a render.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "Detail.h"
#include "arnoldsim/ArnoldSim.h"

namespace {
using NodeLoaderFn = bool (*)(int, AtNodeLib*);

std::mutex& handlesMutex() {
    static std::mutex m;
    return m;
}
// Plug-ins stay loaded for the process, as the renderer keeps them until it shuts down.
std::vector<void*>& handles() {
    static std::vector<void*> h;
    return h;
}

const AtProceduralNodeMethods* proceduralMethods(const AtNode* node) {
    if (node->entry->type != AI_NODE_SHAPE_PROCEDURAL || node->entry->methods == nullptr) return nullptr;
    return static_cast<const AtProceduralNodeMethods*>(node->entry->methods->dmethods);
}
}  // namespace

bool arnoldsim::loadPlugin(const std::string& path, std::string& error) {
    arnoldhost::registerBuiltins();
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* why = ::dlerror();
        error = "cannot load " + path + ": " + (why ? why : "unknown reason");
        return false;
    }
    auto loader = reinterpret_cast<NodeLoaderFn>(::dlsym(handle, "NodeLoader"));
    if (loader == nullptr) {
        error = path + " has no NodeLoader";
        ::dlclose(handle);
        return false;
    }
    int declared = 0;
    for (int i = 0;; ++i) {
        AtNodeLib lib{};
        if (!loader(i, &lib)) break;
        if (lib.name == nullptr || lib.methods == nullptr || lib.version[0] == '\0') {
            error = path + ": node " + std::to_string(i) + " lacks a name, methods or version";
            return false;
        }
        auto entry = std::make_unique<AtNodeEntry>();
        entry->name = lib.name;
        entry->type = lib.node_type;
        entry->outputType = lib.output_type;
        entry->methods = static_cast<const AtNodeMethods*>(lib.methods);
        entry->version.assign(lib.version, strnlen(lib.version, sizeof(lib.version)));
        AtList list;
        AtList* params = &list;
        // Shapes carry the common shape parameters ahead of their own.
        AiParameterStr("name", "");
        if (entry->type == AI_NODE_SHAPE || entry->type == AI_NODE_SHAPE_PROCEDURAL)
            arnoldhost::declareShapeParameters(params);
        if (entry->methods->cmethods != nullptr && entry->methods->cmethods->Parameters != nullptr)
            entry->methods->cmethods->Parameters(&list, entry.get());
        entry->params = list.decls;
        std::lock_guard<std::mutex> lock(arnoldhost::entriesMutex());
        if (arnoldhost::entries().count(entry->name) != 0) {
            error = path + ": node type " + entry->name + " is already installed";
            return false;
        }
        arnoldhost::entries()[entry->name] = std::move(entry);
        ++declared;
    }
    if (declared == 0) {
        error = path + " declares no node type";
        ::dlclose(handle);
        return false;
    }
    std::lock_guard<std::mutex> lock(handlesMutex());
    handles().push_back(handle);
    return true;
}

void AiLoadPlugins(const char* directory) {
    if (directory == nullptr) return;
    namespace fs = std::filesystem;
    std::stringstream ss(directory);
    for (std::string entry; std::getline(ss, entry, ':');) {
        if (entry.empty()) continue;
        std::error_code ec;
        std::vector<std::string> files;
        if (fs::is_directory(entry, ec)) {
            for (fs::directory_iterator it(entry, ec), end; !ec && it != end; it.increment(ec))
                if (it->path().extension() == ".so" && fs::is_regular_file(it->path(), ec))
                    files.push_back(it->path().string());
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(entry);
        }
        // A file that is not a plug-in is passed over with a warning, as the renderer does.
        for (const std::string& f : files) {
            std::string error;
            if (!arnoldsim::loadPlugin(f, error)) AiMsgWarning("[ai] %s", error.c_str());
        }
    }
}

std::vector<arnoldsim::Expansion> arnoldsim::render(AtUniverse* universe, int threads) {
    std::vector<Expansion> out;
    {
        std::lock_guard<std::mutex> lock(universe->mutex);
        for (const auto& n : universe->nodes)
            if (proceduralMethods(n.get()) != nullptr) out.push_back({n.get(), 0, 0, {}});
    }
    std::vector<void*> userData(out.size(), nullptr);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < out.size(); i = next++)
            out[i].initResult = proceduralMethods(out[i].procedural)->Init(out[i].procedural, &userData[i]);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    for (std::size_t i = 0; i < out.size(); ++i) {
        const AtProceduralNodeMethods* m = proceduralMethods(out[i].procedural);
        if (out[i].initResult != 0) {
            out[i].numNodes = m->NumNodes(out[i].procedural, userData[i]);
            for (int k = 0; k < out[i].numNodes; ++k) out[i].nodes.push_back(m->GetNode(out[i].procedural, userData[i], k));
        }
        m->Cleanup(out[i].procedural, userData[i]);
    }
    return out;
}

bool arnoldsim::wasSet(const AtNode* node, const char* param) {
    if (node == nullptr) return false;
    auto it = node->slots.find(AtString(param).c_str());
    return it != node->slots.end() && it->second.set;
}

std::vector<AtNode*> arnoldsim::nodes(AtUniverse* universe) {
    std::vector<AtNode*> out;
    std::lock_guard<std::mutex> lock(universe->mutex);
    for (const auto& n : universe->nodes) out.push_back(n.get());
    return out;
}

std::string arnoldsim::nodeTypeVersion(const char* name) {
    std::lock_guard<std::mutex> lock(arnoldhost::entriesMutex());
    const auto it = arnoldhost::entries().find(name ? name : "");
    return it == arnoldhost::entries().end() ? std::string() : it->second->version;
}
