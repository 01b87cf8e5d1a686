// Guide curves and bound strands as values, the deformer's settings and its flat lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "GuideCurveTestSupport.h"
#include "YMavoGuideCurveDeformer.h"
#include "detail/YMavoGuideCurveFurSpace.h"
#include "detail/YMavoGuideCurveWetness.h"
#include "mavotest/FdCapture.h"

using gcdtest::MessageCapture;

namespace {

// The point count is set before the loop because cv() writes into slots that must already exist.
// Just the given pose is filled, so a test that needs the other pose has to write it itself.
YMavoGCDCurve lineCurve(int index, std::vector<Yvec3<float>> points, YMavoGCD::Pose pose) {
    YMavoGCDCurve curve;
    curve.index() = index;
    curve.numCVs(points.size());
    for (std::size_t j = 0; j < points.size(); ++j) curve.cv(pose, j) = points[j];
    return curve;
}

}  // namespace

TEST(GuideCurveRecords, FreshCurveAndStrand) {
    YMavoGCDCurve curve;
    EXPECT_FALSE(curve.isLinkedToSurface());
    EXPECT_EQ(-1, curve.index());
    EXPECT_EQ(0.0f, curve.length(YMavoGCD::kPose_Bind));
    for (int i = 0; i < 16; ++i) {
        // Both surface matrices of a fresh curve are all zeros, not the identity, so a curve that
        // was never linked has no usable frame.
        EXPECT_EQ(0.0f, curve.surfaceMatrix(YMavoGCD::kPose_Bind).m[i]);
        EXPECT_EQ(0.0f, curve.surfaceMatrix(YMavoGCD::kPose_Current).m[i]);
    }
    YMavoGCDStrand strand;
    EXPECT_EQ(-1, strand.principleClumpIndex());
    EXPECT_EQ(std::vector<int>{-1}, strand.clumpIndices());
    // Clearing the list leaves the principal index readable as -1, so callers need not check for
    // an empty list first.
    strand.clearClumpIndices();
    EXPECT_EQ(-1, strand.principleClumpIndex());
    strand.principleClumpIndex(7);
    EXPECT_EQ(std::vector<int>{7}, strand.clumpIndices());
    strand.clumpIndices() = {3, 5};
    // The principal clump is the first list entry. Setting it replaces that entry and keeps the
    // rest, so {3, 5} becomes {7, 5} and expanded clumps survive.
    strand.principleClumpIndex(7);
    EXPECT_EQ((std::vector<int>{7, 5}), strand.clumpIndices());
}

TEST(GuideCurveRecords, LengthAndDirection) {
    YMavoGCDCurve curve = lineCurve(0, {{0, 0, 0}, {3, 4, 0}, {3, 4, 12}}, YMavoGCD::kPose_Current);
    // Length is summed along the segments: 5 for (3, 4, 0) plus 12 for the step in z. The
    // direction below runs straight from the first point to the last, (3, 4, 12), whose length is
    // 13.
    EXPECT_FLOAT_EQ(17.0f, curve.length(YMavoGCD::kPose_Current));
    const Yvec3<float> d = curve.overallDirection(YMavoGCD::kPose_Current, true);
    EXPECT_NEAR(3.0 / 13.0, d.x, 1e-6);
    EXPECT_NEAR(12.0 / 13.0, d.z, 1e-6);
    const Yvec3<float> raw = curve.overallDirection(YMavoGCD::kPose_Current, false);
    EXPECT_EQ(Yvec3<float>(3, 4, 12), raw);
    // A closed loop and a single point have no direction, normalised or not.
    YMavoGCDCurve loop = lineCurve(0, {{1, 1, 1}, {2, 1, 1}, {1, 1, 1}}, YMavoGCD::kPose_Bind);
    // First and last point coincide here although the curve has length 2, so the direction must
    // come out as zero rather than as a division of zero by zero.
    EXPECT_EQ(Yvec3<float>(0, 0, 0), loop.overallDirection(YMavoGCD::kPose_Bind, true));
    YMavoGCDCurve point = lineCurve(0, {{1, 2, 3}}, YMavoGCD::kPose_Bind);
    EXPECT_EQ(Yvec3<float>(0, 0, 0), point.overallDirection(YMavoGCD::kPose_Bind, false));
    // A short direction is divided by its length plus the smallest normal float; one whose
    // length underflows stays finite instead of dividing by zero.
    YMavoGCDCurve shortCurve = lineCurve(0, {{0, 0, 0}, {1e-10f, 0, 0}}, YMavoGCD::kPose_Bind);
    EXPECT_NEAR(1.0f, shortCurve.overallDirection(YMavoGCD::kPose_Bind, true).x, 1e-6);
    // The square of 1e-30 is far below the float range, so the computed length is 0. Dividing by
    // the smallest normal float alone, about 1.18e-38, gives roughly 8.5e7: no unit vector, but
    // finite.
    YMavoGCDCurve tiny = lineCurve(0, {{0, 0, 0}, {1e-30f, 0, 0}}, YMavoGCD::kPose_Bind);
    EXPECT_TRUE(std::isfinite(tiny.overallDirection(YMavoGCD::kPose_Bind, true).x));
}

// Each row builds a bind-pose curve and compares the whole error text, so a row fails if verify()
// reports a second problem or words the first one differently.
TEST(GuideCurveRecords, CurveChecks) {
    struct Case {
        int index;
        std::vector<Yvec3<float>> points;
        bool badMatrix;
        const char* message;  // empty: passes
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows also fix the order of the checks. The row with the bad matrix has two coinciding
    // points as well, yet its expected text names the matrix alone, so verify() must stop at the
    // first finding.
    const std::vector<Case> cases = {
        {0, {{0, 0, 0}, {0, 1, 0}}, false, ""},
        {-2,
         {{0, 0, 0}, {0, 1, 0}},
         false,
         "YMavoGCDCurve::verify() -- gcd curve with impossible index:-2 found"},
        // The matrix is looked at before any control point.
        {4,
         {{0, 0, 0}, {0, 0, 0}},
         true,
         "YMavoGCDCurve::verify() -- gcd curve at index:4 has bad values in subd matrix"},
        {4,
         {{0, 0, 0}, {nan, 1, 0}},
         false,
         "YMavoGCDCurve::verify() -- gcd curve at index:4 cv:1 has bad values in position"},
        {3,
         {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}},
         false,
         "YMavoGCDCurve::verify() -- gcd curve has collapsed CVs.  ---- At curve index:3 ---- at CV index 2: "
         "0, 1, 0 "
         "---- at CV index 1: 0, 1, 0"},
    };
    for (const Case& c : cases) {
        // A new capture for each row keeps the messages of earlier rows out of the exact
        // comparison below.
        MessageCapture capture;
        YMavoGCDCurve curve = lineCurve(c.index, c.points, YMavoGCD::kPose_Bind);
        if (c.badMatrix) curve.surfaceMatrix(YMavoGCD::kPose_Bind).m[5] = nan;
        const bool passed = curve.verify(YMavoGCD::kPose_Bind);
        EXPECT_EQ(std::string(c.message).empty(), passed) << c.message;
        if (!passed) {
            // The table holds the texts without their line end, which the message output adds.
            EXPECT_EQ(std::string(c.message) + "\n", capture.errors());
        }
    }
}

TEST(GuideCurveRecords, StrandChecks) {
    MessageCapture capture;
    YMavoGCDStrand strand;
    strand.index() = 9;
    strand.vertices() = {{0, 0, 0}, {0, 1, 0}, {0, 1, 0}};
    EXPECT_FALSE(strand.verify());
    // Collapsed vertices fail the check but are reported as a warning, whereas an impossible index
    // further down is reported as an error. Code that filters messages by severity sees the two
    // differently.
    EXPECT_EQ(
        "YMavoGCDStrand::verify() -- gcd strand has collapsed vertices.  ---- At curve index:9 ---- at "
        "vertex index 2: "
        "0, 1, 0 ---- at vertex  index 1: 0, 1, 0\n",
        capture.warnings());
    // Moving the last vertex from y = 1 to y = 2 removes the one defect, so the later failure can
    // come from the index alone.
    strand.vertices()[2].y = 2;
    EXPECT_TRUE(strand.verify());
    strand.index() = -1;
    EXPECT_FALSE(strand.verify());
    EXPECT_NE(std::string::npos, capture.errors().find("gcd strand with impossible index:-1 found"));
}

TEST(GuideCurveRecords, WorldToFurSpace) {
    Yhmat3<double> m;
    const YMavoGuideCurveInternal::FurSpaceMap identity(m);
    EXPECT_EQ(Yvec3<float>(1.5f, -2, 3), identity(Yvec3<float>(1.5f, -2, 3)));
    // Translation sits in row 3, the row-vector convention, and m(3, 3) scales it. The map goes
    // from world to fur space, so it subtracts: 4 - 1/2 = 3.5, 5 - 2/2 = 4 and 6 - 3/2 = 4.5.
    m(3, 0) = 1;
    m(3, 1) = 2;
    m(3, 2) = 3;
    m(3, 3) = 2;
    const YMavoGuideCurveInternal::FurSpaceMap shifted(m);
    const Yvec3<float> p = shifted(Yvec3<float>(4, 5, 6));
    EXPECT_FLOAT_EQ(3.5f, p.x);
    EXPECT_FLOAT_EQ(4.0f, p.y);
    EXPECT_FLOAT_EQ(4.5f, p.z);
}

TEST(GuideCurveRecords, UnlinkedCurveCannotFollowTheSurface) {
    auto fur = gcdtest::makeGroom(2, 2, 1);
    YMavoGCDCurve curve = lineCurve(5, {{0.5f, 0, 0.5f}, {0.5f, 1, 0.5f}}, YMavoGCD::kPose_Current);
    // Both modes must refuse, with the same message: the link is required even when the root is
    // not to be snapped to the surface.
    for (bool snap : {false, true}) {
        MessageCapture capture;
        EXPECT_FALSE(curve.transformCurrentPoseToFurSpace(fur.get(), snap));
        EXPECT_EQ(
            "YMavoGCDCurve::shiftCurrentPoseWithSurface() -- gcd curve at index:5 cannot snap to surface "
            "before it is "
            "explicitly linked to surface\n",
            capture.errors());
        // A refused call must leave the control points in world space, since a curve shifted
        // halfway could not be told from a finished one.
        EXPECT_EQ(Yvec3<float>(0.5f, 1, 0.5f), curve.cv(YMavoGCD::kPose_Current, 1));
    }
    // A null groom is answered with false rather than dereferenced.
    EXPECT_FALSE(curve.transformCurrentPoseToFurSpace(nullptr, true));
}

TEST(GuideCurveRecords, SnappingMovesEveryPointByTheRootCorrection) {
    auto fur = gcdtest::makeGroom(3, 3, 1);
    // A groom translated in world space: its own space is the world shifted by (1, 2, 3).
    fur->surfaceMatrix()(3, 0) = 1;
    // The groom's matrix has to be complete before the link, because the curve's points are given
    // in world space and are matched to the surface through it.
    fur->surfaceMatrix()(3, 1) = 2;
    fur->surfaceMatrix()(3, 2) = 3;
    // In the groom's space the root is (2.5, 2.3, 4.5) - (1, 2, 3) = (1.5, 0.3, 1.5), which floats
    // 0.3 above the flat grid. Snapping must therefore lower all three points by 0.3, and the
    // second ends at (1.5, 1, 1.5).
    YMavoGCDCurve curve =
        lineCurve(0, {{2.5f, 2.3f, 4.5f}, {2.5f, 3.3f, 4.5f}, {2.7f, 4.3f, 4.5f}}, YMavoGCD::kPose_Current);
    ASSERT_TRUE(curve.linkCurrentPoseToSurface(fur.get()));
    ASSERT_TRUE(curve.isLinkedToSurface());
    // The transform works on a copy, so that the original keeps its world-space points and its
    // link for computing the expected result.
    YMavoGCDCurve snapped = curve;
    ASSERT_TRUE(snapped.transformCurrentPoseToFurSpace(fur.get(), true));
    const Yvec2<double> uv(curve.subdUVParameters()[0], curve.subdUVParameters()[1]);
    // The surface point is looked up again from the stored face index and parameters, which tests
    // the link itself: it must lead back to the foot of the root, (1.5, 0, 1.5).
    const Yvec3<float> s = fur->surfacePositionAtIndexedPoint(curve.subdF1Index(), uv);
    EXPECT_NEAR(1.5, s.x, 1e-5);
    EXPECT_NEAR(0.0, s.y, 1e-5);
    EXPECT_NEAR(1.5, s.z, 1e-5);
    for (unsigned long j = 0; j < 3; ++j) {
        // Expected is the point in the groom's space plus one offset, from the root to its surface
        // point. Using the same offset for each point keeps the curve's shape.
        const Yvec3<float> expected = curve.cv(YMavoGCD::kPose_Current, j) - Yvec3<float>(1, 2, 3) +
                                      (s - (curve.cv(YMavoGCD::kPose_Current, 0) - Yvec3<float>(1, 2, 3)));
        const Yvec3<float> got = snapped.cv(YMavoGCD::kPose_Current, j);
        EXPECT_NEAR(expected.x, got.x, 1e-5);
        EXPECT_NEAR(expected.y, got.y, 1e-5);
        EXPECT_NEAR(expected.z, got.z, 1e-5);
    }
    // The current surface matrix is the frame at the link: on a flat grid facing up, normal +y.
    EXPECT_NEAR(1.0, snapped.surfaceMatrix(YMavoGCD::kPose_Current)(1, 1), 1e-5);
}

TEST(GuideCurveSettings, StateLineAndDefaults) {
    YMavoGuideCurveDeformer deformer;
    // Descriptor 2 is standard error. The capture must be in place before printState() writes, and
    // finish() hands back the text.
    mavotest::FdCapture err(2);
    deformer.printState();
    EXPECT_EQ(std::string(44, ' ') +
                  "..state - kState_HaveClumps:0 kState_HaveBindPoseCurves:0 kState_HaveBindPoseStrands:0 "
                  "kState_HaveBindPoseFile:0 \n",
              err.finish());
    EXPECT_EQ(1.0f, deformer.envelope());
    EXPECT_EQ(2.0f, deformer.clumpSensitivity());
    EXPECT_DOUBLE_EQ(std::log(2.0), deformer.logOfClumpSensitivity());
    // A sensitivity of 1 has logarithm 0. In the weight formula exp(-distance * log) that the
    // kernel tests use, this gives weight 1 at every distance, so near and far control points
    // count alike.
    deformer.clumpSensitivity(1.0f);
    EXPECT_EQ(0.0, deformer.logOfClumpSensitivity());
    // The state bit is maintained by the file name setter, so callers do not set it themselves.
    deformer.bindFileName("a.mvb");
    EXPECT_TRUE(deformer.state(YMavoGuideCurveDeformer::kState_HaveBindPoseFile));
    deformer.bindFileName("");
    EXPECT_FALSE(deformer.state(YMavoGuideCurveDeformer::kState_HaveBindPoseFile));
    EXPECT_TRUE(deformer.reportError(0x3));
    EXPECT_FALSE(deformer.reportError(0x1));
    EXPECT_TRUE(deformer.reportError(0x4));
}

TEST(GuideCurveSettings, ClumpPreservationRamp) {
    YMavoGuideCurveDeformer deformer;
    deformer.name() = "ramp";
    // An untouched ramp yields 1.
    EXPECT_EQ(1.0f, deformer.clumpPreservationValue(0.5f));
    std::vector<float>& ramp = deformer.clumpPreservationCurveTable();
    // The loop writes through operator[] without resizing, so the table must already hold its 256
    // entries when the deformer is created.
    for (int k = 0; k < 256; ++k) ramp[k] = float(k) / 255.0f;
    // Position 0.5 falls at 127.5, between entries 127 and 128. Taking the nearer entry would give
    // about 0.498 or 0.502 and fail, so the value must be interpolated.
    EXPECT_FLOAT_EQ(0.5f, deformer.clumpPreservationValue(0.5f));
    // Positions outside 0 to 1 are clamped to the end entries instead of indexing outside the
    // table.
    EXPECT_EQ(0.0f, deformer.clumpPreservationValue(-1.0f));
    EXPECT_EQ(1.0f, deformer.clumpPreservationValue(2.0f));
    // One entry short is enough to reject the table: lookups then report the size and return 1,
    // the same value as an untouched ramp.
    ramp.resize(255);
    MessageCapture capture;
    EXPECT_EQ(1.0f, deformer.clumpPreservationValue(0.3f));
    EXPECT_EQ(
        "YMavoGuideCurveDeformer::clumpPreservationValue() -- [ramp] -- m_clumpPreservationCurve is 255 "
        "values, "
        "but should have 256 values.. returning 1.0\n",
        capture.errors());
}

TEST(GuideCurveWetness, PullStrengthAndLength) {
    using namespace YMavoGuideCurveInternal;
    // The pull peaks at 0.85 and is back at 0 for full wetness. Half of the peak position, 0.425,
    // gives half the pull, and inputs outside 0 to 1 give none.
    EXPECT_DOUBLE_EQ(1.0, wetnessPull(0.85));
    EXPECT_DOUBLE_EQ(0.0, wetnessPull(1.0));
    EXPECT_DOUBLE_EQ(0.5, wetnessPull(0.425));
    EXPECT_DOUBLE_EQ(0.0, wetnessPull(-0.1));
    EXPECT_DOUBLE_EQ(0.0, wetnessPull(1.1));
    // The third argument acts in two ways. Below 1 it scales the product: 0.5 * 0.3 = 0.15. Above
    // 1 it becomes an exponent on the remainder: 1 - 0.7 * 0.7 = 0.51, so the strength approaches
    // 1 without passing it.
    EXPECT_DOUBLE_EQ(0.5 * 0.6 * 0.5, wetnessStrength(0.6, 0.5, 0.5f));
    EXPECT_NEAR(1.0 - (1.0 - 0.3) * (1.0 - 0.3), wetnessStrength(0.6, 0.5, 2.0f), 1e-7);
    // The factor is 0 below the first limit and 1 above the second. The midpoint value suits a
    // straight ramp and a symmetric smooth one alike, so the shape in between is not fixed here.
    EXPECT_DOUBLE_EQ(0.0, wetnessLengthFactor(0.5, 1.0, 2.0));
    EXPECT_DOUBLE_EQ(1.0, wetnessLengthFactor(2.5, 1.0, 2.0));
    EXPECT_NEAR(0.5, wetnessLengthFactor(1.5, 1.0, 2.0), 1e-7);
}

TEST(GuideCurveWetness, RandomValueIsTheFirstDrand48OfItsSeed) {
    // The C library's generator is the reference; the deformer never touches its state.
    for (long seed : {0L, 1L, 7L, 143L, 99999L, 0x7FFFFFFFL, 0x123456789L}) {
        // Reseeding before each draw makes it the first of its sequence. srand48 uses just the low
        // 32 bits of its argument, so the last seed, which is wider, checks that firstDrand48
        // drops the upper bits too.
        srand48(seed);
        EXPECT_EQ(drand48(), YMavoGuideCurveInternal::firstDrand48(seed)) << seed;
    }
}

TEST(GuideCurveFlatLists, ClumpListsOut) {
    auto fur = gcdtest::makeGroom(5, 2, 1);  // 10 strands
    YMavoGuideCurveDeformer deformer;
    deformer.fur(*fur);
    // With no strand bound yet the result is an empty list, not ten entries of -1.
    EXPECT_TRUE(deformer.clumpsToFlatList(YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand).empty());
    auto& strands = deformer.gcdStrands();
    auto add = [&](int s, std::vector<int> clumps) {
        strands[s].index() = s;
        strands[s].clumpIndices() = clumps;
    };
    add(1, {7});
    add(3, {2});
    // Once strands are bound, the list has one entry for each of the groom's 10 strands, and -1
    // marks those without a record.
    std::vector<int> perStrand(10, -1);
    perStrand[1] = 7;
    perStrand[3] = 2;
    EXPECT_EQ(perStrand, deformer.clumpsToFlatList(YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand));
    // The reference points at the deformer's own container, so clearing it unbinds the strands
    // added above.
    strands.clear();
    add(4, {0});
    add(9, {0});
    add(6, {2});
    // Each group is a member count followed by its strands: 2 | 4, 9 for clump 0, then 0 for the
    // empty clump 1, then 1 | 6 for clump 2. Empty clumps must be written, since a group's
    // position is its clump number.
    EXPECT_EQ((std::vector<int>{2, 4, 9, 0, 1, 6}),
              deformer.clumpsToFlatList(YMavoGuideCurveDeformer::kClumpList_StrandsPerClump));
    // Expanded clumps are listed too.
    strands[6].clumpIndices() = {2, 0};
    EXPECT_EQ((std::vector<int>{3, 4, 6, 9, 0, 1, 6}),
              deformer.clumpsToFlatList(YMavoGuideCurveDeformer::kClumpList_StrandsPerClump));
    // A format value outside the enumeration yields an empty list.
    EXPECT_TRUE(deformer.clumpsToFlatList(YMavoGuideCurveDeformer::ClumpListFormat(5)).empty());
}

TEST(GuideCurveFlatLists, ClumpListsIn) {
    YMavoGuideCurveDeformer deformer;
    auto& strands = deformer.gcdStrands();
    // The records have to exist beforehand, because reading a clump list assigns clumps to bound
    // strands and creates none.
    for (int s : {4, 6, 9}) strands[s].index() = s;
    EXPECT_TRUE(
        deformer.clumpsFromFlatList(YMavoGuideCurveDeformer::kClumpList_StrandsPerClump, {2, 4, 9, 0, 1, 6}));
    EXPECT_TRUE(deformer.state(YMavoGuideCurveDeformer::kState_HaveClumps));
    EXPECT_EQ(0, strands[4].principleClumpIndex());
    EXPECT_EQ(0, strands[9].principleClumpIndex());
    EXPECT_EQ(2, strands[6].principleClumpIndex());
    // A strand named in several groups keeps the last; unbound strands are skipped.
    EXPECT_TRUE(
        deformer.clumpsFromFlatList(YMavoGuideCurveDeformer::kClumpList_StrandsPerClump, {2, 4, 5, 1, 4}));
    // The list reads as group 0 with strands 4 and 5, then group 1 with strand 4. Strand 6 is not
    // named and drops from clump 2 to -1, so a new list replaces the earlier assignment instead of
    // adding to it.
    EXPECT_EQ(1, strands[4].principleClumpIndex());
    EXPECT_EQ(-1, strands[6].principleClumpIndex());
    EXPECT_FALSE(deformer.gcdStrandExists(5));
    // Here the position is the strand number: entry 4 holds 3, entry 6 holds -1 and entry 9 holds
    // 8. The entries for strands without a record are passed over.
    EXPECT_TRUE(deformer.clumpsFromFlatList(YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand,
                                            {0, 0, 0, 0, 3, 0, -1, 0, 0, 8, 1}));
    EXPECT_EQ(3, strands[4].principleClumpIndex());
    EXPECT_EQ(-1, strands[6].principleClumpIndex());
    EXPECT_EQ(8, strands[9].principleClumpIndex());
    // An empty list is a request to clear: it returns false, drops the state bit and resets the
    // strands to -1. A damaged list also returns false but keeps everything, so the return value
    // alone does not tell the two apart.
    EXPECT_FALSE(deformer.clumpsFromFlatList(YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand, {}));
    EXPECT_FALSE(deformer.state(YMavoGuideCurveDeformer::kState_HaveClumps));
    EXPECT_EQ(-1, strands[4].principleClumpIndex());
}

TEST(GuideCurveFlatLists, DamagedClumpListsChangeNothing) {
    struct Case {
        YMavoGuideCurveDeformer::ClumpListFormat format;
        std::vector<int> list;
        const char* says;
    };
    // In {1, 4, 3, 9} the first group is sound and the second is not, so the whole list must be
    // checked before strand 4 is written. The count 0x7FFFFFFF would overflow an int if added to a
    // position, so it has to be compared with the entries that remain.
    const std::vector<Case> cases = {
        {YMavoGuideCurveDeformer::kClumpList_StrandsPerClump,
         {2, 4},
         "Clump group at position 0 has 2 members, but the list holds 1 more entries"},
        {YMavoGuideCurveDeformer::kClumpList_StrandsPerClump,
         {1, 4, 3, 9},
         "Clump group at position 2 has 3 members"},
        {YMavoGuideCurveDeformer::kClumpList_StrandsPerClump,
         {-1, 4},
         "Clump group at position 0 has -1 members"},
        {YMavoGuideCurveDeformer::kClumpList_StrandsPerClump,
         {2, 4, -9},
         "Clump list entry 2 names strand -9"},
        {YMavoGuideCurveDeformer::kClumpList_StrandsPerClump, {0x7FFFFFFF, 1}, "has 2147483647 members"},
        {YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand, {0, -2, 1}, "Clump list entry 1 names clump -2"},
    };
    for (const Case& c : cases) {
        YMavoGuideCurveDeformer deformer;
        deformer.name() = "lists";
        auto& strands = deformer.gcdStrands();
        for (int s : {0, 4, 9}) {
            strands[s].index() = s;
            // Clump 5 occurs in none of the lists as an assignment, so a single strand written too
            // early shows up in the last check.
            strands[s].principleClumpIndex(5);
        }
        deformer.state(YMavoGuideCurveDeformer::kState_HaveClumps, true);
        MessageCapture capture;
        EXPECT_FALSE(deformer.clumpsFromFlatList(c.format, c.list));
        EXPECT_NE(std::string::npos, capture.errors().find(c.says)) << capture.errors();
        // Finding the prefix at position 0 means that the output starts with it, including the
        // deformer's name in brackets.
        EXPECT_EQ(0u, capture.errors().find("YMavoGuideCurveDeformer::clumpsFromFlatList() -- [lists] -- "));
        EXPECT_TRUE(deformer.state(YMavoGuideCurveDeformer::kState_HaveClumps));
        for (int s : {0, 4, 9}) EXPECT_EQ(5, strands[s].principleClumpIndex());
    }
}

TEST(GuideCurveFlatLists, CurveLists) {
    YMavoGuideCurveDeformer deformer;
    auto& curves = deformer.gcdCurvesEdit();
    curves[0] = lineCurve(0, {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}, YMavoGCD::kPose_Current);
    // Index 1 is left out on purpose, to show how a gap in the numbering is written.
    curves[2] = lineCurve(2, {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {1, 3, 0}}, YMavoGCD::kPose_Current);
    std::vector<Yvec3<float>> points;
    std::vector<int> counts, offsets;
    ASSERT_TRUE(deformer.curvesToFlatLists(YMavoGCD::kPose_Current, points, counts, &offsets));
    EXPECT_EQ(7u, points.size());
    // The missing curve 1 appears as a count of 0, with the offset at which the next curve starts.
    // This keeps positions in both lists equal to curve indices.
    EXPECT_EQ((std::vector<int>{3, 0, 4}), counts);
    EXPECT_EQ((std::vector<int>{0, 3, 3}), offsets);
    EXPECT_EQ(Yvec3<float>(1, 3, 0), points[6]);

    // As many counts as curves: one pose is rewritten, the other kept.
    for (auto& entry : curves)
        for (unsigned long j = 0; j < entry.second.numCVs(); ++j)
            entry.second.cv(YMavoGCD::kPose_Bind, j) = Yvec3<float>(9, 9, float(j));
    std::vector<Yvec3<float>> moved = {{5, 0, 0}, {5, 1, 0}, {6, 0, 0}, {6, 1, 0}, {6, 2, 0}};
    // Two counts meet two curves, numbered 0 and 2, so the lists are applied in place. The counts
    // name indices 0 and 1: curve 0 takes the first two points, curve 1 is created with the other
    // three, and three curves result.
    ASSERT_TRUE(deformer.curvesFromFlatLists(YMavoGCD::kPose_Current, moved, {2, 3}));
    // Curve 2 was not named by the counts and stays as it was.
    ASSERT_EQ(3u, curves.size());
    EXPECT_EQ(Yvec3<float>(1, 3, 0), curves[2].cv(YMavoGCD::kPose_Current, 3));
    EXPECT_EQ(2u, curves[0].numCVs());
    EXPECT_EQ(Yvec3<float>(5, 1, 0), curves[0].cv(YMavoGCD::kPose_Current, 1));
    // Curve 0 shrank from three points to two, yet the remaining bind points keep their values.
    EXPECT_EQ(Yvec3<float>(9, 9, 1), curves[0].cv(YMavoGCD::kPose_Bind, 1));
    EXPECT_EQ(1, curves[1].index());
    EXPECT_EQ(Yvec3<float>(6, 2, 0), curves[1].cv(YMavoGCD::kPose_Current, 2));
    // A different number of counts rebuilds every curve.
    ASSERT_TRUE(deformer.curvesFromFlatLists(YMavoGCD::kPose_Current, moved, {2, 3}));
    // The same lists act differently now because three curves are held against two counts: all are
    // discarded, curve 2 among them, and the other pose starts at zero.
    EXPECT_EQ(2u, curves.size());
    EXPECT_EQ(Yvec3<float>(0, 0, 0), curves[1].cv(YMavoGCD::kPose_Bind, 0));
    // An empty point list removes all curves and returns false, even though the count asks for a
    // point. Lists that are merely too short leave the curves alone, as the next test shows.
    EXPECT_FALSE(deformer.curvesFromFlatLists(YMavoGCD::kPose_Current, {}, {1}));
    EXPECT_TRUE(curves.empty());
}

TEST(GuideCurveFlatLists, DamagedCurveListsChangeNothing) {
    // The counts {2, -1, 4} add up to exactly the 5 points given, so a check of the total would
    // miss the negative one; each count has to be tested. Twice 0x7FFFFFFF is 4294967294, which
    // needs a sum wider than 32-bit int.
    const std::vector<std::pair<std::vector<int>, const char*>> cases = {
        {{2, 4}, "The counts ask for 6 control points, but 5 are given"},
        {{2, -1, 4}, "Curve 1 has -1 control points"},
        {{0x7FFFFFFF, 0x7FFFFFFF}, "The counts ask for 4294967294 control points"},
    };
    for (const auto& c : cases) {
        YMavoGuideCurveDeformer deformer;
        deformer.name() = "curves";
        deformer.gcdCurvesEdit()[0] = lineCurve(0, {{0, 0, 0}, {0, 1, 0}}, YMavoGCD::kPose_Current);
        const std::vector<Yvec3<float>> points(5, Yvec3<float>(1, 1, 1));
        MessageCapture capture;
        EXPECT_FALSE(deformer.curvesFromFlatLists(YMavoGCD::kPose_Current, points, c.first));
        EXPECT_NE(std::string::npos, capture.errors().find(c.second)) << capture.errors();
        ASSERT_EQ(1u, deformer.gcdCurves().size());
        // The supplied points are all (1, 1, 1), so finding (0, 1, 0) shows that the old curve was
        // not overwritten before the refusal.
        EXPECT_EQ(Yvec3<float>(0, 1, 0), deformer.gcdCurves().at(0).cv(YMavoGCD::kPose_Current, 1));
    }
}

// A point list longer than the counts need is accepted: the curves take the points the counts name, in order,
// and the rest are left unused.
TEST(GuideCurveFlatLists, SurplusPointsAreLeftUnused) {
    YMavoGuideCurveDeformer deformer;
    deformer.name() = "curves";
    const std::vector<Yvec3<float>> points = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {7, 7, 7}, {8, 8, 8}};
    MessageCapture capture;
    ASSERT_TRUE(deformer.curvesFromFlatLists(YMavoGCD::kPose_Current, points, {2, 3}));
    // Surplus points are not reported as an error either.
    EXPECT_TRUE(capture.errors().empty()) << capture.errors();
    const auto& curves = deformer.gcdCurves();
    ASSERT_EQ(2u, curves.size());
    ASSERT_EQ(2u, curves.at(0).numCVs());
    ASSERT_EQ(3u, curves.at(1).numCVs());
    EXPECT_EQ(Yvec3<float>(0, 1, 0), curves.at(0).cv(YMavoGCD::kPose_Current, 1));
    EXPECT_EQ(Yvec3<float>(1, 0, 0), curves.at(1).cv(YMavoGCD::kPose_Current, 0));
    EXPECT_EQ(Yvec3<float>(1, 2, 0), curves.at(1).cv(YMavoGCD::kPose_Current, 2));
    std::vector<Yvec3<float>> back;
    std::vector<int> counts;
    // The offsets are optional; a null pointer leaves them out.
    ASSERT_TRUE(deformer.curvesToFlatLists(YMavoGCD::kPose_Current, back, counts, nullptr));
    // Writing the curves back returns the first five points in their order, so the two surplus
    // points were not stored anywhere in the curves.
    EXPECT_EQ(std::vector<Yvec3<float>>(points.begin(), points.begin() + 5), back);
}
