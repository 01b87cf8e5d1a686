#ifndef PXR_BASE_TF_REF_PTR_H
#define PXR_BASE_TF_REF_PTR_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"
#include "pxr/base/tf/refBase.h"

#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

PXR_NAMESPACE_OPEN_SCOPE

template <class T>
class TfWeakPtr;

/// A counted pointer to a TfRefBase-derived object; the object is deleted with its last TfRefPtr.
template <class T>
class TfRefPtr {
public:
    typedef T DataType;

    TfRefPtr() : _ptr(nullptr) {}
    TfRefPtr(std::nullptr_t) : _ptr(nullptr) {}
    TfRefPtr(TfRefPtr<T> &&p) : _ptr(p._ptr) { p._ptr = nullptr; }
    TfRefPtr(const TfRefPtr<T> &p) : _ptr(p._ptr) { _AddRef(); }
    template <class U, class = std::enable_if_t<std::is_convertible<U *, T *>::value>>
    TfRefPtr(const TfRefPtr<U> &p) : _ptr(p._ptr) {
        _AddRef();
    }
    template <class U, class = std::enable_if_t<std::is_convertible<U *, T *>::value>>
    TfRefPtr(TfRefPtr<U> &&p) : _ptr(p._ptr) {
        p._ptr = nullptr;
    }
    /// Counts one more reference to *ptr (an object already owned elsewhere by TfRefPtrs).
    template <class U, class = std::enable_if_t<std::is_convertible<U *, T *>::value>>
    explicit TfRefPtr(U *ptr) : _ptr(ptr) {
        _AddRef();
    }
    /// A counted pointer to the weak pointer's object, or null when it has expired.
    template <class U, class = std::enable_if_t<std::is_convertible<U *, T *>::value>>
    TfRefPtr(const TfWeakPtr<U> &p) : _ptr(p ? get_pointer(p) : nullptr) {
        _AddRef();
    }
    ~TfRefPtr() { _Release(); }

    TfRefPtr<T> &operator=(const TfRefPtr<T> &p) {
        TfRefPtr<T>(p).swap(*this);
        return *this;
    }
    TfRefPtr<T> &operator=(TfRefPtr<T> &&p) {
        TfRefPtr<T>(std::move(p)).swap(*this);
        return *this;
    }
    template <class U>
    TfRefPtr<T> &operator=(const TfRefPtr<U> &p) {
        TfRefPtr<T>(p).swap(*this);
        return *this;
    }

    T *operator->() const { return _ptr; }
    T &operator*() const { return *_ptr; }
    explicit operator bool() const { return _ptr != nullptr; }
    bool operator!() const { return _ptr == nullptr; }

    void swap(TfRefPtr &other) { std::swap(_ptr, other._ptr); }
    void Reset() { TfRefPtr<T>().swap(*this); }

    template <class U>
    bool operator==(const TfRefPtr<U> &p) const {
        return _ptr == p._ptr;
    }
    template <class U>
    bool operator!=(const TfRefPtr<U> &p) const {
        return _ptr != p._ptr;
    }
    template <class U>
    bool operator<(const TfRefPtr<U> &p) const {
        return std::less<const void *>()(_ptr, p._ptr);
    }
    bool operator==(std::nullptr_t) const { return _ptr == nullptr; }
    bool operator!=(std::nullptr_t) const { return _ptr != nullptr; }

private:
    void _AddRef() const {
        if (_ptr)
            static_cast<const TfRefBase *>(_ptr)->_refCount.fetch_add(1, std::memory_order_relaxed);
    }
    void _Release() {
        if (_ptr && static_cast<const TfRefBase *>(_ptr)->_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete _ptr;
        _ptr = nullptr;
    }

    T *_ptr;

    template <class U>
    friend class TfRefPtr;
    template <class U>
    friend TfRefPtr<U> TfCreateRefPtr(U *ptr);
    template <class U>
    friend U *get_pointer(TfRefPtr<U> const &p);
};

/// Takes ownership of a newly created object: its first counted reference.
template <class T>
TfRefPtr<T> TfCreateRefPtr(T *ptr) {
    return TfRefPtr<T>(ptr);
}

template <class T>
T *get_pointer(TfRefPtr<T> const &p) {
    return p._ptr;
}

// As in USD the target is named as the pointer type: TfDynamic_cast<FooRefPtr>(p).
template <class D, class T>
TfRefPtr<typename D::DataType> TfDynamic_cast(const TfRefPtr<T> &ptr) {
    return TfRefPtr<typename D::DataType>(dynamic_cast<typename D::DataType *>(get_pointer(ptr)));
}
template <class D, class T>
TfRefPtr<typename D::DataType> TfStatic_cast(const TfRefPtr<T> &ptr) {
    return TfRefPtr<typename D::DataType>(static_cast<typename D::DataType *>(get_pointer(ptr)));
}
template <class D, class T>
TfRefPtr<typename D::DataType> TfConst_cast(const TfRefPtr<const T> &ptr) {
    return TfRefPtr<typename D::DataType>(const_cast<typename D::DataType *>(get_pointer(ptr)));
}

template <class T>
size_t hash_value(const TfRefPtr<T> &ptr) {
    return std::hash<const void *>()(get_pointer(ptr));
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
