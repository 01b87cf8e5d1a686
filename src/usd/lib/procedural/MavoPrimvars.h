#ifndef MAVOUSD_MAVOPRIMVARS_H
#define MAVOUSD_MAVOPRIMVARS_H

#include <pxr/base/tf/token.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usdGeom/primvar.h>

#include <vector>

/// The optional primvars of a fur node's curves, in table order, then the attribute that forces
/// them on for every fur node at or below the prim that carries it, then the list of all fourteen.
struct MavoPrimvarTokensType {
    MavoPrimvarTokensType();
    const PXR_NS::TfToken frame_m1;
    const PXR_NS::TfToken localDensity;
    const PXR_NS::TfToken localDensityGradient;
    const PXR_NS::TfToken pref;
    const PXR_NS::TfToken base_pref;
    const PXR_NS::TfToken id;
    const PXR_NS::TfToken lengthref;
    const PXR_NS::TfToken length;
    const PXR_NS::TfToken base_points;
    const PXR_NS::TfToken base_normals;
    const PXR_NS::TfToken base_st;
    const PXR_NS::TfToken base_st_mapId;
    const PXR_NS::TfToken worldToTextureSpaceFaceAreaRatio;
    const PXR_NS::TfToken mavoForcePrimvars;
    const std::vector<PXR_NS::TfToken> allTokens;
};

/// The process-wide table, made on first use: `MavoPrimvarTokens->pref`.
struct MavoPrimvarTokensAccess {
    const MavoPrimvarTokensType* operator->() const;
};
extern const MavoPrimvarTokensAccess MavoPrimvarTokens;

/// The vocabulary of a fur node's optional primvars: the name-to-flag table and its text form,
/// the flags forced on by `mavoForcePrimvars`, and the constant primvars authored on a prim and its
/// ancestors. Ten flags name thirteen primvars; "*" in a text list stands for all ten (0x3FF).
class MavoPrimvars {
public:
    enum Flag : unsigned {
        FrameM1 = 0x1,
        LocalDensity = 0x2,
        Pref = 0x4,
        BasePref = 0x8,
        Id = 0x10,
        Length = 0x20,
        BasePoints = 0x40,
        BaseSt = 0x80,
        BaseStMapId = 0x100,
        WorldToTextureSpaceFaceAreaRatio = 0x200,
        All = 0x3FF
    };

    /// A view of the thirteen names, in table order.
    MavoPrimvars();

    /// The flag of one name in a vocabulary of optional primvars (this one's or the braids').
    using NameFlagFn = unsigned (*)(const PXR_NS::TfToken& name);
    /// The names of a list split at tab, newline, space, comma, colon and semicolon, each mapped
    /// through `flagOf` and or'ed; no text gives 0.
    static unsigned FlagsFromList(const char* text, NameFlagFn flagOf);
    /// The flags the string attribute `attrName` on the prim and its ancestors names.
    static unsigned FlagsForcedAbove(const PXR_NS::UsdPrim& prim, const PXR_NS::TfToken& attrName,
                                     NameFlagFn flagOf);
    /// The material walk of GetMaterialInputPrimvars with the names mapped through `flagOf`.
    static unsigned MaterialInputFlags(const PXR_NS::UsdPrim& material, const PXR_NS::TfToken& renderContext,
                                       const std::vector<PXR_NS::TfToken>& sourceTypes, NameFlagFn flagOf);

    /// The flags named in a list split at tab, newline, space, comma, colon and semicolon; unknown
    /// names add nothing and "*" adds all ten. No text gives 0.
    static unsigned GetPrimvarsFromString(const char* text);
    /// The flag of one name, 0 when the table lacks it.
    static unsigned GetPrimvarFlag(const PXR_NS::TfToken& name);
    /// The flags that the string attribute `mavoForcePrimvars` forces on the prim and its ancestors.
    static unsigned GetEnforcedPrimvars(const PXR_NS::UsdPrim& prim);
    /// The constant primvars with values of the prim and its ancestors, sorted by primvar name.
    static std::vector<PXR_NS::UsdGeomPrimvar> GetAuthoredPrimvars(const PXR_NS::UsdPrim& prim);
    /// The entry of a list sorted as GetAuthoredPrimvars sorts it whose primvar name is `name`
    /// (the last of equal names), or null.
    static const PXR_NS::UsdGeomPrimvar* FindPrimvar(const std::vector<PXR_NS::UsdGeomPrimvar>& sorted,
                                                     const PXR_NS::TfToken& name);
    /// The flags the surface and displacement networks of a material read for the render context:
    /// every shader reached upstream of either source, once each, through its Sdr node (by its
    /// identifier, else by the first of the source types that gives one). 0 for a prim that is no
    /// material.
    static unsigned GetMaterialInputPrimvars(const PXR_NS::UsdPrim& material, const PXR_NS::TfToken& renderContext,
                                             const std::vector<PXR_NS::TfToken>& sourceTypes);
    /// The flags the nodes of a Hydra material resource (an `HdMaterialNetworkMap`) read, each node
    /// found in the Sdr registry by its identifier; 0 for any other value.
    static unsigned GetMaterialInputPrimvars(const PXR_NS::VtValue& materialResource);

    const PXR_NS::TfToken& frame_m1;
    const PXR_NS::TfToken& localDensity;
    const PXR_NS::TfToken& localDensityGradient;
    const PXR_NS::TfToken& pref;
    const PXR_NS::TfToken& base_pref;
    const PXR_NS::TfToken& id;
    const PXR_NS::TfToken& lengthref;
    const PXR_NS::TfToken& length;
    const PXR_NS::TfToken& base_points;
    const PXR_NS::TfToken& base_normals;
    const PXR_NS::TfToken& base_st;
    const PXR_NS::TfToken& base_st_mapId;
    const PXR_NS::TfToken& worldToTextureSpaceFaceAreaRatio;
};

#endif
