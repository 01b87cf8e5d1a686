#ifndef MAVOUSD_MAVOFURNODEQUERY_H
#define MAVOUSD_MAVOFURNODEQUERY_H

#include <pxr/base/tf/token.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>

#include <map>

class YMavoFur;

namespace jentra {
class MavoUsdFurNode;
}

/// Handles of a fur-node prim's own attributes, taken once so every evaluation reads them without
/// looking them up again, and the map of its applied clump regions. The fur-node prim is the prim
/// that owns `groomFilePathAttr`.
class MavoFurNodeQuery {
public:
    explicit MavoFurNodeQuery(const jentra::MavoUsdFurNode& furNode);

    /// Builds `clumpRegions` from the clump-region instances applied to the prim: instance name to
    /// its clump-ids attribute; an instance without that attribute is left out, and a name met
    /// twice keeps its first handle.
    void FindClumpRegions(const jentra::MavoUsdFurNode& furNode);

    /// The clump ids of the named region ("default" for the empty name) at the Default time;
    /// false, with `ids` untouched, when there is no such region; otherwise whether the read worked.
    bool getClumpIDs(PXR_NS::VtArray<int>& ids, const PXR_NS::TfToken& region) const;

    /// `reduction:backFaceCulling:densityScale` and `reduction:frustumCulling:densityScale` at the
    /// Default time; false when the attribute does not read.
    bool getBackFaceCullingDensityScale(float& scale) const;
    bool getFrustumCullingDensityScale(float& scale) const;

    /// Loads the groom file the prim names, then the groom pose stored on the prim
    /// (`mavoFur:groomPose:` attributes), into `fur`, with `reduction:vertexRatio` and the
    /// root-extension settings. True when a groom file was read or the groom pose was imported with
    /// its fur geometry. A groom pose that cannot be imported whole leaves the fur as it was.
    bool readGroomPose(YMavoFur& fur) const;
    /// Width, tip scale and tip-scale offset at the Default time into `fur`; false, with the fur
    /// unchanged, when one of them has no value.
    bool readStrandWidth(YMavoFur& fur) const;

    PXR_NS::UsdPrim furNodePrim() const { return groomFilePathAttr.GetPrim(); }

    PXR_NS::UsdAttribute groomFilePathAttr;
    PXR_NS::UsdAttribute widthAttr;
    PXR_NS::UsdAttribute tipScaleAttr;
    PXR_NS::UsdAttribute tipScaleOffsetAttr;
    PXR_NS::UsdAttribute rootExtLengthAttr;
    PXR_NS::UsdAttribute rootExtMinAngleAttr;
    PXR_NS::UsdAttribute rootColorAttr;
    PXR_NS::UsdAttribute tipColorAttr;
    PXR_NS::UsdAttribute displayPropertyAttr;
    PXR_NS::UsdAttribute deformationModeAttr;
    PXR_NS::UsdAttribute densityScaleAttr;
    PXR_NS::UsdAttribute zappedStrandsAttr;
    PXR_NS::UsdAttribute localDensityRadiusAttr;
    PXR_NS::UsdAttribute localDensityFractionOfStrandsAttr;
    PXR_NS::UsdAttribute localDensitySourcePoseAttr;
    PXR_NS::UsdAttribute localDeformationRadiusAttr;
    std::map<PXR_NS::TfToken, PXR_NS::UsdAttribute> clumpRegions;
};

#endif
