#ifndef USDSHADE_GENERATED_CONNECTABLEAPI_H
#define USDSHADE_GENERATED_CONNECTABLEAPI_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/type.h"
#include "pxr/usd/usd/apiSchemaBase.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usd/usd/stage.h"
#include "pxr/usd/usdShade/api.h"
#include "pxr/usd/usdShade/input.h"
#include "pxr/usd/usdShade/output.h"
#include "pxr/usd/usdShade/tokens.h"
#include "pxr/usd/usdShade/types.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// Inputs, outputs and connections of the connectable prims: shaders, node graphs and
/// materials (a non-applied API schema; other prims are not connectable).
class UsdShadeConnectableAPI : public UsdAPISchemaBase {
public:
    static const UsdSchemaKind schemaKind = UsdSchemaKind::NonAppliedAPI;

    explicit UsdShadeConnectableAPI(const UsdPrim &prim = UsdPrim()) : UsdAPISchemaBase(prim) {}
    explicit UsdShadeConnectableAPI(const UsdSchemaBase &schemaObj) : UsdAPISchemaBase(schemaObj) {}
    USDSHADE_API ~UsdShadeConnectableAPI() override;

    /// Empty: the schema declares no attributes.
    USDSHADE_API static const TfTokenVector &GetSchemaAttributeNames(bool includeInherited = true);
    USDSHADE_API static UsdShadeConnectableAPI Get(const UsdStagePtr &stage, const SdfPath &path);

    /// Node graphs and materials contain other connectables; shaders do not.
    USDSHADE_API bool IsContainer() const;

    USDSHADE_API static bool ConnectToSource(UsdAttribute const &shadingAttr, UsdShadeConnectableAPI const &source,
                                             TfToken const &sourceName,
                                             UsdShadeAttributeType const sourceType = UsdShadeAttributeType::Output,
                                             SdfValueTypeName typeName = SdfValueTypeName());
    USDSHADE_API static bool ConnectToSource(UsdShadeInput const &input, UsdShadeConnectableAPI const &source,
                                             TfToken const &sourceName,
                                             UsdShadeAttributeType const sourceType = UsdShadeAttributeType::Output,
                                             SdfValueTypeName typeName = SdfValueTypeName()) {
        return ConnectToSource(input.GetAttr(), source, sourceName, sourceType, typeName);
    }
    USDSHADE_API static bool ConnectToSource(UsdShadeOutput const &output, UsdShadeConnectableAPI const &source,
                                             TfToken const &sourceName,
                                             UsdShadeAttributeType const sourceType = UsdShadeAttributeType::Output,
                                             SdfValueTypeName typeName = SdfValueTypeName()) {
        return ConnectToSource(output.GetAttr(), source, sourceName, sourceType, typeName);
    }
    /// Connects to the attribute at the path, which must be a property path in the "inputs:" or
    /// "outputs:" namespace of a connectable prim.
    USDSHADE_API static bool ConnectToSource(UsdAttribute const &shadingAttr, SdfPath const &sourcePath);
    USDSHADE_API static bool ConnectToSource(UsdAttribute const &shadingAttr, UsdShadeInput const &sourceInput);
    USDSHADE_API static bool ConnectToSource(UsdAttribute const &shadingAttr, UsdShadeOutput const &sourceOutput);

    /// The first connection whose prim is connectable and whose attribute exists in the
    /// "inputs:" or "outputs:" namespace.
    USDSHADE_API static bool GetConnectedSource(UsdAttribute const &shadingAttr, UsdShadeConnectableAPI *source,
                                                TfToken *sourceName, UsdShadeAttributeType *sourceType);
    USDSHADE_API static bool GetRawConnectedSourcePaths(UsdAttribute const &shadingAttr, SdfPathVector *sourcePaths);
    USDSHADE_API static bool HasConnectedSource(const UsdAttribute &shadingAttr);
    /// Removes the connection to sourceAttr, or every connection when none is given.
    USDSHADE_API static bool DisconnectSource(UsdAttribute const &shadingAttr,
                                              UsdAttribute const &sourceAttr = UsdAttribute());
    /// Removes the connection opinion of the edit target.
    USDSHADE_API static bool ClearSources(UsdAttribute const &shadingAttr);

    USDSHADE_API UsdShadeOutput CreateOutput(const TfToken &name, const SdfValueTypeName &typeName) const;
    USDSHADE_API UsdShadeOutput GetOutput(const TfToken &name) const;
    USDSHADE_API std::vector<UsdShadeOutput> GetOutputs(bool onlyAuthored = true) const;
    USDSHADE_API UsdShadeInput CreateInput(const TfToken &name, const SdfValueTypeName &typeName) const;
    USDSHADE_API UsdShadeInput GetInput(const TfToken &name) const;
    USDSHADE_API std::vector<UsdShadeInput> GetInputs(bool onlyAuthored = true) const;

protected:
    USDSHADE_API UsdSchemaKind _GetSchemaKind() const override;
    /// Only shaders, node graphs and materials are connectable.
    USDSHADE_API bool _IsCompatible() const override;

private:
    friend class UsdSchemaRegistry;
    USDSHADE_API static const TfType &_GetStaticTfType();
    static bool _IsTypedSchema();
    USDSHADE_API const TfType &_GetTfType() const override;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
