#ifndef PXR_USD_USD_SHADE_INPUT_H
#define PXR_USD_USD_SHADE_INPUT_H

#include "pxr/pxr.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/sdf/valueTypeName.h"
#include "pxr/usd/usd/attribute.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usd/usdShade/api.h"
#include "pxr/usd/usdShade/types.h"

PXR_NAMESPACE_OPEN_SCOPE

class UsdShadeConnectableAPI;
class UsdShadeOutput;

/// A connectable, typed input of a shader or node graph: the attribute "inputs:<name>".
class UsdShadeInput {
public:
    UsdShadeInput() = default;
    /// An input on the attribute; invalid when the attribute is not in the "inputs:" namespace.
    USDSHADE_API explicit UsdShadeInput(const UsdAttribute &attr);

    TfToken const &GetFullName() const { return _attr.GetName(); }
    /// The name without "inputs:".
    USDSHADE_API TfToken GetBaseName() const;
    USDSHADE_API SdfValueTypeName GetTypeName() const;
    UsdPrim GetPrim() const { return _attr.GetPrim(); }

    USDSHADE_API bool Get(VtValue *value, UsdTimeCode time = UsdTimeCode::Default()) const;
    template <typename T>
    bool Get(T *value, UsdTimeCode time = UsdTimeCode::Default()) const {
        return _attr.Get(value, time);
    }
    USDSHADE_API bool Set(const VtValue &value, UsdTimeCode time = UsdTimeCode::Default()) const;
    template <typename T>
    bool Set(const T &value, UsdTimeCode time = UsdTimeCode::Default()) const {
        return _attr.Set(value, time);
    }

    /// Whether the attribute is an input (valid, in the "inputs:" namespace).
    USDSHADE_API static bool IsInput(const UsdAttribute &attr);
    /// Whether the name is a valid input name with "inputs:".
    USDSHADE_API static bool IsInterfaceInputName(const std::string &name);

    const UsdAttribute &GetAttr() const { return _attr; }
    operator const UsdAttribute &() const { return GetAttr(); }
    bool IsDefined() const { return IsInput(_attr); }
    explicit operator bool() const { return IsDefined(); }
    bool operator==(const UsdShadeInput &other) const { return _attr == other._attr; }

    /// Connects the input to source's attribute of the name and type ("inputs:" or "outputs:"),
    /// creating that attribute with typeName (the input's type when none) when it is missing.
    USDSHADE_API bool ConnectToSource(UsdShadeConnectableAPI const &source, TfToken const &sourceName,
                                      UsdShadeAttributeType const sourceType = UsdShadeAttributeType::Output,
                                      SdfValueTypeName typeName = SdfValueTypeName()) const;
    USDSHADE_API bool ConnectToSource(SdfPath const &sourcePath) const;
    USDSHADE_API bool ConnectToSource(UsdShadeInput const &sourceInput) const;
    USDSHADE_API bool ConnectToSource(UsdShadeOutput const &sourceOutput) const;
    /// The first valid source: its connectable prim, name and type.
    USDSHADE_API bool GetConnectedSource(UsdShadeConnectableAPI *source, TfToken *sourceName,
                                         UsdShadeAttributeType *sourceType) const;
    USDSHADE_API bool GetRawConnectedSourcePaths(SdfPathVector *sourcePaths) const;
    USDSHADE_API bool HasConnectedSource() const;
    USDSHADE_API bool DisconnectSource(UsdAttribute const &sourceAttr = UsdAttribute()) const;
    USDSHADE_API bool ClearSources() const;

    /// The attribute that gives the input its value, following connections through node-graph
    /// outputs and interface inputs: a shader's output (type Output), or an input with an
    /// authored value (type Input, possibly this one). Invalid (type Invalid) when there is none.
    USDSHADE_API UsdAttribute GetValueProducingAttribute(UsdShadeAttributeType *attrType) const;

private:
    UsdAttribute _attr;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
