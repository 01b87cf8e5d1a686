#include "procedural/MavoPrimvars.h"

#include <pxr/imaging/hd/material.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/sdr/registry.h>
#include <pxr/usd/sdr/shaderNode.h>
#include <pxr/usd/sdr/shaderProperty.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdShade/input.h>
#include <pxr/usd/usdShade/material.h>
#include <pxr/usd/usdShade/shader.h>

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>

PXR_NAMESPACE_USING_DIRECTIVE

MavoPrimvarTokensType::MavoPrimvarTokensType()
    : frame_m1("frame_m1"),
      localDensity("localDensity"),
      localDensityGradient("localDensityGradient"),
      pref("pref"),
      base_pref("base_pref"),
      id("id"),
      lengthref("lengthref"),
      length("length"),
      base_points("base_points"),
      base_normals("base_normals"),
      base_st("base_st"),
      base_st_mapId("base_st_mapId"),
      worldToTextureSpaceFaceAreaRatio("worldToTextureSpaceFaceAreaRatio"),
      mavoForcePrimvars("mavoForcePrimvars"),
      allTokens{frame_m1,
                localDensity,
                localDensityGradient,
                pref,
                base_pref,
                id,
                lengthref,
                length,
                base_points,
                base_normals,
                base_st,
                base_st_mapId,
                worldToTextureSpaceFaceAreaRatio,
                mavoForcePrimvars} {}

const MavoPrimvarTokensType* MavoPrimvarTokensAccess::operator->() const {
    // Made on first use; the language publishes a function-local static to every thread at once.
    static const MavoPrimvarTokensType table;
    return &table;
}

const MavoPrimvarTokensAccess MavoPrimvarTokens{};

namespace {

// Filled once while the library loads, only read afterwards.
const std::unordered_map<std::string, unsigned> s_mavoPrimvarMap = {
    {"frame_m1", MavoPrimvars::FrameM1},
    {"localDensity", MavoPrimvars::LocalDensity},
    {"localDensityGradient", MavoPrimvars::LocalDensity},
    {"pref", MavoPrimvars::Pref},
    {"base_pref", MavoPrimvars::BasePref},
    {"id", MavoPrimvars::Id},
    {"lengthref", MavoPrimvars::Length},
    {"length", MavoPrimvars::Length},
    {"base_points", MavoPrimvars::BasePoints},
    {"base_normals", MavoPrimvars::BasePoints},
    {"base_st", MavoPrimvars::BaseSt},
    {"base_st_mapId", MavoPrimvars::BaseStMapId},
    {"worldToTextureSpaceFaceAreaRatio", MavoPrimvars::WorldToTextureSpaceFaceAreaRatio},
};

bool isSeparator(char c) {
    return c == '\t' || c == '\n' || c == ' ' || c == ',' || c == ':' || c == ';';
}

void collectAuthored(std::vector<UsdGeomPrimvar>& out, const UsdPrim& prim) {
    if (!prim.IsValid() || prim.IsPseudoRoot()) return;
    collectAuthored(out, prim.GetParent());
    for (const UsdGeomPrimvar& pv : UsdGeomPrimvarsAPI(prim).GetPrimvarsWithValues())
        if (pv.GetInterpolation() == UsdGeomTokens->constant) out.push_back(pv);
}

// The flags one shader reads: the primvars its node names, and the primvars named by the values of
// its primvar-naming inputs (the shader's own value, else the node's default). Only names of the
// table count; "*" means nothing in shader data.
unsigned GetPrimvarsFromShader(const SdrShaderNodeConstPtr& node, const std::map<TfToken, VtValue>& parameters,
                               MavoPrimvars::NameFlagFn flagOf) {
    if (!node) return 0;
    unsigned flags = 0;
    for (const TfToken& name : node->GetPrimvars()) flags |= flagOf(name);
    for (const TfToken& property : node->GetAdditionalPrimvarProperties()) {
        VtValue value;
        const auto given = parameters.find(property);
        if (given != parameters.end()) {
            value = given->second;
        } else if (const SdrShaderPropertyConstPtr input = node->GetShaderInput(property)) {
            value = input->GetDefaultValue();
        }
        if (value.IsHolding<TfToken>())
            flags |= flagOf(value.UncheckedGet<TfToken>());
        else if (value.IsHolding<std::string>())
            flags |= flagOf(TfToken(value.UncheckedGet<std::string>()));
    }
    return flags;
}

// A shader and everything upstream of it, each prim once per walk: the visited set ends cycles.
unsigned WalkMaterialNetworkAndFetchPrimvars(const UsdShadeShader& shader, const std::vector<TfToken>& sourceTypes,
                                             SdfPathSet& visited, MavoPrimvars::NameFlagFn flagOf) {
    if (!visited.insert(shader.GetPath()).second) return 0;
    unsigned flags = 0;
    std::map<TfToken, VtValue> parameters;
    for (const UsdShadeInput& input : shader.GetInputs()) {
        UsdShadeAttributeType type = UsdShadeAttributeType::Invalid;
        const UsdAttribute attr = input.GetValueProducingAttribute(&type);
        if (!attr) continue;
        if (type == UsdShadeAttributeType::Output) {
            flags |= WalkMaterialNetworkAndFetchPrimvars(UsdShadeShader(attr.GetPrim()), sourceTypes, visited, flagOf);
        } else if (type == UsdShadeAttributeType::Input) {
            VtValue value;
            if (attr.Get(&value, UsdTimeCode::Default())) parameters[input.GetBaseName()] = value;
        }
    }
    SdrShaderNodeConstPtr node = nullptr;
    TfToken id;
    if (shader.GetShaderId(&id) && !id.IsEmpty()) node = SdrRegistry::GetInstance().GetShaderNodeByIdentifier(id);
    for (size_t k = 0; !node && k < sourceTypes.size(); ++k) node = shader.GetShaderNodeForSourceType(sourceTypes[k]);
    return flags | GetPrimvarsFromShader(node, parameters, flagOf);
}

// A text list's names: the table's, and "*" for all ten.
unsigned ListFlag(const TfToken& name) {
    return name == "*" ? unsigned(MavoPrimvars::All) : MavoPrimvars::GetPrimvarFlag(name);
}

}  // namespace

MavoPrimvars::MavoPrimvars()
    : frame_m1(MavoPrimvarTokens->frame_m1),
      localDensity(MavoPrimvarTokens->localDensity),
      localDensityGradient(MavoPrimvarTokens->localDensityGradient),
      pref(MavoPrimvarTokens->pref),
      base_pref(MavoPrimvarTokens->base_pref),
      id(MavoPrimvarTokens->id),
      lengthref(MavoPrimvarTokens->lengthref),
      length(MavoPrimvarTokens->length),
      base_points(MavoPrimvarTokens->base_points),
      base_normals(MavoPrimvarTokens->base_normals),
      base_st(MavoPrimvarTokens->base_st),
      base_st_mapId(MavoPrimvarTokens->base_st_mapId),
      worldToTextureSpaceFaceAreaRatio(MavoPrimvarTokens->worldToTextureSpaceFaceAreaRatio) {}

unsigned MavoPrimvars::GetPrimvarsFromString(const char* text) { return FlagsFromList(text, ListFlag); }

unsigned MavoPrimvars::FlagsFromList(const char* text, NameFlagFn flagOf) {
    if (!text) return 0;
    unsigned flags = 0;
    std::string piece;
    for (const char* c = text;; ++c) {
        if (*c == '\0' || isSeparator(*c)) {
            if (!piece.empty()) {
                flags |= flagOf(TfToken(piece));
                piece.clear();
            }
            if (*c == '\0') break;
        } else {
            piece.push_back(*c);
        }
    }
    return flags;
}

unsigned MavoPrimvars::GetPrimvarFlag(const TfToken& name) {
    const auto found = s_mavoPrimvarMap.find(name.GetString());
    return found == s_mavoPrimvarMap.end() ? 0u : found->second;
}

unsigned MavoPrimvars::GetEnforcedPrimvars(const UsdPrim& prim) {
    return FlagsForcedAbove(prim, MavoPrimvarTokens->mavoForcePrimvars, ListFlag);
}

unsigned MavoPrimvars::FlagsForcedAbove(const UsdPrim& prim, const TfToken& attrName, NameFlagFn flagOf) {
    if (!prim.IsValid() || prim.IsPseudoRoot()) return 0;
    unsigned flags = FlagsForcedAbove(prim.GetParent(), attrName, flagOf);
    const UsdAttribute attr = prim.GetAttribute(attrName);
    std::string text;
    // Only a string value counts: the attribute is no schema property and any prim may carry it.
    if (attr && attr.Get(&text, UsdTimeCode::Default())) flags |= FlagsFromList(text.c_str(), flagOf);
    return flags;
}

std::vector<UsdGeomPrimvar> MavoPrimvars::GetAuthoredPrimvars(const UsdPrim& prim) {
    std::vector<UsdGeomPrimvar> out;
    collectAuthored(out, prim);
    std::sort(out.begin(), out.end(), [](const UsdGeomPrimvar& a, const UsdGeomPrimvar& b) {
        return a.GetPrimvarName() < b.GetPrimvarName();
    });
    return out;
}

const UsdGeomPrimvar* MavoPrimvars::FindPrimvar(const std::vector<UsdGeomPrimvar>& sorted,
                                                const TfToken& name) {
    if (sorted.empty()) return nullptr;
    std::size_t lo = 0, hi = sorted.size();
    while (hi - lo > 1) {
        const std::size_t mid = (lo + hi) / 2;
        if (name < sorted[mid].GetPrimvarName())
            hi = mid;
        else
            lo = mid;
    }
    return sorted[lo].GetPrimvarName() == name ? &sorted[lo] : nullptr;
}

unsigned MavoPrimvars::GetMaterialInputPrimvars(const UsdPrim& material, const TfToken& renderContext,
                                                const std::vector<TfToken>& sourceTypes) {
    return MaterialInputFlags(material, renderContext, sourceTypes, GetPrimvarFlag);
}

unsigned MavoPrimvars::MaterialInputFlags(const UsdPrim& material, const TfToken& renderContext,
                                          const std::vector<TfToken>& sourceTypes, NameFlagFn flagOf) {
    const UsdShadeMaterial m(material);
    if (!m) return 0;
    unsigned flags = 0;
    const UsdShadeShader surface = m.ComputeSurfaceSource(renderContext);
    const UsdShadeShader displacement = m.ComputeDisplacementSource(renderContext);
    if (surface) {
        SdfPathSet visited;
        flags |= WalkMaterialNetworkAndFetchPrimvars(surface, sourceTypes, visited, flagOf);
    }
    if (displacement) {
        SdfPathSet visited;
        flags |= WalkMaterialNetworkAndFetchPrimvars(displacement, sourceTypes, visited, flagOf);
    }
    return flags;
}

unsigned MavoPrimvars::GetMaterialInputPrimvars(const VtValue& materialResource) {
    if (!materialResource.IsHolding<HdMaterialNetworkMap>()) return 0;
    unsigned flags = 0;
    SdrRegistry& registry = SdrRegistry::GetInstance();
    for (const auto& terminal : materialResource.UncheckedGet<HdMaterialNetworkMap>().map)
        for (const HdMaterialNode& node : terminal.second.nodes)
            flags |= GetPrimvarsFromShader(registry.GetShaderNodeByIdentifier(node.identifier), node.parameters,
                                           GetPrimvarFlag);
    return flags;
}
