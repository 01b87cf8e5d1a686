#ifndef PXR_USD_USD_SCHEMA_REGISTRY_H
#define PXR_USD_USD_SCHEMA_REGISTRY_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/type.h"
#include "pxr/usd/usd/api.h"
#include "pxr/usd/usd/common.h"

#include <utility>

PXR_NAMESPACE_OPEN_SCOPE

/// Schema names and kinds, read from the plug-ins that declare schema types: the name is the
/// type's alias under UsdSchemaBase, the kind its "schemaKind" entry.
class UsdSchemaRegistry {
public:
    UsdSchemaRegistry(const UsdSchemaRegistry &) = delete;
    UsdSchemaRegistry &operator=(const UsdSchemaRegistry &) = delete;

    USD_API static UsdSchemaRegistry &GetInstance();

    USD_API static TfToken GetSchemaTypeName(const TfType &schemaType);
    template <class SchemaType>
    static TfToken GetSchemaTypeName() {
        return GetSchemaTypeName(TfType::Find<SchemaType>());
    }
    USD_API static TfToken GetConcreteSchemaTypeName(const TfType &schemaType);
    USD_API static TfToken GetAPISchemaTypeName(const TfType &schemaType);
    USD_API static TfType GetTypeFromSchemaTypeName(const TfToken &typeName);
    USD_API static TfType GetConcreteTypeFromSchemaTypeName(const TfToken &typeName);
    USD_API static TfType GetAPITypeFromSchemaTypeName(const TfToken &typeName);

    USD_API static UsdSchemaKind GetSchemaKind(const TfType &schemaType);
    USD_API static UsdSchemaKind GetSchemaKind(const TfToken &typeName);
    USD_API static bool IsConcrete(const TfType &primType);
    USD_API static bool IsAbstract(const TfType &primType);
    USD_API static bool IsTyped(const TfType &primType);
    USD_API static bool IsAppliedAPISchema(const TfType &apiSchemaType);
    USD_API static bool IsMultipleApplyAPISchema(const TfType &apiSchemaType);

    /// "Name:instance" split at the first ':' (the instance may itself contain ':').
    USD_API static std::pair<TfToken, TfToken> GetTypeNameAndInstance(const TfToken &apiSchemaName);
    /// Instance names of a multiple-apply schema must be non-empty, valid namespaced identifiers.
    /// (Clashes with the schema's property names are not checked: no schema property
    /// definitions are registered yet.)
    USD_API static bool IsAllowedAPISchemaInstanceName(const TfToken &apiSchemaName, const TfToken &instanceName);

private:
    UsdSchemaRegistry();
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
