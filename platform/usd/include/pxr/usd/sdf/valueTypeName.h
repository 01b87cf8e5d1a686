#ifndef PXR_USD_SDF_VALUE_TYPE_NAME_H
#define PXR_USD_SDF_VALUE_TYPE_NAME_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/type.h"
#include "pxr/usd/sdf/api.h"

#include <iosfwd>
#include <string>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

class VtValue;
struct Sdf_ValueTypeImpl;

/// The type name of an attribute ("float3[]", "point3f", "token" ...): a C++ value type, a role
/// and whether it is an array. Names with the same C++ type but different roles differ.
class SdfValueTypeName {
public:
    /// The invalid type name.
    SDF_API SdfValueTypeName();

    SDF_API TfToken GetAsToken() const;
    SDF_API const TfType &GetType() const;
    SDF_API const std::string &GetCPPTypeName() const;
    SDF_API const TfToken &GetRole() const;
    SDF_API const VtValue &GetDefaultValue() const;
    SDF_API SdfValueTypeName GetScalarType() const;
    SDF_API SdfValueTypeName GetArrayType() const;
    SDF_API bool IsScalar() const;
    SDF_API bool IsArray() const;

    bool operator==(const SdfValueTypeName &rhs) const { return _impl == rhs._impl; }
    bool operator!=(const SdfValueTypeName &rhs) const { return !(*this == rhs); }
    SDF_API bool operator==(const std::string &rhs) const;
    bool operator!=(const std::string &rhs) const { return !(*this == rhs); }
    SDF_API bool operator==(const TfToken &rhs) const;
    bool operator!=(const TfToken &rhs) const { return !(*this == rhs); }

    SDF_API size_t GetHash() const;
    explicit operator bool() const { return _impl != nullptr; }

private:
    explicit SdfValueTypeName(const Sdf_ValueTypeImpl *impl) : _impl(impl) {}
    const Sdf_ValueTypeImpl *_impl;
    friend struct Sdf_ValueTypeAccess;
};

inline size_t hash_value(const SdfValueTypeName &t) { return t.GetHash(); }
SDF_API std::ostream &operator<<(std::ostream &, const SdfValueTypeName &typeName);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
