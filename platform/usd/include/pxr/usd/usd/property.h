#ifndef PXR_USD_USD_PROPERTY_H
#define PXR_USD_USD_PROPERTY_H

#include "pxr/pxr.h"
#include "pxr/usd/usd/api.h"
#include "pxr/usd/usd/object.h"

PXR_NAMESPACE_OPEN_SCOPE

/// Base of attributes (and, later, relationships).
class UsdProperty : public UsdObject {
public:
    UsdProperty() = default;
    /// Whether any layer of the stage holds a spec for the property (a schema's built-in property
    /// is valid without one).
    USD_API bool IsAuthored() const;
    USD_API bool IsCustom() const;
    /// The name without its namespace: the last ':'-separated component.
    USD_API TfToken GetBaseName() const;
    /// The name's namespace: everything before the last ':', empty when there is none.
    USD_API TfToken GetNamespace() const;

protected:
    using UsdObject::UsdObject;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
