#include "usd/Primvars.h"

#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <map>

#include "procedural/MavoPrimvars.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvo::trelix::usd {

namespace {

// Built while the library loads, read only afterwards: the eight names, then "*".
const TfToken s_braidPrimvarTokens[9] = {TfToken("colors"),       TfToken("lengthref"),
                                         TfToken("length"),       TfToken("id"),
                                         TfToken("localDensity"), TfToken("localDensityGradient"),
                                         TfToken("pref"),         TfToken("frame_m1"),
                                         TfToken("*")};
// One flag per row, then the flag of a name that matches none.
const unsigned s_braidPrimvarFlags[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xFF, 0x00};
const TfToken s_forcePrimvarsAttrToken("trelixForcePrimvars");

void GetAuthoredPrimvarsIter(std::map<TfToken, UsdGeomPrimvar>& found, const UsdPrim& prim) {
    if (!prim.IsValid() || prim.IsPseudoRoot()) return;
    GetAuthoredPrimvarsIter(found, prim.GetParent());
    const UsdGeomPrimvarsAPI api(prim);
    if (!api) return;
    for (const UsdGeomPrimvar& pv : api.GetPrimvarsWithValues()) {
        const TfToken name = pv.GetPrimvarName();
        // A computed primvar's name never passes: an authored one cannot shadow it.
        if (pv.GetInterpolation() != UsdGeomTokens->constant || name.IsEmpty() || GetBraidPrimvarFlag(name) != 0)
            continue;
        found[name] = pv;
    }
}

}  // namespace

const TfToken& PrimvarTokenColors = s_braidPrimvarTokens[0];
const TfToken& PrimvarTokenGroomHairLength = s_braidPrimvarTokens[1];
const TfToken& PrimvarTokenHairLength = s_braidPrimvarTokens[2];
const TfToken& PrimvarTokenId = s_braidPrimvarTokens[3];
const TfToken& PrimvarTokenLocalDensity = s_braidPrimvarTokens[4];
const TfToken& PrimvarTokenLocalDensityGrad = s_braidPrimvarTokens[5];
const TfToken& PrimvarTokenRefPose = s_braidPrimvarTokens[6];
const TfToken& PrimvarTokenNormals = s_braidPrimvarTokens[7];

unsigned GetBraidPrimvarFlag(const TfToken& name) {
    std::size_t row = 0;
    while (row < 9 && s_braidPrimvarTokens[row] != name) ++row;
    return s_braidPrimvarFlags[row];
}

unsigned GetPrimvarsFromString(const char* text) { return MavoPrimvars::FlagsFromList(text, GetBraidPrimvarFlag); }

unsigned GetEnforcedPrimvars(const UsdPrim& prim) {
    return MavoPrimvars::FlagsForcedAbove(prim, s_forcePrimvarsAttrToken, GetBraidPrimvarFlag);
}

std::vector<UsdGeomPrimvar> GetAuthoredPrimvars(const UsdPrim& prim) {
    std::map<TfToken, UsdGeomPrimvar> found;
    GetAuthoredPrimvarsIter(found, prim);
    std::vector<UsdGeomPrimvar> out;
    out.reserve(found.size());
    for (auto& entry : found) out.push_back(std::move(entry.second));
    return out;
}

unsigned GetMaterialInputPrimvars(const UsdPrim& material, const TfToken& renderContext,
                                  const std::vector<TfToken>& shaderSourceTypes) {
    return MavoPrimvars::MaterialInputFlags(material, renderContext, shaderSourceTypes, GetBraidPrimvarFlag);
}

}  // namespace orvo::trelix::usd
