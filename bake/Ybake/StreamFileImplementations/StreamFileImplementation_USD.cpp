#include "StreamFileImplementation_USD.h"

#include <dlfcn.h>
#include <mutex>
#include <string>

#include "Ybake/StreamFile.h"
#include "Ybake/YbakeDiag.h"

namespace Ybake {

UsdBridge_createBakeSceneFromUsdStage_t UsdBridge_createBakeSceneFromUsdStage = nullptr;
UsdBridge_readFrameAtTime_t UsdBridge_readFrameAtTime = nullptr;
UsdBridge_createTakes_t UsdBridge_createTakes = nullptr;
allocateNewUsdBridge_t allocateNewUsdBridge = nullptr;
freeUsdBridge_t freeUsdBridge = nullptr;

namespace {
void* pUsdPluginHandle = nullptr;
constexpr const char* kDefaultUsdVersion = "21.08";
// Loading and binding never interleave between threads.
std::mutex& bindMutex() {
    static std::mutex m;
    return m;
}

template <typename Fn>
void bind(void* lib, const char* name, Fn& slot) {
    dlerror();
    void* sym = dlsym(lib, name);
    slot = reinterpret_cast<Fn>(sym);
    if (!sym) YBAKE_GATED_ERROR("Could not find symbol '" << name << "'");
}
}  // namespace

std::string StreamFileImplementation_USD::pluginPath(const std::string& folder, const std::string& usdVersion) {
    return folder + "/ybStreamFileImplementation_USD" + usdVersion + "_foo.so";
}

StreamFileImplementation_USD::StreamFileImplementation_USD() {
    const EnvVars& env = EnvVars::get();
    if (!env.pluginsPath) {
        YBAKE_GATED_ERROR("No environment variable BAKE_STREAMFILE_PLUGINS_PATH; can't read USD file");
        return;
    }
    const std::string version = env.usdVersion && !env.usdVersion->empty() ? *env.usdVersion : kDefaultUsdVersion;
    std::lock_guard<std::mutex> g(bindMutex());
    // The path always holds a "/", so the loader opens exactly that file and searches no library path.
    std::string path = pluginPath(*env.pluginsPath, version);
    void* lib = dlopen(path.c_str(), RTLD_NOW);
    if (!lib && version != kDefaultUsdVersion) {
        path = pluginPath(*env.pluginsPath, kDefaultUsdVersion);
        lib = dlopen(path.c_str(), RTLD_NOW);
    }
    if (!lib) {
        const char* why = dlerror();
        YBAKE_GATED_ERROR("Could not load the usd plugin '" << path << "': " << (why ? why : ""));
        return;
    }
    pUsdPluginHandle = lib;
    bind(lib, "UsdBridge_createBakeSceneFromUsdStage", UsdBridge_createBakeSceneFromUsdStage);
    bind(lib, "UsdBridge_readFrameAtTime", UsdBridge_readFrameAtTime);
    bind(lib, "UsdBridge_createTakes", UsdBridge_createTakes);
    bind(lib, "allocateNewUsdBridge", allocateNewUsdBridge);
    bind(lib, "freeUsdBridge", freeUsdBridge);
}

StreamFileImplementation_USD::~StreamFileImplementation_USD() { readEnd(); }

bool StreamFileImplementation_USD::readBeginLite(StreamFile* sf, Scene* scene, Frame*) {
    if (!UsdBridge_createBakeSceneFromUsdStage || !allocateNewUsdBridge) return false;
    m_bridge = allocateNewUsdBridge();
    if (!m_bridge) return false;
    return UsdBridge_createBakeSceneFromUsdStage(m_bridge, scene, sf->getPath().c_str());
}

bool StreamFileImplementation_USD::readBegin(StreamFile* sf, Scene* scene, Frame* staticFrame) {
    if (!readBeginLite(sf, scene, staticFrame) || !m_bridge || !UsdBridge_createTakes) return false;
    return UsdBridge_createTakes(m_bridge, scene, staticFrame);
}

bool StreamFileImplementation_USD::readFrame(Frame*, std::uint32_t, const Take*) { return false; }

bool StreamFileImplementation_USD::readFrameAtTime(Frame* frame, double time) {
    if (m_bridge && UsdBridge_readFrameAtTime) UsdBridge_readFrameAtTime(m_bridge, frame, time);
    return true;
}

bool StreamFileImplementation_USD::readEnd() {
    if (m_bridge && freeUsdBridge) {
        freeUsdBridge(m_bridge);
        m_bridge = nullptr;
    }
    return true;
}

namespace {
bool refuseWrite() {
    YBAKE_GATED_ERROR("Bake cannot write a USD file to disk. Convert the bake file into a USD stage with the "
                      "bake-to-USD conversion tool instead.");
    return false;
}
}  // namespace

bool StreamFileImplementation_USD::writeBegin(StreamFile*, const Scene*, const Frame*) { return refuseWrite(); }
bool StreamFileImplementation_USD::writeFrame(const Frame*, std::uint32_t, const Take*) { return refuseWrite(); }
bool StreamFileImplementation_USD::writeEnd() { return refuseWrite(); }

}  // namespace Ybake
