#ifndef PXR_BASE_TF_REF_BASE_H
#define PXR_BASE_TF_REF_BASE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"

#include <atomic>
#include <cstddef>

PXR_NAMESPACE_OPEN_SCOPE

template <class T>
class TfRefPtr;

/// Base of classes shared through TfRefPtr: holds the count of TfRefPtrs to the object, which
/// is deleted when the last one goes.
class TfRefBase {
public:
    TfRefBase() : _refCount(0) {}
    /// A copy starts with no references of its own.
    TfRefBase(TfRefBase const &) : _refCount(0) {}
    TfRefBase &operator=(TfRefBase const &) { return *this; }

    size_t GetCurrentCount() const { return static_cast<size_t>(_refCount.load(std::memory_order_acquire)); }
    bool IsUnique() const { return GetCurrentCount() == 1; }

protected:
    virtual ~TfRefBase() = default;

private:
    mutable std::atomic<int> _refCount;
    template <class T>
    friend class TfRefPtr;
    friend struct Tf_RefPtrAccess;
};

/// TfRefBase by another name: this layer has no unique-changed listeners to disable.
class TfSimpleRefBase : public TfRefBase {
protected:
    ~TfSimpleRefBase() override = default;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
