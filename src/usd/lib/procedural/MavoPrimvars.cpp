#include "procedural/MavoPrimvars.h"

#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <algorithm>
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

unsigned MavoPrimvars::GetPrimvarsFromString(const char* text) {
    if (!text) return 0;
    unsigned flags = 0;
    std::string piece;
    for (const char* c = text;; ++c) {
        if (*c == '\0' || isSeparator(*c)) {
            if (!piece.empty()) {
                const auto found = s_mavoPrimvarMap.find(piece);
                if (found != s_mavoPrimvarMap.end())
                    flags |= found->second;
                else if (piece == "*")
                    flags |= All;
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
    if (!prim.IsValid() || prim.IsPseudoRoot()) return 0;
    unsigned flags = GetEnforcedPrimvars(prim.GetParent());
    const UsdAttribute attr = prim.GetAttribute(MavoPrimvarTokens->mavoForcePrimvars);
    std::string text;
    // Only a string value counts: the attribute is no schema property and any prim may carry it.
    if (attr && attr.Get(&text, UsdTimeCode::Default())) flags |= GetPrimvarsFromString(text.c_str());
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
