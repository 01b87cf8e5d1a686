#include "cmdParams.h"

#include "commands/MavoUsdCmd.h"

#include "pxr/usd/usd/prim.h"

#include <boost/python.hpp>

PXR_NAMESPACE_USING_DIRECTIVE

namespace bp = boost::python;

using MavoUsdCmd::ComputeClumpsParams;

namespace {

const char *const kUsage =
    "Usage: ComputeClumps( furNodePrim [,params] )\n"
    "\n"
    "Detect clumps and/or extract guides from a MavoFurNode prim.\n"
    "\n"
    "When detecting clumps, the resulting clusters are stored on the\n"
    "MavoFurNode prim as a new ClumpRegion API schema.\n"
    "\n"
    "Extracting guide curves requires a valid ClumpRegion API to be\n"
    "defined on the MavoFurNode prim. The resulting curves will be\n"
    "initialised with binding attributes that are relevant for the\n"
    "MavoFurNode. The AttachDeformer command can then be used to make\n"
    "the guide curves deform the fur.\n"
    "\n"
    "Parameters:\n"
    "    stage [pxr::UsdStagePtr]\n"
    "    The output stage, if different from the fur node stage.\n"
    "    default: pxr::UsdStagePtr()\n"
    "\n"
    "    regionName [std::string]\n"
    "    The name of the ClumpRegion schema to be used.\n"
    "    default: \"default\"\n"
    "\n"
    "    detectClumps [bool]\n"
    "    Detect clumps and replace the attributes of the current ClumpRegion schema.\n"
    "    default: false\n"
    "\n"
    "    buildSurfaces [bool]\n"
    "    Reconstruct guide surfaces from the current ClumpRegion.\n"
    "    default: false\n"
    "\n"
    "    buildClumpCurves [int]\n"
    "    Reconstruct guide curves from the current ClumpRegion. Different reconstruction methods can be chosen according to the input value (1:average curve, 2:median strand, 3:skeleton of clump volume).\n"
    "    default: 0\n"
    "\n"
    "    strandLengthThreshold [float]\n"
    "    Consider only the strands that are longer than a ratio of the longest strand in each clump when extracting clump curves. A value of 0 means keep all strands, whereas 1 means keep only the longest strand of the clump.\n"
    "    default: 0.95f\n"
    "\n"
    "    interval [pxr::GfInterval]\n"
    "    Restrict the animation interval of the output guide prims. The exported prims will be considered to be static outside this interval.\n"
    "    default: pxr::GfInterval::GetFullInterval()\n"
    "\n"
    "    timeCodes [TimeCodes]\n"
    "    A list of time samples at which the guide prims should be exported. An empty list means the prims should be exported at any relevant time within their animation interval. Note that the output prims may contain less samples than given initially, since the strands can be static over a range of samples.\n"
    "    default: TimeCodes()\n"
    "\n"
    "    numClumps [int]\n"
    "    The number of clumps to be detected. Either numClumps or clumpsRatio must be set if detectClumps=True.\n"
    "    default: -1\n"
    "\n"
    "    clumpsRatio [float]\n"
    "    The number of clumps to be detected, as a ratio of the total number of strands. Either numClumps or clumpsRatio must be set if detectClumps=True.\n"
    "    default: -1.f\n"
    "\n"
    "    radius [float]\n"
    "    The radius to be used during clump detection. This is only relevant when clumps are recovered with the spectral method and not KMeans.\n"
    "    default: 1.f\n"
    "\n"
    "    numNgbs [int]\n"
    "    The number of neighbour strands to be used during clump detection. This is only relevant when clumps are recovered with the spectral method and not KMeans.\n"
    "    default: 8\n"
    "\n"
    "    rootTipBias [float]\n"
    "    Control how important the roots/tips are when computing the similarity between 2 strands, which is used to group the strands into clumps. A negative (resp. positive) value will cause strands to be grouped based on their shape at the root (resp. tip). 0 means the roots and tips of the strands are equally important. This is only relevant when clumps are recovered with the spectral method and not KMeans.\n"
    "    default: 0.f\n"
    "\n"
    "    clusteringMode [int]\n"
    "    Set the clustering algorithm to use when detecting clumps (0:KMeans, 1:Spectral[maxSplit], 2:Spectral[minCut]). KMeans is usually faster, but less robust with longer hairstyles. Spectral[maxSplit] gives more balanced clusters, whereas Spectral[minCut] is better at isolating singular strand shapes.\n"
    "    default: 0\n"
    "\n"
    "    numIterKMeans [int]\n"
    "    The number of iteration to be used in the KMeans algorithm. This is only relevant when useKMeans=True.\n"
    "    default: 20\n"
    "\n"
    "    strandModeKMeans [int]\n"
    "    Indicate which part(s) of the strands should be considered when detecting clumps using KMeans. The relevant sections of a strand are given a value and must be summed together according to: 1(root) + 2(midpoint) + 4(tip).\n"
    "    default: 7\n"
    "\n"
    "    outPrimPath [pxr::SdfPath]\n"
    "    The path to the resulting guide curves/surfaces. It can be either absolute or relative to the MavoFurNode prim.\n"
    "    default: pxr::SdfPath(\"deformer\")\n"
    "\n";

}  // namespace

void wrapMavoCmdComputeClumps() {
    bp::class_<ComputeClumpsParams>("_ComputeClumpsParams", bp::init<>())
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, stage)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, regionName)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, detectClumps)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, buildSurfaces)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, buildClumpCurves)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, strandLengthThreshold)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, interval)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, timeCodes)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, numClumps)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, clumpsRatio)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, radius)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, numNgbs)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, rootTipBias)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, clusteringMode)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, numIterKMeans)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, strandModeKMeans)
        .MAVOUSD_PY_FIELD(ComputeClumpsParams, outPrimPath);
    bp::def("_ComputeClumps", &MavoUsdCmd::ComputeClumps, (bp::arg("furNode"), bp::arg("params")), kUsage);
    bp::def("_ComputeClumpsResultToString", &MavoUsdCmd::ComputeClumpsResultToString, bp::arg("resultCode"));
}
