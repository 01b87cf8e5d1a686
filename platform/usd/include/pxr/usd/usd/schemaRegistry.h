#ifndef PXR_USD_USD_SCHEMA_REGISTRY_H
#define PXR_USD_USD_SCHEMA_REGISTRY_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/type.h"
#include "pxr/usd/usd/api.h"
#include "pxr/usd/usd/common.h"

#include <memory>
#include <utility>

PXR_NAMESPACE_OPEN_SCOPE

/// Schema names and kinds, read from the plug-ins that declare schema types: the name is the
/// type's alias under UsdSchemaBase, the kind its "schemaKind" entry.
class UsdPrimDefinition;
class UsdStage;
class SdfPath;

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

    /// The definition of a concrete typed schema; null for other names. Definitions live as long
    /// as the process.
    USD_API const UsdPrimDefinition *FindConcretePrimDefinition(const TfToken &typeName) const;
    /// The namespace a multiple-apply schema's properties go under for each applied instance
    /// ("<namespace>:<instance>:<property>"), as the customLayerData "multipleApplyAPISchemas" of
    /// the schema's generatedSchema.usda names it; empty for other names.
    USD_API TfToken GetPropertyNamespacePrefix(const TfToken &multiApplyAPISchemaName) const;
    /// The definition of an applied API schema by its name (a multiple-apply schema's property
    /// names unprefixed, as its schema file declares them); null for other names.
    USD_API const UsdPrimDefinition *FindAppliedAPIPrimDefinition(const TfToken &typeName) const;
    USD_API const UsdPrimDefinition *GetEmptyPrimDefinition() const;
    /// A prim type's definition with the applied schemas ("Name" or "Name:instance") added in
    /// order; a name the registry does not define adds nothing.
    USD_API std::unique_ptr<UsdPrimDefinition> BuildComposedPrimDefinition(
        const TfToken &primType, const TfTokenVector &appliedAPISchemas) const;

private:
    UsdSchemaRegistry();
    friend const UsdPrimDefinition &Usd_GetPrimDefinition(const UsdStage &stage, const SdfPath &primPath);
    const UsdPrimDefinition *_Composed(const TfToken &primType, const TfTokenVector &appliedAPISchemas) const;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
