#include "commands/MavoCreateCmd.h"

#include <YMavoFurGrowth.h>
#include <YMavoSubd.h>
#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/curves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <algorithm>
#include <cstddef>
#include <new>

#include "commands/MavoCmdFrame.h"
#include "commands/MavoCurveConvert.h"
#include "commands/MavoGroomPose.h"
#include "schema/furNode.h"
#include "utils/MavoUtils.h"

PXR_NAMESPACE_USING_DIRECTIVE

unsigned long MavoCreateCmd::StrandVertexCount(int numCVsPerStrand, const TfToken& basis, const TfToken& wrap,
                                               long long average) {
    long long m = numCVsPerStrand;
    if (numCVsPerStrand < 2) {
        if (basis == UsdGeomTokens->bezier)
            m = (average - 1) / 3 + 1;
        else if (wrap == UsdGeomTokens->pinned)
            m = average;
        else
            m = average - 2;
    }
    return static_cast<unsigned long>(std::max(m, 4LL));
}

int MavoCreateCmd::execute(UsdStageRefPtr workStage) {
    YMavoSubd surface;
    if (!MavoUtils::UsdMeshToSubd(surface, meshPrim)) return 2;

    const UsdGeomBasisCurves curves(curvesPrim);
    VtArray<int> counts;
    TfToken type, basis, wrap;
    if (!curves || !curves.GetCurveVertexCountsAttr().Get(&counts, UsdTimeCode::Default()) ||
        !curves.GetTypeAttr().Get(&type, UsdTimeCode::Default()) ||
        !curves.GetBasisAttr().Get(&basis, UsdTimeCode::Default()) ||
        !curves.GetWrapAttr().Get(&wrap, UsdTimeCode::Default()) || counts.empty() || wrap == UsdGeomTokens->periodic)
        return 1;

    long long total = 0;
    for (int c : counts) total += std::max(c, 0);
    const long long n = static_cast<long long>(counts.size());
    const long long average = (total + n - 1) / n;
    if (type == UsdGeomTokens->linear) {
        // A polyline's points are the control points of a pinned cubic B-spline.
        basis = UsdGeomTokens->bspline;
        wrap = UsdGeomTokens->pinned;
    }
    // The converter table has one slot per vertex count up to the largest: counts that the points
    // cannot hold are refused before anything is sized by them.
    VtArray<GfVec3f> points;
    if (!curves.GetPointsAttr().Get(&points, UsdTimeCode::EarliestTime()) || points.size() < std::size_t(total))
        return 4;
    const unsigned long M = StrandVertexCount(params.numCVsPerStrand, basis, wrap, average);
    // The groom's vertex offsets are 32-bit: more strands of M vertices than they index cannot be
    // made, and are refused before the converters (a matrix a vertex count) are sized by M.
    const std::size_t most = YMavoFurGrowth::maxStrands(M);
    if (counts.size() > most) {
        TF_WARN(
            "Create - %s: numCVsPerStrand %d gives strands of %lu vertices, of which a groom holds at "
            "most %zu; the curves are %zu; nothing is made",
            curvesPrim.GetPath().GetText(), params.numCVsPerStrand, M, most, counts.size());
        return 4;
    }
    ConverterTable table;
    table.build(counts, basis, wrap, M);

    const SdfPath own = curvesPrim.GetPath();
    const SdfPath path = params.outPrimPath.IsEmpty() ? own : params.outPrimPath.MakeAbsolutePath(own);
    if (!MavoUsdCmdFrame::OutputPathFits("Create", curvesPrim, path)) return 3;
    jentra::MavoUsdFurNode fur = jentra::MavoUsdFurNode::Define(workStage, path);
    if (!fur) return 3;
    if (outPrim) *outPrim = fur.GetPrim();

    // Curves whose points or widths fall short of their vertex counts are refused before any of
    // the groom pose is written.
    if (!CurveDataFits(curves, counts, table)) return 4;
    const GfMatrix4d meshWorld = GetWorldXform(meshPrim);
    if (!ConvertBaseGroomAttrs(fur, surface, meshWorld, curves, table)) return 4;
    ConvertWidthsAttr(fur, curves, table);

    VtArray<int> again;
    if (curves.GetCurveVertexCountsAttr().Get(&again, UsdTimeCode::Default()))
        ConvertCurvePrimvars(fur, UsdGeomPrimvarsAPI(curvesPrim).GetPrimvarsWithValues(), again, table);

    fur.CreateFurGeoRel().SetTargets({meshPrim.GetPath()});
    return 0;
}

namespace MavoUsdCmd {

int Create(UsdPrim* outPrim, const UsdPrim& curvesPrim, const UsdPrim& meshPrim, const CreateParams& params) {
    if (outPrim) *outPrim = UsdPrim();
    if (!curvesPrim || !curvesPrim.IsA<UsdGeomCurves>()) return 1;
    if (!meshPrim || !meshPrim.IsA<UsdGeomMesh>()) return 2;
    const MavoUsdCmdFrame::Stages stages = MavoUsdCmdFrame::ChooseStages(params.stage, curvesPrim);
    UsdPrim made;
    // Through a staging stage even into another stage, as the export: the fur node goes to the
    // target by the one merge, which writes its definition where the edit target can hold it. A
    // groom too large to hold cannot be made from these curves (code 4); nothing is merged.
    const int code = MavoUsdCmdFrame::RunThroughStaging(stages, 4, 3, {}, [&](const UsdStageRefPtr& work) {
        MavoCreateCmd cmd(&made, curvesPrim, meshPrim, params);
        try {
            return cmd.execute(work);
        } catch (const std::bad_alloc&) {
            // The strands' vertex count sizes every array the conversion makes.
            TF_WARN(
                "Create - %s: numCVsPerStrand %d: the strands need more memory than the process can take; "
                "nothing is made",
                curvesPrim.GetPath().GetText(), params.numCVsPerStrand);
            return 4;
        }
    });
    if (code != 0) return code;
    MavoUsdCmdFrame::Stages merged = stages;
    merged.staged = true;
    if (outPrim) *outPrim = MavoUsdCmdFrame::Resolve(merged, made);
    return 0;
}

}  // namespace MavoUsdCmd
