#ifndef PXR_USD_USD_PRIM_DEFINITION_H
#define PXR_USD_USD_PRIM_DEFINITION_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/value.h"
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/sdf/valueTypeName.h"
#include "pxr/usd/usd/api.h"

#include <string>
#include <unordered_map>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// The built-in properties of a prim: those of its typed schema and then of its applied API
/// schemas, each read from the class prim of its plug-in's generatedSchema.usda. Values there are
/// the fallbacks an unauthored attribute resolves to.
class UsdPrimDefinition {
public:
    ~UsdPrimDefinition() = default;

    /// Typed schema properties first, then each applied schema's in order, each name once.
    const TfTokenVector &GetPropertyNames() const { return _properties; }
    const TfTokenVector &GetAppliedAPISchemas() const { return _appliedAPISchemas; }

private:
    struct _LayerAndPath {
        SdfLayerHandle layer;
        SdfPath path;
        bool HasField(const TfToken &key, VtValue *value) const;
    };

public:
    /// One property of the definition; invalid when the definition has no property of the name.
    class Property {
    public:
        Property() = default;
        USD_API const TfToken &GetName() const;
        explicit operator bool() const { return _layerAndPath != nullptr; }
        USD_API bool IsAttribute() const;
        USD_API bool IsRelationship() const;
        USD_API SdfSpecType GetSpecType() const;
        USD_API TfTokenVector ListMetadataFields() const;
        bool GetMetadata(const TfToken &key, VtValue *value) const {
            return _layerAndPath && _layerAndPath->HasField(key, value);
        }
        template <class T>
        bool GetMetadata(const TfToken &key, T *value) const {
            VtValue v;
            if (!_layerAndPath || !_layerAndPath->HasField(key, &v) || !v.IsHolding<T>())
                return false;
            *value = v.UncheckedGet<T>();
            return true;
        }
        USD_API SdfVariability GetVariability() const;
        USD_API std::string GetDocumentation() const;

    protected:
        friend class UsdPrimDefinition;
        Property(const TfToken &name, const _LayerAndPath *layerAndPath)
            : _name(name), _layerAndPath(layerAndPath) {}
        TfToken _name;
        const _LayerAndPath *_layerAndPath = nullptr;
    };

    /// A property known to be an attribute (or invalid).
    class Attribute : public Property {
    public:
        Attribute() = default;
        USD_API Attribute(const Property &property);
        USD_API Attribute(Property &&property);
        explicit operator bool() const { return Property::operator bool() && IsAttribute(); }
        USD_API SdfValueTypeName GetTypeName() const;
        USD_API TfToken GetTypeNameToken() const;
        USD_API bool GetFallbackValue(VtValue *value) const;
        template <class T>
        bool GetFallbackValue(T *value) const {
            VtValue v;
            if (!GetFallbackValue(&v) || !v.IsHolding<T>())
                return false;
            *value = v.UncheckedGet<T>();
            return true;
        }
    };

    /// A property known to be a relationship (or invalid).
    class Relationship : public Property {
    public:
        Relationship() = default;
        USD_API Relationship(const Property &property);
        USD_API Relationship(Property &&property);
        explicit operator bool() const { return Property::operator bool() && IsRelationship(); }
    };

    USD_API Property GetPropertyDefinition(const TfToken &propName) const;
    USD_API Attribute GetAttributeDefinition(const TfToken &attrName) const;
    USD_API Relationship GetRelationshipDefinition(const TfToken &relName) const;
    /// SdfSpecTypeUnknown for names the definition lacks.
    USD_API SdfSpecType GetSpecType(const TfToken &propName) const;
    template <class T>
    bool GetAttributeFallbackValue(const TfToken &attrName, T *value) const {
        const Attribute a = GetAttributeDefinition(attrName);
        return a && a.GetFallbackValue(value);
    }
    USD_API std::string GetDocumentation() const;

private:
    friend class UsdSchemaRegistry;
    UsdPrimDefinition() = default;
    /// Adds the properties of a schema class prim; names already present keep their first
    /// (stronger) definition. A non-empty propPrefix (a multiple-apply schema's namespace and
    /// instance name) is joined in front of each property name.
    void _AddSchema(const SdfLayerHandle &layer, const SdfPath &classPath, const std::string &propPrefix);

    TfTokenVector _properties;
    TfTokenVector _appliedAPISchemas;
    std::unordered_map<TfToken, _LayerAndPath, TfToken::HashFunctor> _propLayerAndPathMap;
    _LayerAndPath _primLayerAndPath;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
