#ifndef PXR_USD_SDF_SCHEMA_H
#define PXR_USD_SDF_SCHEMA_H

#include "pxr/pxr.h"
#include "pxr/base/tf/staticTokens.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/type.h"
#include "pxr/usd/sdf/api.h"
#include "pxr/usd/sdf/valueTypeName.h"

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

class VtValue;

#define SDF_FIELD_KEYS                                                                                      \
    ((Active, "active"))((AllowedTokens, "allowedTokens"))((AssetInfo, "assetInfo"))((Comment, "comment"))( \
        (ConnectionPaths, "connectionPaths"))((Custom, "custom"))((CustomData, "customData"))(              \
        (CustomLayerData, "customLayerData"))((Default, "default"))((DefaultPrim, "defaultPrim"))(          \
        (DisplayGroup, "displayGroup"))((DisplayName, "displayName"))((Documentation, "documentation"))(    \
        (EndTimeCode, "endTimeCode"))((FramesPerSecond, "framesPerSecond"))((Hidden, "hidden"))(            \
        (Instanceable, "instanceable"))((Kind, "kind"))((Payload, "payload"))((Specifier, "specifier"))(    \
        (StartTimeCode, "startTimeCode"))((SubLayers, "subLayers"))((SubLayerOffsets, "subLayerOffsets"))(  \
        (TargetPaths, "targetPaths"))((TimeCodesPerSecond, "timeCodesPerSecond"))(                          \
        (TimeSamples, "timeSamples"))((TypeName, "typeName"))((Variability, "variability"))(                \
        (VariantSelection, "variantSelection"))((VariantSetNames, "variantSetNames"))

#define SDF_CHILDREN_KEYS                                                                         \
    ((PrimChildren, "primChildren"))((PropertyChildren, "properties"))                            \
    ((RelationshipTargetChildren, "targetChildren"))((ConnectionChildren, "connectionChildren"))  \
    ((VariantChildren, "variantChildren"))((VariantSetChildren, "variantSetChildren"))

/// Names of the fields a spec holds.
TF_DECLARE_PUBLIC_TOKENS(SdfFieldKeys, SDF_API, SDF_FIELD_KEYS);
/// Names of the fields that list a spec's children.
TF_DECLARE_PUBLIC_TOKENS(SdfChildrenKeys, SDF_API, SDF_CHILDREN_KEYS);

/// The layer data schema: value type names and the fields specs may hold (the built-in ones and
/// those plug-ins add under "SdfMetadata" in their plugInfo.json).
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

    /// Whether the field is known; fallback (when given) receives its fallback value.
    SDF_API bool IsRegistered(const TfToken &fieldKey, VtValue *fallback = NULL) const;
    /// The field's fallback value; empty when the field is not registered.
    SDF_API const VtValue &GetFallback(const TfToken &fieldKey) const;

private:
    SdfSchema();
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
