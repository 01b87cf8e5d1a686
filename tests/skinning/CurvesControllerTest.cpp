// The curves controller: B-spline weights against GSL, its layout and control-point input, its
// bindings and its bones.

#include <gsl/gsl_bspline.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "SkinningScene.h"
#include "YMavoSkinningCurvesCtrl.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "YMavoSubdPartition.h"

using namespace skintest;
using YMavoSkinning::CurvesController;

// The bone weights of a curve are themselves a B-spline basis, so GSL's basis of the same order
// and knots serves as the reference. Both are evaluated at the same parameters, and every bone of
// the curve is compared, including those that the four returned weights don't cover.
TEST(CurvesWeights, EqualGslBSplineBasis) {
    // Every binding degree a curve of n points can have, at parameters across all spans.
    for (unsigned degree = 1; degree <= 4; ++degree)
        for (std::size_t n = 2; n <= 10; ++n) {
            // The degree is capped at n - 2 for three or more points, and two points leave room
            // for degree 1 alone. Five points at degree 4 give m = min(4, 3) = 3 and two spans.
            const unsigned m = n == 2 ? 1 : static_cast<unsigned>(std::min<std::size_t>(degree, n - 2));
            const std::size_t spans = n - m;
            // The first argument of GSL is the order, one more than the polynomial degree, and the
            // second the number of breakpoints. The basis size is breakpoints + order - 2 = (spans
            // + 1) + m - 2 = n - 1, so m = 2 means piecewise linear weights.
            gsl_bspline_workspace* w = gsl_bspline_alloc(m, spans + 1);
            gsl_vector* basis = gsl_vector_alloc(gsl_bspline_ncoeffs(w));
            ASSERT_EQ(gsl_bspline_ncoeffs(w), n - 1) << "one basis function per bone";
            gsl_bspline_knots_uniform(0.0, double(spans), w);
            // Forty steps per span land on every knot and on both ends. The last step, t = spans,
            // has no span starting at it and must still be answered from the last one.
            for (int step = 0; step <= 40 * int(spans); ++step) {
                const float t = float(step) / 40.0f;
                std::size_t span;
                // Four weights are enough for the highest degree tested. With a smaller m the
                // entries from m on are still read below for bones past the support, so the
                // function has to write zeros there.
                float weights[4];
                YMavoSkinning::CurveSkinningWeights(m, spans, t, span, weights);
                gsl_bspline_eval(double(t), basis, w);
                for (std::size_t bone = 0; bone + 1 < n; ++bone) {
                    // Entry k of the weights belongs to bone span + k. A bone outside these four
                    // has no entry and counts as zero, which GSL must confirm.
                    const float ours = bone >= span && bone < span + 4 ? weights[bone - span] : 0.0f;
                    ASSERT_NEAR(ours, gsl_vector_get(basis, bone), 2e-6)
                        << "degree " << m << " points " << n << " t " << t << " bone " << bone;
                }
            }
            gsl_vector_free(basis);
            gsl_bspline_free(w);
        }
}

// Three spans at degree 3 make a curve of six points and five bones. The weights follow by hand
// from the clamped knots 0, 0, 0, 1, 2, 3, 3, 3: at t = 0.5 they are (1 - t)² = 0.25, t² / 2 =
// 0.125 and the remaining 0.625. At t = 3 the span stays at 2, and all the weight falls on bone 2
// + 2 = 4, the last one.
TEST(CurvesWeights, KnownValuesOfTheCubicBinding) {
    const struct {
        float t;
        std::size_t span;
        float w[3];
    } cases[] = {{0.5f, 0, {0.25f, 0.625f, 0.125f}},
                 {1.5f, 1, {0.125f, 0.75f, 0.125f}},
                 {3.0f, 2, {0.0f, 0.0f, 1.0f}}};
    for (const auto& c : cases) {
        std::size_t span;
        float w[4];
        YMavoSkinning::CurveSkinningWeights(3, 3, c.t, span, w);
        EXPECT_EQ(span, c.span);
        for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(w[k], c.w[k]) << "t " << c.t;
    }
}

namespace {

// A fur whose strands have three vertices placed by hand next to a straight vertical curve.
struct StraightCurve {
    YMavoFur fur{nullptr, 3};
    CurvesController ctrl;
    // A member rather than a local of the constructor, so that the pointer handed to
    // setClumpIDsForBindings stays valid after construction.
    std::vector<std::uint32_t> ids;

    // Binds one strand to one curve whose points stand at (2, k, 2), one unit apart. The strand is
    // added first and its vertices are then overwritten, so each test chooses where they lie. The
    // curve's size must be known before its points are read, and the degree and clump ids must be
    // set before bindStrands uses them.
    StraightCurve(std::size_t points, unsigned degree, const std::vector<Yvec3<float>>& vertices) {
        setGridSurface(fur, 4, 4);
        addStrands(fur, {Yvec3<float>(2, 0, 2)}, 1.0f);
        setPositions(fur, vertices);
        ids.assign(1, 0);
        ctrl.initializeNumCurves(&points, 1);
        std::vector<float> p;
        for (std::size_t k = 0; k < points; ++k) p.insert(p.end(), {2.0f, float(k), 2.0f});
        ctrl.updateAllControlCVs(p.data(), 3, static_cast<const YMavoAffineMatrix<float>*>(nullptr));
        ctrl.setDegreeForBindings(degree);
        ctrl.setClumpIDsForBindings(ids.data());
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function and can't
        // be used in a constructor.
        EXPECT_TRUE(ctrl.bindStrands(fur));
    }
    // Vertex j owns the half-open range from offset j to offset j + 1, so the offsets need one
    // entry more than there are vertices. An empty range means a vertex without influences.
    std::vector<YMavoSkinning::Influence> influencesOf(std::size_t j) const {
        const auto& o = ctrl.getInfluenceOffsets();
        return {ctrl.getInfluences().begin() + o[j], ctrl.getInfluences().begin() + o[j + 1]};
    }
};

}  // namespace

// Five points at degree 2 give three spans and four bones with piecewise linear weights. The
// vertex at height 2 is halfway along the curve, at t = 1.5, midway between the peaks of bones 1
// and 2. Its sideways distance of 0.3 doesn't move its closest point on the curve.
TEST(CurvesBinding, QuadraticWeightsAlongAStraightCurve) {
    // The middle of five evenly spaced points, a point beyond the end, and one at the very start.
    const StraightCurve c(
        5, 2, {Yvec3<float>(2.3f, 2.0f, 2.0f), Yvec3<float>(2.0f, 9.0f, 2.0f), Yvec3<float>(2, 0, 2)});
    const auto middle = c.influencesOf(0);
    ASSERT_EQ(middle.size(), 2u);
    EXPECT_EQ(middle[0].first, 1u);
    EXPECT_EQ(middle[1].first, 2u);
    EXPECT_NEAR(middle[0].second, 0.5f, 1e-5f);
    EXPECT_NEAR(middle[1].second, 0.5f, 1e-5f);
    const auto beyond = c.influencesOf(1);
    ASSERT_EQ(beyond.size(), 1u);
    // The curve ends at height 4, so a vertex at height 9 is held at the end parameter, where the
    // last bone has the whole weight.
    EXPECT_EQ(beyond[0], YMavoSkinning::Influence(3u, 1.0f));
    const auto start = c.influencesOf(2);
    ASSERT_EQ(start.size(), 1u) << "zero weights are not stored";
    EXPECT_EQ(start[0], YMavoSkinning::Influence(0u, 1.0f));
}

// The requested degree of 3 can't be met by two points and falls to 1, whose basis is constant
// over the single span. The third vertex, at height 3, lies past the end at height 1 and gets the
// same answer.
TEST(CurvesBinding, TwoPointCurveHasOneBoneOfWeightOne) {
    const StraightCurve c(2, 3,
                          {Yvec3<float>(2.5f, 0.2f, 2), Yvec3<float>(1, 0.7f, 2), Yvec3<float>(2, 3, 2)});
    for (std::size_t j = 0; j < 3; ++j)
        EXPECT_EQ(c.influencesOf(j), (std::vector<YMavoSkinning::Influence>{{0u, 1.0f}}));
}

TEST(CurvesBinding, RootReferenceOfACurveLeavingTheSurfaceUpright) {
    // The surface's Du lies along a grid axis; a vertical curve keeps it as its reference direction.
    const StraightCurve c(4, 2, {Yvec3<float>(2, 0, 2), Yvec3<float>(2, 1, 2), Yvec3<float>(2, 2, 2)});
    const auto& d = c.ctrl.data();
    ASSERT_EQ(d.rootReferenceDirections.size(), 1u);
    const Yvec3<float> ref = d.rootReferenceDirections[0];
    EXPECT_NEAR(ref.y, 0.0f, 1e-6f);
    // The sum of 1 together with the product of 0 accepts a unit vector along x or z with either
    // sign, so the test doesn't depend on which grid axis Du follows.
    EXPECT_NEAR(std::fabs(ref.x) + std::fabs(ref.z), 1.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(ref.x) * std::fabs(ref.z), 0.0f, 1e-6f);
    // The root sits on an inner corner shared by four faces, so this also fixes which of them is
    // chosen: row 2, column 2 of four columns, face 10.
    EXPECT_EQ(d.rootFaceIndices[0].face(), 2u * 4u + 2u) << "the grid face whose corner holds the root";
}

// For opposite directions the cross product that would give the rotation axis is zero, and
// normalizing it would spread NaN into the reference direction and from there into the bones. Both
// are therefore checked, the bones after an update without any movement.
TEST(CurvesBinding, CurveStartingAgainstTheNormalStillBindsToProperFrames) {
    // A first segment pointing straight into the surface: the smallest rotation is a half-turn.
    YMavoFur fur(nullptr, 3);
    setGridSurface(fur, 4, 4);
    addStrands(fur, {Yvec3<float>(2, 0, 2)}, -1.0f);
    CurvesController ctrl;
    const std::size_t n = 4;
    ctrl.initializeNumCurves(&n, 1);
    const float p[] = {2, 0, 2, 2, -1, 2, 2, -2, 2, 2, -3, 2};
    ctrl.updateAllControlCVs(p, 3, static_cast<const YMavoAffineMatrix<float>*>(nullptr));
    const std::uint32_t id = 0;
    ctrl.setClumpIDsForBindings(&id);
    ASSERT_TRUE(ctrl.bindStrands(fur));
    const Yvec3<float> ref = ctrl.data().rootReferenceDirections[0];
    EXPECT_TRUE(std::isfinite(ref.x) && std::isfinite(ref.y) && std::isfinite(ref.z));
    EXPECT_NEAR(ref.length(), 1.0f, 1e-5f);
    EXPECT_NEAR(y_dot(ref, Yvec3<float>(0, -1, 0)), 0.0f, 1e-5f) << "the reference stays across the curve";
    ASSERT_TRUE(ctrl.updateBones(fur, 1.0f));
    for (const auto& b : ctrl.getBones())
        for (int i = 0; i < 12; ++i) ASSERT_TRUE(std::isfinite(b.data()[i]));
}

// Each curve of n points takes n entries in the shared point array but has n - 1 bones, so the
// counts 3 and 5 give offsets 0, 3, 8 and bone counts 2 and 4. Index 2 is one past the last curve
// and must answer with zero or null.
TEST(CurvesLayout, OffsetsBonesAndStridedInput) {
    CurvesController ctrl;
    EXPECT_EQ(ctrl.getNumGuidePrims(), 0u);
    EXPECT_EQ(ctrl.getNumClumps(), 0u);
    const std::size_t counts[2] = {3, 5};
    ctrl.initializeNumCurves(counts, 2);
    EXPECT_EQ(ctrl.data().controlPointOffsets, (std::vector<std::uint64_t>{0, 3, 8}));
    EXPECT_EQ(ctrl.numBonesForClump(0), 2u);
    EXPECT_EQ(ctrl.numBonesForClump(1), 4u);
    EXPECT_EQ(ctrl.getCurveNumCVs(2), 0u);
    std::vector<float> input;
    // The fourth float of each point is padding. Reading with a stride of 3 would mix the -1 into
    // the coordinates, and curve 1 would no longer start with point 3, (3, 30, 300).
    for (int k = 0; k < 8; ++k) input.insert(input.end(), {float(k), float(10 * k), float(100 * k), -1.0f});
    ctrl.updateAllControlCVs(input.data(), 4, static_cast<const YMavoAffineMatrix<float>*>(nullptr));
    std::size_t count = 0;
    const Yvec3<float>* second = ctrl.getCurrentControlCVs(1, &count);
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(second[0], Yvec3<float>(3, 30, 300));
    EXPECT_EQ(ctrl.getCurrentControlCVs(2, &count), nullptr);
    EXPECT_EQ(count, 0u);
    // The double input with an identity matrix rounds to float first, as without one.
    const double dp[] = {0.1, 0.2, 0.3, 1.1, 1.2, 1.3, 2.1, 2.2, 2.3};
    const YMavoAffineMatrix<double> identity = YMavoAffineMatrix<double>::identity();
    ctrl.updateCurve(0, dp, 3, &identity);
    // Copied out, because the next updateCurve writes the same curve again. The comparison is by
    // bytes, so even a difference in the last bit fails.
    const std::vector<Yvec3<float>> withMatrix(ctrl.getCurrentControlCVs(0, nullptr),
                                               ctrl.getCurrentControlCVs(0, nullptr) + 3);
    ctrl.updateCurve(0, dp, 3, static_cast<const YMavoAffineMatrix<double>*>(nullptr));
    EXPECT_EQ(
        0, std::memcmp(withMatrix.data(), ctrl.getCurrentControlCVs(0, nullptr), 3 * sizeof(Yvec3<float>)));
    // The 7 is there to show that the call empties the caller's vector and doesn't just leave it
    // alone.
    std::vector<std::uint32_t> faces{7};
    EXPECT_EQ(ctrl.getFaceIndices(0, &faces), nullptr);
    EXPECT_TRUE(faces.empty());
}

// A controller without curves has no point counts to write, so the strands information follows
// directly on the tag, the version and the curve count, at word 3.
TEST(CurvesBuffer, NewControllerWritesAnEmptyBinding) {
    CurvesController ctrl;
    EXPECT_EQ(ctrl.serializedBindingsBufferSize(), 4u + 9u);
    const std::vector<std::uint32_t> words = serialize(ctrl);
    ASSERT_EQ(words.size(), 13u);
    EXPECT_EQ(std::memcmp(&words[0], "Curv", 4), 0);
    EXPECT_EQ(words[1], 0u);
    EXPECT_EQ(words[2], 0u);
    EXPECT_EQ(words[3], 0u) << "the strands information starts with 0";
    EXPECT_EQ(words[12], 0u) << "no clumps";
}

// One word of a valid buffer is changed per case: word 1 is the version, word 2 the number of
// curves and word 3 the point count of the first curve. The huge curve count asks for far more
// words than the buffer holds, which must be noticed from the size passed in.
TEST(CurvesBuffer, RefusesCurvesOfFewerThanTwoPointsAndOtherVersions) {
    Scene scene(Kind::Curves);
    ASSERT_TRUE(scene.bind());
    const std::vector<std::uint32_t> words = serialize(*scene.ctrl);
    const struct {
        std::size_t index;
        std::uint32_t value;
        const char* reason;
    } cases[] = {{1, 1, "unknown version"}, {3, 1, "fewer than 2 points"}, {2, 0x40000000u, "ends inside"}};
    for (const auto& c : cases) {
        std::vector<std::uint32_t> broken(words);
        broken[c.index] = c.value;
        // A new controller per case, so the checks after the failure show that a refused buffer
        // leaves it unbound and without curves.
        CurvesController ctrl;
        ErrorCapture errors;
        const std::uint32_t* cursor = broken.data();
        EXPECT_FALSE(ctrl.deserializeBindings(cursor, broken.size()));
        EXPECT_NE(errors.text().find(c.reason), std::string::npos) << errors.text();
        EXPECT_FALSE(ctrl.isBound());
        EXPECT_EQ(ctrl.getNumGuidePrims(), 0u);
    }
}

TEST(CurvesBones, RadialCompressionNarrowsBonesAlongTheCurve) {
    // With every strand wet, the tent gives the clump its full factor of compression.
    for (const float power : {0.5f, 2.0f}) {
        Scene scene(Kind::Curves);
        auto& wet = scene.fur->attributes().wetnessAttr()->values();
        for (auto& w : wet) w = YFraction1(217);  // 217 / 255 = 0.85: the tent's peak
        ASSERT_TRUE(scene.bind());
        scene.ctrl->setRadialCompressionParams(power, 0.0f);
        ASSERT_TRUE(scene.ctrl->updateBones(*scene.fur, 1.0f));
        const auto& rc = scene.ctrl->getRadialCompression();
        ASSERT_EQ(rc.size(), 2u);
        const float g = 217.0f * 0.003921569f;
        // The tent rises to 1 at 0.85 and falls to 0 at 1. With g = 0.85098 the falling side is
        // the smaller one, 0.14902 * 6.6666665 = 0.9935 against 1.0012, so the factor is just
        // below 1.
        EXPECT_NEAR(rc[0], std::min((1.0f - g) * 6.6666665f, g * 1.1764706f), 1e-5f);
        // The first bone of the first curve (6 points): directions across it shrink by k, as
        // nothing has moved since binding.
        const float x = 0.5f / 6.0f * rc[0];
        // Powers above 1 are applied as an exponent, others as a linear factor. With x = 0.0828,
        // power 2 gives k = 0.841 and power 0.5 gives k = 0.959.
        const float k = power > 1.0f ? std::pow(1.0f - x, power) : 1.0f - x * power;
        const Yvec3<float>* bind = scene.ctrl->getBindPoseControlCVs(0, nullptr);
        const Yvec3<float> d = y_normalize(bind[1] - bind[0]);
        // Any direction at right angles to the bone will do. The cross product with z gives one as
        // long as the first segment isn't parallel to z.
        const Yvec3<float> across = y_normalize(y_cross(d, Yvec3<float>(0, 0, 1)));
        const float* m = scene.ctrl->getBones()[0].data();
        Yvec3<float> image(0, 0, 0), along(0, 0, 0);
        for (int c = 0; c < 3; ++c) {
            // Directions are row vectors: the three axes of the bone are consecutive triples,
            // weighted by the components, and the translation in elements 9 to 11 is left out.
            image[c] = across.x * m[c] + across.y * m[3 + c] + across.z * m[6 + c];
            along[c] = d.x * m[c] + d.y * m[3 + c] + d.z * m[6 + c];
        }
        EXPECT_NEAR(along.length(), 1.0f, 1e-5f);
        EXPECT_NEAR(image.length(), k, 1e-5f) << "power " << power;
    }
}

// The re-root offset: with a ratio r, every bone of a curve moves by r times the way from the curve's current
// first point to its root attachment on the surface. The surface keeps its world position but holds it
// relative to a far local origin, so an offset taken from the local point instead would be off by r times
// that origin.
TEST(CurvesBones, RerootRatioPullsTheBonesTowardsTheRootOnAFarOriginSurface) {
    Scene scene(Kind::Curves, 3);
    ASSERT_TRUE(scene.bind());
    YMavoSubd& subd = scene.fur->subd();
    const std::size_t hull = subd.numHullVertices();
    std::vector<float> world;
    for (std::size_t k = 0; k < hull; ++k) {
        // The hull is stored relative to localOrigin, so world positions need it added back before
        // the surface is given a new origin.
        const Yvec3<float> p = subd.vh0()[k] + subd.localOrigin;
        world.insert(world.end(), {p.x, p.y, p.z});
    }
    const float origin[3] = {37.0f, -12.5f, 21.0f};
    subd.updateVertices(world.data(), 3, origin);
    // The surface's vertices were rewritten directly, so the partition is marked as out of date
    // before the next evaluation.
    scene.fur->subdPartition().setDirty();
    ASSERT_EQ(subd.localOrigin, Yvec3<float>(37.0f, -12.5f, 21.0f));

    // The curves lift off the surface and lean; the surface stays where it was.
    std::vector<float> lifted(scene.controlPoints);
    for (std::size_t i = 0; i < lifted.size(); i += 3) {
        lifted[i] += 0.15f;
        lifted[i + 1] += 0.4f;
        lifted[i + 2] -= 0.1f;
    }
    // The lambda returns the bones by value. The second evaluation overwrites the controller's own
    // array, and the first result must survive it for the comparison.
    auto bonesAt = [&](float ratio) {
        scene.ctrl->setGuidesRerootRatio(ratio);
        EXPECT_TRUE(scene.evaluate(lifted));
        return scene.ctrl->getBones();
    };
    const std::vector<YMavoAffineMatrix<float>> still = bonesAt(0.0f);
    const float ratio = 0.6f;
    const std::vector<YMavoAffineMatrix<float>> pulled = bonesAt(ratio);
    ASSERT_EQ(still.size(), pulled.size());
    ASSERT_EQ(still.size(), 5u + 6u);
    const std::size_t counts[2] = {6, 7};
    std::size_t bone = 0, point = 0;
    for (int c = 0; c < 2; ++c) {
        // The roots were bound on the flat surface at y = 0, where the bind pose starts.
        const Yvec3<float> attachment(scene.controlPoints[3 * point], 0.0f, scene.controlPoints[3 * point + 2]);
        const Yvec3<float> first(lifted[3 * point], lifted[3 * point + 1], lifted[3 * point + 2]);
        // The curve start was moved by (0.15, 0.4, -0.1), so the expected offset is (-0.09, -0.24,
        // 0.06). An offset from the local point would differ by 0.6 times the origin, (22.2, -7.5,
        // 12.6).
        const Yvec3<float> offset = (attachment - first) * ratio;
        // Starts at 1 because a curve has one bone fewer than points. The bone index runs on over
        // both curves, while point advances by the full point count.
        for (std::size_t j = 1; j < counts[c]; ++j, ++bone) {
            SCOPED_TRACE("curve " + std::to_string(c) + " bone " + std::to_string(j));
            EXPECT_LT((pulled[bone].xAxis - still[bone].xAxis).length(), 1e-5f);
            EXPECT_LT((pulled[bone].yAxis - still[bone].yAxis).length(), 1e-5f);
            EXPECT_LT((pulled[bone].zAxis - still[bone].zAxis).length(), 1e-5f);
            EXPECT_LT((pulled[bone].translation - still[bone].translation - offset).length(), 1e-4f)
                << "offset " << offset.x << " " << offset.y << " " << offset.z;
        }
        point += counts[c];
    }
}
