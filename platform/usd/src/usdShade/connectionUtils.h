#ifndef PXR_USD_USD_SHADE_CONNECTION_UTILS_H
#define PXR_USD_USD_SHADE_CONNECTION_UTILS_H

// What the usdShade schema classes share about shading attributes and connections; private to
// the library.
#include "pxr/pxr.h"
#include "pxr/usd/usd/attribute.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usd/usdShade/input.h"
#include "pxr/usd/usdShade/output.h"
#include "pxr/usd/usdShade/types.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// A connection source: the attribute, its base name and whether it is an input or an output.
struct UsdShade_Source {
    UsdAttribute attr;
    TfToken name;
    UsdShadeAttributeType type = UsdShadeAttributeType::Invalid;
};

TfToken UsdShade_PrefixedName(const TfToken &prefix, const TfToken &name);
/// Input or Output by the name's namespace, with the base name; Invalid otherwise.
UsdShadeAttributeType UsdShade_AttributeTypeOf(const TfToken &fullName, TfToken *baseName);
UsdAttribute UsdShade_CreateShadingAttr(const UsdPrim &prim, const TfToken &fullName, const SdfValueTypeName &typeName);
std::vector<UsdShadeInput> UsdShade_Inputs(const UsdPrim &prim, bool onlyAuthored);
std::vector<UsdShadeOutput> UsdShade_Outputs(const UsdPrim &prim, bool onlyAuthored);
bool UsdShade_IsContainer(const UsdPrim &prim);
bool UsdShade_IsConnectable(const UsdPrim &prim);
/// The valid sources of the attribute's connections, in order.
std::vector<UsdShade_Source> UsdShade_Sources(const UsdAttribute &attr);
/// The attributes that give attr its value through its connections (see
/// UsdShadeInput::GetValueProducingAttribute); with shaderOutputsOnly only shaders' outputs.
std::vector<UsdShade_Source> UsdShade_ValueProducingAttributes(const UsdAttribute &attr, bool shaderOutputsOnly);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
