#ifndef PXR_USD_SDF_SCHEMA_H
#define PXR_USD_SDF_SCHEMA_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/type.h"
#include "pxr/usd/sdf/api.h"
#include "pxr/usd/sdf/valueTypeName.h"

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

class VtValue;

/// The layer data schema: here, the lookup of value type names.
class SdfSchema {
public:
    SDF_API static const SdfSchema &GetInstance();

    /// The type name for a name or alias ("float3", "point3f[]"); invalid when unknown.
    SDF_API SdfValueTypeName FindType(const TfToken &typeName) const;
    SDF_API SdfValueTypeName FindType(const char *typeName) const;
    SDF_API SdfValueTypeName FindType(std::string const &typeName) const;
    /// The type name for a C++ type and role (no role gives the plain name, e.g. float3).
    SDF_API SdfValueTypeName FindType(const TfType &type, const TfToken &role = TfToken()) const;
    SDF_API SdfValueTypeName FindType(const VtValue &value, const TfToken &role = TfToken()) const;

private:
    SdfSchema();
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
