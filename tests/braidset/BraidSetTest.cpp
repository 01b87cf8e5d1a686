// The braid set: its slots, the strand pipeline with its parent frame and locked reference pose,
// the counts it clamps, the scalp hand-over, the final-strand query and the reference state.
#include <gtest/gtest.h>

#include <omp.h>

#include "mavotest/AllocationLimit.h"
#include "mavotest/OmpThreads.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "../braidscalp/ScalpFixture.h"
#include "core/Braid.h"
#include "core/BraidSet.h"
#include "core/BoundingHull.h"
#include "core/BVH.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"
#include "core/Mesh.h"
#include "core/MeshQueries.h"
#include "core/Scalp.h"
#include "core/ScalpInternals.h"
#include "core/Strand.h"

namespace {

using namespace orvo::trelix;

// A cubic with Maya-style knots (numCVs + degree - 1, the ends repeated degree times).
CurveData MakeCurve(const std::vector<std::array<double, 3>>& points) {
    CurveData c;
    for (const auto& p : points) c.cvs.insert(c.cvs.end(), {p[0], p[1], p[2], 1.0});
    const int n = static_cast<int>(points.size());
    for (int k = 0; k < 3; ++k) c.knots.push_back(0.0);
    for (int k = 1; k < n - 3; ++k) c.knots.push_back(k);
    for (int k = 0; k < 3; ++k) c.knots.push_back(n - 3);
    return c;
}

CurveData Wavy(double x0) {
    return MakeCurve({{x0, 0, 0}, {x0 + 1, 0, 8}, {x0 - 1, 2, 16}, {x0, 1, 24}, {x0 + 2, 0, 32}});
}

std::vector<double> Flatten(const Strand& root, const std::vector<std::unique_ptr<Strand>>& finals) {
    std::vector<double> all(root.sampleData);
    all.insert(all.end(), root.hullData.begin(), root.hullData.end());
    for (const auto& s : finals) {
        all.insert(all.end(), s->sampleData.begin(), s->sampleData.end());
        all.insert(all.end(), s->hullData.begin(), s->hullData.end());
        all.push_back(s->numHullVertices);
        all.push_back(s->hullTypes);
    }
    return all;
}

std::vector<double> Flatten(const SingleBraidData& b) {
    return Flatten(b.rootStrand, b.finalStrands);
}

double vec3dist2(const double* a, const double* b) {
    return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// The strands a lone scratch braid makes of the curve, as the set is meant to hand them over.
std::vector<double> DirectBraid(const CurveData& c, const double up[3], int numStrands) {
    Braid braid;
    CurveProperties cp;
    braid.setCurveProperties(cp);
    StandardBraidLayoutParameters params;
    params.NumStrands = numStrands;
    braid.setLayoutParams(0, &params);
    braid.updateRootCurve(reinterpret_cast<const double(*)[4]>(c.cvs.data()), static_cast<unsigned>(c.numCVs()),
                          c.knots.data(), 3, 0, nullptr, nullptr, 0, nullptr, nullptr, up, nullptr);
    braid.updateFinalStrands(nullptr, nullptr);
    std::uint64_t count = 0;
    Strand* const* finals = braid.getFinalStrands(count);
    std::vector<double> all(braid.getRootStrand()->sampleData);
    all.insert(all.end(), braid.getRootStrand()->hullData.begin(), braid.getRootStrand()->hullData.end());
    for (std::uint64_t i = 0; i < count; ++i) {
        all.insert(all.end(), finals[i]->sampleData.begin(), finals[i]->sampleData.end());
        all.insert(all.end(), finals[i]->hullData.begin(), finals[i]->hullData.end());
        all.push_back(finals[i]->numHullVertices);
        all.push_back(finals[i]->hullTypes);
    }
    return all;
}

TEST(BraidSetSlots, GrowClearAndRefuseHugeIndices) {
    BraidSet set;
    EXPECT_EQ(set.getNumBraids(), 0u);
    InputBraidData* d = set.editBraidData(3);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(set.getNumBraids(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(set.getBraid(i), nullptr);
    ASSERT_NE(set.getBraid(3), nullptr);
    // A new slot has the record defaults.
    EXPECT_EQ(d->curveProperties.NumRadialDiv, 16);
    EXPECT_EQ(d->fiberProperties.NumFibers, 500);
    EXPECT_EQ(d->layoutParameters.NumStrands, 3);
    EXPECT_EQ(d->renderMode, 1);
    EXPECT_EQ(set.getBraid(3)->rootStrand.numSamples, 0u);
    EXPECT_TRUE(set.getBraid(3)->isEmpty());
    // The same slot again is the same record.
    EXPECT_EQ(set.editBraidData(3), d);
    EXPECT_EQ(set.getBraid(99), nullptr);

    // A sparse index from outside asks for nothing.
    EXPECT_EQ(set.editBraidData(BraidSet::kMaxNumBraids), nullptr);
    EXPECT_EQ(set.editBraidData(std::uint64_t(1) << 32), nullptr);
    EXPECT_EQ(set.editBraidData(~std::uint64_t(0)), nullptr);
    EXPECT_EQ(set.getNumBraids(), 4u);

    set.editBraidData(1);
    set.clearBraidData(3);
    EXPECT_EQ(set.getBraid(3), nullptr);
    EXPECT_EQ(set.getNumBraids(), 4u);
    set.clearBraidData(50);  // past the end: nothing
    set.editBraidData(2);
    set.clearBraidRange(0, 100);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(set.getBraid(i), nullptr);
    set.editBraidData(0);
    set.editBraidData(5);
    set.setNumBraids(2);
    EXPECT_EQ(set.getNumBraids(), 2u);
    EXPECT_NE(set.getBraid(0), nullptr);
    set.setNumBraids(6);
    EXPECT_EQ(set.getNumBraids(), 6u);
    EXPECT_EQ(set.getBraid(5), nullptr);  // cleared before it was cut off
}

TEST(BraidSetStrands, BuildsHandsOverAndLeavesBuiltBraidsAlone) {
    BraidSet set;
    set.editBraidData(0)->curve = Wavy(0);
    set.editBraidData(2)->curve = Wavy(10);
    set.editBraidData(2)->layoutParameters.NumStrands = 5;
    // A curve of 3 control points is not usable: empty root, no final strands.
    set.editBraidData(3)->curve = MakeCurve({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}});
    set.updateAllEmptyBraidStrands(false, false);
    const SingleBraidData& a = *set.getBraid(0);
    const SingleBraidData& b = *set.getBraid(2);
    ASSERT_EQ(a.finalStrands.size(), 3u);
    ASSERT_EQ(b.finalStrands.size(), 5u);
    EXPECT_GT(a.rootStrand.numSamples, 50u);
    EXPECT_EQ(set.getBraid(3)->rootStrand.numSamples, 0u);
    EXPECT_TRUE(set.getBraid(3)->finalStrands.empty());
    for (const auto& s : b.finalStrands) {
        EXPECT_EQ(s->hullTypes, 1u);
        EXPECT_EQ(s->numHullVertices, 16u);
        EXPECT_EQ(s->numSamples, b.rootStrand.numSamples);
    }
    // The set's strands are what a lone braid makes of the same curve (identity frames).
    const double up[3] = {0, 1, 0};
    EXPECT_TRUE(SameBits(Flatten(a), DirectBraid(Wavy(0), up, 3)));
    EXPECT_TRUE(SameBits(Flatten(b), DirectBraid(Wavy(10), up, 5)));

    // Without updateAll a built braid stays as it is, even when its curve changed.
    const std::vector<double> before = Flatten(a);
    set.editBraidData(0)->curve = Wavy(3);
    set.updateAllEmptyBraidStrands(false, false);
    EXPECT_TRUE(SameBits(Flatten(*set.getBraid(0)), before));
    // Forced, or emptied, it follows the curve.
    set.updateAllEmptyBraidStrands(true, false);
    EXPECT_TRUE(SameBits(Flatten(*set.getBraid(0)), DirectBraid(Wavy(3), up, 3)));
    // A second forced run reuses the scratch braid's buffers and gives the same bits.
    const std::vector<double> again = Flatten(*set.getBraid(2));
    set.updateAllEmptyBraidStrands(true, false);
    EXPECT_TRUE(SameBits(Flatten(*set.getBraid(2)), again));
}

// Scratch that a thread of the hull generator's teams cannot allocate (ray components, separation
// candidates, smoothing rows) is caught on that thread: the braid being hulled is refused as work
// past the bound is, with its strands left out and a line naming it, and the braid built before it
// is as it was. Escaping the team, it would end the process.
TEST(BraidSetStrands, AnAllocationFailingInAHullTeamRefusesThatBraidAlone) {
    const mavotest::OmpThreads threads(4);
    BraidSet set;
    set.editBraidData(0)->curve = Wavy(0);
    set.updateAllEmptyBraidStrands(false, false);
    ASSERT_EQ(set.getBraid(0)->finalStrands.size(), 3u);
    const std::vector<double> built = Flatten(*set.getBraid(0));
    // Dense enough that the generator's loops run as teams.
    InputBraidData& dense = *set.editBraidData(1);
    dense.curve = Wavy(10);
    dense.curveProperties.SamplingRate = 200.0;
    {
        const mavotest::TeamAllocationFailure failing;
        set.updateAllEmptyBraidStrands(false, false);
    }
    EXPECT_TRUE(set.getBraid(1)->finalStrands.empty());
    EXPECT_TRUE(set.getBraid(1)->refusedSmoothing.unallocated);
    const std::string line = set.strandRefusal(1);
    EXPECT_NE(line.find("braid 1: the memory of its hulls"), std::string::npos) << line;
    EXPECT_NE(line.find("could not be allocated"), std::string::npos) << line;
    EXPECT_EQ(set.strandRefusal(0), "");
    EXPECT_TRUE(SameBits(Flatten(*set.getBraid(0)), built));
    // With the memory back the next build of the braid hulls it.
    set.updateAllEmptyBraidStrands(true, false);
    EXPECT_EQ(set.getBraid(1)->finalStrands.size(), 3u);
    EXPECT_EQ(set.strandRefusal(1), "");
}

// A strand starts without hull rings (hull type 0): a new braid's strands and its root strand,
// which the hull generator never fits, carry only hull values and ring set 0; the tuft generator
// gives the final strands their local rings.
TEST(BraidSetStrands, RootAndNewStrandsCarryNoHullRings) {
    BraidSet set;
    set.editBraidData(0)->curve = MakeCurve({{0, 0, 0}, {0, 0.5, 1}, {0, 0, 2}, {0, 0.5, 3}, {0, 0, 4}});
    set.editBraidData(1);
    set.updateAllEmptyBraidStrands(false, false);
    const SingleBraidData& fresh = *set.getBraid(1);
    for (const Strand* s : {&fresh.rootStrand, &fresh.refRootStrand}) {
        EXPECT_EQ(s->hullTypes, 0u);
        EXPECT_TRUE(s->hullData.empty());
    }
    const SingleBraidData& built = *set.getBraid(0);
    ASSERT_FALSE(built.finalStrands.empty());
    const Strand& root = built.rootStrand;
    EXPECT_EQ(root.hullTypes, 0u);
    EXPECT_EQ(root.hullData.size(), (2 * std::size_t(root.numHullVertices) + 1) * root.numSamples);
    for (const auto& s : built.finalStrands) EXPECT_EQ(s->hullTypes, 1u);
    Strand plain;
    plain.setNumSamples(10);
    plain.setNumHullVertices(8);
    EXPECT_EQ(plain.hullData.size(), (2u * 8 + 1) * 10) << "hull values and ring set 0 only";
}

TEST(BraidSetStrands, SetsBuiltTwiceAndOnAnyThreadCountAgree) {
    std::vector<double> results[3];
    for (int run = 0; run < 3; ++run) {
        const int saved = omp_get_max_threads();
        omp_set_num_threads(run == 1 ? 1 : 16);
        BraidSet set;
        for (int i = 0; i < 3; ++i) {
            InputBraidData* d = set.editBraidData(i);
            d->curve = Wavy(12.0 * i);
            d->layoutParameters.NumStrands = 3 + 2 * i;
            d->tuftProperties.TuftTieStart = 8.0;
            d->tuftProperties.TuftTieLen = 1.0;
            d->tuftProperties.TuftTieRadius = 0.8;
            d->tuftProperties.TuftTransitionLen = 3.0;
        }
        set.centerParentFrame();
        set.updateAllEmptyBraidStrands(false, false);
        omp_set_num_threads(saved);
        for (int i = 0; i < 3; ++i) {
            const std::vector<double> f = Flatten(*set.getBraid(i));
            results[run].insert(results[run].end(), f.begin(), f.end());
        }
    }
    ASSERT_FALSE(results[0].empty());
    EXPECT_TRUE(SameBits(results[0], results[1]));
    EXPECT_TRUE(SameBits(results[0], results[2]));
}

TEST(BraidSetStrands, CountsThatBecomeSizesAreClamped) {
    struct Case {
        int strands, ring;
        std::size_t finals;
        std::uint32_t hull;
    };
    for (const Case& c : {Case{-7, -5, 3, 4}, Case{1, 2, 3, 4}, Case{50, 100000, 10, 256}, Case{7, 9, 7, 9}}) {
        SCOPED_TRACE(c.strands);
        BraidSet set;
        InputBraidData* d = set.editBraidData(0);
        d->curve = Wavy(0);
        d->layoutParameters.NumStrands = c.strands;
        d->curveProperties.NumRadialDiv = c.ring;
        set.updateAllEmptyBraidStrands(false, false);
        const SingleBraidData& b = *set.getBraid(0);
        ASSERT_EQ(b.finalStrands.size(), c.finals);
        for (const auto& s : b.finalStrands) EXPECT_EQ(s->numHullVertices, c.hull);
        // The stored inputs keep what the caller wrote.
        EXPECT_EQ(b.layoutParameters.NumStrands, c.strands);
        EXPECT_EQ(b.curveProperties.NumRadialDiv, c.ring);
    }
}

TEST(BraidSetStrands, ParentFrameShiftsTheCurve) {
    // Identity world matrix, parent frame translated by p: built as the curve shifted by -p.
    const double p[3] = {3.5, -2.25, 7.0};
    BraidSet set;
    set.editBraidData(0)->curve = Wavy(0);
    for (int k = 0; k < 3; ++k) set.parentFrame[3][k] = p[k];
    set.updateAllEmptyBraidStrands(false, false);
    CurveData shifted = Wavy(0);
    for (std::size_t i = 0; i < shifted.numCVs(); ++i)
        for (int k = 0; k < 3; ++k) shifted.cvs[4 * i + k] -= p[k];
    const double up[3] = {0, 1, 0};
    EXPECT_TRUE(SameBits(Flatten(*set.getBraid(0)), DirectBraid(shifted, up, 3)));

    // A rotated world matrix in a rotated parent frame of the same rotation: the frames cancel,
    // and the braid's up axis is the curve's own y axis again.
    BraidSet turned;
    InputBraidData* d = turned.editBraidData(0);
    d->curve = Wavy(0);
    const double c = std::cos(0.7), s = std::sin(0.7);
    const double R[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k) d->worldMatrix[r][k] = turned.parentFrame[r][k] = R[r][k];
    turned.updateAllEmptyBraidStrands(false, false);
    const SingleBraidData& b = *turned.getBraid(0);
    const std::vector<double> direct = DirectBraid(Wavy(0), up, 3);
    const std::vector<double> got = Flatten(b);
    ASSERT_EQ(got.size(), direct.size());
    double worst = 0;
    for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::fabs(got[i] - direct[i]));
    EXPECT_LT(worst, 1e-9);
}

TEST(BraidSetStrands, CenterParentFrameTakesTheWeightedWorldMean) {
    BraidSet set;
    set.parentFrame[3][0] = 9;
    set.centerParentFrame();  // no braid
    EXPECT_EQ(set.parentFrame[3][0], 0.0);
    set.editBraidData(1);  // a braid without control points
    set.parentFrame[3][1] = 4;
    set.centerParentFrame();
    EXPECT_EQ(set.parentFrame[3][1], 0.0);

    InputBraidData* a = set.editBraidData(0);
    a->curve = MakeCurve({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    a->curve.cvs[4 * 3 + 0] *= 2;  // last point weight 2: (6, 0, 0, 2) stands for (3, 0, 0)
    a->curve.cvs[4 * 3 + 3] = 2;
    a->worldMatrix[3][2] = 10;  // moved up by 10
    InputBraidData* b = set.editBraidData(1);
    b->curve = MakeCurve({{0, 5, 0}, {0, 5, 0}, {0, 5, 0}, {0, 5, 0}});
    b->worldMatrix[0][0] = 0, b->worldMatrix[0][1] = 1;  // x to y, y to -x
    b->worldMatrix[1][0] = -1, b->worldMatrix[1][1] = 0;
    set.parentFrame[0][0] = 0.5;  // rotation untouched
    set.centerParentFrame();
    // World points: a's (0,0,10),(1,0,10),(2,0,10) and (3,0,10) of weight 2; b's four (-5,0,0).
    const double w = 5 + 4;
    const double expect[3] = {(0 + 1 + 2 + 6 + 4 * -5.0) / w, 0.0, (5 * 10.0) / w};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(set.parentFrame[3][k], expect[k], 1e-12);
    EXPECT_EQ(set.parentFrame[0][0], 0.5);
    EXPECT_EQ(set.parentFrame[3][3], 1.0);
}

TEST(BraidSetReference, LockedTopologyBuildsAndKeepsTheReferencePose) {
    BraidSet set;
    set.lockTopology = true;
    InputBraidData* d = set.editBraidData(0);
    d->curve = Wavy(0);
    // Without a usable reference curve (and no reference left) the current pose has no reference.
    set.updateAllEmptyBraidStrands(false, false);
    const SingleBraidData& b = *set.getBraid(0);
    EXPECT_TRUE(b.refFinalStrands.empty());
    const double up[3] = {0, 1, 0};
    EXPECT_TRUE(SameBits(Flatten(b), DirectBraid(Wavy(0), up, 3)));

    d->refCurve = MakeCurve({{0, 0, 0}, {0, 0, 8}, {0, 0, 16}, {0, 0, 24}, {0, 0, 32}});
    set.updateAllEmptyBraidStrands(true, false);
    ASSERT_EQ(b.refFinalStrands.size(), 3u);
    EXPECT_GT(b.refRootStrand.numSamples, 50u);
    // The current pose samples as the reference does.
    EXPECT_EQ(b.rootStrand.numSamples, b.refRootStrand.numSamples);
    const std::vector<double> ref = Flatten(b.refRootStrand, b.refFinalStrands);
    // Kept while present, unless asked for again.
    d->refCurve = MakeCurve({{0, 0, 0}, {0, 0, 4}, {0, 0, 8}, {0, 0, 12}, {0, 0, 16}});
    set.updateAllEmptyBraidStrands(true, false);
    EXPECT_TRUE(SameBits(Flatten(b.refRootStrand, b.refFinalStrands), ref));
    set.updateAllEmptyBraidStrands(true, true);
    EXPECT_FALSE(SameBits(Flatten(b.refRootStrand, b.refFinalStrands), ref));
    // Unlocked, the reference is dropped.
    set.lockTopology = false;
    set.updateAllEmptyBraidStrands(true, false);
    EXPECT_TRUE(b.refFinalStrands.empty());
    EXPECT_EQ(b.refRootStrand.numSamples, 0u);
    EXPECT_TRUE(SameBits(Flatten(b), DirectBraid(Wavy(0), up, 3)));
}

TEST(BraidSetReference, RefCurvesFollowTheCurrentStateExactly) {
    BraidSet set;
    EXPECT_TRUE(set.refCurvesAreUpToDate());  // empty set
    InputBraidData* a = set.editBraidData(0);
    a->curve = Wavy(0);
    a->worldMatrix[3][0] = 2;
    a->worldMatrix[0][0] = 0.5;
    InputBraidData* b = set.editBraidData(2);
    b->curve = Wavy(5);
    b->curve.normalValues = {0, 1, 0, 1, 0, 0};
    b->curve.normalParams = {0.0, 1.0};
    EXPECT_FALSE(set.refCurvesAreUpToDate());
    set.initRefAttributesFromCurrentState();
    EXPECT_TRUE(set.refCurvesAreUpToDate());
    // The reference is the world-space copy: points through the matrix, a default normal added.
    EXPECT_EQ(a->refCurve.cvs[0], 2.0);
    EXPECT_EQ(a->refCurve.numNormals(), 1u);
    EXPECT_EQ(b->refCurve.normalValues, b->curve.normalValues);
    // Any change at all is seen.
    a->curve.cvs[5] = std::nextafter(a->curve.cvs[5], 1e9);
    EXPECT_FALSE(set.refCurvesAreUpToDate());
    set.initRefAttributesFromCurrentState();
    EXPECT_TRUE(set.refCurvesAreUpToDate());
    b->worldMatrix[2][2] = std::nextafter(1.0, 2.0);
    EXPECT_FALSE(set.refCurvesAreUpToDate());
    set.initRefAttributesFromCurrentState();
    b->curve.radiusValues.push_back(0.5);
    EXPECT_FALSE(set.refCurvesAreUpToDate());
    b->curve.radiusValues.clear();
    EXPECT_TRUE(set.refCurvesAreUpToDate());
    // A NaN is never equal to itself.
    a->curve.knots[3] = std::numeric_limits<double>::quiet_NaN();
    set.initRefAttributesFromCurrentState();
    EXPECT_FALSE(set.refCurvesAreUpToDate());
}

TEST(BraidSetScalp, WithoutTrianglesNoBraidHasAScalpPosition) {
    BraidSet set;
    set.editBraidData(0)->curve = Wavy(0);
    set.updateAllEmptyBraidStrands(false, false);
    set.editScalp().editScalpMesh().vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    set.updateScalpConnections();
    EXPECT_TRUE(set.getScalpIndex().empty());
    // The final strands come back alone, with zeros.
    std::vector<Strand*> strands;
    std::vector<std::uint64_t> starts{7};
    set.getBraidFinalStrands(strands, starts, 0);
    ASSERT_EQ(strands.size(), 3u);
    EXPECT_EQ(strands[1], set.getBraid(0)->finalStrands[1].get());
    EXPECT_EQ(starts, std::vector<std::uint64_t>(3, 0));
    // A null slot or an index past the end: two empty lists.
    set.getBraidFinalStrands(strands, starts, 1);
    EXPECT_TRUE(strands.empty());
    EXPECT_TRUE(starts.empty());
    set.editBraidData(2);
    set.getBraidFinalStrands(strands, starts, 1);
    EXPECT_TRUE(strands.empty());
}

// Braids leaving the unit hemisphere along the given directions, small against the head.
void AddHeadBraids(BraidSet& set, const std::vector<std::array<double, 3>>& dirs) {
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        double d[3] = {dirs[i][0], dirs[i][1], dirs[i][2]};
        const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        std::vector<std::array<double, 3>> pts;
        for (int k = 0; k < 5; ++k) {
            const double r = 0.98 + 0.3 * k;
            pts.push_back({r * d[0] / l, r * d[1] / l, r * d[2] / l});
        }
        InputBraidData* b = set.editBraidData(2 * i);  // odd slots stay null
        b->curve = MakeCurve(pts);
        b->curve.radiusValues = {0.04, 0.04};
        b->curve.radiusParams = {0.0, 2.0};
        b->curveProperties.SamplingRate = 40.0;
    }
}

// Two braids on the hemisphere, the first with 240 fibers, their strands grown and the scalp's
// patches connected to them.
void GrowTwoPatchedHeadBraids(BraidSet& set) {
    set.editScalp().editScalpMesh() = scalpfixture::hemisphere(40, 40);
    AddHeadBraids(set, {{0.3, 0.1, 1}, {-0.4, 0.2, 1}});
    set.editBraidData(0)->fiberProperties.NumFibers = 240;
    set.updateAllEmptyBraidStrands(false, false);
    set.updateScalpConnections();
}

TEST(BraidSetScalp, HandsTheBraidsToTheScalpInSlotOrder) {
    BraidSet set;
    set.editScalp().editScalpMesh() = scalpfixture::hemisphere(40, 40);
    const std::vector<double> mesh = set.getScalp().getScalpMesh().vertices;
    AddHeadBraids(set, {{0.3, 0.1, 1}, {-0.4, 0.2, 1}, {0.1, -0.5, 1}});
    set.updateAllEmptyBraidStrands(false, false);
    set.updateScalpConnections();
    const std::vector<std::uint64_t> expect = {0, BraidSet::kNoScalpIndex, 1, BraidSet::kNoScalpIndex, 2};
    EXPECT_EQ(set.getScalpIndex(), expect);
    // The scalp received each braid's final strands, in that order.
    const Scalp::Internals& s = set.getScalp().internals();
    ASSERT_EQ(s.numRootStrands, 3u);
    for (std::uint64_t k = 0; k < 3; ++k) {
        const SingleBraidData& b = *set.getBraid(2 * k);
        EXPECT_EQ(s.rootStrands[k], &b.rootStrand);
        ASSERT_EQ(s.numChildStrands[k], b.finalStrands.size());
        for (std::size_t c = 0; c < b.finalStrands.size(); ++c)
            EXPECT_EQ(s.childStrands[k][c], b.finalStrands[c].get());
    }
    EXPECT_EQ(set.getScalp().getScalpMesh().vertices, mesh);

    // With valid patches the final strands come with their patch strands, which start on the
    // scalp, and each final strand's start index is its first site's sample.
    ASSERT_TRUE(set.getScalp().hasValidStrandPatches());
    BVH bvh;
    BVHBuildFromMesh(bvh, set.getScalp().getScalpMesh(), 16);
    std::size_t patches = 0;
    for (std::uint64_t slot : {0u, 2u, 4u}) {
        std::vector<Strand*> strands;
        std::vector<std::uint64_t> starts;
        set.getBraidFinalStrands(strands, starts, slot);
        const SingleBraidData& b = *set.getBraid(slot);
        ASSERT_GE(strands.size(), b.finalStrands.size());
        ASSERT_EQ(starts.size(), strands.size());
        for (std::size_t i = 0; i < b.finalStrands.size(); ++i) {
            EXPECT_EQ(strands[i], b.finalStrands[i].get());
            std::uint64_t* values = nullptr;
            std::uint64_t count = 0;
            set.getScalp().getPatchesForChildStrand(values, count, set.getScalpIndex()[slot], i);
            EXPECT_EQ(starts[i], values ? values[0] : 0u);
        }
        for (std::size_t i = b.finalStrands.size(); i < strands.size(); ++i) {
            EXPECT_EQ(starts[i], 0u);
            ASSERT_GT(strands[i]->numSamples, 0u);
            double dir[3];
            const double d = PointToMeshDistance(dir, strands[i]->positions(), set.getScalp().getScalpMesh(), bvh, nullptr);
            EXPECT_LT(std::fabs(d), 1e-9);
            ++patches;
        }
    }
    EXPECT_GT(patches, 3u);
    // A braid whose strand count changed since the update reads as having no patches.
    set.editBraidData(0)->layoutParameters.NumStrands = 4;
    set.updateAllEmptyBraidStrands(true, false);
    {
        std::vector<Strand*> strands;
        std::vector<std::uint64_t> starts;
        set.getBraidFinalStrands(strands, starts, 0);
        EXPECT_EQ(strands.size(), 4u);
        EXPECT_EQ(starts, std::vector<std::uint64_t>(4, 0));
    }

    // A cleared slot loses its position at once; the rest keep theirs.
    set.clearBraidData(2);
    EXPECT_EQ(set.getScalpIndex()[2], BraidSet::kNoScalpIndex);
    EXPECT_EQ(set.getScalpIndex()[4], 2u);
    set.updateScalpConnections();
    EXPECT_EQ(set.getScalpIndex()[4], 1u);
}

// A braid sampled so densely that its scalp colliders ask for more smoothing than a braid may
// take is refused before any of it runs: it is left off the scalp with a line naming it, the
// passes and the work, and keeps its own hulls; the other braid is hulled on the scalp as it is
// with both hulled. The bound is lowered so that a braid of 6,000 samples (colliders of 600,
// 1,440 passes along them) passes it, as one of a few hundred thousand samples does at the
// default.
TEST(BraidSetScalp, ABraidWhoseScalpPiecesAskTooMuchSmoothingIsLeftOffTheScalp) {
    auto grow = [](BraidSet& set, std::uint64_t bound) {
        set.editScalp().editScalpMesh() = scalpfixture::hemisphere(40, 40);
        set.editScalp().setMaxSmoothingWork(bound);
        AddHeadBraids(set, {{0.3, 0.1, 1}, {-0.4, 0.2, 1}});
        InputBraidData* dense = set.editBraidData(0);
        dense->curveProperties.SamplingRate = 5000.0;
        dense->curveProperties.MaxNumSamples = 10000;
        dense->curveProperties.NumRadialDiv = 4;
        dense->hullProperties.StrandsSmoothness = 0.0;
        set.updateAllEmptyBraidStrands(false, false);
        set.updateScalpConnections();
    };
    BraidSet both, refused;
    grow(both, HullGenerator::kMaxSmoothingWork);
    grow(refused, HullGenerator::kMaxSmoothingWork / 1000);
    EXPECT_EQ(both.scalpRefusal(0), "");
    EXPECT_EQ(both.getScalpIndex()[0], 0u);
    const std::string line = refused.scalpRefusal(0);
    EXPECT_EQ(line.rfind("braid 0: hulls of ", 0), 0u) << line;
    EXPECT_NE(line.find(" smoothing passes ("), std::string::npos) << line;
    EXPECT_NE(line.find(" ns of one core, more than the 10000000 ns "), std::string::npos) << line;
    EXPECT_NE(line.find("its scalp hulls are left out"), std::string::npos) << line;
    const SmoothingWork& asked = refused.getBraid(0)->refusedScalpSmoothing;
    EXPECT_GE(asked.passes, 1440u);
    EXPECT_GT(asked.work, HullGenerator::kMaxSmoothingWork / 1000);
    EXPECT_EQ(refused.scalpRefusal(2), "");

    // The refused braid is off the scalp: no patches with its strands, which keep their own hulls.
    EXPECT_EQ(refused.getScalpIndex()[0], BraidSet::kNoScalpIndex);
    std::vector<Strand*> strands;
    std::vector<std::uint64_t> starts;
    refused.getBraidFinalStrands(strands, starts, 0);
    const SingleBraidData& dense = *refused.getBraid(0);
    ASSERT_FALSE(dense.finalStrands.empty());
    EXPECT_EQ(strands.size(), dense.finalStrands.size());
    for (const auto& s : dense.finalStrands) EXPECT_EQ(s->hullTypes, 1u);
    for (const auto& s : both.getBraid(0)->finalStrands) EXPECT_EQ(s->hullTypes, 3u);
    // The other braid is on the scalp, hulled as with both.
    const SingleBraidData &kept = *refused.getBraid(2), &reference = *both.getBraid(2);
    EXPECT_EQ(refused.getScalpIndex()[2], 1u);
    ASSERT_EQ(kept.finalStrands.size(), reference.finalStrands.size());
    for (std::size_t i = 0; i < kept.finalStrands.size(); ++i) {
        EXPECT_EQ(kept.finalStrands[i]->hullTypes, 3u);
        EXPECT_TRUE(kept.finalStrands[i]->hullData == reference.finalStrands[i]->hullData) << i;
    }
}

// Scratch that the scalp pass cannot allocate, on a thread of one of its teams (patch tubes,
// collider blends, the intersection pass's rays) or on the calling thread: every braid the pass
// would have hulled is left off the scalp with a line naming it and keeps its own hulls bit for
// bit, and the scalp mesh is back in its own space; with the memory back the next pass puts the
// braids on the scalp as a set that never failed has them. Escaping a team, a failure would end the
// process; escaping the pass, it would leave the mesh in the strands' space.
TEST(BraidSetScalp, AnAllocationFailingInTheScalpPassLeavesTheBraidsWithTheirOwnHulls) {
    const mavotest::OmpThreads threads(4);
    auto grow = [](BraidSet& set) {
        set.editScalp().editScalpMesh() = scalpfixture::hemisphere(40, 40);
        AddHeadBraids(set, {{0.3, 0.1, 1}, {-0.4, 0.2, 1}});
        set.updateAllEmptyBraidStrands(false, false);
    };
    BraidSet reference;
    grow(reference);
    reference.updateScalpConnections();
    for (const bool team : {true, false}) {
        SCOPED_TRACE(team ? "on a team's thread" : "past 128 KiB on any thread");
        BraidSet set;
        grow(set);
        const std::vector<double> mesh = set.getScalp().getScalpMesh().vertices;
        const std::vector<double> own[] = {Flatten(*set.getBraid(0)), Flatten(*set.getBraid(2))};
        if (team) {
            const mavotest::TeamAllocationFailure failing;
            set.updateScalpConnections();
        } else {
            const mavotest::AllocationLimit failing(std::size_t(128) << 10);
            set.updateScalpConnections();
        }
        for (std::uint64_t i : {0u, 2u}) {
            const std::string line = set.scalpRefusal(i);
            EXPECT_EQ(line.rfind("braid " + std::to_string(i) + ": the memory of its hulls", 0), 0u) << line;
            // The attributes the hulls follow from stand between the refusal and what becomes of the braid.
            const std::size_t refused = line.find(") could not be allocated (StrandsSmoothness ");
            EXPECT_NE(refused, std::string::npos) << line;
            EXPECT_NE(line.find("); its scalp hulls are left out and it keeps its own", refused), std::string::npos)
                << line;
            EXPECT_EQ(set.getScalpIndex()[i], BraidSet::kNoScalpIndex) << i;
            EXPECT_TRUE(SameBits(Flatten(*set.getBraid(i)), own[i / 2])) << i;
        }
        EXPECT_TRUE(SameBits(set.getScalp().getScalpMesh().vertices, mesh));

        set.updateScalpConnections();
        for (std::uint64_t i : {0u, 2u}) {
            EXPECT_EQ(set.scalpRefusal(i), "") << i;
            EXPECT_EQ(set.getScalpIndex()[i], reference.getScalpIndex()[i]) << i;
            EXPECT_TRUE(SameBits(Flatten(*set.getBraid(i)), Flatten(*reference.getBraid(i)))) << i;
        }
    }
}

// An export's writing is weighed over its braids together: three braids whose writing takes each
// two fifths of what one export may take are each within the bound alone; the first two are
// admitted, and the third, past the bound with their writing, is left out with a line naming it,
// its writing and what the braids before it took.
TEST(BraidSetExport, TheWritingOfTheExportsBraidsIsWeighedTogether) {
    BraidSet set;
    for (int k = 0; k < 3; ++k) {
        InputBraidData& b = *set.editBraidData(std::uint64_t(k));
        b.curve = Wavy(10.0 * k);
        b.fiberProperties.NumFibers = 40;
    }
    set.updateAllEmptyBraidStrands(false, false);
    FibersGenerator generator;
    std::uint64_t fibers = 0;
    for (std::uint64_t k = 0; k < 3; ++k) {
        const FibersGenerator::Estimate e = set.estimateBraidFibers(generator, k, 0);
        ASSERT_GT(e.fibers, 0u) << k;
        if (k > 0) {
            ASSERT_EQ(e.fibers, fibers) << "the braids write the same fibers";
        }
        fibers = e.fibers;
    }
    BraidSet::FiberExportCopies copies;
    copies.picosecondsPerFiber = 2 * kMaxOperationWork / 5 / fibers;
    const std::uint64_t each = fibers * copies.picosecondsPerFiber;
    ASSERT_LE(each, kMaxOperationWork) << "each braid alone is within the bound";
    ASSERT_GT(3 * each, kMaxOperationWork);
    std::vector<std::string> refusals;
    const std::vector<bool> admitted = set.admitExportFibers(generator, 0, copies, &refusals);
    EXPECT_EQ(admitted, (std::vector<bool>{true, true, false}));
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0],
              "braid 2: writing its 40 fibers would take the export " + std::to_string(each / 1000u) +
                  " ns of one core (NumFibers 40, SamplingRate " +
                  std::to_string(int(set.getBraid(2)->curveProperties.SamplingRate)) + ", MaxNumSamples " +
                  std::to_string(set.getBraid(2)->curveProperties.MaxNumSamples) + "), past the " +
                  std::to_string(kMaxOperationWork / 1000u) + " ns one export may take with the " +
                  std::to_string(2 * each / 1000u) + " ns of the braids before it; its fibers are left out");
}

TEST(BraidSetScalp, FibersGrowFromThePatchesThroughTheFinalStrands) {
    std::vector<float> storage[2];
    for (int pass = 0; pass < 2; ++pass) {
        mavotest::OmpThreads threads(pass == 0 ? 1 : 16);
        BraidSet set;
        GrowTwoPatchedHeadBraids(set);
        ASSERT_TRUE(set.getScalp().hasValidStrandPatches());
        FibersGenerator g;
        FiberBundle b;
        set.computeBraidFibers(b, g, 0, 0);
        const SingleBraidData& braid = *set.getBraid(0);
        // One block per patch strand, each the patch fused with its final strand at the junction.
        std::size_t block = 0, fibers = 0, rooted = 0;
        for (std::size_t i = 0; i < braid.finalStrands.size(); ++i) {
            std::uint64_t* values = nullptr;
            std::uint64_t count = 0;
            Strand* patches = set.getScalp().getPatchesForChildStrand(values, count, set.getScalpIndex()[0], i);
            for (std::uint64_t c = 0; c < count; ++c, ++block) {
                ASSERT_LT(block, b.numStrands);
                // Fibers rooted at the patch start within its first ring, about the site.
                const Strand& P = patches[c];
                const double* X0 = P.positions();
                double reach = 0;
                for (std::uint32_t v = 0; v < P.numHullVertices; ++v)
                    reach = std::max(reach, std::sqrt(vec3dist2(P.worldHull(false) + 3 * v, X0)));
                const std::size_t S = b.samplesPerFiber[block];
                for (std::size_t f = 0; f < b.fibersPerStrand[block]; ++f) {
                    const std::size_t v0 = b.vertexOffsets[block] + f * S;
                    const float* t = b.tangents[v0];
                    if (t[0] == 0 && t[1] == 0 && t[2] == 0) continue;
                    const double root[3] = {b.positions[v0][0], b.positions[v0][1], b.positions[v0][2]};
                    EXPECT_LE(std::sqrt(vec3dist2(root, X0)), reach * 1.001 + 1e-6);
                    ++rooted;
                }
                EXPECT_EQ(b.samplesPerFiber[block],
                          patches[c].numSamples + braid.finalStrands[i]->numSamples - 1 - values[c]);
                fibers += b.fibersPerStrand[block];
            }
        }
        EXPECT_EQ(block, b.numStrands);
        EXPECT_GT(block, braid.finalStrands.size() - 1);
        EXPECT_EQ(fibers, 240u);
        EXPECT_GT(rooted, 100u);
        for (float v : b.attributeStorage) ASSERT_TRUE(std::isfinite(v));
        std::vector<FiberBundle::Curve> curves;
        EXPECT_GT(b.getAllCurves(curves, 4, true), 0u);
        storage[pass] = b.attributeStorage;
        // Without the scalp path (reference-pose option on an unlocked set) there are no fibers.
        FiberBundle none;
        set.computeBraidFibers(none, g, 0, BraidSet::FibersInReferencePose);
        EXPECT_EQ(none.numVertices, 0u);
    }
    EXPECT_EQ(storage[0].size(), storage[1].size());
    EXPECT_EQ(std::memcmp(storage[0].data(), storage[1].data(), storage[0].size() * sizeof(float)), 0);
}

TEST(BraidSetScalp, PatchFibersGetDensitiesAveragingAQuarterOnAnyThreadCount) {
    // Fibers of patch strands fused with their final strands: every block's densities average 0.25
    // over its present vertices, the normals are weighted sums of unit normals, nothing else
    // changes, and 1 and 16 threads give the same bytes.
    std::vector<float> storage[2];
    for (int pass = 0; pass < 2; ++pass) {
        mavotest::OmpThreads threads(pass == 0 ? 1 : 16);
        BraidSet set;
        GrowTwoPatchedHeadBraids(set);
        ASSERT_TRUE(set.getScalp().hasValidStrandPatches());
        FibersGenerator plain, dense;
        dense.setDensitiesEnabled(true);
        FiberBundle a, b;
        set.computeBraidFibers(a, plain, 0, 0);
        set.computeBraidFibers(b, dense, 0, 0);
        ASSERT_EQ(b.attributeFlags, 31u);
        ASSERT_EQ(a.numVertices, b.numVertices);
        const std::size_t V = b.numVertices;
        EXPECT_EQ(std::memcmp(a.attributeStorage.data(), b.attributeStorage.data(), 7 * V * sizeof(float)), 0);
        std::size_t blocks = 0;
        for (std::size_t s = 0; s < b.numStrands; ++s) {
            double sum = 0;
            std::size_t count = 0;
            for (std::size_t v = b.vertexOffsets[s]; v < b.vertexOffsets[s + 1]; ++v) {
                const float* q = b.positions[v];
                const bool present = std::fabs(q[0]) > 1e-30f || std::fabs(q[1]) > 1e-30f || std::fabs(q[2]) > 1e-30f;
                ASSERT_TRUE(std::isfinite(b.densities[v]));
                if (!present) {
                    ASSERT_EQ(b.densities[v], 0.0f);
                    continue;
                }
                sum += b.densities[v];
                ++count;
                // A weighted sum of unit normals: at most unit length.
                const float* n = b.normals[v];
                ASSERT_LE(std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]), 1.0 + 1e-5);
            }
            if (count == 0) continue;
            EXPECT_NEAR(sum / count, 0.25, 1e-6) << s;
            ++blocks;
        }
        EXPECT_EQ(blocks, set.getBraid(0)->finalStrands.size());
        storage[pass] = b.attributeStorage;
    }
    EXPECT_EQ(storage[0].size(), storage[1].size());
    EXPECT_EQ(std::memcmp(storage[0].data(), storage[1].data(), storage[0].size() * sizeof(float)), 0);
}

TEST(BraidSetScalp, OneGeneratorServesBraidsOnAndOffTheScalpAsFreshGeneratorsDo) {
    // The generator keeps scratch for every block between calls; whatever an earlier braid left
    // there (patches, seed blocks, longer strands) must not reach a later one.
    mavotest::OmpThreads threads(16);
    BraidSet head;
    head.editScalp().editScalpMesh() = scalpfixture::hemisphere(40, 40);
    AddHeadBraids(head, {{0.3, 0.1, 1}, {-0.4, 0.2, 1}});
    head.editBraidData(0)->fiberProperties.NumFibers = 3000;
    head.updateAllEmptyBraidStrands(false, false);
    head.updateScalpConnections();
    ASSERT_TRUE(head.getScalp().hasValidStrandPatches());
    BraidSet loose;
    for (int i = 0; i < 2; ++i) {
        InputBraidData* d = loose.editBraidData(i);
        d->curve.cvs = {0, 0, 0, 1, 1.0 + i, 0, 8, 1, -1, 2, 16, 1, 0, 1, 24.0 + 8 * i, 1};
        d->curve.knots = {0, 0, 0, 1, 1, 1};
        d->layoutParameters.NumStrands = i == 0 ? 5 : 3;
        // 90,000 fibers: each strand's seeds are made in blocks.
        d->fiberProperties.NumFibers = i == 0 ? 90000 : 700;
        d->fiberProperties.FlyAwayTipProbability = 0.8;
    }
    loose.updateAllEmptyBraidStrands(false, false);
    FibersGenerator shared;
    shared.setFlyAwayMaskEnabled(true);
    const std::pair<const BraidSet*, std::uint64_t> calls[] = {{&loose, 0}, {&head, 0}, {&loose, 1},
                                                               {&head, 2},  {&head, 0}, {&loose, 0}};
    FiberBundle reused;
    for (const auto& [set, slot] : calls) {
        SCOPED_TRACE(testing::Message() << (set == &head ? "scalp braid " : "braid ") << slot);
        set->computeBraidFibers(reused, shared, slot, 0);
        FibersGenerator fresh;
        fresh.setFlyAwayMaskEnabled(true);
        FiberBundle expected;
        set->computeBraidFibers(expected, fresh, slot, 0);
        ASSERT_GT(expected.numVertices, 0u);
        EXPECT_EQ(reused.numStrands, expected.numStrands);
        EXPECT_EQ(reused.strandBounds, expected.strandBounds);
        ASSERT_EQ(reused.attributeStorage.size(), expected.attributeStorage.size());
        EXPECT_EQ(std::memcmp(reused.attributeStorage.data(), expected.attributeStorage.data(),
                              expected.attributeStorage.size() * sizeof(float)),
                  0);
    }
}

TEST(BraidSetHull, BraidForwardsTheBoundingHullAndItEnclosesTheChildren) {
    BraidSet set;
    InputBraidData* d = set.editBraidData(0);
    d->curve = Wavy(0);
    d->layoutParameters.NumStrands = 5;
    set.updateAllEmptyBraidStrands(false, false);
    const SingleBraidData& b = *set.getBraid(0);
    std::vector<const Strand*> children;
    for (const auto& s : b.finalStrands) children.push_back(s.get());
    // One ring per sample interval, so every station falls on a sample.
    const std::size_t ring = 24, segments = b.rootStrand.numSamples - 1;
    std::vector<double> viaBraid(3 * ring * (segments + 1)), direct(viaBraid.size());
    Braid::GenerateBoundingHullVertices(reinterpret_cast<double(*)[3]>(viaBraid.data()), ring, segments,
                                        b.rootStrand, children.data(), children.size());
    GenerateBoundingHullVertices(reinterpret_cast<double(*)[3]>(direct.data()), ring, segments, b.rootStrand,
                                 children.data(), children.size());
    EXPECT_TRUE(SameBits(viaBraid, direct));

    // At ring stations that fall on a sample, every child hull point of that sample lies inside
    // the ring polygon (in the root's section plane), up to what the smoothing takes off.
    const Strand& root = b.rootStrand;
    const std::uint32_t n = root.numSamples;
    double worst = -1;
    std::size_t checked = 0;
    for (std::size_t r = 1; r < segments; ++r) {
        if ((r * (n - 1)) % segments != 0) continue;
        const std::size_t i = r * (n - 1) / segments;
        const double* P = root.positions() + 3 * i;
        const double* N = root.normals() + 3 * i;
        const double* B = root.binormals() + 3 * i;
        auto plane = [&](const double* q, double out[2]) {
            const double o[3] = {q[0] - P[0], q[1] - P[1], q[2] - P[2]};
            out[0] = (o[0] * N[0] + o[1] * N[1] + o[2] * N[2]) / (N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
            out[1] = (o[0] * B[0] + o[1] * B[1] + o[2] * B[2]) / (B[0] * B[0] + B[1] * B[1] + B[2] * B[2]);
        };
        std::vector<std::array<double, 2>> poly(ring);
        for (std::size_t k = 0; k < ring; ++k) plane(&viaBraid[3 * (r * ring + k)], poly[k].data());
        double scale = 0;
        for (const auto& q : poly) scale = std::max(scale, std::hypot(q[0], q[1]));
        for (const Strand* c : children) {
            const std::uint32_t h = c->numHullVertices;
            for (std::uint32_t v = 0; v < h; ++v) {
                const double* uv = c->localHull(false) + 2 * (std::size_t(i) * h + v);
                double q[3], x[2];
                for (int k = 0; k < 3; ++k)
                    q[k] = c->positions()[3 * i + k] + uv[0] * c->normals()[3 * i + k] +
                           uv[1] * c->binormals()[3 * i + k];
                plane(q, x);
                // Signed distance outside the convex polygon: the largest over its edges.
                double outside = -1e300;
                double area2 = 0;
                for (std::size_t k = 0; k < ring; ++k) {
                    const auto& a = poly[k];
                    const auto& e = poly[(k + 1) % ring];
                    area2 += a[0] * e[1] - a[1] * e[0];
                }
                const double orient = area2 > 0 ? 1.0 : -1.0;
                for (std::size_t k = 0; k < ring; ++k) {
                    const auto& a = poly[k];
                    const auto& e = poly[(k + 1) % ring];
                    const double ex = e[0] - a[0], ey = e[1] - a[1], len = std::hypot(ex, ey);
                    if (len == 0) continue;
                    const double cr = (ex * (x[1] - a[1]) - ey * (x[0] - a[0])) * orient;
                    outside = std::max(outside, -cr / len);
                }
                worst = std::max(worst, outside / scale);
                ++checked;
            }
        }
    }
    // The smoothing's allowance: a few per cent of the ring's size.
    ASSERT_GT(checked, 1000u);
    std::printf("deepest child hull point outside its ring: %.4g ring radii\n", worst);
    EXPECT_LT(worst, 0.05);
}

}  // namespace
