#ifndef PXR_BASE_TF_WEAK_PTR_H
#define PXR_BASE_TF_WEAK_PTR_H

#include "pxr/pxr.h"
#include "pxr/base/tf/diagnosticLite.h"
#include "pxr/base/tf/refPtr.h"
#include "pxr/base/tf/weakBase.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>

PXR_NAMESPACE_OPEN_SCOPE

/// A pointer that knows when its TfWeakBase-derived object has been deleted. Dereferencing an
/// expired pointer is a fatal error.
template <class T>
class TfWeakPtr {
public:
    typedef T DataType;

    TfWeakPtr() : _ptr(nullptr) {}
    TfWeakPtr(std::nullptr_t) : _ptr(nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible<U *, T *>::value>>
    TfWeakPtr(U *p) : _ptr(p), _remnant(p ? Tf_WeakBaseAccess::Remnant(p->__GetTfWeakBase__()) : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible<U *, T *>::value>>
    TfWeakPtr(const TfRefPtr<U> &p) : TfWeakPtr(get_pointer(p)) {}
    template <class U, class = std::enable_if_t<std::is_convertible<U *, T *>::value>>
    TfWeakPtr(const TfWeakPtr<U> &p) : _ptr(p._ptr), _remnant(p._remnant) {}

    /// True once the object pointed to has been deleted (false for a null pointer).
    bool IsExpired() const { return _remnant && !_remnant->alive.load(std::memory_order_acquire); }
    /// True for a null or expired pointer.
    bool IsInvalid() const { return !_ptr || IsExpired(); }
    explicit operator bool() const { return !IsInvalid(); }
    bool operator!() const { return IsInvalid(); }

    T *operator->() const { return _Checked(); }
    T &operator*() const { return *_Checked(); }

    /// An address that identifies the object while it lives.
    const void *GetUniqueIdentifier() const { return _remnant.get(); }

    template <class U>
    bool operator==(const TfWeakPtr<U> &p) const {
        return _remnant == p._remnant;
    }
    template <class U>
    bool operator!=(const TfWeakPtr<U> &p) const {
        return _remnant != p._remnant;
    }
    template <class U>
    bool operator<(const TfWeakPtr<U> &p) const {
        return std::less<const void *>()(_remnant.get(), p._remnant.get());
    }
    bool operator==(std::nullptr_t) const { return IsInvalid(); }
    bool operator!=(std::nullptr_t) const { return !IsInvalid(); }

private:
    T *_Checked() const {
        if (IsInvalid())
            Tf_DiagnosticLiteHelper(TF_CALL_CONTEXT, TF_DIAGNOSTIC_FATAL_CODING_ERROR_TYPE)
                .IssueFatalError("Dereferenced an invalid TfWeakPtr");
        return _ptr;
    }

    T *_ptr;
    std::shared_ptr<Tf_Remnant> _remnant;

    template <class U>
    friend class TfWeakPtr;
    template <class U>
    friend U *get_pointer(TfWeakPtr<U> const &p);
};

/// The raw pointer, or null when the object is gone.
template <class T>
T *get_pointer(TfWeakPtr<T> const &p) {
    return p.IsInvalid() ? nullptr : p._ptr;
}

template <class T>
TfWeakPtr<T> TfCreateWeakPtr(T *p) {
    return TfWeakPtr<T>(p);
}

// As in USD the target is named as the pointer type: TfDynamic_cast<FooPtr>(p).
template <class D, class T>
D TfDynamic_cast(const TfWeakPtr<T> &ptr) {
    return D(dynamic_cast<typename D::DataType *>(get_pointer(ptr)));
}
template <class D, class T>
D TfStatic_cast(const TfWeakPtr<T> &ptr) {
    return D(static_cast<typename D::DataType *>(get_pointer(ptr)));
}

template <class T>
size_t hash_value(const TfWeakPtr<T> &ptr) {
    return std::hash<const void *>()(ptr.GetUniqueIdentifier());
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
