#ifndef TRELIXUSD_PRIMVARS_H
#define TRELIXUSD_PRIMVARS_H
// The eight optional primvars of braid fibers and where the wish for them comes from: a list text,
// the "trelixForcePrimvars" string on a prim or its ancestors, and the shader networks of a
// material; and the constant user primvars a braid prim hands on unchanged.
#include <pxr/base/tf/token.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usdGeom/primvar.h>

#include <vector>

namespace orvo::trelix::usd {

/// Bits of the braid primvar flags, one per computed primvar.
enum BraidPrimvarFlag : unsigned {
    PrimvarColors = 0x01,
    PrimvarGroomHairLength = 0x02,
    PrimvarHairLength = 0x04,
    PrimvarId = 0x08,
    PrimvarLocalDensity = 0x10,
    PrimvarLocalDensityGrad = 0x20,
    PrimvarRefPose = 0x40,
    PrimvarNormals = 0x80,
    PrimvarAll = 0xFF,
};

/// The names of the eight primvars: "colors", "lengthref", "length", "id", "localDensity",
/// "localDensityGradient", "pref" and "frame_m1".
extern const PXR_NS::TfToken& PrimvarTokenColors;
extern const PXR_NS::TfToken& PrimvarTokenGroomHairLength;
extern const PXR_NS::TfToken& PrimvarTokenHairLength;
extern const PXR_NS::TfToken& PrimvarTokenId;
extern const PXR_NS::TfToken& PrimvarTokenLocalDensity;
extern const PXR_NS::TfToken& PrimvarTokenLocalDensityGrad;
extern const PXR_NS::TfToken& PrimvarTokenRefPose;
extern const PXR_NS::TfToken& PrimvarTokenNormals;

/// The flag of one name: its row's, all eight for "*", 0 for any other name.
unsigned GetBraidPrimvarFlag(const PXR_NS::TfToken& name);
/// The flags a list names, split at tab, newline, space, comma, colon and semicolon; no text gives 0.
unsigned GetPrimvarsFromString(const char* text);
/// The flags "trelixForcePrimvars" forces on the prim and its ancestors.
unsigned GetEnforcedPrimvars(const PXR_NS::UsdPrim& prim);
/// The constant primvars with values of the prim and its ancestors whose names are none of the
/// computed ones, the nearest prim's winning, sorted by name.
std::vector<PXR_NS::UsdGeomPrimvar> GetAuthoredPrimvars(const PXR_NS::UsdPrim& prim);
/// The flags the surface and displacement networks of a material read for the render context.
unsigned GetMaterialInputPrimvars(const PXR_NS::UsdPrim& material, const PXR_NS::TfToken& renderContext,
                                  const std::vector<PXR_NS::TfToken>& shaderSourceTypes);

}  // namespace orvo::trelix::usd

#endif
