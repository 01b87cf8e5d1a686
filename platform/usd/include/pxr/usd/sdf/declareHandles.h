#ifndef PXR_USD_SDF_DECLARE_HANDLES_H
#define PXR_USD_SDF_DECLARE_HANDLES_H

#include "pxr/pxr.h"
#include "pxr/base/tf/declarePtrs.h"

#include <cstddef>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// Layers are owned through typeRefPtr and referred to through typeHandle (a weak pointer).
#define SDF_DECLARE_HANDLES(cls)                                                                  \
    TF_DECLARE_WEAK_AND_REF_PTRS(cls);                                                            \
    typedef TfWeakPtr<cls> cls##Handle;                                                           \
    typedef TfWeakPtr<const cls> cls##ConstHandle;                                                \
    typedef std::vector<cls##Handle> cls##HandleVector;                                           \
    typedef std::vector<cls##ConstHandle> cls##ConstHandleVector

/// A handle to a spec object: valid while the spec it names is in its layer.
template <class T>
class SdfHandle {
public:
    typedef T SpecType;

    SdfHandle() = default;
    SdfHandle(std::nullptr_t) {}
    SdfHandle(const SpecType &spec) : _spec(spec) {}

    SpecType *operator->() const { return &_spec; }
    SpecType &operator*() const { return _spec; }
    /// False for a null handle and for one whose spec is gone (dormant).
    explicit operator bool() const { return !_spec.IsDormant(); }
    bool operator!() const { return _spec.IsDormant(); }
    bool operator==(const SdfHandle &other) const { return _spec == other._spec; }
    bool operator!=(const SdfHandle &other) const { return !(*this == other); }

private:
    mutable SpecType _spec;
};

class SdfSpec;
typedef SdfHandle<SdfSpec> SdfSpecHandle;

PXR_NAMESPACE_CLOSE_SCOPE

#endif
