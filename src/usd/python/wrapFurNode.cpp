#include "schemaBinding.h"

#include "schema/furNode.h"

#include "pxr/usd/usdGeom/imageable.h"

PXR_NAMESPACE_USING_DIRECTIVE

using jentra::MavoUsdFurNode;

void wrapMavoUsdFurNode() {
    auto cls = mavoUsdPython::DefineSchemaClass<MavoUsdFurNode, UsdGeomImageable>("FurNode");
    mavoUsdPython::AddTypedStatics<MavoUsdFurNode>(cls);
    cls.MAVOUSD_PY_ATTR(MavoUsdFurNode, GroomFilePath, Asset)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, Width, Float)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, TipScale, Float)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, TipScaleOffset, Float)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, RootExtLength, Float)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, RootExtMinAngle, Float)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, RootColor, Color3f)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, TipColor, Color3f)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, DisplayProperty, Token)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, DeformationMode, Token)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, DensityScale, Float)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, ZappedStrands, IntArray)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, LocalDensityRadius, Float)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, LocalDensityFractionOfStrands, Float)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, LocalDensitySourcePose, Token)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, LocalDeformationRadius, Float)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, VertexRatio, Float)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, WidthCompensation, Float)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, BackFaceCullingDensityScale, Float)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, BackFaceCullingMinFaceAngle, Float)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, FrustumCullingDensityScale, Float)
        .MAVOUSD_PY_ATTR(MavoUsdFurNode, FrustumCullingPlaneOffset, Float)
        .MAVOUSD_PY_REL(MavoUsdFurNode, FurGeo)
        .MAVOUSD_PY_REL(MavoUsdFurNode, SkinningNodes)
        .MAVOUSD_PY_REL(MavoUsdFurNode, DebrisNodes)
        .MAVOUSD_PY_REL(MavoUsdFurNode, Intersectors)
        .MAVOUSD_PY_REPR(MavoUsdFurNode, "MavoUsd.FurNode(%s)");
}
