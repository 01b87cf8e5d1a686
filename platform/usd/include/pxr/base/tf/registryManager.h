#ifndef PXR_BASE_TF_REGISTRY_MANAGER_H
#define PXR_BASE_TF_REGISTRY_MANAGER_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"

#include <functional>
#include <typeinfo>

PXR_NAMESPACE_OPEN_SCOPE

/// Runs registration functions keyed by a type when something subscribes to that key. Functions
/// of a key already subscribed to run as soon as they are added (e.g. when a library loads).
class TfRegistryManager {
public:
    TfRegistryManager(const TfRegistryManager &) = delete;
    TfRegistryManager &operator=(const TfRegistryManager &) = delete;

    typedef std::function<void()> UnloadFunctionType;

    TF_API static TfRegistryManager &GetInstance();

    template <class T>
    void SubscribeTo() {
        _SubscribeTo(typeid(T));
    }
    template <class T>
    void UnsubscribeFrom() {
        _UnsubscribeFrom(typeid(T));
    }

    /// Adds a function to run when the library whose registration function is running now is
    /// unloaded (its registration functions' static objects are destroyed); false, with nothing
    /// added, outside a registration function.
    TF_API bool AddFunctionForUnload(const UnloadFunctionType &func);

private:
    TfRegistryManager() = default;
    TF_API void _SubscribeTo(const std::type_info &key);
    TF_API void _UnsubscribeFrom(const std::type_info &key);
};

/// Adds a registration function under a key; used by TF_REGISTRY_FUNCTION.
TF_API void Tf_RegistryInitCtor(const std::type_info &key, void (*func)(), const char *name);
/// Runs as the library holding func unloads: its registration functions that have not run are
/// dropped and the unload functions they added run.
TF_API void Tf_RegistryInitDtor(void (*func)());

#define _TF_RF_CAT(a, b) _TF_RF_CAT_I(a, b)
#define _TF_RF_CAT_I(a, b) a##b

/// Defines a function that runs once the key type is subscribed to:
///     TF_REGISTRY_FUNCTION(TfType) { TfType::Define<MyType>(); }
/// Use it at namespace scope, at most once per key per source line.
#define TF_REGISTRY_FUNCTION(KEY_TYPE)                                                            \
    static void _TF_RF_CAT(_Tf_RegistryFunction_, __LINE__)();                                    \
    namespace {                                                                                   \
    struct _TF_RF_CAT(_Tf_RegistryAdd_, __LINE__) {                                               \
        _TF_RF_CAT(_Tf_RegistryAdd_, __LINE__)() {                                                \
            Tf_RegistryInitCtor(typeid(KEY_TYPE), &_TF_RF_CAT(_Tf_RegistryFunction_, __LINE__),   \
                                __FILE__);                                                        \
        }                                                                                         \
        ~_TF_RF_CAT(_Tf_RegistryAdd_, __LINE__)() {                                                     \
            Tf_RegistryInitDtor(&_TF_RF_CAT(_Tf_RegistryFunction_, __LINE__));                          \
        }                                                                                         \
    } _TF_RF_CAT(_tf_registryAdd_, __LINE__);                                                     \
    }                                                                                             \
    static void _TF_RF_CAT(_Tf_RegistryFunction_, __LINE__)()

/// As TF_REGISTRY_FUNCTION, with a tag naming the function, so that one source line or several
/// source files can each define one for the same key.
#define TF_REGISTRY_FUNCTION_WITH_TAG(KEY_TYPE, TAG)                                              \
    static void _TF_RF_CAT(_Tf_RegistryFunction_, TAG)();                                         \
    namespace {                                                                                   \
    struct _TF_RF_CAT(_Tf_RegistryAdd_, TAG) {                                                    \
        _TF_RF_CAT(_Tf_RegistryAdd_, TAG)() {                                                     \
            Tf_RegistryInitCtor(typeid(KEY_TYPE), &_TF_RF_CAT(_Tf_RegistryFunction_, TAG),        \
                                __FILE__);                                                        \
        }                                                                                         \
        ~_TF_RF_CAT(_Tf_RegistryAdd_, TAG)() {                                                     \
            Tf_RegistryInitDtor(&_TF_RF_CAT(_Tf_RegistryFunction_, TAG));                          \
        }                                                                                         \
    } _TF_RF_CAT(_tf_registryAdd_, TAG);                                                          \
    }                                                                                             \
    static void _TF_RF_CAT(_Tf_RegistryFunction_, TAG)()

PXR_NAMESPACE_CLOSE_SCOPE

#endif
