#include "schemaBinding.h"

#include "schema/BraidCurves.h"

#include "pxr/usd/usdGeom/nurbsCurves.h"

PXR_NAMESPACE_USING_DIRECTIVE

using jentra::trelix::usd::BraidCurves;

void wrapBraidCurves() {
    auto cls = mavoUsdPython::DefineSchemaClass<BraidCurves, UsdGeomNurbsCurves>("BraidCurves");
    mavoUsdPython::AddTypedStatics<BraidCurves>(cls);
    // Braid layout.
    cls.MAVOUSD_PY_ATTR(BraidCurves, NumStrands, Int)
        .MAVOUSD_PY_ATTR(BraidCurves, KnotSize, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, KnotOffset, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, KnotHeterogeneity, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, BraidRadius, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, BraidThickness, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, StrandsRadius, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, StrandsThickness, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, StrandsHeterogeneityFreq, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, StrandsHeterogeneityRange, Double);
    // Braid properties.
    cls.MAVOUSD_PY_ATTR(BraidCurves, SamplingRate, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, MaxNumSamples, Int)
        .MAVOUSD_PY_ATTR(BraidCurves, NumRadialDiv, Int)
        .MAVOUSD_PY_ATTR(BraidCurves, RandomSeed, Int)
        .MAVOUSD_PY_ATTR(BraidCurves, Tapering, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FreqScaling, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, StrandsSmoothness, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FlyAwayLoopOffset, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, NumFibers, Int)
        .MAVOUSD_PY_ATTR(BraidCurves, FlyAwayLoopProbability, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FlyAwayLoopVariance, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FlyAwayTipProbability, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FlyAwayTipVariance, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FlyAwayTipLength, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FlyAwayTipClustering, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FlyAwayTipClusterSkipRatio, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FlyAwayTipNumClusters, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FiberTwisting, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FiberWidth, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FiberTipScale, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FiberTipScaleOffset, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FiberTipRetraction, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FiberTipRetractionRange, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FiberTipCapExtent, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, FiberTipCapShape, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, TuftTieStart, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, TuftTieLen, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, TuftTieRadius, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, TuftTransitionLen, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, TuftRadius, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, TuftThickness, Double)
        .MAVOUSD_PY_ATTR(BraidCurves, ScalpConnectionLength, Double);
    // Samples along the curves.
    cls.MAVOUSD_PY_ATTR(BraidCurves, NormalValues, Normal3dArray)
        .MAVOUSD_PY_ATTR(BraidCurves, NormalParams, DoubleArray)
        .MAVOUSD_PY_ATTR(BraidCurves, NormalCounts, IntArray)
        .MAVOUSD_PY_ATTR(BraidCurves, RadiusValues, DoubleArray)
        .MAVOUSD_PY_ATTR(BraidCurves, RadiusParams, DoubleArray)
        .MAVOUSD_PY_ATTR(BraidCurves, RadiusCounts, IntArray);
    // Reference pose.
    cls.MAVOUSD_PY_ATTR(BraidCurves, RefCurveCVs, Point3fArray)
        .MAVOUSD_PY_ATTR(BraidCurves, RefCurveVertexCounts, IntArray)
        .MAVOUSD_PY_ATTR(BraidCurves, RefCurveKnots, DoubleArray)
        .MAVOUSD_PY_ATTR(BraidCurves, RefNormalValues, Normal3dArray)
        .MAVOUSD_PY_ATTR(BraidCurves, RefNormalParams, DoubleArray)
        .MAVOUSD_PY_ATTR(BraidCurves, RefNormalCounts, IntArray)
        .MAVOUSD_PY_ATTR(BraidCurves, RefRadiusValues, DoubleArray)
        .MAVOUSD_PY_ATTR(BraidCurves, RefRadiusParams, DoubleArray)
        .MAVOUSD_PY_ATTR(BraidCurves, RefRadiusCounts, IntArray);
    // Render mode and schema version.
    cls.MAVOUSD_PY_ATTR(BraidCurves, RenderMode, Token)
        .MAVOUSD_PY_ATTR(BraidCurves, BraidSchemaVersion, Int)
        .MAVOUSD_PY_REL(BraidCurves, DebrisNodes)
        .MAVOUSD_PY_REL(BraidCurves, DeformerNode)
        .MAVOUSD_PY_REL(BraidCurves, WindMotionNode)
        .MAVOUSD_PY_REPR(BraidCurves, "TrelixUsd.BraidCurves(%s)");
}
