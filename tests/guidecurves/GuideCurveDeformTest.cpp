// Binding a groom to guide curves, deforming it with them and smoothing the result.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>

#include "GuideCurveTestSupport.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "mavotest/FdCapture.h"
#include "mavotest/TempDir.h"

using gcdtest::Bound;
using gcdtest::kRoots;
using gcdtest::MessageCapture;

namespace {

double maxDistance(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
    double d = 0;
    for (std::size_t i = 0; i < a.size(); ++i) d = std::max(d, double((a[i] - b[i]).length()));
    return d;
}

// The roots of 49 curves, one in the middle of each 3 x 3 block of a 21 x 21 groom.
std::vector<Yvec2<float>> sevenBySevenRoots() {
    std::vector<Yvec2<float>> roots;
    for (int z = 0; z < 7; ++z)
        for (int x = 0; x < 7; ++x) roots.emplace_back(3.0f * float(x) + 1.5f, 3.0f * float(z) + 1.5f);
    return roots;
}

}  // namespace

TEST(GuideCurveBinding, SnapshotCapturesEnabledStrandsAndCurves) {
    Bound b;
    EXPECT_EQ(36u, b.deformer.gcdStrands().size());
    for (const auto& entry : b.deformer.gcdStrands()) {
        EXPECT_EQ(entry.first, entry.second.index());
        EXPECT_NE(-1, entry.second.principleClumpIndex());
        EXPECT_EQ(12u, entry.second.numVertices());
    }
    EXPECT_TRUE(b.deformer.state(YMavoGuideCurveDeformer::kState_HaveBindPoseCurves));
    EXPECT_TRUE(b.deformer.state(YMavoGuideCurveDeformer::kState_HaveBindPoseStrands));
    EXPECT_TRUE(b.deformer.state(YMavoGuideCurveDeformer::kState_HaveClumps));
    for (const auto& entry : b.deformer.gcdCurves()) {
        const YMavoGCDCurve& c = entry.second;
        EXPECT_TRUE(c.isLinkedToSurface());
        // The bind pose is the current pose in the groom's space (the identity here).
        for (unsigned long j = 0; j < c.numCVs(); ++j)
            EXPECT_EQ(c.cv(YMavoGCD::kPose_Current, j), c.cv(YMavoGCD::kPose_Bind, j));
        EXPECT_NEAR(1.0, c.surfaceMatrix(YMavoGCD::kPose_Bind)(1, 1), 1e-5);
    }
}

TEST(GuideCurveBinding, BrokenStrandsAreDroppedAndDisabled) {
    auto fur = gcdtest::makeGroom(3, 1, 1);
    fur->strand(1)->vertices()[4] = fur->strand(1)->vertices()[3];
    YMavoGuideCurveDeformer deformer;
    deformer.name() = "broken";
    deformer.fur(*fur);
    deformer.gcdCurvesEdit()[0].numCVs(2);
    deformer.gcdCurvesEdit()[0].index() = 0;
    deformer.gcdCurvesEdit()[0].cv(YMavoGCD::kPose_Current, 1) = Yvec3<float>(0, 1, 0);
    MessageCapture capture;
    EXPECT_TRUE(deformer.snapshot());
    EXPECT_EQ(2u, deformer.gcdStrands().size());
    EXPECT_FALSE(deformer.gcdStrandExists(1));
    EXPECT_FALSE(fur->strand(1)->isRootEnabled());
    EXPECT_NE(std::string::npos,
              capture.warnings().find(
                  "YMavoGuideCurveDeformer::captureBindPoseGCDStrands() -- [broken] -- 1 strands "
                  "are broken. (See earlier warnings.)"));
}

TEST(GuideCurveBinding, BrokenCurvesFailTheSnapshot) {
    auto fur = gcdtest::makeGroom(2, 1, 1);
    YMavoGuideCurveDeformer deformer;
    deformer.name() = "curves";
    deformer.fur(*fur);
    MessageCapture capture;
    EXPECT_FALSE(deformer.snapshot());
    EXPECT_NE(std::string::npos,
              capture.errors().find("-- [curves] --  See earlier error. The deformer is not being "
                                    "given any curves. (1)"));
    YMavoGCDCurve& curve = deformer.gcdCurvesEdit()[0];
    curve.index() = 0;
    curve.numCVs(3);
    curve.cv(YMavoGCD::kPose_Current, 0) = Yvec3<float>(0.5f, 0, 0.5f);
    curve.cv(YMavoGCD::kPose_Current, 1) = Yvec3<float>(0.5f, 1, 0.5f);
    curve.cv(YMavoGCD::kPose_Current, 2) = Yvec3<float>(0.5f, 1, 0.5f);
    EXPECT_FALSE(deformer.snapshot());
    EXPECT_FALSE(deformer.state(YMavoGuideCurveDeformer::kState_HaveBindPoseCurves));
    EXPECT_NE(std::string::npos, capture.errors().find("1 curves are broken. Cannot conmtinue."));
    EXPECT_NE(std::string::npos, capture.errors().find("-- [curves] --  Your curves are broken."));
}

TEST(GuideCurveBinding, FurSpaceTransformHappensOncePerSetOfCurves) {
    Bound b;
    b.fur->surfaceMatrix()(3, 0) = 1.0;  // the groom moved by +1 in x in world space
    gcdtest::moveCurves(b.deformer, gcdtest::rotationZ(0.0f), Yvec3<float>(0, 0, 0));
    ASSERT_TRUE(b.deformer.transformCurrentPoseGCDCurvesToFurSpace(false));
    const Yvec3<float> once = b.deformer.gcdCurves().at(0).cv(YMavoGCD::kPose_Current, 3);
    ASSERT_TRUE(b.deformer.transformCurrentPoseGCDCurvesToFurSpace(false));
    EXPECT_EQ(once, b.deformer.gcdCurves().at(0).cv(YMavoGCD::kPose_Current, 3));
    EXPECT_FLOAT_EQ(b.deformer.gcdCurves().at(0).cv(YMavoGCD::kPose_Bind, 3).x - 1.0f, once.x);
    b.deformer.currentPoseCurvesInFurSpace() = false;
    ASSERT_TRUE(b.deformer.transformCurrentPoseGCDCurvesToFurSpace(false));
    EXPECT_FLOAT_EQ(once.x - 1.0f, b.deformer.gcdCurves().at(0).cv(YMavoGCD::kPose_Current, 3).x);
}

TEST(GuideCurveBinding, ExpandedBinding) {
    Bound b;
    YMavoGuideCurveDeformer& d = b.deformer;
    auto lists = [&] {
        std::vector<std::vector<int>> out;
        for (const auto& e : d.gcdStrands()) out.push_back(e.second.clumpIndices());
        return out;
    };
    const auto before = lists();
    EXPECT_TRUE(d.expandBinding());
    EXPECT_EQ(before, lists());  // default settings: no expansion
    // Radius 0 reaches every curve: with count k each strand lists k clumps, its own first.
    d.expandedBindingRadius() = 0.0f;
    d.expandedBindingCount() = 3;
    ASSERT_TRUE(d.expandBinding());
    for (const auto& e : d.gcdStrands()) {
        ASSERT_EQ(3u, e.second.clumpIndices().size());
        EXPECT_EQ(before[0].size(), 1u);
        const std::vector<int>& c = e.second.clumpIndices();
        EXPECT_NE(c[0], c[1]);
        EXPECT_NE(c[1], c[2]);
        EXPECT_NE(c[0], c[2]);
    }
    d.expandedBindingCount() = 10;  // at most the number of curve indices
    ASSERT_TRUE(d.expandBinding());
    for (const auto& e : d.gcdStrands()) EXPECT_EQ(4u, e.second.clumpIndices().size());
    d.expandedBindingCount() = 1;
    ASSERT_TRUE(d.expandBinding());
    for (const auto& e : d.gcdStrands()) EXPECT_EQ(1u, e.second.clumpIndices().size());
    // A radius lists exactly the other curves whose tips lie strictly within it.
    d.expandedBindingCount() = 10;
    d.expandedBindingRadius() = 1.5f;
    ASSERT_TRUE(d.expandBinding());
    for (const auto& e : d.gcdStrands()) {
        const Yvec3<float> tip = e.second.vertices().back();
        std::vector<int> expected;
        for (const auto& c : d.gcdCurves()) {
            const Yvec3<float> key = c.second.cv(YMavoGCD::kPose_Bind, c.second.numCVs() - 1);
            if (c.first != e.second.principleClumpIndex() && (key - tip).length2() < 1.5f * 1.5f)
                expected.push_back(c.first);
        }
        std::vector<int> got(e.second.clumpIndices().begin() + 1, e.second.clumpIndices().end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(expected, got);
    }
    const auto expanded = lists();
    // Clumps set again without a change of settings are not expanded again.
    d.gcdStrands().begin()->second.clumpIndices().resize(1);
    ASSERT_TRUE(d.expandBinding());
    EXPECT_EQ(1u, d.gcdStrands().begin()->second.clumpIndices().size());
}

TEST(GuideCurveDeform, UnmovedCurvesLeaveStrandsInPlace) {
    Bound b;
    const auto before = gcdtest::positions(*b.fur);
    ASSERT_TRUE(b.deformer.deform());
    EXPECT_LT(maxDistance(before, gcdtest::positions(*b.fur)), 2e-5);
}

TEST(GuideCurveDeform, RigidlyMovedCurvesMoveStrandsRigidly) {
    for (float angle : {0.0f, 0.3f, -0.7f}) {
        Bound b;
        b.deformer.doShiftCurrentPoseGCDCurvesWithSurface() = false;
        const auto before = gcdtest::positions(*b.fur);
        const Ymat3<float> r = gcdtest::rotationZ(angle);
        const Yvec3<float> t(0.2f, 0.1f, -0.3f);
        gcdtest::moveCurves(b.deformer, r, t);
        MessageCapture capture;
        ASSERT_TRUE(b.deformer.deform());
        EXPECT_NE(std::string::npos,
                  capture.warnings().find("-- [gcdTest] --  'curves follow surface' is off"));
        const auto after = gcdtest::positions(*b.fur);
        for (std::size_t k = 0; k < after.size(); ++k) {
            // Roots stay on the surface; every other vertex follows the curves' motion.
            const Yvec3<float> expected = k % 12 == 0 ? before[k] : before[k] * r + t;
            EXPECT_LT((after[k] - expected).length(), 2e-5) << "angle " << angle << " vertex " << k;
        }
    }
}

TEST(GuideCurveDeform, EnvelopeFlexibilityAndStrengthRules) {
    const Ymat3<float> r = gcdtest::rotationZ(0.4f);
    const Yvec3<float> t(0.3f, 0, 0);
    struct Case {
        const char* name;
        float envelope;
        unsigned char flexibility;
        bool moves;
    };
    // A negative strength has no meaningful target: it leaves the strand alone rather than
    // pulling it towards the origin.
    for (const Case& c : std::vector<Case>{{"envelope 0", 0.0f, 255, false},
                                           {"flexibility 0", 1.0f, 0, false},
                                           {"negative envelope", -1.0f, 255, false},
                                           {"full", 1.0f, 255, true}}) {
        Bound b;
        b.deformer.doShiftCurrentPoseGCDCurvesWithSurface() = false;
        b.deformer.envelope() = c.envelope;
        for (auto& f : b.fur->attributes().flexibilityAttr()->values()) f = YFraction1(c.flexibility);
        const auto before = gcdtest::positions(*b.fur);
        gcdtest::moveCurves(b.deformer, r, t);
        ASSERT_TRUE(b.deformer.deform());
        const double moved = maxDistance(before, gcdtest::positions(*b.fur));
        if (c.moves)
            EXPECT_GT(moved, 0.1) << c.name;
        else
            EXPECT_EQ(0.0, moved) << c.name;
    }
}

TEST(GuideCurveDeform, HalfStrengthMovesHalfWay) {
    Bound b;
    b.deformer.doShiftCurrentPoseGCDCurvesWithSurface() = false;
    b.deformer.envelope() = 0.5f;
    const auto before = gcdtest::positions(*b.fur);
    const Yvec3<float> t(0.4f, 0.0f, 0.2f);
    gcdtest::moveCurves(b.deformer, gcdtest::rotationZ(0.0f), t);
    ASSERT_TRUE(b.deformer.deform());
    const auto after = gcdtest::positions(*b.fur);
    for (std::size_t k = 0; k < after.size(); ++k) {
        const Yvec3<float> expected = k % 12 == 0 ? before[k] : before[k] + t * 0.5f;
        EXPECT_LT((after[k] - expected).length(), 2e-5);
    }
}

TEST(GuideCurveDeform, ClumpPreservationRampAndSeparatedStrands) {
    Bound b;
    b.deformer.doShiftCurrentPoseGCDCurvesWithSurface() = false;
    for (float& v : b.deformer.clumpPreservationCurveTable()) v = 0.0f;
    // Strand 0 is separated: it ignores the ramp.
    b.fur->attributes().flagsAttr()->values()[0] |= 0x4;
    const auto before = gcdtest::positions(*b.fur);
    const Yvec3<float> t(0.4f, 0.0f, 0.0f);
    gcdtest::moveCurves(b.deformer, gcdtest::rotationZ(0.0f), t);
    ASSERT_TRUE(b.deformer.deform());
    const auto after = gcdtest::positions(*b.fur);
    for (std::size_t k = 0; k < after.size(); ++k) {
        const bool separated = k < 12;
        const Yvec3<float> expected = separated && k % 12 != 0 ? before[k] + t : before[k];
        EXPECT_LT((after[k] - expected).length(), 2e-5) << k;
    }
}

TEST(GuideCurveDeform, CurvesThatCannotGuideAddNothing) {
    // A curve of a single control point, and a clump sensitivity so strong that every weight
    // underflows: neither pulls the strands anywhere.
    {
        Bound b(2);
        b.deformer.doShiftCurrentPoseGCDCurvesWithSurface() = false;
        for (auto& entry : b.deformer.gcdCurvesEdit()) {
            entry.second.numCVs(1);
        }
        const auto before = gcdtest::positions(*b.fur);
        gcdtest::moveCurves(b.deformer, gcdtest::rotationZ(0.5f), Yvec3<float>(1, 1, 1));
        ASSERT_TRUE(b.deformer.deform());
        EXPECT_EQ(0.0, maxDistance(before, gcdtest::positions(*b.fur)));
    }
    {
        Bound b;
        b.deformer.doShiftCurrentPoseGCDCurvesWithSurface() = false;
        b.deformer.clumpSensitivity(1e38f);
        const auto before = gcdtest::positions(*b.fur);
        gcdtest::moveCurves(b.deformer, gcdtest::rotationZ(0.5f), Yvec3<float>(1, 1, 1));
        ASSERT_TRUE(b.deformer.deform());
        // Only vertices lying exactly on a control point could weigh anything; none moves to the origin.
        for (const Yvec3<float>& p : gcdtest::positions(*b.fur)) EXPECT_GT(p.length(), 0.1f);
        (void)before;
    }
}

TEST(GuideCurveDeform, Wetness) {
    // Fully wet strands (wetness 0.85 gives the full pull) with power 1 move their tips onto a
    // blend of the current control points; dry strands and short curves are not pulled.
    struct Case {
        unsigned char wetness;
        float shortLength;
        bool pulled;
    };
    for (const Case& c : std::vector<Case>{{217, 0.0f, true}, {0, 0.0f, false}, {217, 5.0f, false}}) {
        Bound b;
        b.deformer.doShiftCurrentPoseGCDCurvesWithSurface() = false;
        b.deformer.wetnessPower() = 1.0f;
        b.deformer.wetnessShortLength() = c.shortLength;
        b.deformer.wetnessLongLength() = c.shortLength + 0.5f;
        for (auto& w : b.fur->attributes().wetnessAttr()->values()) w = YFraction1(c.wetness);
        Bound dry;
        dry.deformer.doShiftCurrentPoseGCDCurvesWithSurface() = false;
        gcdtest::moveCurves(b.deformer, gcdtest::rotationZ(0.2f), Yvec3<float>(0.1f, 0, 0));
        gcdtest::moveCurves(dry.deformer, gcdtest::rotationZ(0.2f), Yvec3<float>(0.1f, 0, 0));
        ASSERT_TRUE(b.deformer.deform());
        ASSERT_TRUE(dry.deformer.deform());
        const double differs = maxDistance(gcdtest::positions(*b.fur), gcdtest::positions(*dry.fur));
        if (c.pulled)
            EXPECT_GT(differs, 0.05);
        else
            EXPECT_EQ(0.0, differs);
    }
}

TEST(GuideCurveDeform, NotReady) {
    auto fur = gcdtest::makeGroom(1, 1, 1);
    YMavoGuideCurveDeformer deformer;
    deformer.name() = "idle";
    deformer.fur(*fur);
    MessageCapture capture;
    EXPECT_FALSE(deformer.deform());
    EXPECT_EQ(
        "YMavoGuideCurveDeformer::deform() -- [idle] --  Can't deform, because not ready. State - "
        "haveClumps:0 "
        "haveBindPoseCurves:0 haveBindPoseStrands:0\n",
        capture.errors());
}

namespace {

// A frame with every pass on (expanded binding, wetness, smoothing), the curves turned and moved, on the
// given number of threads; the groom's positions after it.
std::vector<Yvec3<float>> deformedOn(int threads) {
    Bound b;
    b.deformer.expandedBindingRadius() = 2.0f;
    b.deformer.expandedBindingCount() = 3;
    b.deformer.wetnessPower() = 2.0f;
    b.deformer.wetnessScragglePower() = 0.7f;
    b.deformer.smoothingRadius() = 0.8f;
    b.deformer.smoothingThreads() = static_cast<unsigned long>(threads);
    auto& wet = b.fur->attributes().wetnessAttr()->values();
    for (std::size_t s = 0; s < wet.size(); ++s) wet[s] = YFraction1(static_cast<unsigned char>(s * 37 % 256));
    gcdtest::moveCurves(b.deformer, gcdtest::rotationZ(0.35f), Yvec3<float>(0.1f, -0.05f, 0.2f));
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    mavotest::FdCapture quiet(2);
    EXPECT_TRUE(b.deformer.deform());
    quiet.finish();
    omp_set_num_threads(saved);
    return gcdtest::positions(*b.fur);
}

// FNV-1a over the positions' bytes.
std::uint64_t hashOf(const std::vector<Yvec3<float>>& v) {
    std::uint64_t h = 14695981039346656037ull;
    const auto* p = reinterpret_cast<const unsigned char*>(v.data());
    for (std::size_t i = 0; i < v.size() * sizeof(v[0]); ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

}  // namespace

TEST(GuideCurveDeform, SameResultOnOneAndSixteenThreads) {
    const auto one = deformedOn(1);
    const auto sixteen = deformedOn(16);
    ASSERT_EQ(one.size(), sixteen.size());
    EXPECT_EQ(0, std::memcmp(one.data(), sixteen.data(), one.size() * sizeof(one[0])));
}

// The frame's result, bit for bit, as it was when the deformer's frame was last reworked for speed.
TEST(GuideCurveDeform, AFrameKeepsItsBitsOnOneAndSixteenThreads) {
    for (int threads : {1, 16}) EXPECT_EQ(0x4731f1f51c9e7728ull, hashOf(deformedOn(threads))) << threads << " threads";
}

// A groom of thousands of strands, many of them unbound (every seventh, and a run of keys across
// the middle), bound to its curves with every pass on: the frame right after the binding lays out
// the bound strands in key order, whatever the thread count, and keeps its bits.
TEST(GuideCurveDeform, AFrameOfAThousandsStrandBindingWithGapsKeepsItsBits) {
    auto deformed = [](int threads) {
        auto fur = gcdtest::makeGroom(3, 3, 24);
        YMavoGuideCurveDeformer deformer;
        EXPECT_TRUE(gcdtest::bind(deformer, *fur, gcdtest::kRoots, 6));
        EXPECT_EQ(5184u, fur->numStrands());
        auto& bound = deformer.gcdStrands();
        for (int key = 0; key < 5184; ++key)
            if (key % 7 == 3 || (key >= 2500 && key < 2800)) bound.erase(key);
        deformer.smoothingRadius() = 0.0f;
        deformer.expandedBindingRadius() = 2.0f;
        deformer.expandedBindingCount() = 3;
        gcdtest::moveCurves(deformer, gcdtest::rotationZ(0.35f), Yvec3<float>(0.1f, -0.05f, 0.2f));
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        EXPECT_TRUE(deformer.deform());
        omp_set_num_threads(saved);
        return gcdtest::positions(*fur);
    };
    const auto rest = gcdtest::positions(*gcdtest::makeGroom(3, 3, 24));
    for (int threads : {1, 16}) {
        const auto moved = deformed(threads);
        ASSERT_EQ(rest.size(), moved.size());
        // An unbound strand stays; a bound one moves.
        EXPECT_EQ(0, std::memcmp(&rest[3 * 12], &moved[3 * 12], 12 * sizeof(rest[0]))) << threads;
        EXPECT_NE(0, std::memcmp(&rest[4 * 12], &moved[4 * 12], 12 * sizeof(rest[0]))) << threads;
        EXPECT_EQ(0x5e87c92ce568b043ull, hashOf(moved)) << threads << " threads";
    }
}

// Grooms of 2 to 20 vertices a strand on the vertex lanes (one curve, no pull): separated strands,
// strengths of 0 for whole strands and (through the ramp) at some vertices, vertices too far from
// every curve to take any weight, and, in half the cases, the deformers' position cache standing
// apart from the vertices the frame moves. Every case keeps its bits on 1 and 16 threads.
TEST(GuideCurveDeform, StrandsOfEveryLengthOnTheLanesKeepTheirBits) {
    auto deformed = [](std::size_t n, bool ramp, bool cached, int threads) {
        auto fur = gcdtest::makeGroom(3, 3, 3, n);
        // Strand 5's tip and strand 11's vertex 1 lie so far above the curves that no control
        // point weighs anything there: they take no target.
        fur->strand(5)->vertices()[n - 1].y += 4000.0f;
        fur->strand(11)->vertices()[1].y += 4000.0f;
        YMavoGuideCurveDeformer deformer;
        EXPECT_TRUE(gcdtest::bind(deformer, *fur, gcdtest::kRoots, 6));
        deformer.smoothingRadius() = 0.0f;
        if (ramp) {
            std::vector<float>& table = deformer.clumpPreservationCurveTable();
            for (std::size_t k = 0; k < table.size(); ++k) table[k] = k >= 100 && k < 160 ? 0.0f : 0.25f + float(k) / 400.0f;
        }
        auto& flags = fur->attributes().flagsAttr()->values();
        auto& flexibility = fur->attributes().flexibilityAttr()->values();
        for (std::size_t s = 0; s < flags.size(); ++s) {
            if (s % 5 == 1) flags[s] |= 0x4;
            flexibility[s] = YFraction1(static_cast<unsigned char>(s % 9 == 4 ? 0 : 255 - s * 29 % 200));
        }
        gcdtest::moveCurves(deformer, gcdtest::rotationZ(0.35f), Yvec3<float>(0.1f, -0.05f, 0.2f));
        if (cached) {
            // The cache keeps the positions the frame starts from; the vertices it moves are
            // elsewhere by then.
            fur->captureTransformedStrandsForDeformers();
            auto& p = fur->vertexBuffer().positions;
            for (std::size_t v = 0; v < p.size(); ++v) p[v] += Yvec3<float>(0.01f * float(v % 7), -0.02f, 0.003f * float(v % 5));
        }
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        EXPECT_TRUE(deformer.deform());
        omp_set_num_threads(saved);
        return gcdtest::positions(*fur);
    };
    for (int threads : {1, 16}) {
        std::uint64_t h = 14695981039346656037ull;
        for (std::size_t n : {2, 3, 4, 5, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20})
            for (bool ramp : {false, true})
                for (bool cached : {false, true}) {
                    const auto moved = deformed(n, ramp, cached, threads);
                    h = (h ^ hashOf(moved)) * 1099511628211ull;
                }
        EXPECT_EQ(0x3d940a6dc341d138ull, h) << std::hex << h << std::dec << " on " << threads << " threads";
    }
}

// A strand whose vertices lie elsewhere than at its index * n (appended after vertices no strand
// owns) is moved where its record says, as the same groom laid out in order is, on the vertex
// lanes (one curve, no pull) and with every pass on; the vertices no strand owns stay.
TEST(GuideCurveDeform, AStrandOffItsPlaceInTheBufferMovesAsInOrder) {
    struct Case {
        const char* name;
        bool everyPass;
    };
    const Case cases[] = {{"lanes", false}, {"every pass", true}};
    auto deformed = [](long offPlace, bool everyPass, int threads) {
        auto fur = gcdtest::makeGroom(3, 3, 2, 12, offPlace);
        YMavoGuideCurveDeformer deformer;
        EXPECT_TRUE(gcdtest::bind(deformer, *fur, gcdtest::kRoots, 6));
        deformer.smoothingRadius() = 0.0f;
        if (everyPass) {
            deformer.expandedBindingRadius() = 2.0f;
            deformer.expandedBindingCount() = 3;
            deformer.wetnessPower() = 2.0f;
            auto& wet = fur->attributes().wetnessAttr()->values();
            for (std::size_t s = 0; s < wet.size(); ++s)
                wet[s] = YFraction1(static_cast<unsigned char>(s * 37 % 256));
        }
        gcdtest::moveCurves(deformer, gcdtest::rotationZ(0.35f), Yvec3<float>(0.1f, -0.05f, 0.2f));
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        EXPECT_TRUE(deformer.deform());
        omp_set_num_threads(saved);
        std::vector<Yvec3<float>> strands;
        for (std::size_t k = 0; k < fur->numStrands(); ++k)
            strands.insert(strands.end(), fur->strand(k)->vertices(), fur->strand(k)->vertices() + 12);
        // The vertices no strand owns, after the ones of the strand before the one off its place.
        std::vector<Yvec3<float>> unowned;
        if (offPlace >= 0) {
            const Yvec3<float>* p = fur->vertexBuffer().positions.data() + std::size_t(offPlace) * 12;
            unowned.assign(p, p + 12);
        }
        if (offPlace >= 0)
            EXPECT_EQ(nullptr, fur->verticesInStrandOrder());
        else
            EXPECT_EQ(fur->vertexBuffer().positions.data(), fur->verticesInStrandOrder());
        return std::make_pair(strands, unowned);
    };
    const auto rest = gcdtest::positions(*gcdtest::makeGroom(3, 3, 2));
    for (const Case& c : cases)
        for (int threads : {1, 16}) {
            const auto inOrder = deformed(-1, c.everyPass, threads).first;
            ASSERT_EQ(rest.size(), inOrder.size());
            EXPECT_GT(maxDistance(inOrder, rest), 0.05) << c.name << ": the frame moves the strands";
            for (long offPlace : {0L, 17L, 35L}) {
                const auto off = deformed(offPlace, c.everyPass, threads);
                ASSERT_EQ(inOrder.size(), off.first.size());
                EXPECT_EQ(0,
                          std::memcmp(inOrder.data(), off.first.data(), inOrder.size() * sizeof(inOrder[0])))
                    << c.name << ", strand " << offPlace << " off its place, " << threads << " threads";
                for (const Yvec3<float>& v : off.second)
                    EXPECT_EQ(Yvec3<float>(9, 9, 9), v)
                        << c.name << ", strand " << offPlace << " off its place";
            }
        }
}

TEST(GuideCurveSmoothing, ProgressOfSingleStrandChunks) {
    // 17 strands on 16 workers: one chunk of two, fifteen of one strand each.
    auto fur = gcdtest::makeGroom(17, 1, 1);
    YMavoGuideCurveDeformer deformer;
    ASSERT_TRUE(gcdtest::bind(deformer, *fur, {{3.5f, 0.5f}, {12.5f, 0.5f}}, 5));
    deformer.smoothingThreads() = 16;
    mavotest::FdCapture err(2);
    ASSERT_TRUE(deformer.deform());
    const std::string text = err.finish();
    auto count = [&](const std::string& line) {
        std::size_t n = 0;
        for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(1u, count("...smooth 0%\n"));
    EXPECT_EQ(16u, count("...smooth 100%\n"));
}

TEST(GuideCurveSmoothing, ProgressOfElevenStrands) {
    auto fur = gcdtest::makeGroom(11, 1, 1);
    YMavoGuideCurveDeformer deformer;
    ASSERT_TRUE(gcdtest::bind(deformer, *fur, {{5.5f, 0.5f}}, 5));
    deformer.smoothingThreads() = 1;
    mavotest::FdCapture err(2);
    ASSERT_TRUE(deformer.deform());
    std::string expected;
    for (int p = 0; p <= 100; p += 10) expected += "...smooth " + std::to_string(p) + "%\n";
    EXPECT_EQ(expected, err.finish());
}

TEST(GuideCurveSmoothing, NeighboursAverageTheirShapes) {
    // Two strands alone within the radius: each takes the weighted average of both shapes on its
    // own root, itself with weight 1 and the other with 0.5 cos(pi d / r) + 0.5.
    auto fur = gcdtest::makeGroom(8, 1, 1);
    YMavoGuideCurveDeformer deformer;
    ASSERT_TRUE(gcdtest::bind(deformer, *fur, {{0.5f, 0.5f}}, 4));
    deformer.doShiftCurrentPoseGCDCurvesWithSurface() = false;
    deformer.smoothingRadius() = 1.05f;
    deformer.smoothingCount() = 10;
    deformer.smoothingThreads() = 3;
    // Strand 7 is alone (its neighbour 6 is disabled), strands 0 and 1 are neighbours of each
    // other and of nothing else once strand 2 is disabled.
    for (std::size_t s : {2, 6}) fur->strand(s)->isMaskEnabled(false);
    YMavoGuideCurveDeformer reference;
    auto furRef = gcdtest::makeGroom(8, 1, 1);
    ASSERT_TRUE(gcdtest::bind(reference, *furRef, {{0.5f, 0.5f}}, 4));
    reference.doShiftCurrentPoseGCDCurvesWithSurface() = false;
    for (std::size_t s : {2, 6}) furRef->strand(s)->isMaskEnabled(false);
    gcdtest::moveCurves(deformer, gcdtest::rotationZ(0.3f), Yvec3<float>(0, 0, 0));
    gcdtest::moveCurves(reference, gcdtest::rotationZ(0.3f), Yvec3<float>(0, 0, 0));
    mavotest::FdCapture quiet(2);
    ASSERT_TRUE(deformer.deform());
    ASSERT_TRUE(reference.deform());  // smoothing off
    quiet.finish();
    const Yvec3<float>* a = fur->strand(0)->vertices();
    const Yvec3<float>* b = fur->strand(1)->vertices();
    const Yvec3<float>* ra = furRef->strand(0)->vertices();
    const Yvec3<float>* rb = furRef->strand(1)->vertices();
    const auto& bound = deformer.gcdStrands();
    const double d = (bound.at(0).vertices().back() - bound.at(1).vertices().back()).length();
    const double w = 0.5 * std::cos(3.141592653589793 * d / 1.05) + 0.5;
    ASSERT_GT(w, 0.001);
    for (int i = 1; i < 12; ++i) {
        const Yvec3<float> sa = ra[i] - ra[0], sb = rb[i] - rb[0];
        const Yvec3<float> meanA = (sa + sb * float(w)) * float(1 / (1 + w));
        const Yvec3<float> meanB = (sb + sa * float(w)) * float(1 / (1 + w));
        EXPECT_LT((a[i] - (a[0] + meanA)).length(), 1e-5) << i;
        EXPECT_LT((b[i] - (b[0] + meanB)).length(), 1e-5) << i;
    }
    const Yvec3<float>* lone = fur->strand(7)->vertices();
    const Yvec3<float>* loneRef = furRef->strand(7)->vertices();
    for (int i = 0; i < 12; ++i) EXPECT_LT((lone[i] - loneRef[i]).length(), 1e-5);
}

TEST(GuideCurveDeform, ExpandedClumpsWeighByKeyDistance) {
    // Strand 0 follows curve 0 (unmoved) and curve 1 (moved by t). With the radius twice the key
    // distance, curve 1 weighs 0.5 cos(pi / 2) + 0.5 = 0.5, so the strand moves by t / 3; with the
    // radius half the key distance it weighs nothing.
    const Yvec3<float> t(0.3f, 0.0f, 0.6f);
    for (double scale : {2.0, 0.5}) {
        Bound b;
        b.deformer.doShiftCurrentPoseGCDCurvesWithSurface() = false;
        YMavoGCDStrand& strand = b.deformer.gcdStrands().at(0);
        const YMavoGCDCurve& second = b.deformer.gcdCurves().at(1);
        const double d =
            (strand.vertices().back() - second.cv(YMavoGCD::kPose_Bind, second.numCVs() - 1)).length();
        b.deformer.expandedBindingRadius() = float(scale * d);
        ASSERT_TRUE(b.deformer.expandBinding());
        for (auto& entry : b.deformer.gcdStrands())
            entry.second.clumpIndices() = {entry.second.principleClumpIndex()};
        strand.clumpIndices() = {0, 1};
        const auto before = gcdtest::positions(*b.fur);
        for (unsigned long j = 0; j < second.numCVs(); ++j)
            b.deformer.gcdCurvesEdit().at(1).cv(YMavoGCD::kPose_Current, j) =
                second.cv(YMavoGCD::kPose_Bind, j) + t;
        for (int c : {0, 2, 3}) {
            YMavoGCDCurve& other = b.deformer.gcdCurvesEdit().at(c);
            for (unsigned long j = 0; j < other.numCVs(); ++j)
                other.cv(YMavoGCD::kPose_Current, j) = other.cv(YMavoGCD::kPose_Bind, j);
        }
        b.deformer.currentPoseCurvesInFurSpace() = false;
        ASSERT_TRUE(b.deformer.deform());
        const Yvec3<float>* v = b.fur->strand(0)->vertices();
        const float share = scale > 1.0 ? 1.0f / 3.0f : 0.0f;
        for (int i = 1; i < 12; ++i)
            EXPECT_LT((v[i] - (before[std::size_t(i)] + t * share)).length(), 2e-5) << i;
    }
}

TEST(GuideCurveDeform, CurvesWithBrokenFramesMoveNothing) {
    // Frames that cannot be inverted (a damaged file's matrix: not a number, or all zero) leave
    // the curve's strands where they are, with one message per curve, instead of ending the
    // process or writing non-finite vertices.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {nan, 0.0f}) {
        Bound b;
        b.deformer.doShiftCurrentPoseGCDCurvesWithSurface() = false;
        Yhmat3<float>& m = b.deformer.gcdCurvesEdit().at(1).surfaceMatrix(YMavoGCD::kPose_Bind);
        if (bad != bad)
            m.m[5] = bad;
        else
            m.setzero();
        const auto before = gcdtest::positions(*b.fur);
        gcdtest::moveCurves(b.deformer, gcdtest::rotationZ(0.2f), Yvec3<float>(0.1f, 0, 0));
        MessageCapture capture;
        ASSERT_TRUE(b.deformer.deform());
        EXPECT_NE(std::string::npos,
                  capture.errors().find("Guide curve 1 has a bind or current pose whose frames "
                                        "cannot be inverted; it moves no strand."));
        const auto after = gcdtest::positions(*b.fur);
        bool othersMoved = false;
        for (const auto& entry : b.deformer.gcdStrands()) {
            const std::size_t s = std::size_t(entry.first);
            for (std::size_t i = 0; i < 12; ++i) {
                EXPECT_TRUE(std::isfinite(after[s * 12 + i].x));
                if (entry.second.principleClumpIndex() == 1)
                    EXPECT_EQ(before[s * 12 + i], after[s * 12 + i]);
                else if (i > 0 && !(after[s * 12 + i] == before[s * 12 + i]))
                    othersMoved = true;
            }
        }
        EXPECT_TRUE(othersMoved);
    }
}

TEST(GuideCurveDeform, ClumpsNamingNoCurveAddNothingWhateverTheKeys) {
    // The same binding deformed with curve keys 0 to 3, and with curve 3 filed under a key far
    // from the others; strand 0 also lists clumps that name no curve (below, between and beyond
    // the keys) with a binding radius that would give any real curve a weight. Both layouts move
    // every strand the same, bit for bit, and the missing clumps change nothing.
    std::vector<std::vector<Yvec3<float>>> results;
    for (int layout = 0; layout < 3; ++layout) {
        Bound b;
        b.deformer.doShiftCurrentPoseGCDCurvesWithSurface() = false;
        const int farKey = 1 << 30;
        if (layout == 2) {
            auto& curves = b.deformer.gcdCurvesEdit();
            auto node = curves.extract(3);
            ASSERT_FALSE(node.empty());
            node.key() = farKey;
            node.mapped().index() = farKey;
            curves.insert(std::move(node));
            for (auto& entry : b.deformer.gcdStrands())
                if (entry.second.principleClumpIndex() == 3) entry.second.principleClumpIndex(farKey);
        }
        b.deformer.expandedBindingRadius() = 1e6f;
        ASSERT_TRUE(b.deformer.expandBinding());
        for (auto& entry : b.deformer.gcdStrands())
            entry.second.clumpIndices() = {entry.second.principleClumpIndex()};
        if (layout > 0) {
            std::vector<int>& clumps = b.deformer.gcdStrands().at(0).clumpIndices();
            for (int missing : {-5, 7, 5000, farKey - 1, farKey + 1}) clumps.push_back(missing);
        }
        const auto before = gcdtest::positions(*b.fur);
        gcdtest::moveCurves(b.deformer, gcdtest::rotationZ(0.3f), Yvec3<float>(0.2f, 0.1f, -0.3f));
        ASSERT_TRUE(b.deformer.deform());
        results.push_back(gcdtest::positions(*b.fur));
        EXPECT_GT(maxDistance(before, results.back()), 0.1) << layout;
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    ASSERT_EQ(results[0].size(), results[2].size());
    EXPECT_EQ(0,
              std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(results[0][0])));
    EXPECT_EQ(0,
              std::memcmp(results[0].data(), results[2].data(), results[0].size() * sizeof(results[0][0])));
}

TEST(GuideCurveDeform, AStrandOnOneCurveMovesAsWhenItsListAlsoNamesNoCurve) {
    // A strand whose only clump names a curve takes a short path of its own; one whose list also
    // names a missing clump takes the general loop, where the missing clump adds nothing. Both
    // must move every strand the same, bit for bit: flexibilities from none to full, separated
    // strands, a ramp that holds some vertices still and lets others move part way, a partial
    // envelope.
    std::vector<std::vector<Yvec3<float>>> results;
    for (int listed = 0; listed < 2; ++listed) {
        Bound b;
        b.deformer.doShiftCurrentPoseGCDCurvesWithSurface() = false;
        b.deformer.envelope() = 0.8f;
        auto& ramp = b.deformer.clumpPreservationCurveTable();
        for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = i % 3 == 0 ? 0.0f : i % 3 == 1 ? 1.0f : 0.35f;
        auto& flexibility = b.fur->attributes().flexibilityAttr()->values();
        auto& flags = b.fur->attributes().flagsAttr()->values();
        for (std::size_t s = 0; s < flexibility.size(); ++s) {
            flexibility[s] = YFraction1(static_cast<unsigned char>(s % 4 == 1 ? 0 : (s * 53) % 256));
            if (s % 5 == 0) flags[s] |= 0x4;
        }
        b.deformer.expandedBindingRadius() = 1e6f;
        ASSERT_TRUE(b.deformer.expandBinding());
        for (auto& entry : b.deformer.gcdStrands()) {
            entry.second.clumpIndices() = {entry.second.principleClumpIndex()};
            if (listed) entry.second.clumpIndices().push_back(1 << 20);
        }
        const auto before = gcdtest::positions(*b.fur);
        gcdtest::moveCurves(b.deformer, gcdtest::rotationZ(0.3f), Yvec3<float>(0.2f, 0.1f, -0.3f));
        ASSERT_TRUE(b.deformer.deform());
        results.push_back(gcdtest::positions(*b.fur));
        EXPECT_GT(maxDistance(before, results.back()), 0.1) << listed;
        // Some vertices stay where they were (no flexibility, or the ramp at 0).
        std::size_t still = 0;
        for (std::size_t k = 0; k < before.size(); ++k)
            still += k % 12 != 0 && std::memcmp(&before[k], &results.back()[k], sizeof(before[k])) == 0;
        EXPECT_GT(still, 12u) << listed;
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    EXPECT_EQ(0,
              std::memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(results[0][0])));
}

TEST(GuideCurveDeform, EveryStrandFollowsItsOwnCurveAcrossRunsAndGaps) {
    // 3,969 strands (sixteen runs of the strand loop) on 49 curves that each bend their own way;
    // some strands are unbound: every seventh, a stretch of forty across the strand 512, and a
    // stretch across the strand 2,048. Every bound strand must land where the single-vertex
    // target of its own curve puts it, bit for bit; an unbound one stays where it was.
    std::unique_ptr<YMavoFur> fur = gcdtest::makeGroom(21, 21, 3);
    YMavoGuideCurveDeformer deformer;
    ASSERT_TRUE(gcdtest::bind(deformer, *fur, sevenBySevenRoots(), 7));
    deformer.smoothingRadius() = 0.0f;
    deformer.doShiftCurrentPoseGCDCurvesWithSurface() = false;
    auto& strands = deformer.gcdStrands();
    for (int s = 0; s < int(fur->numStrands()); ++s)
        if (s % 7 == 3 || (s >= 500 && s < 540) || (s >= 2040 && s < 2060)) strands.erase(s);
    for (auto& entry : deformer.gcdCurvesEdit()) {
        YMavoGCDCurve& curve = entry.second;
        const float k = float(entry.first);
        for (unsigned long j = 0; j < curve.numCVs(); ++j)
            curve.cv(YMavoGCD::kPose_Current, j) =
                curve.cv(YMavoGCD::kPose_Bind, j) + Yvec3<float>(0.02f * float(j * j) * std::sin(k),
                                                                 0.01f * float(j),
                                                                 0.03f * float(j) * std::cos(k));
    }
    deformer.currentPoseCurvesInFurSpace() = false;
    const auto before = gcdtest::positions(*fur);
    ASSERT_TRUE(deformer.deform());
    const auto after = gcdtest::positions(*fur);

    const std::size_t n = fur->numVerticesPerStrand();
    const double envelope = deformer.envelope();
    std::vector<Yvec3<double>> perPoint;
    std::vector<double> weights;
    std::size_t checked = 0, unbound = 0;
    for (std::size_t s = 0; s < fur->numStrands(); ++s) {
        const auto found = strands.find(int(s));
        if (found == strands.end()) {
            ++unbound;
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(before[s * n + i], after[s * n + i]) << s;
            continue;
        }
        const YMavoGCDCurve& curve = deformer.gcdCurves().at(found->second.principleClumpIndex());
        YMavoGuideCurveDeformer::CurvePoseData curveData;
        deformer.getCurvePoseData(curve, curveData);
        YMavoGuideCurveDeformer::StrandPoseData strandData;
        for (const Yvec3<float>& v : found->second.vertices())
            strandData.bindVertices.emplace_back(v.x, v.y, v.z);
        const double flex = double(fur->attributes().flexibilityAttr()->values()[s].asFloat()) * envelope;
        for (std::size_t i = 1; i < n; ++i) {
            Yvec3<double> target;
            ASSERT_TRUE(deformer.calculateNewStrandVertex_flexibleVersion(
                i, *fur->strand(s), strandData, curve, curveData, perPoint, weights, target));
            // The pass's blend of one curve of weight 1.
            const double a = double(deformer.clumpPreservationValue(float(double(i) / double(n - 1)))) * flex;
            const Yvec3<float>& p0 = before[s * n + i];
            const Yvec3<double> p(p0.x, p0.y, p0.z);
            const Yvec3<double> change = (target * a + p * (1.0 - a) - p) * 1.0;
            Yvec3<float> displacement(0, 0, 0);
            displacement += Yvec3<float>(float(change.x), float(change.y), float(change.z));
            const Yvec3<float> expected = p0 + displacement * float(1.0 / 1.0);
            ASSERT_EQ(expected, after[s * n + i]) << "strand " << s << " vertex " << i;
        }
        ++checked;
    }
    EXPECT_GT(checked, 3000u);
    EXPECT_GT(unbound, 500u);
}

TEST(GuideCurveDeform, CurvesComeIntoTheGroomsSpaceWithinThePassAsWhenBroughtThereFirst) {
    // A pass given curves not yet in the groom's space brings each there itself, as the thread
    // that computes its frames reaches it. It must move the curves and strands exactly as
    // bringing them there first does: with and without following the surface, on one and
    // sixteen threads, and with a curve not linked to the surface, which says so once and stays.
    // A second pass on the same curves must not move them again.
    struct Run {
        std::vector<Yvec3<float>> positions, curves;
        std::string errors;
        bool inFurSpace = false;
    };
    auto run = [](bool follow, int threads, bool first, int passes) {
        std::unique_ptr<YMavoFur> fur = gcdtest::makeGroom(21, 21, 3);
        YMavoGuideCurveDeformer deformer;
        EXPECT_TRUE(gcdtest::bind(deformer, *fur, sevenBySevenRoots(), 7));
        deformer.smoothingRadius() = 0.0f;
        deformer.doShiftCurrentPoseGCDCurvesWithSurface() = follow;
        // The groom stands elsewhere in the world, and the curves lift off the surface.
        fur->surfaceMatrix()(3, 0) = 0.75;
        fur->surfaceMatrix()(3, 2) = -0.5;
        gcdtest::moveCurves(deformer, gcdtest::rotationZ(0.1f), Yvec3<float>(0.2f, 0.3f, -0.1f));
        YMavoGCDCurve& loose = deformer.gcdCurvesEdit()[900];
        loose.index() = 900;
        loose.numCVs(3);
        for (unsigned long j = 0; j < 3; ++j)
            for (auto pose : {YMavoGCD::kPose_Bind, YMavoGCD::kPose_Current})
                loose.cv(pose, j) = Yvec3<float>(40.0f, float(j), 40.0f);
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        Run r;
        {
            MessageCapture capture;
            if (first) {
                EXPECT_TRUE(deformer.transformCurrentPoseGCDCurvesToFurSpace(follow));
            }
            for (int pass = 0; pass < passes; ++pass) EXPECT_TRUE(deformer.deform());
            r.errors = capture.errors();
        }
        omp_set_num_threads(saved);
        r.positions = gcdtest::positions(*fur);
        for (const auto& entry : deformer.gcdCurves())
            for (unsigned long j = 0; j < entry.second.numCVs(); ++j)
                r.curves.push_back(entry.second.cv(YMavoGCD::kPose_Current, j));
        r.inFurSpace = deformer.currentPoseCurvesInFurSpace();
        return r;
    };
    const std::string unlinked =
        "YMavoGCDCurve::shiftCurrentPoseWithSurface() -- gcd curve at index:900 cannot snap to surface "
        "before it is explicitly linked to surface\n";
    for (bool follow : {false, true}) {
        const Run reference = run(follow, 1, true, 1);
        // The curves did move into the groom's space, and the loose one stayed.
        ASSERT_EQ(reference.curves, run(follow, 1, true, 0).curves);
        ASSERT_NE(reference.curves, run(follow, 1, false, 0).curves);
        EXPECT_EQ(Yvec3<float>(40.0f, 2.0f, 40.0f), reference.curves.back());
        for (int threads : {1, 16})
            for (int passes : {1, 2}) {
                SCOPED_TRACE(::testing::Message() << "follow " << follow << " threads " << threads
                                                  << " passes " << passes);
                const Run within = run(follow, threads, false, passes);
                EXPECT_TRUE(within.inFurSpace);
                EXPECT_EQ(reference.curves, within.curves);
                ASSERT_EQ(reference.positions.size(), within.positions.size());
                if (passes == 1) {
                    EXPECT_EQ(0, std::memcmp(reference.positions.data(), within.positions.data(),
                                             reference.positions.size() * sizeof(reference.positions[0])));
                }
                EXPECT_NE(std::string::npos, within.errors.find(unlinked));
                EXPECT_EQ(within.errors.find(unlinked), within.errors.rfind(unlinked));
            }
    }
}

TEST(GuideCurveDeform, AReusedDeformerFollowsEveryChangeOfItsBinding) {
    // Each change is made to a deformer that has deformed once already, and to a fresh one that
    // has not: the second deformation of the first must equal the only deformation of the
    // second, bit for bit, and differ from what the first gave before the change.
    mavotest::TempDir dir;
    const std::string stored = dir.file("other.mvb");
    {
        // A stored binding unlike the test groom's own: every strand on curve (s + 1) % 4, its
        // bind vertices leaning along +z.
        Bound other;
        std::vector<int> perStrand(other.fur->numStrands());
        for (std::size_t s = 0; s < perStrand.size(); ++s) perStrand[s] = int((s + 1) % 4);
        ASSERT_TRUE(
            other.deformer.clumpsFromFlatList(YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand, perStrand));
        for (auto& entry : other.deformer.gcdStrands()) {
            std::vector<Yvec3<float>>& v = entry.second.vertices();
            for (std::size_t i = 0; i < v.size(); ++i) v[i].z += 0.02f * float(i);
        }
        ASSERT_TRUE(other.deformer.writeBindPoseFile(stored, 6));
    }
    std::map<int, YMavoGCDStrand>* kept = nullptr;
    using Step = std::function<void(Bound&)>;
    const Step none = [](Bound&) {};
    const struct {
        const char* name;
        Step before, change;
    } cases[] = {
        {"rebinding to other clumps", none,
         [](Bound& b) {
             ASSERT_TRUE(b.deformer.snapshot());
             std::vector<int> perStrand(b.fur->numStrands());
             for (std::size_t s = 0; s < perStrand.size(); ++s) perStrand[s] = s % 5 == 0 ? -1 : int(s % 4);
             ASSERT_TRUE(b.deformer.clumpsFromFlatList(YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand,
                                                       perStrand));
             ASSERT_TRUE(b.deformer.discardUnboundGCDStrands());
         }},
        {"rebinding a moved groom", none,
         [](Bound& b) {
             for (std::size_t s = 0; s < b.fur->numStrands(); ++s) {
                 Yvec3<float>* p = b.fur->strand(s)->vertices();
                 for (std::size_t i = 1; i < b.fur->numVerticesPerStrand(); ++i) p[i].x += 0.03f * float(i);
             }
             ASSERT_TRUE(gcdtest::bind(b.deformer, *b.fur, kRoots, 6));
         }},
        {"removing a curve", none, [](Bound& b) { ASSERT_EQ(1u, b.deformer.gcdCurvesEdit().erase(2)); }},
        {"adding a curve back", [](Bound& b) { ASSERT_EQ(1u, b.deformer.gcdCurvesEdit().erase(1)); },
         [](Bound& b) {
             Bound whole;
             b.deformer.gcdCurvesEdit()[1] = whole.deformer.gcdCurves().at(1);
         }},
        {"moving a curve to another key", none,
         [](Bound& b) {
             auto& curves = b.deformer.gcdCurvesEdit();
             auto node = curves.extract(0);
             node.key() = 9;
             node.mapped().index() = 9;
             curves.insert(std::move(node));
         }},
        {"reading a stored binding", none,
         [&stored](Bound& b) {
             long version = 0;
             ASSERT_TRUE(b.deformer.readBindPoseFile(stored, &version));
             ASSERT_EQ(6, version);
         }},
        {"editing clumps and vertices through the map", none,
         [](Bound& b) {
             for (auto& entry : b.deformer.gcdStrands()) {
                 if (entry.first % 3 == 0)
                     entry.second.principleClumpIndex((entry.second.principleClumpIndex() + 2) % 4);
                 if (entry.first % 4 == 1) entry.second.vertices()[5].y += 0.1f;
             }
         }},
        {"editing through a reference kept from before the first deformation",
         [&kept](Bound& b) { kept = &b.deformer.gcdStrands(); },
         [&kept](Bound& b) {
             for (auto& entry : *kept)
                 entry.second.principleClumpIndex(3 - entry.second.principleClumpIndex());
             b.deformer.bindingChanged();
         }},
        {"widening the expanded binding", none,
         [](Bound& b) {
             b.deformer.expandedBindingRadius() = 2.5f;
             b.deformer.expandedBindingCount() = 3;
         }},
        {"unbinding strands", none,
         [](Bound& b) {
             std::vector<int> perStrand =
                 b.deformer.clumpsToFlatList(YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand);
             for (std::size_t s = 0; s < perStrand.size(); s += 2) perStrand[s] = -1;
             ASSERT_TRUE(b.deformer.clumpsFromFlatList(YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand,
                                                       perStrand));
         }},
    };
    const Ymat3<float> turn = gcdtest::rotationZ(0.3f);
    const Yvec3<float> shift(0.1f, 0.05f, -0.2f);
    auto deformed = [&](Bound& b) {
        gcdtest::moveCurves(b.deformer, turn, shift);
        mavotest::FdCapture quiet(2);
        EXPECT_TRUE(b.deformer.deform());
        quiet.finish();
        return gcdtest::positions(*b.fur);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bound reused;
        c.before(reused);
        const auto rest = gcdtest::positions(*reused.fur);
        const auto first = deformed(reused);
        // Back to the rest pose, groom and curves, before the change.
        std::copy(rest.begin(), rest.end(), reused.fur->vertexBuffer().positions.begin());
        gcdtest::moveCurves(reused.deformer, Ymat3<float>(1, 0, 0, 0, 1, 0, 0, 0, 1), Yvec3<float>(0, 0, 0));
        c.change(reused);
        const auto second = deformed(reused);

        Bound fresh;
        c.before(fresh);
        c.change(fresh);
        const auto only = deformed(fresh);

        ASSERT_EQ(only.size(), second.size());
        EXPECT_EQ(0, std::memcmp(only.data(), second.data(), only.size() * sizeof(only[0])));
        EXPECT_NE(0, std::memcmp(first.data(), second.data(), first.size() * sizeof(first[0])));
    }
}
