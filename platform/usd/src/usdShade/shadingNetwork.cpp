// The connectable members of shaders, node graphs and materials, and the material's terminals.
#include "connectionUtils.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/stringUtils.h"
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/sdr/registry.h"
#include "pxr/usd/usdShade/connectableAPI.h"
#include "pxr/usd/usdShade/material.h"
#include "pxr/usd/usdShade/nodeGraph.h"
#include "pxr/usd/usdShade/shader.h"
#include "pxr/usd/usdShade/tokens.h"

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// The shader whose output gives the attribute its value, through node-graph outputs.
UsdShadeShader sourceShader(const UsdAttribute &attr, TfToken *sourceName, UsdShadeAttributeType *sourceType) {
    const std::vector<UsdShade_Source> found = UsdShade_ValueProducingAttributes(attr, /* shaderOutputsOnly = */ true);
    if (found.empty())
        return UsdShadeShader();
    if (sourceName)
        *sourceName = found.front().name;
    if (sourceType)
        *sourceType = found.front().type;
    return UsdShadeShader(found.front().attr.GetPrim());
}

TfToken terminalName(const TfToken &renderContext, const TfToken &terminal) {
    return TfToken(UsdShadeTokens->outputs.GetString() +
                   (renderContext.IsEmpty() ? terminal.GetString() : renderContext.GetString() + ":" + terminal.GetString()));
}

UsdShadeOutput createTerminal(const UsdPrim &prim, const TfToken &renderContext, const TfToken &terminal) {
    return UsdShadeOutput(
        UsdShade_CreateShadingAttr(prim, terminalName(renderContext, terminal), SdfValueTypeNames->Token));
}

UsdShadeOutput getTerminal(const UsdPrim &prim, const TfToken &renderContext, const TfToken &terminal) {
    return prim ? UsdShadeOutput(prim.GetAttribute(terminalName(renderContext, terminal))) : UsdShadeOutput();
}

// Every "outputs:[<context>:]<terminal>" of the prim, the universal one included.
std::vector<UsdShadeOutput> terminals(const UsdPrim &prim, const TfToken &terminal) {
    std::vector<UsdShadeOutput> out;
    for (const UsdShadeOutput &o : UsdShade_Outputs(prim, true)) {
        const std::string base = o.GetBaseName().GetString();
        if (base == terminal.GetString() || TfStringEndsWith(base, ":" + terminal.GetString()))
            out.push_back(o);
    }
    return out;
}

// The render context's terminal when it leads to a shader, else the universal one's.
UsdShadeShader computeTerminal(const UsdPrim &prim, const TfToken &renderContext, const TfToken &terminal,
                               TfToken *sourceName, UsdShadeAttributeType *sourceType) {
    if (!renderContext.IsEmpty())
        if (UsdShadeOutput o = getTerminal(prim, renderContext, terminal))
            if (UsdShadeShader s = sourceShader(o.GetAttr(), sourceName, sourceType))
                return s;
    if (UsdShadeOutput o = getTerminal(prim, UsdShadeTokens->universalRenderContext, terminal))
        return sourceShader(o.GetAttr(), sourceName, sourceType);
    return UsdShadeShader();
}

}  // namespace

// --- node graph ---

UsdShadeNodeGraph::UsdShadeNodeGraph(const UsdShadeConnectableAPI &connectable)
    : UsdShadeNodeGraph(connectable.GetPrim()) {}

UsdShadeConnectableAPI UsdShadeNodeGraph::ConnectableAPI() const { return UsdShadeConnectableAPI(GetPrim()); }

UsdShadeOutput UsdShadeNodeGraph::CreateOutput(const TfToken &name, const SdfValueTypeName &typeName) {
    return ConnectableAPI().CreateOutput(name, typeName);
}
UsdShadeOutput UsdShadeNodeGraph::GetOutput(const TfToken &name) const { return ConnectableAPI().GetOutput(name); }
std::vector<UsdShadeOutput> UsdShadeNodeGraph::GetOutputs(bool onlyAuthored) const {
    return UsdShade_Outputs(GetPrim(), onlyAuthored);
}
UsdShadeInput UsdShadeNodeGraph::CreateInput(const TfToken &name, const SdfValueTypeName &typeName) {
    return ConnectableAPI().CreateInput(name, typeName);
}
UsdShadeInput UsdShadeNodeGraph::GetInput(const TfToken &name) const { return ConnectableAPI().GetInput(name); }
std::vector<UsdShadeInput> UsdShadeNodeGraph::GetInputs(bool onlyAuthored) const {
    return UsdShade_Inputs(GetPrim(), onlyAuthored);
}
std::vector<UsdShadeInput> UsdShadeNodeGraph::GetInterfaceInputs() const { return GetInputs(); }

UsdShadeShader UsdShadeNodeGraph::ComputeOutputSource(const TfToken &outputName, TfToken *sourceName,
                                                      UsdShadeAttributeType *sourceType) const {
    const UsdShadeOutput output = GetOutput(outputName);
    return output ? sourceShader(output.GetAttr(), sourceName, sourceType) : UsdShadeShader();
}

// --- material ---

#define USDSHADE_MATERIAL_TERMINAL(Name, token)                                                                    \
    UsdShadeOutput UsdShadeMaterial::Create##Name##Output(const TfToken &renderContext) const {                  \
        return createTerminal(GetPrim(), renderContext, UsdShadeTokens->token);                                   \
    }                                                                                                             \
    UsdShadeOutput UsdShadeMaterial::Get##Name##Output(const TfToken &renderContext) const {                     \
        return getTerminal(GetPrim(), renderContext, UsdShadeTokens->token);                                      \
    }                                                                                                             \
    std::vector<UsdShadeOutput> UsdShadeMaterial::Get##Name##Outputs() const {                                   \
        return terminals(GetPrim(), UsdShadeTokens->token);                                                       \
    }                                                                                                             \
    UsdShadeShader UsdShadeMaterial::Compute##Name##Source(const TfToken &renderContext, TfToken *sourceName,    \
                                                           UsdShadeAttributeType *sourceType) const {            \
        return computeTerminal(GetPrim(), renderContext, UsdShadeTokens->token, sourceName, sourceType);          \
    }

USDSHADE_MATERIAL_TERMINAL(Surface, surface)
USDSHADE_MATERIAL_TERMINAL(Displacement, displacement)
USDSHADE_MATERIAL_TERMINAL(Volume, volume)

#undef USDSHADE_MATERIAL_TERMINAL

// --- shader ---

UsdShadeShader::UsdShadeShader(const UsdShadeConnectableAPI &connectable) : UsdShadeShader(connectable.GetPrim()) {}

UsdShadeConnectableAPI UsdShadeShader::ConnectableAPI() const { return UsdShadeConnectableAPI(GetPrim()); }

UsdShadeOutput UsdShadeShader::CreateOutput(const TfToken &name, const SdfValueTypeName &typeName) {
    return ConnectableAPI().CreateOutput(name, typeName);
}
UsdShadeOutput UsdShadeShader::GetOutput(const TfToken &name) const { return ConnectableAPI().GetOutput(name); }
std::vector<UsdShadeOutput> UsdShadeShader::GetOutputs(bool onlyAuthored) const {
    return UsdShade_Outputs(GetPrim(), onlyAuthored);
}
UsdShadeInput UsdShadeShader::CreateInput(const TfToken &name, const SdfValueTypeName &typeName) {
    return ConnectableAPI().CreateInput(name, typeName);
}
UsdShadeInput UsdShadeShader::GetInput(const TfToken &name) const { return ConnectableAPI().GetInput(name); }
std::vector<UsdShadeInput> UsdShadeShader::GetInputs(bool onlyAuthored) const {
    return UsdShade_Inputs(GetPrim(), onlyAuthored);
}

UsdAttribute UsdShadeShader::GetImplementationSourceAttr() const {
    return GetPrim().GetAttribute(UsdShadeTokens->infoImplementationSource);
}
UsdAttribute UsdShadeShader::CreateImplementationSourceAttr(VtValue const &defaultValue, bool writeSparsely) const {
    return UsdSchemaBase::_CreateAttr(UsdShadeTokens->infoImplementationSource, SdfValueTypeNames->Token,
                                      /* custom = */ false, SdfVariabilityUniform, defaultValue, writeSparsely);
}
UsdAttribute UsdShadeShader::GetIdAttr() const { return GetPrim().GetAttribute(UsdShadeTokens->infoId); }
UsdAttribute UsdShadeShader::CreateIdAttr(VtValue const &defaultValue, bool writeSparsely) const {
    return UsdSchemaBase::_CreateAttr(UsdShadeTokens->infoId, SdfValueTypeNames->Token, /* custom = */ false,
                                      SdfVariabilityUniform, defaultValue, writeSparsely);
}

TfToken UsdShadeShader::GetImplementationSource() const {
    TfToken source;
    if (const UsdAttribute a = GetImplementationSourceAttr())
        a.Get(&source);
    if (source == UsdShadeTokens->sourceAsset || source == UsdShadeTokens->sourceCode)
        return source;
    if (source != UsdShadeTokens->id)
        TF_WARN("Shader <%s> has the implementation source '%s'; taken as 'id'", GetPath().GetText(),
                source.GetText());
    return UsdShadeTokens->id;
}

bool UsdShadeShader::SetShaderId(const TfToken &id) const {
    return CreateImplementationSourceAttr(VtValue(UsdShadeTokens->id), /* writeSparsely = */ true) &&
           CreateIdAttr(VtValue(id), false);
}

bool UsdShadeShader::GetShaderId(TfToken *id) const {
    if (!id || GetImplementationSource() != UsdShadeTokens->id)
        return false;
    const UsdAttribute attr = GetIdAttr();
    return attr && attr.Get(id);
}

SdrShaderNodeConstPtr UsdShadeShader::GetShaderNodeForSourceType(const TfToken &sourceType) const {
    TfToken id;
    if (!GetShaderId(&id) || id.IsEmpty())
        return nullptr;
    return SdrRegistry::GetInstance().GetShaderNodeByIdentifierAndType(id, sourceType);
}

PXR_NAMESPACE_CLOSE_SCOPE
