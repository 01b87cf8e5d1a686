#include "procedural/MavoFurNodeQuery.h"

#include "schema/clumpRegion.h"
#include "schema/furNode.h"
#include "schema/tokens.h"

PXR_NAMESPACE_USING_DIRECTIVE

MavoFurNodeQuery::MavoFurNodeQuery(const jentra::MavoUsdFurNode& f)
    : groomFilePathAttr(f.GetGroomFilePathAttr()),
      widthAttr(f.GetWidthAttr()),
      tipScaleAttr(f.GetTipScaleAttr()),
      tipScaleOffsetAttr(f.GetTipScaleOffsetAttr()),
      rootExtLengthAttr(f.GetRootExtLengthAttr()),
      rootExtMinAngleAttr(f.GetRootExtMinAngleAttr()),
      rootColorAttr(f.GetRootColorAttr()),
      tipColorAttr(f.GetTipColorAttr()),
      displayPropertyAttr(f.GetDisplayPropertyAttr()),
      deformationModeAttr(f.GetDeformationModeAttr()),
      densityScaleAttr(f.GetDensityScaleAttr()),
      zappedStrandsAttr(f.GetZappedStrandsAttr()),
      localDensityRadiusAttr(f.GetLocalDensityRadiusAttr()),
      localDensityFractionOfStrandsAttr(f.GetLocalDensityFractionOfStrandsAttr()),
      localDensitySourcePoseAttr(f.GetLocalDensitySourcePoseAttr()),
      localDeformationRadiusAttr(f.GetLocalDeformationRadiusAttr()) {
    FindClumpRegions(f);
}

void MavoFurNodeQuery::FindClumpRegions(const jentra::MavoUsdFurNode& furNode) {
    clumpRegions.clear();
    for (const jentra::MavoUsdClumpRegion& region :
         jentra::MavoUsdClumpRegion::GetSchemaInstances(furNode.GetPrim())) {
        const UsdAttribute ids = region.GetClumpIDsAttr();
        if (ids) clumpRegions.emplace(region.GetName(), ids);
    }
}

bool MavoFurNodeQuery::getClumpIDs(VtArray<int>& ids, const TfToken& region) const {
    const TfToken& name = region.IsEmpty() ? jentra::MavoUsdTokens->default_ : region;
    const auto found = clumpRegions.find(name);
    if (found == clumpRegions.end()) return false;
    return found->second.Get(&ids, UsdTimeCode::Default());
}

bool MavoFurNodeQuery::getBackFaceCullingDensityScale(float& scale) const {
    const UsdAttribute a = jentra::MavoUsdFurNode(furNodePrim()).GetBackFaceCullingDensityScaleAttr();
    return a && a.Get(&scale, UsdTimeCode::Default());
}

bool MavoFurNodeQuery::getFrustumCullingDensityScale(float& scale) const {
    const UsdAttribute a = jentra::MavoUsdFurNode(furNodePrim()).GetFrustumCullingDensityScaleAttr();
    return a && a.Get(&scale, UsdTimeCode::Default());
}
