#include "usd/BraidDeformerQuery.h"

#include <pxr/base/gf/matrix3f.h>
#include <pxr/base/gf/matrix4f.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/curves.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <cstdint>

#include "core/BraidSet.h"
#include "schema/BraidCurves.h"
#include "schema/BraidDeformer.h"
#include "schema/LegacyBraidDeformer.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvo::trelix::usd {

namespace {

/// The prim's local-to-world matrix, accumulated onto M (row vectors: M·L), up to the nearest
/// prim that resets the transform stack or to the root.
GfMatrix4d ComputeWorldXform(const UsdPrim& prim, UsdTimeCode time, GfMatrix4d M) {
    if (!prim) return M;
    const UsdGeomXformable xformable(prim);
    GfMatrix4d local;
    bool resets = false;
    if (xformable && xformable.GetLocalTransformation(&local, &resets, time)) {
        M = M * local;
        if (resets) return M;
    }
    return ComputeWorldXform(prim.GetParent(), time, M);
}

/// The three guide arrays of one step, read and checked against the braid set.
struct GuideArrays {
    VtArray<int> curveCounts;
    VtArray<int> guidesPerBraid;
    VtArray<GfVec3f> points;

    /// Every array read, a guide count for each braid slot, no more guide curves than curve
    /// counts and no more curve points than points; the sums run over every entry, as unsigned
    /// 32-bit numbers like the counts themselves.
    bool read(const UsdGeomCurves& curves, const UsdAttribute& pointsAttr, UsdTimeCode pointsTime, std::size_t slots) {
        const jentra::trelix::usd::BraidDeformer deformer(curves.GetPrim());
        const UsdAttribute counts = curves.GetCurveVertexCountsAttr();
        const UsdAttribute perBraid = deformer.GetNumGuidesPerCurveAttr();
        if (!counts || !counts.Get(&curveCounts, UsdTimeCode::Default())) return false;
        if (!perBraid || !perBraid.Get(&guidesPerBraid, UsdTimeCode::Default())) return false;
        if (!pointsAttr || !pointsAttr.Get(&points, pointsTime)) return false;
        if (guidesPerBraid.size() < slots) return false;
        // The sums are formed in 64 bits of unsigned 32-bit terms, so a wrapped 32-bit sum
        // cannot pass for a small one and send the walk past the arrays.
        std::uint64_t guides = 0, curvePoints = 0;
        for (int n : guidesPerBraid) guides += static_cast<std::uint32_t>(n);
        for (int c : curveCounts) curvePoints += static_cast<std::uint32_t>(c);
        return guides <= curveCounts.size() && curvePoints <= points.size();
    }
};

}  // namespace

BraidDeformerQuery::BraidDeformerQuery(const jentra::trelix::usd::BraidCurves& curves) {
    const UsdRelationship rel = curves.GetDeformerNodeRel();
    SdfPathVector targets;
    if (!rel || !rel.GetForwardedTargets(&targets) || targets.empty()) return;
    const UsdPrim prim = rel.GetStage()->GetPrimAtPath(targets.front());
    if (!prim || !UsdGeomCurves(prim) || !prim.IsActive()) return;
    if (!prim.HasAPI<jentra::trelix::usd::BraidDeformer>() && !prim.HasAPI<jentra::trelix::usd::LegacyBraidDeformer>())
        return;
    deformerPrim = prim;
}

BraidDeformerQuery::~BraidDeformerQuery() = default;

bool BraidDeformerQuery::deformerIsTimeVarying() const {
    const UsdGeomCurves curves(deformerPrim);
    if (!curves) return false;
    const UsdAttribute points = curves.GetPointsAttr();
    return points && points.ValueMightBeTimeVarying();
}

bool BraidDeformerQuery::getDeformerTimeSamples(std::vector<double>& times, const GfInterval& interval) const {
    const UsdGeomCurves curves(deformerPrim);
    if (!curves) return false;
    const UsdAttribute points = curves.GetPointsAttr();
    return points && points.GetTimeSamplesInInterval(interval, &times);
}

void BraidDeformerQuery::updateDeformerBindings(BraidSet& braids) const {
    const UsdGeomCurves curves(deformerPrim);
    if (!curves) return;
    const std::size_t slots = braids.getNumBraids();
    GuideArrays a;
    const jentra::trelix::usd::BraidDeformer deformer(deformerPrim);
    if (!a.read(curves, deformer.GetRefPointsAttr(), UsdTimeCode::Default(), slots)) {
        for (std::size_t j = 0; j < slots; ++j)
            if (braids.getBraid(j)) static_cast<SingleBraidData&>(*braids.editBraidData(j)).flyAwayGuides.reset();
        return;
    }
    std::size_t curveOffset = 0, pointOffset = 0;
    std::vector<std::uint32_t> counts;
    std::vector<float> refPoints;
    for (std::size_t j = 0; j < slots; ++j) {
        const std::uint32_t n = static_cast<std::uint32_t>(a.guidesPerBraid[j]);
        counts.clear();
        std::size_t g = 0;
        for (std::uint32_t k = 0; k < n; ++k) {
            counts.push_back(static_cast<std::uint32_t>(a.curveCounts[curveOffset + k]));
            g += counts.back();
        }
        if (braids.getBraid(j)) {
            // The braid reads only its own share, which the check above keeps inside the points.
            refPoints.resize(3 * g);
            for (std::size_t k = 0; k < g; ++k)
                for (int c = 0; c < 3; ++c) refPoints[3 * k + c] = a.points[pointOffset + k][c];
            braids.bindFlyAwayGuides(refPoints, counts, j);
        }
        curveOffset += n;
        pointOffset += g;
    }
}

void BraidDeformerQuery::updateDeformerPose(BraidSet& braids, UsdTimeCode time, const GfMatrix4d& curvesWorld) const {
    const UsdGeomCurves curves(deformerPrim);
    if (!curves) return;
    const std::size_t slots = braids.getNumBraids();
    GuideArrays a;
    if (!a.read(curves, curves.GetPointsAttr(), time, slots)) return;
    const jentra::trelix::usd::BraidDeformer deformer(deformerPrim);
    double envelope = 1.0, bias = 1.0;
    const UsdAttribute envelopeAttr = deformer.GetDeformerEnvelopeAttr();
    const UsdAttribute biasAttr = deformer.GetDeformerProfileBiasAttr();
    if (!envelopeAttr || !envelopeAttr.Get(&envelope, time)) envelope = 1.0;
    if (!biasAttr || !biasAttr.Get(&bias, time)) bias = 1.0;

    // Deformer space to the braid-curves prim's space, where the braid set works.
    const GfMatrix4d D = ComputeWorldXform(deformerPrim, time, GfMatrix4d(1.0));
    const GfMatrix4f R(D * curvesWorld.GetInverse(nullptr, 0.0));
    const GfMatrix3f A = R.ExtractRotationMatrix();
    const GfVec3f t(R[3][0], R[3][1], R[3][2]);

    std::size_t curveOffset = 0, pointOffset = 0;
    for (std::size_t j = 0; j < slots; ++j) {
        const std::uint32_t n = static_cast<std::uint32_t>(a.guidesPerBraid[j]);
        std::size_t g = 0;
        for (std::uint32_t k = 0; k < n; ++k) g += static_cast<std::uint32_t>(a.curveCounts[curveOffset + k]);
        DeformerData* d = braids.editFlyAwayGuides(j);
        if (d) {
            d->properties.DeformerEnvelope = envelope;
            d->properties.DeformerProfileBias = bias;
            std::vector<float>& out = d->guidePoints;
            out.resize(3 * g);
            for (std::size_t k = 0; k < g; ++k) {
                const GfVec3f& p = a.points[pointOffset + k];
                for (int c = 0; c < 3; ++c)
                    out[3 * k + c] = p[0] * A[0][c] + p[1] * A[1][c] + p[2] * A[2][c] + t[c];
            }
        }
        curveOffset += n;
        pointOffset += g;
    }
}

}  // namespace orvo::trelix::usd
