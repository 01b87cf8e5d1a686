#ifndef MAVOUSD_MAVOUSDCMD_H
#define MAVOUSD_MAVOUSDCMD_H

#include <pxr/base/gf/interval.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/common.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/timeCode.h>

#include <string>
#include <vector>

#include "schema/api.h"

/// The groom authoring commands of the USD library. Each returns an int result code, 0 for
/// success, with a companion text function whose text for 0 is "". When a command's output goes to
/// the stage that holds its input prim (`stage` empty, expired or that stage), the work is done on
/// an in-memory stage and merged onto the target's edit-target layer only on success, so a failed
/// call leaves the target as it was.
namespace MavoUsdCmd {

/// Parameters of Create.
struct CreateParams {
    /// The stage that receives the fur node; empty or expired means the curves prim's stage.
    PXR_NS::UsdStagePtr stage;
    /// Vertices of every strand; below 2 asks for the count derived from the curves.
    int numCVsPerStrand = 0;
    /// Path of the new prim; empty is the curves prim's path, relative is taken from it.
    PXR_NS::SdfPath outPrimPath;
};

/// Parameters of Export.
struct ExportParams {
    PXR_NS::UsdStagePtr stage;
    /// Cubic B-spline curves; false writes linear curves.
    bool asCubic = true;
    /// Share of the strands exported.
    float exportRatio = 1.0f;
    /// Per-vertex widths; false writes one constant width.
    bool exportWidths = false;
    /// Per-vertex colours as the display colour.
    bool exportColors = false;
    /// The fur node's debris as a point instancer below the curves.
    bool exportDebris = true;
    /// The output is static outside this interval.
    PXR_NS::GfInterval interval = PXR_NS::GfInterval::GetFullInterval();
    /// Times to export at; empty means every relevant time of the input.
    std::vector<double> timeCodes;
    /// Names of the output primitive variables, separated by tab, newline, space, comma, colon or
    /// semicolon; "*" names all of them.
    std::string primvars;
    /// Path of the curves prim; empty is the fur node's path, relative is taken from it.
    PXR_NS::SdfPath outPrimPath;
};

/// Parameters of ComputeClumps.
struct ComputeClumpsParams {
    PXR_NS::UsdStagePtr stage;
    /// Instance name of the clump region written or read.
    std::string regionName = "default";
    /// Detect clumps and replace the region's ids.
    bool detectClumps = false;
    bool buildSurfaces = false;
    /// 0 no guide curves, 1 median strand, 2 average of the mean-curve strands, other: the centre
    /// curve of each clump's density volume.
    int buildClumpCurves = 0;
    float strandLengthThreshold = 0.95f;
    PXR_NS::GfInterval interval = PXR_NS::GfInterval::GetFullInterval();
    std::vector<double> timeCodes;
    int numClumps = -1;
    float clumpsRatio = -1.0f;
    float radius = 1.0f;
    int numNgbs = 8;
    float rootTipBias = 0.0f;
    /// 0 k-means, 1 spectral maximum split, 2 spectral minimum cut, other: k-means.
    int clusteringMode = 0;
    int numIterKMeans = 20;
    /// Strand positions k-means compares, summed: 1 root, 2 midpoint, 4 tip.
    int strandModeKMeans = 7;
    /// Path of the guide-curves prim, absolute or relative to the fur node.
    PXR_NS::SdfPath outPrimPath = PXR_NS::SdfPath("deformer");
};

/// Parameters of AttachDeformer.
struct AttachDeformerParams {
    PXR_NS::UsdStagePtr stage;
    /// Make the skinning prim the fur node's only skinning target; false adds it.
    bool detachExisting = true;
    /// Recompute the bind pose even when the skinning prim has a usable one.
    bool updateBindings = true;
    /// Time at which the bind poses of the fur node and the skinning prim are taken.
    double bindPoseTime = PXR_NS::UsdTimeCode::EarliestTime().GetValue();
};

/// Makes a fur-node prim from a curves prim and a mesh prim. `outPrim`, when given, receives the
/// new prim of the target stage (an invalid prim on failure).
MAVOUSD_API int Create(PXR_NS::UsdPrim* outPrim, const PXR_NS::UsdPrim& curvesPrim,
                       const PXR_NS::UsdPrim& meshPrim, const CreateParams& params);
/// Writes an evaluated fur node as basis curves with a debris point instancer. `outPrims`, when
/// given, is emptied and receives the curves prim and then the instancer, if one was made.
MAVOUSD_API int Export(std::vector<PXR_NS::UsdPrim>* outPrims, const PXR_NS::UsdPrim& furNodePrim,
                       const ExportParams& params);
/// Detects clumps into a clump region and builds skinning guide curves from them.
MAVOUSD_API int ComputeClumps(const PXR_NS::UsdPrim& furNodePrim, const ComputeClumpsParams& params);
/// Binds a skinning prim to a fur node.
MAVOUSD_API int AttachDeformer(const PXR_NS::UsdPrim& furNodePrim, const PXR_NS::UsdPrim& skinningNodePrim,
                               const AttachDeformerParams& params);

/// The texts of the result codes, static and never freed; "" for 0 and for any code outside the
/// command's table.
MAVOUSD_API const char* CreateResultToString(int code);
MAVOUSD_API const char* ExportResultToString(int code);
MAVOUSD_API const char* ComputeClumpsResultToString(int code);
MAVOUSD_API const char* AttachDeformerResultToString(int code);

}  // namespace MavoUsdCmd

#endif
