// Fly-away guides: binding and reposing (back onto the same fibers, and onto rigidly moved ones),
// the deformation's profile against its closed form for a translated guide, and the braid set's
// binding, reference-pose conversion and choice of guides over wind.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/BraidSet.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"
#include "core/FlyAwayGuides.h"
#include "core/FlyAways.h"
#include "mavotest/AllocationLimit.h"
#include "mavotest/OmpThreads.h"

namespace {

using namespace orvo::trelix;

void MakeBraid(BraidSet& set, bool reference, std::uint32_t fibers = 200) {
    set.lockTopology = reference;
    InputBraidData* d = set.editBraidData(0);
    d->curve.cvs = {0, 0, 0, 1, 1, 0, 8, 1, -1, 2, 16, 1, 0, 1, 24, 1, 2, 0, 32, 1};
    d->curve.knots = {0, 0, 0, 1, 2, 2, 2};
    if (reference) d->refCurve = d->curve;
    d->fiberProperties.NumFibers = fibers;
    d->fiberProperties.FlyAwayTipProbability = 2.0;
    d->fiberProperties.FlyAwayTipLength = 0.5;
    d->fiberProperties.FlyAwayTipVariance = 1.0;
    set.updateAllEmptyBraidStrands(false, false);
}

/// The reference-pose fibers with their mask, their clumped runs, the guides taken from them and
/// the strands the fibers grew on.
struct Fixture {
    BraidSet set;
    FibersGenerator generator;
    FiberBundle bundle;
    std::vector<FlyAwayTopo> runs;
    std::vector<float> cvs;
    std::vector<std::uint32_t> counts;
    std::vector<const Strand*> strands;

    Fixture() {
        MakeBraid(set, true);
        generator.setFlyAwayMaskEnabled(true);
        set.computeBraidFibers(bundle, generator, 0, BraidSet::FibersInReferencePose);
        ExtractFlyAways(runs, bundle);
        ComputeFlyAwayClumps(runs, bundle, 0.2f, 20);
        GenerateGuideCurves(cvs, counts, runs, bundle);
        for (const auto& s : set.getBraid(0)->refFinalStrands) strands.push_back(s.get());
    }
    const float (*points() const)[3] { return reinterpret_cast<const float(*)[3]>(cvs.data()); }
};

double MaxDifference(const std::vector<float>& a, const std::vector<float>& b) {
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::fabs(double(a[i]) - double(b[i])));
    return worst;
}

TEST(FlyAwayGuides, BoundGuidesReposeOntoTheirRunsAndMoveWithThem) {
    Fixture F;
    ASSERT_GT(F.counts.size(), 3u);
    FlyAwayGuideBindings bindings;
    std::vector<FlyAwayTopo> runs = F.runs;
    for (FlyAwayTopo& r : runs) r.clumpId = -1;
    BindFlyAwayGuides(bindings, runs, F.points(), F.counts, F.bundle, F.strands.data());
    ASSERT_EQ(bindings.numGuides(), F.counts.size());
    std::size_t bound = 0;
    for (std::size_t g = 0; g < bindings.numGuides(); ++g) {
        const std::uint32_t r = bindings.guideFlyAways[g];
        if (r == FlyAwayGuideBindings::kUnbound) {
            EXPECT_LT(F.counts[g], 2u);
            continue;
        }
        ++bound;
        ASSERT_LT(r, runs.size());
        // A guide taken from a run binds to a run with its ends and is the guide nearest to it.
        EXPECT_EQ(runs[r].clumpId, static_cast<std::int32_t>(g));
        for (std::uint32_t i = bindings.guideOffsets[g]; i < bindings.guideOffsets[g + 1]; ++i) {
            const float p = bindings.cvParams[i];
            EXPECT_GE(p, runs[r].begin);
            EXPECT_LT(p, runs[r].end);
            if (i > bindings.guideOffsets[g]) {
                EXPECT_GE(p, bindings.cvParams[i - 1]);
            }
        }
    }
    EXPECT_GT(bound, 0u);
    // Reposed on the same fibers, every point comes back.
    std::vector<float> reposed(F.cvs.size(), 0.0f);
    std::vector<float> expected = F.cvs;
    for (std::size_t g = 0; g < bindings.numGuides(); ++g)
        if (bindings.guideFlyAways[g] == FlyAwayGuideBindings::kUnbound)
            for (std::uint32_t i = 3 * bindings.guideOffsets[g]; i < 3 * bindings.guideOffsets[g + 1]; ++i)
                reposed[i] = expected[i];
    ReposeFlyAwayGuides(reinterpret_cast<float(*)[3]>(reposed.data()), runs, bindings, F.bundle, F.strands.data());
    EXPECT_LT(MaxDifference(reposed, expected), 1e-4);

    // Fibers and strand frames turned and moved rigidly carry the guides with them.
    const double c = std::cos(0.7), s = std::sin(0.7), t[3] = {3.0, -2.0, 5.0};
    const double R[3][3] = {{c, -s, 0}, {s * 0.6, c * 0.6, -0.8}, {s * 0.8, c * 0.8, 0.6}};
    auto turn = [&](double* v, bool move) {
        double o[3];
        for (int r = 0; r < 3; ++r) o[r] = R[r][0] * v[0] + R[r][1] * v[1] + R[r][2] * v[2] + (move ? t[r] : 0.0);
        for (int r = 0; r < 3; ++r) v[r] = o[r];
    };
    FiberBundle moved;
    moved.setBundleSize(F.bundle.numStrands, F.bundle.fibersPerStrand.data(), F.bundle.samplesPerFiber.data(),
                        F.bundle.attributeFlags);
    moved.attributeStorage = F.bundle.attributeStorage;
    moved.resizeBuffers();
    for (std::size_t v = 0; v < moved.numVertices; ++v) {
        double p[3] = {moved.positions[v][0], moved.positions[v][1], moved.positions[v][2]};
        turn(p, true);
        for (int k = 0; k < 3; ++k) moved.positions[v][k] = static_cast<float>(p[k]);
    }
    std::vector<Strand> turned;
    for (const Strand* st : F.strands) turned.push_back(*st);
    std::vector<const Strand*> turnedPointers;
    for (Strand& st : turned) {
        for (std::uint32_t i = 0; i < st.numSamples; ++i) {
            turn(st.tangents() + 3 * i, false);
            turn(st.normals() + 3 * i, false);
        }
        turnedPointers.push_back(&st);
    }
    for (std::size_t i = 0; i < expected.size(); i += 3) {
        double p[3] = {expected[i], expected[i + 1], expected[i + 2]};
        turn(p, true);
        for (int k = 0; k < 3; ++k) expected[i + k] = static_cast<float>(p[k]);
    }
    reposed = expected;
    ReposeFlyAwayGuides(reinterpret_cast<float(*)[3]>(reposed.data()), runs, bindings, moved, turnedPointers.data());
    EXPECT_LT(MaxDifference(reposed, expected), 2e-4);
}

TEST(FlyAwayGuides, GuidesOfOnePointAndRunsOfOneVertexTakeNoPart) {
    FiberBundle b;
    const std::size_t fibers[1] = {2}, samples[1] = {6};
    b.setBundleSize(1, fibers, samples, FiberBundle::AttrPositions | FiberBundle::AttrTangents);
    for (std::size_t v = 0; v < b.numVertices; ++v) {
        b.positions[v][0] = static_cast<float>(v / 6);
        b.positions[v][1] = 0.0f;
        b.positions[v][2] = static_cast<float>(v % 6);
    }
    Strand strand;
    strand.setNumSamples(6);
    for (std::uint32_t i = 0; i < 6; ++i) {
        strand.tangents()[3 * i + 2] = 1.0;
        strand.normals()[3 * i] = 1.0;
    }
    const Strand* strands[1] = {&strand};
    // Fiber 0 has a single-vertex run, fiber 1 a run of 3.
    std::vector<FlyAwayTopo> runs = {{0u, 2, 3, -1}, {1u << 8, 2, 5, -1}};
    const std::vector<float> cvs = {0.0f, 0.0f, 2.0f, 1.0f, 0.0f, 2.0f, 1.0f, 0.0f, 4.0f};
    const std::vector<std::uint32_t> counts = {1, 2};
    FlyAwayGuideBindings bindings;
    BindFlyAwayGuides(bindings, runs, reinterpret_cast<const float(*)[3]>(cvs.data()), counts, b, strands);
    EXPECT_EQ(bindings.guideFlyAways[0], FlyAwayGuideBindings::kUnbound);
    EXPECT_EQ(bindings.guideFlyAways[1], 1u);
    EXPECT_EQ(runs[0].clumpId, -1);
    EXPECT_EQ(runs[1].clumpId, 1);
    EXPECT_FLOAT_EQ(bindings.cvParams[1], 2.0f);
    EXPECT_FLOAT_EQ(bindings.cvParams[2], 3.995f);
    // The last point sits 0.005 of a segment past its parameter's anchor, along the fiber.
    EXPECT_NEAR(bindings.cvOffsets[3 * 2], 1.0, 1e-6);
    EXPECT_NEAR(bindings.cvOffsets[3 * 2 + 1], 0.0, 1e-6);
    // No guides: empty bindings, the runs untouched.
    FlyAwayGuideBindings none;
    BindFlyAwayGuides(none, runs, nullptr, {}, b, strands);
    EXPECT_EQ(none.numGuides(), 0u);
    EXPECT_EQ(runs[1].clumpId, 1);
}

TEST(FlyAwayGuides, DeformationRisesAlongTheRunAsTheProfileSays) {
    Fixture F;
    FlyAwayGuideBindings bindings;
    std::vector<FlyAwayTopo> runs = F.runs;
    for (FlyAwayTopo& r : runs) r.clumpId = -1;
    BindFlyAwayGuides(bindings, runs, F.points(), F.counts, F.bundle, F.strands.data());
    const std::size_t T = bindings.numPoints();
    std::vector<float> scratch(12 * T);
    auto* xforms = reinterpret_cast<float(*)[4][3]>(scratch.data());
    // The rest guides: the bound guides reposed on the fibers as they are.
    std::vector<float> rest = F.cvs;
    ReposeFlyAwayGuides(reinterpret_cast<float(*)[3]>(rest.data()), runs, bindings, F.bundle, F.strands.data());
    auto deform = [&](const std::vector<float>& guides, double envelope, double bias) {
        FiberBundle b;
        b.setBundleSize(F.bundle.numStrands, F.bundle.fibersPerStrand.data(), F.bundle.samplesPerFiber.data(),
                        F.bundle.attributeFlags);
        b.attributeStorage = F.bundle.attributeStorage;
        b.resizeBuffers();
        DeformerProperties p;
        p.DeformerEnvelope = envelope;
        p.DeformerProfileBias = bias;
        DeformFlyAwaysFromGuides(b, xforms, runs, bindings, reinterpret_cast<const float(*)[3]>(guides.data()),
                                 F.strands.data(), p);
        return std::vector<float>(b.positions[0], b.positions[0] + 3 * b.numVertices);
    };
    const std::vector<float> before(F.bundle.positions[0], F.bundle.positions[0] + 3 * F.bundle.numVertices);
    // Guides at rest move nothing; nor does envelope 0.
    EXPECT_LT(MaxDifference(deform(rest, 1.0, 1.0), before), 1e-4);
    std::vector<float> shifted = rest;
    const float shift[3] = {0.0f, 0.3f, -0.2f};
    for (std::size_t i = 0; i < shifted.size(); ++i) shifted[i] += shift[i % 3];
    EXPECT_EQ(deform(shifted, 0.0, 1.0), before);
    // A translated guide moves each driven vertex by the weight of its place along the run; vertices
    // before the first point's parameter and runs of no guide stay.
    for (const double bias : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE(bias);
        const std::vector<float> after = deform(shifted, 0.8, bias);
        std::size_t checked = 0;
        std::vector<char> driven(F.bundle.numVertices, 0);
        for (const FlyAwayTopo& r : runs) {
            if (r.clumpId < 0 || bindings.guideFlyAways[r.clumpId] == FlyAwayGuideBindings::kUnbound) continue;
            const std::size_t s = r.fiberId & 0xff, f = r.fiberId >> 8;
            const std::size_t base = F.bundle.vertexOffsets[s] + f * F.bundle.samplesPerFiber[s];
            const double p0 = bindings.cvParams[bindings.guideOffsets[r.clumpId]];
            for (std::size_t j = r.begin; j < r.end; ++j) {
                driven[base + j] = 1;
                const double sj = double(j - r.begin) / double(r.end - 1 - r.begin);
                auto E = [](double y) { return y < 1 ? 1 + (y - 1) * (y - 1) * (y - 1) : 1.0; };
                const double w = j < std::ceil(p0) ? 0.0 : bias < 1 ? 0.8 * E(bias * sj) / E(bias) : 0.8 * E(bias * sj);
                for (int k = 0; k < 3; ++k)
                    ASSERT_NEAR(after[3 * (base + j) + k], before[3 * (base + j) + k] + w * shift[k], 2e-4)
                        << "vertex " << j << " of run " << r.begin << ".." << r.end;
                ++checked;
            }
        }
        EXPECT_GT(checked, 20u);
        for (std::size_t v = 0; v < F.bundle.numVertices; ++v)
            if (!driven[v]) {
                for (int k = 0; k < 3; ++k) ASSERT_EQ(after[3 * v + k], before[3 * v + k]);
            }
    }
}

TEST(BraidSetGuides, BindingNeedsTheReferenceAndGuidesReplaceTheWind) {
    {
        BraidSet loose;
        MakeBraid(loose, false);
        std::vector<float> points;
        std::vector<std::uint32_t> counts;
        loose.generateBraidFlyAwayGuides(points, counts, 0, 0.2f, 20);
        loose.bindFlyAwayGuides(points, counts, 0);
        EXPECT_EQ(loose.editFlyAwayGuides(0), nullptr);
        EXPECT_FALSE(loose.computeFlyAwayGuidesInRefPose(points, counts, 0));
    }
    BraidSet set;
    MakeBraid(set, true);
    std::vector<float> points;
    std::vector<std::uint32_t> counts;
    set.generateBraidFlyAwayGuides(points, counts, 0, 0.2f, 20);
    ASSERT_FALSE(counts.empty());
    // The current pose is the reference curve here (built against the reference strands, it agrees
    // with them to about 1e-4): the guides stay where they are.
    std::vector<float> inRef = points;
    EXPECT_TRUE(set.computeFlyAwayGuidesInRefPose(inRef, counts, 0));
    EXPECT_LT(MaxDifference(inRef, points), 1e-3);
    EXPECT_FALSE(set.computeFlyAwayGuidesInRefPose(inRef, counts, 5));
    // Fewer points than the counts ask for bind nothing.
    std::vector<float> tooFew(points.begin(), points.end() - 3);
    set.bindFlyAwayGuides(tooFew, counts, 0);
    ASSERT_NE(set.editFlyAwayGuides(0), nullptr);
    EXPECT_EQ(set.editFlyAwayGuides(0)->bindings.numGuides(), 0u);
    set.bindFlyAwayGuides(points, counts, 0);
    DeformerData* d = set.editFlyAwayGuides(0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->properties.DeformerEnvelope, 1.0);
    EXPECT_EQ(d->properties.DeformerProfileBias, 1.0);
    EXPECT_EQ(d->bindings.numGuides(), counts.size());
    EXPECT_FALSE(d->flyAways.empty());

    FibersGenerator g;
    FiberBundle still, bent, withWind;
    set.computeBraidFibers(still, g, 0, BraidSet::FibersWithoutDeformation);
    // Guides without points bend nothing; guides at their place bend nothing.
    set.computeBraidFibers(bent, g, 0, 0);
    EXPECT_EQ(bent.attributeStorage, still.attributeStorage);
    d->guidePoints = points;
    set.computeBraidFibers(bent, g, 0, 0);
    std::vector<float> a(still.positions[0], still.positions[0] + 3 * still.numVertices),
        b(bent.positions[0], bent.positions[0] + 3 * bent.numVertices);
    EXPECT_LT(MaxDifference(a, b), 1e-3);
    // Lifted guides lift the fly-aways; wind set up beside them changes nothing.
    for (std::size_t i = 1; i < d->guidePoints.size(); i += 3) d->guidePoints[i] += 0.5f;
    set.computeBraidFibers(bent, g, 0, 0);
    std::size_t lifted = 0;
    for (std::size_t v = 0; v < bent.numVertices; ++v) {
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(bent.positions[v][k]));
        if (bent.positions[v][1] > still.positions[v][1] + 0.05f) ++lifted;
    }
    EXPECT_GT(lifted, 10u);
    set.setupWindMotion(0);
    set.editWindMotion(0)->properties.WindSpeedMin = 5.0;
    set.computeBraidFibers(withWind, g, 0, 0);
    EXPECT_EQ(withWind.attributeStorage, bent.attributeStorage);
}

// Scratch that a thread of a deformation's team cannot allocate (a guide's rest frame, a run's
// bent copy) refuses the braid's fibers as the fibers' own scratch would: no bundle, and a line
// for the caller (the node, the procedurals, the exports) instead of an exception. The fibers
// alone are made under the same failure, their team being too small to start; with the memory
// back the fly-aways bend as before.
TEST(BraidSetGuides, AnAllocationFailingInADeformationsTeamRefusesTheBraidsFibers) {
    const mavotest::OmpThreads threads(4);
    for (const bool guides : {true, false}) {
        SCOPED_TRACE(guides ? "guides" : "wind");
        BraidSet set;
        MakeBraid(set, true, 100);
        if (guides) {
            std::vector<float> points;
            std::vector<std::uint32_t> counts;
            set.generateBraidFlyAwayGuides(points, counts, 0, 0.2f, 20);
            ASSERT_GT(counts.size(), 1u) << "enough guides for the team to share";
            set.bindFlyAwayGuides(points, counts, 0);
            DeformerData* d = set.editFlyAwayGuides(0);
            ASSERT_NE(d, nullptr);
            d->guidePoints = points;
            for (std::size_t i = 1; i < d->guidePoints.size(); i += 3) d->guidePoints[i] += 0.5f;
        } else {
            set.setupWindMotion(0);
            ASSERT_NE(set.editWindMotion(0), nullptr);
            ASSERT_GT(set.editWindMotion(0)->flyAways.size(), 1u) << "enough runs for the team to share";
        }
        FibersGenerator g;
        FiberBundle bent, still, failed;
        std::string refusal;
        ASSERT_TRUE(set.computeBraidFibers(bent, g, 0, 0, &refusal));
        ASSERT_TRUE(set.computeBraidFibers(still, g, 0, BraidSet::FibersWithoutDeformation, &refusal));
        ASSERT_NE(bent.attributeStorage, still.attributeStorage) << "the deformation moves the fly-aways";
        {
            const mavotest::TeamAllocationFailure failing;
            EXPECT_TRUE(set.computeBraidFibers(still, g, 0, BraidSet::FibersWithoutDeformation, &refusal));
            EXPECT_EQ(still.numVertices, bent.numVertices);
            EXPECT_FALSE(set.computeBraidFibers(failed, g, 0, 0, &refusal));
        }
        EXPECT_EQ(failed.numVertices, 0u);
        EXPECT_TRUE(g.lastAllocationFailed());
        EXPECT_EQ(refusal.rfind("braid 0: 100 fibers would take ", 0), 0u) << refusal;
        EXPECT_NE(refusal.find("an allocation failed while they were made; its fibers are left out"),
                  std::string::npos)
            << refusal;
        FiberBundle again;
        ASSERT_TRUE(set.computeBraidFibers(again, g, 0, 0, &refusal));
        EXPECT_EQ(again.attributeStorage, bent.attributeStorage);
    }
}

}  // namespace

namespace {

TEST(BraidSetGuides, GuidesAreTheSameOnOneThreadAndOnSixteen) {
    for (bool reference : {false}) {
        SCOPED_TRACE(reference ? "reference pose" : "current pose");
        BraidSet set;
        MakeBraid(set, reference);
        // Its 200 fibers are enough for a team of threads to share them out in runs.
        const int saved = omp_get_max_threads();
        std::vector<float> points[2];
        std::vector<std::uint32_t> counts[2];
        for (int t = 0; t < 2; ++t) {
            omp_set_num_threads(t == 0 ? 1 : 16);
            set.generateBraidFlyAwayGuides(points[t], counts[t], 0, 0.2f, 20);
        }
        omp_set_num_threads(saved);
        ASSERT_GT(counts[0].size(), 10u);
        EXPECT_EQ(counts[1], counts[0]);
        EXPECT_EQ(points[1], points[0]);
    }
}

}  // namespace
