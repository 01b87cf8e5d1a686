#include "pxr/base/tf/registryManager.h"

#include <map>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

struct Registry {
    // A registration function can subscribe to other keys or add functions, so the lock is
    // recursive; functions run outside any container iteration.
    std::recursive_mutex mutex;
    std::map<std::type_index, std::vector<void (*)()>> pending;
    std::map<std::type_index, bool> subscribed;
};

Registry &GetRegistry() {
    static Registry *r = new Registry;
    return *r;
}

void RunPending(Registry &r, const std::type_index &key) {
    for (;;) {
        void (*fn)() = nullptr;
        {
            auto it = r.pending.find(key);
            if (it == r.pending.end() || it->second.empty())
                return;
            fn = it->second.front();
            it->second.erase(it->second.begin());
        }
        fn();
    }
}

}  // namespace

TfRegistryManager &TfRegistryManager::GetInstance() {
    static TfRegistryManager *m = new TfRegistryManager;
    return *m;
}

void TfRegistryManager::_SubscribeTo(const std::type_info &key) {
    Registry &r = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.subscribed[std::type_index(key)] = true;
    RunPending(r, std::type_index(key));
}

void TfRegistryManager::_UnsubscribeFrom(const std::type_info &key) {
    Registry &r = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.subscribed[std::type_index(key)] = false;
}

void Tf_RegistryInitCtor(const std::type_info &key, void (*func)(), const char *) {
    Registry &r = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    const std::type_index k(key);
    r.pending[k].push_back(func);
    if (r.subscribed[k])
        RunPending(r, k);
}

PXR_NAMESPACE_CLOSE_SCOPE
