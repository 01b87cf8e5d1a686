// The guide-curve deformer against a reference written here from the deformation's definition with Eigen:
// frames along the bind and current curves, every vertex carried from each control point's bind frame into
// its current frame, blended with weights that fall off with the bind-pose distance by the clump sensitivity.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <cmath>
#include <vector>

#include "GuideCurveTestSupport.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoStrandAttributes.h"

namespace {

using M4 = Eigen::Matrix4d;
using V3 = Eigen::Vector3d;

M4 toEigen(const Yhmat3<float>& m) {
    M4 e;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) e(r, c) = double(m(r, c));
    return e;
}

V3 toEigen(const Yvec3<float>& v) {
    return V3(v.x, v.y, v.z);
}

// Row vectors with the translation in the fourth row, divided by the fourth component.
V3 apply(const V3& p, const M4& m) {
    const Eigen::RowVector4d q = Eigen::RowVector4d(p.x(), p.y(), p.z(), 1.0) * m;
    return q.head<3>().transpose() / q(3);
}

M4 frame(const V3& x, const V3& y, const V3& z, const V3& origin) {
    M4 f = M4::Zero();
    f.block<1, 3>(0, 0) = x.transpose();
    f.block<1, 3>(1, 0) = y.transpose();
    f.block<1, 3>(2, 0) = z.transpose();
    f.block<1, 3>(3, 0) = origin.transpose();
    f(3, 3) = 1.0;
    return f;
}

V3 tangent(const std::vector<V3>& p, std::size_t j) {
    const std::size_t m = p.size();
    if (j == 0) return (p[1] - p[0]).normalized();
    if (j + 1 == m) return (p[j] - p[j - 1]).normalized();
    return (p[j + 1] - p[j - 1]).normalized();
}

// The smallest rotation that turns `from` into `to`, applied to v.
V3 turn(const V3& from, const V3& to, const V3& v) {
    return Eigen::Quaterniond::FromTwoVectors(from, to) * v;
}

struct Frames {
    std::vector<M4> bind, current;
};

// Bind frames transported along the bind curve from the bind surface's axes; current frames are each bind
// frame turned so that its Y axis follows the current tangent, at the current points seen in the bind
// surface's space.
Frames curveFrames(const std::vector<V3>& bindCVs, const std::vector<V3>& currentCVs, const M4& sb,
                   const M4& sc) {
    Frames f;
    V3 x = sb.block<1, 3>(0, 0).transpose(), y = sb.block<1, 3>(1, 0).transpose();
    V3 prevY = y;
    for (std::size_t j = 0; j < bindCVs.size(); ++j) {
        const V3 t = tangent(bindCVs, j);
        x = turn(prevY, t, x).normalized();
        y = t;
        const V3 z = x.cross(y).normalized();
        prevY = t;
        f.bind.push_back(frame(x, y, z, bindCVs[j]));
    }
    std::vector<V3> q;
    for (const V3& c : currentCVs) q.push_back(apply(c, sc.inverse() * sb));
    for (std::size_t j = 0; j < q.size(); ++j) {
        const V3 t = tangent(q, j);
        const V3 xb = f.bind[j].block<1, 3>(0, 0).transpose(), yb = f.bind[j].block<1, 3>(1, 0).transpose();
        const V3 xc = turn(yb, t, xb).normalized();
        f.current.push_back(frame(xc, t, xc.cross(t).normalized(), q[j]));
    }
    return f;
}

// Where one bind vertex goes with one curve: carried by every control point, blended by
// sensitivity^-distance.
V3 target(const V3& pb, const std::vector<V3>& bindCVs, const Frames& f, const M4& sb, const M4& sc,
          double sensitivity) {
    V3 sum = V3::Zero();
    double weights = 0.0;
    for (std::size_t j = 0; j < bindCVs.size(); ++j) {
        const V3 carried = apply(apply(pb, f.bind[j].inverse() * f.current[j]), sb.inverse() * sc);
        const double w = std::pow(sensitivity, -(pb - bindCVs[j]).norm());
        sum += w * carried;
        weights += w;
    }
    return sum / weights;
}

}  // namespace

// A few hundred strands on nine curves that bend each its own way (more towards the tip, and out of their
// plane), under three clump sensitivities: every vertex but the root lands on the reference's target.
TEST(GuideCurveReference, NonRigidBendMatchesTheDefinition) {
    std::vector<Yvec2<float>> roots;
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x) roots.emplace_back(2.0f * float(x) + 1.0f, 2.0f * float(z) + 1.0f);
    for (const float sensitivity : {1.25f, 2.0f, 8.0f}) {
        SCOPED_TRACE(sensitivity);
        std::unique_ptr<YMavoFur> fur = gcdtest::makeGroom(6, 6, 3);
        ASSERT_EQ(fur->numStrands(), 324u);
        YMavoGuideCurveDeformer deformer;
        ASSERT_TRUE(gcdtest::bind(deformer, *fur, roots, 7));
        deformer.smoothingRadius() = 0.0f;
        deformer.doShiftCurrentPoseGCDCurvesWithSurface() = false;
        deformer.clumpSensitivity(sensitivity);
        for (float& v : deformer.clumpPreservationCurveTable()) v = 1.0f;
        for (auto& f : fur->attributes().flexibilityAttr()->values()) f = YFraction1(255);

        // Each control point turns about the curve's root by an angle that grows along the curve.
        std::vector<std::vector<V3>> bindCVs(roots.size()), currentCVs(roots.size());
        for (auto& entry : deformer.gcdCurvesEdit()) {
            YMavoGCDCurve& curve = entry.second;
            const std::size_t c = std::size_t(entry.first);
            const V3 root = toEigen(curve.cv(YMavoGCD::kPose_Bind, 0));
            for (unsigned long j = 0; j < curve.numCVs(); ++j) {
                const V3 b = toEigen(curve.cv(YMavoGCD::kPose_Bind, j));
                const double bend = 0.12 * double(j) * (1.0 + 0.25 * double(c)), lean = 0.05 * double(j);
                const Eigen::Matrix3d r =
                    (Eigen::AngleAxisd(bend, V3::UnitZ()) * Eigen::AngleAxisd(lean, V3::UnitX()))
                        .toRotationMatrix();
                const V3 moved = root + r * (b - root);
                curve.cv(YMavoGCD::kPose_Current, j) =
                    Yvec3<float>(float(moved.x()), float(moved.y()), float(moved.z()));
                bindCVs[c].push_back(b);
                currentCVs[c].push_back(toEigen(curve.cv(YMavoGCD::kPose_Current, j)));
            }
        }
        deformer.currentPoseCurvesInFurSpace() = false;
        const std::vector<Yvec3<float>> before = gcdtest::positions(*fur);
        ASSERT_TRUE(deformer.deform());
        const std::vector<Yvec3<float>> after = gcdtest::positions(*fur);

        std::vector<Frames> frames;
        for (std::size_t c = 0; c < roots.size(); ++c) {
            const YMavoGCDCurve& curve = deformer.gcdCurves().at(int(c));
            frames.push_back(curveFrames(bindCVs[c], currentCVs[c],
                                         toEigen(curve.surfaceMatrix(YMavoGCD::kPose_Bind)),
                                         toEigen(curve.surfaceMatrix(YMavoGCD::kPose_Current))));
        }
        const std::size_t n = fur->numVerticesPerStrand();
        const double flex = double(255.0f * 0.003921569f);
        double largest = 0.0, moved = 0.0;
        for (std::size_t s = 0; s < fur->numStrands(); ++s) {
            // The curve nearest the strand's root, as the binding chose.
            const V3 rootPos = toEigen(before[s * n]);
            std::size_t c = 0;
            for (std::size_t k = 1; k < roots.size(); ++k)
                if ((Eigen::Vector2d(rootPos.x(), rootPos.z()) - Eigen::Vector2d(roots[k].x, roots[k].y))
                        .norm() <
                    (Eigen::Vector2d(rootPos.x(), rootPos.z()) - Eigen::Vector2d(roots[c].x, roots[c].y))
                        .norm())
                    c = k;
            const YMavoGCDCurve& curve = deformer.gcdCurves().at(int(c));
            const M4 sb = toEigen(curve.surfaceMatrix(YMavoGCD::kPose_Bind));
            const M4 sc = toEigen(curve.surfaceMatrix(YMavoGCD::kPose_Current));
            EXPECT_EQ(after[s * n], before[s * n]) << "the root stays, strand " << s;
            for (std::size_t i = 1; i < n; ++i) {
                const V3 p = toEigen(before[s * n + i]);
                const V3 expected = p + flex * (target(p, bindCVs[c], frames[c], sb, sc, sensitivity) - p);
                const double error = (toEigen(after[s * n + i]) - expected).norm();
                largest = std::max(largest, error);
                moved = std::max(moved, (toEigen(after[s * n + i]) - p).norm());
                ASSERT_LT(error, 2e-4) << "strand " << s << " vertex " << i;
            }
        }
        EXPECT_GT(moved, 0.3) << "the bend moves the strands";
        RecordProperty("largestError" + std::to_string(int(sensitivity * 100)), std::to_string(largest));
    }
}
