#include "pxr/base/tf/registryManager.h"

#include <dlfcn.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

struct Registry {
    // A registration function can subscribe to other keys or add functions, so the lock is
    // recursive; functions run outside any container iteration.
    std::recursive_mutex mutex;
    // Keyed by the key type's name, copied: a key type of a library that has been unloaded leaves no
    // type_info behind to compare against (as USD keys its registry by type name).
    std::map<std::string, std::vector<void (*)()>> pending;
    std::map<std::string, bool> subscribed;
    // The library (its load address) whose registration function runs now, and the functions to
    // run when each library unloads.
    const void *running = nullptr;
    std::map<const void *, std::vector<TfRegistryManager::UnloadFunctionType>> unloaders;
};

const void *LibraryOf(void (*func)()) {
    Dl_info info;
    return dladdr(reinterpret_cast<void *>(func), &info) ? info.dli_fbase : nullptr;
}

void RunOne(Registry &r, void (*fn)()) {
    const void *outer = r.running;
    r.running = LibraryOf(fn);
    fn();
    r.running = outer;
}

Registry &GetRegistry() {
    static Registry *r = new Registry;
    return *r;
}

void RunPending(Registry &r, const std::string &key) {
    for (;;) {
        void (*fn)() = nullptr;
        {
            auto it = r.pending.find(key);
            if (it == r.pending.end() || it->second.empty())
                return;
            fn = it->second.front();
            it->second.erase(it->second.begin());
        }
        RunOne(r, fn);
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
    r.subscribed[key.name()] = true;
    RunPending(r, key.name());
}

void TfRegistryManager::_UnsubscribeFrom(const std::type_info &key) {
    Registry &r = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    r.subscribed[key.name()] = false;
}

void Tf_RegistryInitCtor(const std::type_info &key, void (*func)(), const char *) {
    Registry &r = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    const std::string k(key.name());
    r.pending[k].push_back(func);
    if (r.subscribed[k])
        RunPending(r, k);
}

bool TfRegistryManager::AddFunctionForUnload(const UnloadFunctionType &func) {
    Registry &r = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    if (!r.running || !func)
        return false;
    r.unloaders[r.running].push_back(func);
    return true;
}

void Tf_RegistryInitDtor(void (*func)()) {
    Registry &r = GetRegistry();
    std::lock_guard<std::recursive_mutex> lock(r.mutex);
    const void *library = LibraryOf(func);
    if (!library)
        return;
    for (auto &entry : r.pending) {
        std::vector<void (*)()> &fns = entry.second;
        fns.erase(std::remove_if(fns.begin(), fns.end(), [&](void (*f)()) { return LibraryOf(f) == library; }),
                  fns.end());
    }
    auto it = r.unloaders.find(library);
    if (it == r.unloaders.end())
        return;
    std::vector<TfRegistryManager::UnloadFunctionType> run;
    run.swap(it->second);
    r.unloaders.erase(it);
    for (auto f = run.rbegin(); f != run.rend(); ++f)
        (*f)();
}

PXR_NAMESPACE_CLOSE_SCOPE
