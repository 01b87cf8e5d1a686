#include "commands/MavoAttachDeformerCmd.h"

#include <YMavoFur.h>
#include <YMavoStrand.h>
#include <orvo/Ymat.h>
#include <pxr/usd/usd/relationship.h>

#include <limits>
#include <vector>

#include "commands/MavoCmdFrame.h"
#include "commands/MavoGroomPose.h"
#include "procedural/MavoProcedural.h"
#include "procedural/MavoSkinningQuery.h"
#include "schema/furNode.h"
#include "schema/skinningCages.h"
#include "schema/skinningCurves.h"
#include "schema/skinningSurfaces.h"

PXR_NAMESPACE_USING_DIRECTIVE

bool MavoAttachDeformerCmd::computeWorldToBindSpaceXform(GfMatrix4d& xform) {
    MavoProcedural procedural{jentra::MavoUsdFurNode(furNodePrim), 0u};
    const UsdTimeCode t(params.bindPoseTime);
    procedural.setIgnoredFlags(0x3FFE);
    // A bind space fitted to a groom that did not evaluate would be fitted to stale or partial
    // strands.
    if (!procedural.update(t)) return false;
    std::vector<GfVec3f> pose;
    if (const YMavoFur* groom = procedural.fur.get())
        for (std::size_t s = 0; s < groom->numStrands(); ++s) {
            const Yvec3<float>* v = groom->strand(s)->vertices();
            for (std::size_t k = 0; k < groom->numVerticesPerStrand(); ++k) pose.emplace_back(v[k].x, v[k].y, v[k].z);
        }
    procedural.setIgnoredFlags(0x3FCE);
    if (!procedural.update(t)) return false;

    double N[4][4] = {}, b[3][4] = {};
    if (const YMavoFur* groom = procedural.fur.get()) {
        const std::size_t n = groom->numVerticesPerStrand();
        for (std::size_t s = 0; s < groom->numStrands(); ++s) {
            const YMavoStrand* strand = groom->strand(s);
            if ((strand->flags() & 0x3) != 0x3) continue;
            const Yvec3<float>* v = strand->vertices();
            for (std::size_t k = 0; k < n && s * n + k < pose.size(); ++k) {
                const double x[4] = {v[k].x, v[k].y, v[k].z, 1.0};
                const GfVec3f& g = pose[s * n + k];
                for (int r = 0; r < 4; ++r) {
                    for (int c = 0; c < 4; ++c) N[r][c] += x[r] * x[c];
                    for (int a = 0; a < 3; ++a) b[a][r] += x[r] * double(g[a]);
                }
            }
        }
    }
    Ymat<double> normal(4, 4), inverse(4, 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) normal(r, c) = N[r][c];
    // Gauss-Jordan itself, not the inverse with its pseudo-inverse fallback: a groom whose vertices
    // do not span space has no bind space, and that must be told, not fitted to zeros.
    inverse = normal;
    inverse.c_gaussjordan();
    GfMatrix4d A(1.0);
    for (int a = 0; a < 3; ++a)
        for (int r = 0; r < 4; ++r) {
            double sum = 0.0;
            for (int c = 0; c < 4; ++c) sum += inverse(r, c) * b[a][c];
            A[r][a] = sum;
        }
    xform = procedural.furWorldXform.GetInverse(nullptr, 0.0) * A;
    return true;
}

namespace {

template <class Query, class Schema>
int attachDeformerCmd(const Schema& schema, MavoAttachDeformerCmd& cmd, UsdStageRefPtr workStage) {
    const Query query(schema);
    const UsdTimeCode t(cmd.params.bindPoseTime);
    VtArray<GfVec3f> points;
    if (!query.pointsQuery.IsValid() || !query.pointsQuery.Get(&points, t)) return 2;
    bool reuse = false;
    if (!cmd.params.updateBindings) {
        VtArray<GfVec3f> bound;
        VtArray<int> ids;
        if (schema.GetBindPosePointsAttr().Get(&bound, UsdTimeCode::Default()) &&
            schema.GetGuidePrimClumpIdsAttr().Get(&ids, UsdTimeCode::Default())) {
            bool ordered = ids.empty() || ids[0] >= 0;
            for (std::size_t i = 1; ordered && i < ids.size(); ++i) ordered = ids[i] > ids[i - 1];
            reuse = ordered && bound.size() >= points.size();
        }
    }
    if (!reuse) {
        // The fit comes first: a groom that cannot be fitted leaves nothing behind.
        // A transform that cannot be read binds the prim as if it had none.
        const GfMatrix4d L = ComposeXformStack(query.xformStack.stack, t);
        GfMatrix4d bindSpace;
        if (!cmd.computeWorldToBindSpaceXform(bindSpace)) return 3;
        const GfMatrix4d M = L * bindSpace;
        VtArray<GfVec3f> bind(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double x = points[i][0], y = points[i][1], z = points[i][2];
            for (int c = 0; c < 3; ++c) bind[i][c] = float(x * M[0][c] + y * M[1][c] + z * M[2][c] + M[3][c]);
        }
        const UsdPrim over = workStage->OverridePrim(cmd.skinningNodePrim.GetPath());
        over.CreateAttribute(TfToken("mavoSkinning:bindings:bindPosePoints"), SdfValueTypeNames->Point3fArray, false,
                             SdfVariabilityVarying)
            .Set(bind, UsdTimeCode::Default());
    }
    const UsdPrim fur = workStage->OverridePrim(cmd.furNodePrim.GetPath());
    const UsdRelationship rel = fur.CreateRelationship(TfToken("mavoFur:skinningNodes"), false);
    if (cmd.params.detachExisting)
        rel.SetTargets({cmd.skinningNodePrim.GetPath()});
    else
        rel.AddTarget(cmd.skinningNodePrim.GetPath(), UsdListPositionBackOfPrependList);
    return 0;
}

}  // namespace

namespace MavoUsdCmd {

int AttachDeformer(const UsdPrim& furNodePrim, const UsdPrim& skinningNodePrim, const AttachDeformerParams& params) {
    if (!furNodePrim) return 1;
    if (!jentra::MavoUsdFurNode(furNodePrim)) return 1;
    // Bind poses are read at a time code: NaN or an infinity names no time of the prims.
    if (!MavoUsdCmdFrame::ParamFits("AttachDeformer", furNodePrim, "bindPoseTime", params.bindPoseTime,
                                    -std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                                    "a finite time"))
        return 5;
    MavoAttachDeformerCmd cmd(furNodePrim, skinningNodePrim, params);
    // A groom whose enabled vertices do not span space has no bind space to fit (the fit raises):
    // the fur node cannot take a deformer, code 1, and nothing of the call stays.
    return MavoUsdCmdFrame::RunThroughStaging(
        MavoUsdCmdFrame::ChooseStages(params.stage, furNodePrim), 1, 4, {}, [&](const UsdStageRefPtr& work) {
            if (const jentra::MavoUsdSkinningCurves curves{skinningNodePrim})
                return attachDeformerCmd<MavoSkinningCurvesQuery>(curves, cmd, work);
            if (const jentra::MavoUsdSkinningCages cages{skinningNodePrim})
                return attachDeformerCmd<MavoSkinningCagesQuery>(cages, cmd, work);
            if (const jentra::MavoUsdSkinningSurfaces surfaces{skinningNodePrim})
                return attachDeformerCmd<MavoSkinningSurfacesQuery>(surfaces, cmd, work);
            return 2;
        });
}

}  // namespace MavoUsdCmd
