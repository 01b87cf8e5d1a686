#ifndef PXR_USD_USD_PRIM_H
#define PXR_USD_USD_PRIM_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/type.h"
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/sdf/valueTypeName.h"
#include "pxr/usd/usd/api.h"
#include "pxr/usd/usd/attribute.h"
#include "pxr/usd/usd/object.h"
#include "pxr/usd/usd/common.h"
#include "pxr/usd/usd/relationship.h"

#include <type_traits>
#include <vector>

namespace usdsim {
struct PrimSchemaAccess;
}

PXR_NAMESPACE_OPEN_SCOPE

/// A prim of a stage: the composition of the prim specs its layers hold at one path.
class UsdPrimDefinition;
class UsdPayloads;
class UsdVariantSets;
class UsdVariantSet;
class UsdAPISchemaBase;

class UsdPrim : public UsdObject {
public:
    UsdPrim() = default;

    /// The built-in properties of the prim's concrete type and applied API schemas.
    USD_API const UsdPrimDefinition &GetPrimDefinition() const;

    /// The strongest authored type name; empty for typeless prims.
    USD_API TfToken GetTypeName() const;
    USD_API bool SetTypeName(const TfToken &typeName) const;
    /// def or class in any layer makes the prim defined; over only when no layer says more.
    USD_API SdfSpecifier GetSpecifier() const;
    USD_API bool IsDefined() const;
    USD_API bool IsAbstract() const;
    USD_API bool IsActive() const;
    USD_API bool SetActive(bool active) const;
    bool IsPseudoRoot() const { return GetPath() == SdfPath::AbsoluteRootPath(); }

    USD_API UsdPrim GetParent() const;
    USD_API UsdPrim GetChild(const TfToken &name) const;
    /// Child names, strongest layer's order first, then names only weaker layers hold.
    USD_API std::vector<TfToken> GetAllChildrenNames() const;

    /// Property names in the same order of layers, then sorted by name as USD lists them.
    USD_API std::vector<TfToken> GetPropertyNames() const;
    USD_API std::vector<TfToken> GetAuthoredPropertyNames() const;

    USD_API UsdAttribute CreateAttribute(const TfToken &name, const SdfValueTypeName &typeName, bool custom,
                                         SdfVariability variability = SdfVariabilityVarying) const;
    /// A custom attribute.
    USD_API UsdAttribute CreateAttribute(const TfToken &name, const SdfValueTypeName &typeName,
                                         SdfVariability variability = SdfVariabilityVarying) const;
    USD_API UsdAttribute GetAttribute(const TfToken &attrName) const;
    USD_API bool HasAttribute(const TfToken &attrName) const;
    USD_API std::vector<UsdAttribute> GetAttributes() const;
    USD_API std::vector<UsdAttribute> GetAuthoredAttributes() const;

    /// A relationship spec in the edit target (a custom one unless custom is false); an existing
    /// attribute of that name makes it fail.
    USD_API UsdRelationship CreateRelationship(const TfToken &relName, bool custom = true) const;
    USD_API UsdRelationship GetRelationship(const TfToken &relName) const;
    USD_API bool HasRelationship(const TfToken &relName) const;
    USD_API std::vector<UsdRelationship> GetRelationships() const;
    USD_API std::vector<UsdRelationship> GetAuthoredRelationships() const;

    /// Removes the property's spec from the edit target (other layers' opinions stay).
    USD_API bool RemoveProperty(const TfToken &propName);

    /// The prim's payload list, edited at the stage's edit target (payloads.h).
    USD_API UsdPayloads GetPayloads() const;
    /// The prim's variant sets, to read and to author at the stage's edit target.
    USD_API UsdVariantSets GetVariantSets() const;
    USD_API UsdVariantSet GetVariantSet(const std::string &variantSetName) const;
    /// Whether the layer stack names any variant set on the prim.
    USD_API bool HasVariantSets() const;
    /// Whether any layer holds payload list edits for the prim.
    USD_API bool HasAuthoredPayloads() const;
    /// Loads (Unload: unloads) the payloads of this prim, and by default of the prims below it.
    USD_API void Load(UsdLoadPolicy policy = UsdLoadWithDescendants) const;
    USD_API void Unload() const;
    /// Active, and loaded if it has a payload or its nearest ancestor with one is loaded.
    USD_API bool IsLoaded() const;

    /// Native instancing. The strongest "instanceable" opinion (false when none is authored).
    USD_API bool IsInstanceable() const;
    /// Authors "instanceable" at the edit target.
    USD_API bool SetInstanceable(bool instanceable) const;
    /// An instanceable prim with composition arcs: its descendants are those of its prototype,
    /// shared with every instance of the same arcs, and are not children of the instance.
    USD_API bool IsInstance() const;
    /// A prim below an instance, standing for the prototype's prim at the same place.
    USD_API bool IsInstanceProxy() const;
    /// The root of a prototype, or a prim below one.
    USD_API bool IsPrototype() const;
    USD_API bool IsInPrototype() const;
    /// The prototype an instance shares; invalid for a prim that is no instance.
    USD_API UsdPrim GetPrototype() const;
    /// The prototype's prim an instance proxy stands for; invalid for a prim that is no proxy.
    USD_API UsdPrim GetPrimInPrototype() const;

    /// Whether the prim's type is schemaType or derives from it.
    USD_API bool IsA(const TfType &schemaType) const;
    template <class T>
    bool IsA() const {
        return IsA(TfType::Find<T>());
    }

    /// Names of the applied API schemas the registry knows, in list-op order ("Name" or
    /// "Name:instance"); names no plug-in registers are left out.
    USD_API std::vector<TfToken> GetAppliedSchemas() const;
    /// Whether the prim has the single-apply API schema applied (or, with an instance name, that
    /// instance of a multiple-apply one; an empty name asks for any instance).
    template <class SchemaType>
    bool HasAPI() const {
        static_assert(std::is_base_of<UsdAPISchemaBase, SchemaType>::value,
                      "Provided type must derive UsdAPISchemaBase.");
        static_assert(!std::is_same<UsdAPISchemaBase, SchemaType>::value,
                      "Provided type must not be UsdAPISchemaBase.");
        static_assert(SchemaType::schemaKind == UsdSchemaKind::SingleApplyAPI ||
                          SchemaType::schemaKind == UsdSchemaKind::MultipleApplyAPI,
                      "Provided schema type must be an applied API schema.");
        return _HasAPI(TfType::Find<SchemaType>());
    }
    template <class SchemaType>
    bool HasAPI(const TfToken &instanceName) const {
        static_assert(std::is_base_of<UsdAPISchemaBase, SchemaType>::value,
                      "Provided type must derive UsdAPISchemaBase.");
        static_assert(SchemaType::schemaKind == UsdSchemaKind::MultipleApplyAPI,
                      "Provided schema type must be a multiple apply API schema.");
        return _HasAPI(TfType::Find<SchemaType>(), instanceName);
    }
    /// Adds the schema's name to the edit target's apiSchemas list op; the type must be a
    /// single-apply (or, with an instance name, multiple-apply) API schema the registry knows.
    template <class SchemaType>
    bool ApplyAPI() const {
        static_assert(std::is_base_of<UsdAPISchemaBase, SchemaType>::value,
                      "Provided type must derive UsdAPISchemaBase.");
        static_assert(!std::is_same<UsdAPISchemaBase, SchemaType>::value,
                      "Provided type must not be UsdAPISchemaBase.");
        static_assert(SchemaType::schemaKind == UsdSchemaKind::SingleApplyAPI,
                      "Provided schema type must be a single apply API schema.");
        return _ApplyAPI(TfType::Find<SchemaType>());
    }
    template <class SchemaType>
    bool ApplyAPI(const TfToken &instanceName) const {
        static_assert(std::is_base_of<UsdAPISchemaBase, SchemaType>::value,
                      "Provided type must derive UsdAPISchemaBase.");
        static_assert(!std::is_same<UsdAPISchemaBase, SchemaType>::value,
                      "Provided type must not be UsdAPISchemaBase.");
        static_assert(SchemaType::schemaKind == UsdSchemaKind::MultipleApplyAPI,
                      "Provided schema type must be a multiple apply API schema.");
        return _ApplyAPI(TfType::Find<SchemaType>(), instanceName);
    }
    template <class SchemaType>
    bool RemoveAPI() const {
        static_assert(std::is_base_of<UsdAPISchemaBase, SchemaType>::value,
                      "Provided type must derive UsdAPISchemaBase.");
        static_assert(SchemaType::schemaKind == UsdSchemaKind::SingleApplyAPI,
                      "Provided schema type must be a single apply API schema.");
        return _RemoveAPI(TfType::Find<SchemaType>());
    }
    template <class SchemaType>
    bool RemoveAPI(const TfToken &instanceName) const {
        static_assert(std::is_base_of<UsdAPISchemaBase, SchemaType>::value,
                      "Provided type must derive UsdAPISchemaBase.");
        static_assert(SchemaType::schemaKind == UsdSchemaKind::MultipleApplyAPI,
                      "Provided schema type must be a multiple apply API schema.");
        return _RemoveAPI(TfType::Find<SchemaType>(), instanceName);
    }
    USD_API bool AddAppliedSchema(const TfToken &appliedSchemaName) const;
    USD_API bool RemoveAppliedSchema(const TfToken &appliedSchemaName) const;

private:
    friend class UsdStage;
    friend class UsdObject;
    friend class UsdAPISchemaBase;
    // Reaches the run-time forms below, which take types the registry learns at run time.
    friend struct ::usdsim::PrimSchemaAccess;
    using UsdObject::UsdObject;

    // The run-time forms behind the templates: they check the registry's kind of the type.
    USD_API bool _HasAPI(const TfType &schemaType) const;
    USD_API bool _HasAPI(const TfType &schemaType, const TfToken &instanceName) const;
    USD_API bool _ApplyAPI(const TfType &schemaType) const;
    USD_API bool _ApplyAPI(const TfType &schemaType, const TfToken &instanceName) const;
    USD_API bool _RemoveAPI(const TfType &schemaType) const;
    USD_API bool _RemoveAPI(const TfType &schemaType, const TfToken &instanceName) const;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
