/*
 * Defines the single table that pairs each braid scalar's Maya attribute name with the schema
 * methods that create and read its USD attribute. ImportStaticBraidProperties walks it by index,
 * calls the get pointer and sets the plug of that name, while the create pointer has the signature
 * that TransferMayaScalarAttrToUsd takes for the opposite direction. The isInt flag selects the
 * int or double instance of the transfer template, so it must agree with the schema's value type:
 * USD's typed Get fails on a mismatch, and the import then reports that scalar and moves on to the
 * next row. The flag decides, not the name: FlyAwayTipNumClusters travels as a double, NumFibers
 * as an int.
 */
#include "TrelixAttrTransfer.h"

namespace TrelixUsd {

using jentra::trelix::usd::BraidCurves;

// The Maya names of the layout parameters end in "0"; the attributes take the namespaces
// "BraidLayout:" and "BraidProperties:".
const BraidScalarRow kBraidScalarTable[] = {
    {"NumStrands0", true, &BraidCurves::CreateNumStrandsAttr, &BraidCurves::GetNumStrandsAttr},
    {"KnotSize0", false, &BraidCurves::CreateKnotSizeAttr, &BraidCurves::GetKnotSizeAttr},
    {"KnotOffset0", false, &BraidCurves::CreateKnotOffsetAttr, &BraidCurves::GetKnotOffsetAttr},
    {"KnotHeterogeneity0", false, &BraidCurves::CreateKnotHeterogeneityAttr, &BraidCurves::GetKnotHeterogeneityAttr},
    {"BraidRadius0", false, &BraidCurves::CreateBraidRadiusAttr, &BraidCurves::GetBraidRadiusAttr},
    {"BraidThickness0", false, &BraidCurves::CreateBraidThicknessAttr, &BraidCurves::GetBraidThicknessAttr},
    {"StrandsRadius0", false, &BraidCurves::CreateStrandsRadiusAttr, &BraidCurves::GetStrandsRadiusAttr},
    {"StrandsThickness0", false, &BraidCurves::CreateStrandsThicknessAttr, &BraidCurves::GetStrandsThicknessAttr},
    {"StrandsHeterogeneityFreq0", false, &BraidCurves::CreateStrandsHeterogeneityFreqAttr, &BraidCurves::GetStrandsHeterogeneityFreqAttr},
    {"StrandsHeterogeneityRange0", false, &BraidCurves::CreateStrandsHeterogeneityRangeAttr, &BraidCurves::GetStrandsHeterogeneityRangeAttr},
    {"SamplingRate", false, &BraidCurves::CreateSamplingRateAttr, &BraidCurves::GetSamplingRateAttr},
    {"MaxNumSamples", true, &BraidCurves::CreateMaxNumSamplesAttr, &BraidCurves::GetMaxNumSamplesAttr},
    {"NumRadialDiv", true, &BraidCurves::CreateNumRadialDivAttr, &BraidCurves::GetNumRadialDivAttr},
    {"RandomSeed", true, &BraidCurves::CreateRandomSeedAttr, &BraidCurves::GetRandomSeedAttr},
    {"Tapering", false, &BraidCurves::CreateTaperingAttr, &BraidCurves::GetTaperingAttr},
    {"FreqScaling", false, &BraidCurves::CreateFreqScalingAttr, &BraidCurves::GetFreqScalingAttr},
    {"StrandsSmoothness", false, &BraidCurves::CreateStrandsSmoothnessAttr, &BraidCurves::GetStrandsSmoothnessAttr},
    {"FlyAwayLoopOffset", false, &BraidCurves::CreateFlyAwayLoopOffsetAttr, &BraidCurves::GetFlyAwayLoopOffsetAttr},
    {"NumFibers", true, &BraidCurves::CreateNumFibersAttr, &BraidCurves::GetNumFibersAttr},
    {"FlyAwayLoopProbability", false, &BraidCurves::CreateFlyAwayLoopProbabilityAttr, &BraidCurves::GetFlyAwayLoopProbabilityAttr},
    {"FlyAwayLoopVariance", false, &BraidCurves::CreateFlyAwayLoopVarianceAttr, &BraidCurves::GetFlyAwayLoopVarianceAttr},
    {"FlyAwayTipProbability", false, &BraidCurves::CreateFlyAwayTipProbabilityAttr, &BraidCurves::GetFlyAwayTipProbabilityAttr},
    {"FlyAwayTipVariance", false, &BraidCurves::CreateFlyAwayTipVarianceAttr, &BraidCurves::GetFlyAwayTipVarianceAttr},
    {"FlyAwayTipLength", false, &BraidCurves::CreateFlyAwayTipLengthAttr, &BraidCurves::GetFlyAwayTipLengthAttr},
    {"FlyAwayTipClustering", false, &BraidCurves::CreateFlyAwayTipClusteringAttr, &BraidCurves::GetFlyAwayTipClusteringAttr},
    {"FlyAwayTipClusterSkipRatio", false, &BraidCurves::CreateFlyAwayTipClusterSkipRatioAttr, &BraidCurves::GetFlyAwayTipClusterSkipRatioAttr},
    {"FlyAwayTipNumClusters", false, &BraidCurves::CreateFlyAwayTipNumClustersAttr, &BraidCurves::GetFlyAwayTipNumClustersAttr},
    {"FiberTwisting", false, &BraidCurves::CreateFiberTwistingAttr, &BraidCurves::GetFiberTwistingAttr},
    {"FiberWidth", false, &BraidCurves::CreateFiberWidthAttr, &BraidCurves::GetFiberWidthAttr},
    {"FiberTipScale", false, &BraidCurves::CreateFiberTipScaleAttr, &BraidCurves::GetFiberTipScaleAttr},
    {"FiberTipScaleOffset", false, &BraidCurves::CreateFiberTipScaleOffsetAttr, &BraidCurves::GetFiberTipScaleOffsetAttr},
    {"FiberTipRetraction", false, &BraidCurves::CreateFiberTipRetractionAttr, &BraidCurves::GetFiberTipRetractionAttr},
    {"FiberTipRetractionRange", false, &BraidCurves::CreateFiberTipRetractionRangeAttr, &BraidCurves::GetFiberTipRetractionRangeAttr},
    {"FiberTipCapExtent", false, &BraidCurves::CreateFiberTipCapExtentAttr, &BraidCurves::GetFiberTipCapExtentAttr},
    {"FiberTipCapShape", false, &BraidCurves::CreateFiberTipCapShapeAttr, &BraidCurves::GetFiberTipCapShapeAttr},
    {"TuftTieStart", false, &BraidCurves::CreateTuftTieStartAttr, &BraidCurves::GetTuftTieStartAttr},
    {"TuftTieLen", false, &BraidCurves::CreateTuftTieLenAttr, &BraidCurves::GetTuftTieLenAttr},
    {"TuftTieRadius", false, &BraidCurves::CreateTuftTieRadiusAttr, &BraidCurves::GetTuftTieRadiusAttr},
    {"TuftTransitionLen", false, &BraidCurves::CreateTuftTransitionLenAttr, &BraidCurves::GetTuftTransitionLenAttr},
    {"TuftRadius", false, &BraidCurves::CreateTuftRadiusAttr, &BraidCurves::GetTuftRadiusAttr},
    {"TuftThickness", false, &BraidCurves::CreateTuftThicknessAttr, &BraidCurves::GetTuftThicknessAttr},
    {"ScalpConnectionLength", false, &BraidCurves::CreateScalpConnectionLengthAttr, &BraidCurves::GetScalpConnectionLengthAttr},
};

// The count has to be computed here, where the initializer gives the array its size; users of the
// header see an array of unknown bound, on which sizeof does not compile. It follows the table by
// itself: the 42 rows give 42, so loops run over indices 0 to 41, and a new row is picked up
// without touching this line. The table has no terminating row, so this count is the only bound a
// loop has. Both constants get external linkage from their extern declarations in the included
// header; a namespace-scope const without one would be private to this source and other users
// would fail to link.
const std::size_t kBraidScalarCount = sizeof(kBraidScalarTable) / sizeof(kBraidScalarTable[0]);

}  // namespace TrelixUsd
