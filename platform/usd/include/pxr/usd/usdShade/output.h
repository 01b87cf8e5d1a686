/*
 * Wraps one attribute as a shading output, giving it typed writes and the connection calls that
 * tie it to a source. The attribute is the sole state, so copies refer to the same scene data and
 * the const setters still author to it. Construct from an attribute, test the object as a bool,
 * then write or connect.
 */
#ifndef PXR_USD_USD_SHADE_OUTPUT_H
#define PXR_USD_USD_SHADE_OUTPUT_H

#include "pxr/pxr.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/sdf/valueTypeName.h"
#include "pxr/usd/usd/attribute.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usd/usdShade/api.h"
#include "pxr/usd/usdShade/types.h"

PXR_NAMESPACE_OPEN_SCOPE

class UsdShadeConnectableAPI;
// connectableAPI.h includes this header, so these classes are only declared here; references and
// pointers need no more.
class UsdShadeInput;

/// An output of a shader or node graph: the attribute "outputs:<name>". A node graph's outputs
/// are connected to the outputs of shaders inside it.
class UsdShadeOutput {
public:
    UsdShadeOutput() = default;
    /// An output on the attribute; invalid when the attribute is not in the "outputs:" namespace.
    USDSHADE_API explicit UsdShadeOutput(const UsdAttribute &attr);

    TfToken const &GetFullName() const { return _attr.GetName(); }
    /// The name without "outputs:".
    USDSHADE_API TfToken GetBaseName() const;
    USDSHADE_API SdfValueTypeName GetTypeName() const;
    UsdPrim GetPrim() const { return _attr.GetPrim(); }

    USDSHADE_API bool Set(const VtValue &value, UsdTimeCode time = UsdTimeCode::Default()) const;
    // A VtValue argument picks the non-template overload above, which wins when both match
    // equally.
    template <typename T>
    bool Set(const T &value, UsdTimeCode time = UsdTimeCode::Default()) const {
        return _attr.Set(value, time);
    }

    USDSHADE_API static bool IsOutput(const UsdAttribute &attr);

    const UsdAttribute &GetAttr() const { return _attr; }
    // Implicit, so an output can be passed as DisconnectSource's sourceAttr; the reference points
    // into this object and must not outlive it.
    operator const UsdAttribute &() const { return GetAttr(); }
    // Worked out from the attribute on each call; no validity flag is stored.
    bool IsDefined() const { return IsOutput(_attr); }
    explicit operator bool() const { return IsDefined(); }
    bool operator==(const UsdShadeOutput &other) const { return _attr == other._attr; }

    USDSHADE_API bool ConnectToSource(UsdShadeConnectableAPI const &source, TfToken const &sourceName,
                                      UsdShadeAttributeType const sourceType = UsdShadeAttributeType::Output,
                                      SdfValueTypeName typeName = SdfValueTypeName()) const;
    USDSHADE_API bool ConnectToSource(SdfPath const &sourcePath) const;
    USDSHADE_API bool ConnectToSource(UsdShadeInput const &sourceInput) const;
    USDSHADE_API bool ConnectToSource(UsdShadeOutput const &sourceOutput) const;
    USDSHADE_API bool GetConnectedSource(UsdShadeConnectableAPI *source, TfToken *sourceName,
                                         UsdShadeAttributeType *sourceType) const;
    USDSHADE_API bool GetRawConnectedSourcePaths(SdfPathVector *sourcePaths) const;
    USDSHADE_API bool HasConnectedSource() const;
    // Omitting sourceAttr passes an invalid attribute, so check a looked-up one before passing it.
    USDSHADE_API bool DisconnectSource(UsdAttribute const &sourceAttr = UsdAttribute()) const;
    USDSHADE_API bool ClearSources() const;

private:
    UsdAttribute _attr;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
