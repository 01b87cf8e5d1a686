#ifndef PXR_BASE_TF_STATIC_DATA_H
#define PXR_BASE_TF_STATIC_DATA_H

#include "pxr/pxr.h"

#include <atomic>

PXR_NAMESPACE_OPEN_SCOPE

/// Builds the held object with `new T`.
template <class T>
struct Tf_StaticDataDefaultFactory {
    static T *New() { return new T; }
};

/// A global object built on first use. It needs no constructor at load time, so it may be used
/// from other globals' initialisers, and its first use is safe from several threads at once:
/// each racing thread may build a candidate, one candidate is published with a compare-and-swap
/// and the others are destroyed. The published object lives until the process ends.
template <class T, class Factory = Tf_StaticDataDefaultFactory<T>>
class TfStaticData {
public:
    inline T *operator->() const { return Get(); }
    inline T &operator*() const { return *Get(); }

    /// The object, built if this is the first use.
    inline T *Get() const {
        T *p = _data.load(std::memory_order_acquire);
        return p ? p : _TryToCreateData();
    }

    /// Whether the object has been built already.
    bool IsInitialized() const { return _data.load(std::memory_order_acquire) != nullptr; }

private:
    T *_TryToCreateData() const {
        T *fresh = Factory::New();
        T *expected = nullptr;
        if (_data.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel,
                                          std::memory_order_acquire))
            return fresh;
        delete fresh;
        return expected;
    }

    mutable std::atomic<T *> _data{nullptr};
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
