// The braid procedural: the output bits of input bits, the staged update, render mode and primvar
// flags, and its outputs against the braid library called directly on the same braid set.
#include <core/BraidSet.h>
#include <core/FiberBundle.h>
#include <core/FibersGenerator.h>
#include <core/Strand.h>
#include <gtest/gtest.h>
#include <mavotest/AddressSpaceLimit.h>
#include <mavotest/Process.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <schema/BraidDebris.h>
#include <schema/BraidTokens.h>
#include <usd/BraidProcedural.h>
#include <usd/BraidProceduralOutputs.h>
#include <usd/Primvars.h>
#include <usdsim/DiagnosticCapture.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>

#include "BraidQueryTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
using braidtest::BraidStage;
using orvo::trelix::FiberBundle;
using orvo::trelix::FibersGenerator;
using orvo::trelix::usd::BraidProcedural;
using orvo::trelix::usd::IdentifyDirtyOutputFlags;
namespace tu = jentra::trelix::usd;
namespace ot = orvo::trelix::usd;

namespace {

TEST(BraidUpdateFlagsTest, OutputBitsOfEveryInputCombinationFollowThePerBitTable) {
    // What each input bit makes stale, in bit order 0x1 ... 0x400, without and with valid
    // reference curves.
    const std::uint32_t unlocked[11] = {0x7E0000, 0x7E0000, 0x7E0000, 0x7C0000, 0x7E0000, 0x600000,
                                        0x500000, 0x500000, 0x500000, 0,        0x800000};
    const std::uint32_t locked[11] = {0x7E0000, 0x7E0000, 0x540000, 0x540000, 0x7E0000, 0x600000,
                                      0x500000, 0x500000, 0x500000, 0,        0x800000};
    for (std::uint32_t i = 0; i < 2048; ++i) {
        std::uint32_t a = 0, b = 0;
        for (int k = 0; k < 11; ++k)
            if (i & (1u << k)) {
                a |= unlocked[k];
                b |= locked[k];
            }
        ASSERT_EQ(IdentifyDirtyOutputFlags(i, false), a) << i;
        ASSERT_EQ(IdentifyDirtyOutputFlags(i, true), b) << i;
        // Bits above the inputs are ignored.
        ASSERT_EQ(IdentifyDirtyOutputFlags(i | 0xFFFFF800u, true), b) << i;
    }
    EXPECT_EQ(IdentifyDirtyOutputFlags(0x8, false), 0x7C0000u);
    EXPECT_EQ(IdentifyDirtyOutputFlags(0x8, true), 0x540000u);
    EXPECT_EQ(IdentifyDirtyOutputFlags(0x200, false), 0u);
    EXPECT_EQ(IdentifyDirtyOutputFlags(0x1000, true), 0u);
}

/// A braid prim of `counts` curves along y with few fibers, so its evaluation stays quick.
struct SmallBraids : BraidStage {
    explicit SmallBraids(const std::vector<int>& counts = {6, 7}, int fibers = 40) {
        setCurves(counts);
        set(tu::Tokens->braidPropertiesNumFibers, SdfValueTypeNames->Int, fibers);
    }
};

constexpr std::uint32_t kStages = 0x1F800;
constexpr std::uint32_t kInputsCallersClear = 0x5FF;  // every input bit but InputRenderMode

TEST(BraidProceduralTest, TheFirstUpdateRunsEveryStageAndASecondAtTheSameTimeRunsNone) {
    SmallBraids s;
    TfErrorMark mark;
    BraidProcedural p(s.curves, 2, 0);
    EXPECT_EQ(p.dirtyFlags, 0xFFFFFFFFu);
    EXPECT_TRUE(std::isnan(p.lastTime));
    ASSERT_TRUE(p.update(UsdTimeCode::Default()));
    EXPECT_TRUE(std::isnan(p.lastTime));
    EXPECT_TRUE(mark.IsClean()) << "the default time's value is never asked for";
    EXPECT_EQ(p.braidSet.getNumBraids(), 2u);
    ASSERT_NE(p.braidSet.getBraid(0), nullptr);
    EXPECT_FALSE(p.braidSet.getBraid(0)->finalStrands.empty());
    EXPECT_EQ(p.dirtyFlags & (kStages | kInputsCallersClear), 0u);
    // InputRenderMode and the bits no stage serves stay.
    EXPECT_EQ(p.dirtyFlags & 0xFF000200u, 0xFF000200u);
    EXPECT_EQ(p.dirtyFlags & 0x7E0000u, 0x7E0000u);

    // A second update at the same time runs nothing: a value changed behind its back stays.
    auto& first = static_cast<orvo::trelix::SingleBraidData&>(*p.braidSet.editBraidData(0));
    first.fiberProperties.NumFibers = 7;
    const std::uint32_t before = p.dirtyFlags;
    p.update(UsdTimeCode::Default());
    EXPECT_EQ(p.dirtyFlags, before);
    EXPECT_EQ(p.braidSet.getBraid(0)->fiberProperties.NumFibers, 7);
    // Marked dirty, the braid properties are read again and the strands rebuilt.
    p.dirtyFlags = ot::InputBraidProperties;
    p.update(UsdTimeCode::Default());
    EXPECT_EQ(p.braidSet.getBraid(0)->fiberProperties.NumFibers, 40);
    EXPECT_EQ(p.dirtyFlags & 0x1E0000u, 0x1E0000u) << "hull and fiber outputs";
    EXPECT_EQ(p.dirtyFlags & kStages, 0u);
}

TEST(BraidProceduralTest, ATopologyChangeRereadsEverythingThatHangsOnIt) {
    SmallBraids s;
    BraidProcedural p(s.curves, 2, 0);
    p.update(UsdTimeCode::Default());
    s.setCurves({6, 6, 6});
    // Only the topology is marked; properties, points and samples follow in the same update.
    p.dirtyFlags = ot::InputCurvesTopology;
    p.update(UsdTimeCode::Default());
    ASSERT_EQ(p.braidSet.getNumBraids(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_NE(p.braidSet.getBraid(i), nullptr);
        EXPECT_EQ(p.braidSet.getBraid(i)->fiberProperties.NumFibers, 40);
        EXPECT_EQ(p.braidSet.getBraid(i)->curve.cvs.size(), 24u);
        EXPECT_FALSE(p.braidSet.getBraid(i)->finalStrands.empty());
    }
    EXPECT_EQ(p.dirtyFlags & (kStages | kInputsCallersClear), 0u);

    // Debris marked dirty without debris prims: cleared, and nothing is placed.
    p.dirtyFlags = ot::InputDebrisProperties;
    p.update(UsdTimeCode::Default());
    EXPECT_EQ(p.dirtyFlags, 0u);
}

TEST(BraidProceduralTest, ANewTimeRerunsWhatVariesAndOnlyThat) {
    SmallBraids s;
    VtArray<GfVec3f> moved;
    s.curves.GetPointsAttr().Get(&moved);
    for (GfVec3f& q : moved) q[0] += 1.0f;
    s.curves.GetPointsAttr().Set(moved, UsdTimeCode(2.0));
    s.curves.GetPointsAttr().Set(moved, UsdTimeCode(1.0));
    BraidProcedural p(s.curves, 2, 0);
    EXPECT_EQ(p.detectTimeVaryingProperties(), ot::InputCurvesPoints | 0x7E0000u);
    EXPECT_EQ(p.updateTimeVaryingProperties(), ot::InputCurvesPoints | 0x7E0000u);
    p.update(UsdTimeCode(1.0));
    EXPECT_EQ(p.lastTime, 1.0);
    p.updateOutputFibersAndDebris(true);
    p.updateOutputHullMeshes();
    p.dirtyFlags = 0;
    p.update(UsdTimeCode(1.0));
    EXPECT_EQ(p.dirtyFlags, 0u);
    // Frames 100000 and 100000.004 are different times.
    p.update(UsdTimeCode(100000.0));
    p.dirtyFlags = 0;
    p.update(UsdTimeCode(100000.004));
    EXPECT_EQ(p.lastTime, 100000.004);
    EXPECT_EQ(p.dirtyFlags & 0x7E0000u, 0x7E0000u);
    EXPECT_EQ(p.dirtyFlags & (kStages | kInputsCallersClear), 0u);

    std::vector<double> times;
    p.getCurveTimeSamples(times, GfInterval(0.0, 5.0));
    EXPECT_EQ(times, (std::vector<double>{1.0, 2.0}));
    p.getXformTimeSamples(times, GfInterval(0.0, 5.0));
    EXPECT_TRUE(times.empty());
}

TEST(BraidProceduralTest, EachInputBitRunsItsStagesInOrderAndLeavesTheirOutputBits) {
    // One input bit marked after a full update: the stages it reaches run in their fixed order
    // within the same update (a stage that a later one sets would stay pending otherwise), every
    // stage bit is cleared, and what is left are the outputs of the stages that ran. Worked by hand
    // from the stages: topology rereads properties, reference curves, points and samples; points
    // move the strands, which without reference curves also rebuild them; samples repose them; a
    // rebuild or an unlocked repose binds the deformer and places debris again, whose stages then
    // mark the debris outputs and apply the pose; wind and the deformer's own bits move fibers and
    // debris only.
    struct Row {
        std::uint32_t input, unlocked, locked;
    };
    const Row rows[] = {
        {ot::InputBraidProperties, 0x7E0000, 0x7E0000}, {ot::InputRefCurves, 0x7E0000, 0x7E0000},
        {ot::InputCurvesPoints, 0x7E0000, 0x540000},    {ot::InputCurvesSamples, 0x7C0000, 0x540000},
        {ot::InputCurvesTopology, 0x7E0000, 0x7E0000},  {ot::InputDebrisProperties, 0x600000, 0x600000},
        {ot::InputDeformerPose, 0x500000, 0x500000},    {ot::InputDeformerBindPose, 0x500000, 0x500000},
        {ot::InputWindMotion, 0x500000, 0x500000},      {ot::InputRenderMode, 0, 0},
        {ot::InputWorldXform, 0x800000, 0x800000},
    };
    for (const bool withRefCurves : {false, true}) {
        SmallBraids s;
        UsdGeomMesh::Define(s.stage, SdfPath("/Rock"));
        tu::BraidDebris d = tu::BraidDebris::Define(s.stage, SdfPath("/Debris"));
        d.CreatePrototypesRel().AddTarget(SdfPath("/Rock"));
        s.curves.CreateDebrisNodesRel().AddTarget(SdfPath("/Debris"));
        if (withRefCurves) {
            // The braids' own curves as their reference curves, whose knots leave out the
            // first and last of each curve's.
            const tu::TokensType& tk = *tu::Tokens;
            VtArray<GfVec3f> cvs;
            VtArray<double> knots;
            VtArray<int> counts;
            s.curves.GetPointsAttr().Get(&cvs);
            s.curves.GetCurveVertexCountsAttr().Get(&counts);
            for (const int c : counts) {
                const std::vector<double> full = braidtest::clampedKnots(c);
                for (std::size_t k = 1; k + 1 < full.size(); ++k) knots.push_back(full[k]);
            }
            s.set(tk.refCurveCVs, SdfValueTypeNames->Point3fArray, cvs);
            s.set(tk.refCurveVertexCounts, SdfValueTypeNames->IntArray, counts);
            s.set(tk.refCurveKnots, SdfValueTypeNames->DoubleArray, knots);
        }
        BraidProcedural p(s.curves, 2, 0);
        p.update(UsdTimeCode::Default());
        ASSERT_EQ(p.braidSet.lockTopology, withRefCurves);
        for (const Row& r : rows) {
            SCOPED_TRACE(::testing::Message() << "input 0x" << std::hex << r.input << (withRefCurves ? " locked" : ""));
            p.dirtyFlags = r.input;
            ASSERT_TRUE(p.update(UsdTimeCode::Default()));
            const std::uint32_t outputs = withRefCurves ? r.locked : r.unlocked;
            // InputRenderMode is served by no stage and stays.
            EXPECT_EQ(p.dirtyFlags, outputs | (r.input & ot::InputRenderMode));
            // The rule the adapter uses for a property change agrees with the stages.
            EXPECT_EQ(p.identifyDirtyOutputFlags(r.input), outputs);
        }
        // Without a debris prim, debris settings reach nothing.
        if (!withRefCurves) {
            s.curves.GetDebrisNodesRel().ClearTargets(true);
            BraidProcedural q(s.curves, 2, 0);
            q.update(UsdTimeCode::Default());
            q.dirtyFlags = ot::InputDebrisProperties;
            q.update(UsdTimeCode::Default());
            EXPECT_EQ(q.dirtyFlags, 0u);
        }
    }
}

TEST(BraidProceduralTest, RenderModeAndPrimvarFlagsAreFixedAtConstruction) {
    const tu::TokensType& tk = *tu::Tokens;
    struct Case {
        unsigned argument;
        const TfToken* token;  // null: no attribute
        unsigned mode;
    };
    const Case cases[] = {
        {3, nullptr, 1}, {3, &tk.renderModeFibers, 2}, {7, &tk.renderModeStrands, 1},
        {3, &tk.renderModeDisabled, 0}, {3, &tk.prototypes, 0}, {0, &tk.renderModeFibers, 0},
        {1, &tk.renderModeFibers, 1}, {2, nullptr, 2},
    };
    for (const Case& c : cases) {
        SmallBraids s;
        if (c.token) s.set(tk.renderMode, SdfValueTypeNames->Token, *c.token);
        BraidProcedural p(s.curves, c.argument, 0);
        EXPECT_EQ(unsigned(p.renderMode), c.mode) << c.argument << " " << (c.token ? c.token->GetText() : "-");
    }
    SmallBraids s;
    s.set(TfToken("trelixForcePrimvars"), SdfValueTypeNames->String, std::string("id"));
    BraidProcedural p(s.curves, 2, 0xC0000041u);
    EXPECT_EQ(unsigned(p.primvarFlags), 0x49u) << "bits above 29 dropped, the forced id added";
}

/// The curves of one bundle as the test reads them: each run of >= 4 vertices with a non-zero
/// tangent, with the extrapolated ends.
void expectedCurves(const FiberBundle& b, std::vector<GfVec3f>& points, std::vector<int>& counts) {
    for (std::size_t s = 0; s < b.numStrands; ++s)
        for (std::size_t f = 0; f < b.fibersPerStrand[s]; ++f) {
            const std::size_t base = b.vertexOffsets[s] + f * b.samplesPerFiber[s];
            std::vector<GfVec3f> run;
            auto flush = [&] {
                if (run.size() >= 4) {
                    points.push_back(2.0f * run[0] - run[1]);
                    points.insert(points.end(), run.begin(), run.end());
                    points.push_back(2.0f * run.back() - run[run.size() - 2]);
                    counts.push_back(int(run.size() + 2));
                }
                run.clear();
            };
            for (std::size_t k = 0; k < b.samplesPerFiber[s]; ++k) {
                const float* t = b.tangents[base + k];
                if (t[0] == 0 && t[1] == 0 && t[2] == 0) {
                    flush();
                    continue;
                }
                const float* q = b.positions[base + k];
                run.push_back(GfVec3f(q[0], q[1], q[2]));
            }
            flush();
        }
}

TEST(BraidProceduralTest, FibersEqualTheBraidLibrarysOwnOnTheSameBraidSet) {
    SmallBraids s({6, 7, 5});
    BraidProcedural p(s.curves, 2, ot::PrimvarId | ot::PrimvarHairLength | ot::PrimvarRefPose | ot::PrimvarNormals);
    p.update(UsdTimeCode::Default());
    p.updateOutputFibersAndDebris(true);
    EXPECT_EQ(p.dirtyFlags & 0x780000u, 0u);

    std::vector<GfVec3f> points;
    std::vector<int> counts;
    FibersGenerator g;
    FiberBundle bundle;
    for (std::size_t i = 0; i < p.braidSet.getNumBraids(); ++i) {
        p.braidSet.computeBraidFibers(bundle, g, i, 0);
        expectedCurves(bundle, points, counts);
    }
    ASSERT_GT(counts.size(), 20u);
    ASSERT_EQ(std::vector<int>(p.vertexCounts.begin(), p.vertexCounts.end()), counts);
    ASSERT_EQ(p.points.size(), points.size());
    for (std::size_t k = 0; k < points.size(); ++k) ASSERT_EQ(p.points[k], points[k]) << k;
    EXPECT_EQ(p.widths.size(), points.size());
    EXPECT_EQ(p.normals.size(), points.size());
    for (std::size_t k = 0; k < p.normals.size(); ++k) ASSERT_TRUE(std::isfinite(p.normals[k][0])) << k;
    // Without a locked reference the reference pass has no strands to grow on: pref stays empty.
    EXPECT_EQ(p.fiberIds.size(), counts.size());
    EXPECT_EQ(p.fiberIds[counts.size() - 1], int(counts.size() - 1));
    EXPECT_EQ(p.fiberLengths.size(), counts.size());
    EXPECT_GT(p.fiberLengths[0], 0.0f);

    // A points-only rebuild keeps the counts, widths and ids and rebuilds the points in place.
    const VtArray<int> keptCounts = p.vertexCounts;
    const VtArray<float> keptWidths = p.widths;
    p.dirtyFlags = ot::OutputFiberPoints;
    p.updateOutputFibersAndDebris(true);
    EXPECT_TRUE(p.vertexCounts.IsIdentical(keptCounts));
    EXPECT_TRUE(p.widths.IsIdentical(keptWidths));
    EXPECT_EQ(p.points.size(), points.size());
    // Nothing dirty: nothing happens.
    p.points.clear();
    p.updateOutputFibersAndDebris(true);
    EXPECT_TRUE(p.points.empty());
}

/// A bundle of one strand block of fibers of `n` vertices: vertex k at (k, 0, 0), tangent +X
/// unless listed in `hidden`, width 10 - k.
void lineBundle(FiberBundle& b, std::size_t fibers, std::size_t n, const std::vector<std::size_t>& hidden) {
    b.setBundleSize(1, &fibers, &n, FiberBundle::AttrPositions | FiberBundle::AttrTangents | FiberBundle::AttrWidths);
    for (std::size_t f = 0; f < fibers; ++f)
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t v = f * n + k;
            b.positions[v][0] = float(k);
            b.positions[v][1] = float(f);
            b.positions[v][2] = 0;
            const bool h = std::find(hidden.begin(), hidden.end(), k) != hidden.end();
            b.tangents[v][0] = h ? 0.0f : 1.0f;
            b.tangents[v][1] = b.tangents[v][2] = 0;
            b.widths[v] = 10.0f - float(k);
        }
}

// Fibers, samples or hull work past what a braid may take: the procedural refuses each braid of the
// prim with a warning naming it, its count and the bytes or the work, emits no fibers for it and
// keeps working; the next edit of the same prim back to ordinary values brings the fibers back on
// the same procedural. Each edit marks the procedural's braid properties dirty, as the imaging
// adapter does on a change of a braid property.
TEST(BraidProceduralTest, BraidsPastTheMemoryBoundEmitNoFibersAndSaySo) {
    struct Case {
        const char* what;
        std::function<void(BraidStage&)> set, back;
        const char* warning;
        const char* measure;
    };
    // The rate and its cap are read from prims of schema version 2 on.
    const auto sampled = [](BraidStage& s, double rate, int cap) {
        s.curves.GetBraidSchemaVersionAttr().Set(2);
        s.set(tu::Tokens->braidPropertiesSamplingRate, SdfValueTypeNames->Double, rate);
        s.set(tu::Tokens->braidPropertiesMaxNumSamples, SdfValueTypeNames->Int, cap);
    };
    const Case cases[] = {
        {"fibers",
         [](BraidStage& s) { s.set(tu::Tokens->braidPropertiesNumFibers, SdfValueTypeNames->Int, 2000000000); },
         [](BraidStage& s) { s.set(tu::Tokens->braidPropertiesNumFibers, SdfValueTypeNames->Int, 40); },
         "braid 1: 2000000000 fibers would take", "bytes"},
        {"samples", [&](BraidStage& s) { sampled(s, 1e9, 2000000000); },
         [&](BraidStage& s) { sampled(s, 4.0, 5000); }, "braid 1: 2000000000 samples would take", "bytes"},
        // The smoothness is held at its most, 20: the work comes from the samples it smooths.
        {"smoothing",
         [&](BraidStage& s) {
             sampled(s, 1e4, 100000);
             s.set(tu::Tokens->braidPropertiesStrandsSmoothness, SdfValueTypeNames->Double, 1e12);
         },
         [&](BraidStage& s) {
             sampled(s, 4.0, 5000);
             s.set(tu::Tokens->braidPropertiesStrandsSmoothness, SdfValueTypeNames->Double, 1.0);
         },
         "braid 1: hulls of ", " ns of one core"},
        {"ray reach",
         [&](BraidStage& s) {
             sampled(s, 1e4, 5000);
             s.set(tu::Tokens->braidPropertiesFlyAwayLoopOffset, SdfValueTypeNames->Double, 1e6);
         },
         [&](BraidStage& s) {
             sampled(s, 4.0, 5000);
             s.set(tu::Tokens->braidPropertiesFlyAwayLoopOffset, SdfValueTypeNames->Double, 2.0);
         },
         "braid 1: hulls of ", " ray-segment meetings"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SmallBraids s;
        BraidProcedural p(s.curves, 2, ot::PrimvarRefPose | ot::PrimvarColors);
        ASSERT_TRUE(p.update(UsdTimeCode::Default()));
        ASSERT_TRUE(p.updateOutputFibersAndDebris(true));
        const std::size_t fibers = p.vertexCounts.size();
        ASSERT_GT(fibers, 0u);

        c.set(s);
        p.dirtyFlags |= ot::InputBraidProperties;
        usdsim::DiagnosticCapture capture;
        ASSERT_TRUE(p.update(UsdTimeCode::Default()));
        ASSERT_TRUE(p.updateOutputFibersAndDebris(true));
        EXPECT_TRUE(p.vertexCounts.empty());
        EXPECT_TRUE(p.points.empty());
        bool named = false;
        for (const std::string& w : capture.Warnings())
            named = named || (w.find(c.warning) != std::string::npos && w.find(c.measure) != std::string::npos);
        EXPECT_TRUE(named) << "the warning names the braid, its count and the bytes or the work";

        c.back(s);
        p.dirtyFlags |= ot::InputBraidProperties;
        ASSERT_TRUE(p.update(UsdTimeCode::Default()));
        ASSERT_TRUE(p.updateOutputFibersAndDebris(true));
        EXPECT_EQ(p.vertexCounts.size(), fibers) << "the edit back brings the fibers back";
    }
}

// The fiber outputs grow braid after braid: they are weighed together, before any fiber is made,
// against what the process may still take. Under an address-space limit with room for one braid's
// update and outputs, not two, the first braid's fibers are emitted and the second is left out
// with a warning naming the prim, the braid, its attributes and the bytes.
TEST(BraidProceduralTest, TheFiberOutputsOfEveryBraidAreWeighedTogether) {
    SmallBraids s({6, 6}, 60000);
    std::uint64_t peak = 0, vertices = 0;
    {
        BraidProcedural probe(s.curves, 2, 0);
        ASSERT_TRUE(probe.update(UsdTimeCode::Default()));
        FibersGenerator g;
        const FibersGenerator::Estimate one = probe.braidSet.estimateBraidFibers(g, 0, 0);
        peak = one.peakBytes();
        vertices = one.vertices;
    }
    // Points and widths: 16 bytes a fiber vertex, each braid's beside the last.
    ASSERT_GT(vertices * 16, std::uint64_t(20) << 20);
    // The curves of the first braid alone.
    std::size_t first = 0;
    {
        SmallBraids alone({6}, 60000);
        BraidProcedural q(alone.curves, 2, 0);
        ASSERT_TRUE(q.update(UsdTimeCode::Default()));
        ASSERT_TRUE(q.updateOutputFibersAndDebris(true));
        first = q.vertexCounts.size();
    }
    ASSERT_GT(first, 0u);
    const auto child = [&] {
        BraidProcedural p(s.curves, 2, 0);
        if (!p.update(UsdTimeCode::Default())) std::_Exit(3);
        // Room for one braid's update and its outputs and half as much again, not for both braids'.
        if (!mavotest::limitAddressSpace(peak + vertices * 24)) std::_Exit(4);
        usdsim::DiagnosticCapture capture;
        if (!p.updateOutputFibersAndDebris(true)) std::_Exit(5);
        if (p.vertexCounts.size() != first) std::_Exit(6);
        bool named = false;
        for (const std::string& w : capture.Warnings())
            named = named || (w.find("braid 1: 60000 fibers would take") != std::string::npos &&
                              w.find("for the export's braids together") != std::string::npos &&
                              w.find(s.curves.GetPath().GetString()) != std::string::npos);
        if (!named) {
            for (const std::string& w : capture.Warnings()) std::fprintf(stderr, "%s\n", w.c_str());
            std::_Exit(7);
        }
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

TEST(BraidProceduralTest, APrimEvaluatesToTheFibersAndHullsOfABraidSetBuiltByHand) {
    // The braid set filled by hand from the values the prim holds, not through the queries: curve j
    // of CV counts 6, 7 and 5 with CV k at (j, k, k/2) of weight 1, its clamped knots without the
    // first and last, 40 fibers, every other property a new braid's. The library's fibers of that
    // set, cut into runs of visible vertices and extrapolated by one point at each end, are the
    // procedural's curves, and its hulls the procedural's mesh.
    const std::vector<int> counts{6, 7, 5};
    SmallBraids s(counts);
    orvo::trelix::BraidSet set;
    for (std::size_t j = 0; j < counts.size(); ++j) {
        orvo::trelix::InputBraidData* d = set.editBraidData(j);
        for (int k = 0; k < counts[j]; ++k)
            d->curve.cvs.insert(d->curve.cvs.end(), {double(j), double(k), 0.5 * double(k), 1.0});
        const std::vector<double> full = braidtest::clampedKnots(counts[j]);
        d->curve.knots.assign(full.begin() + 1, full.end() - 1);
        d->fiberProperties.NumFibers = 40;
    }
    set.updateAllEmptyBraidStrands(true, true);

    BraidProcedural p(s.curves, 2, 0);
    p.update(UsdTimeCode::Default());
    p.updateOutputFibersAndDebris(true);
    std::vector<GfVec3f> points;
    std::vector<int> curveCounts;
    FibersGenerator g;
    FiberBundle bundle;
    for (std::size_t i = 0; i < set.getNumBraids(); ++i) {
        set.computeBraidFibers(bundle, g, i, 0);
        expectedCurves(bundle, points, curveCounts);
    }
    ASSERT_GT(curveCounts.size(), 30u);
    ASSERT_EQ(std::vector<int>(p.vertexCounts.begin(), p.vertexCounts.end()), curveCounts);
    ASSERT_EQ(p.points.size(), points.size());
    for (std::size_t k = 0; k < points.size(); ++k) ASSERT_EQ(p.points[k], points[k]) << k;

    BraidProcedural h(s.curves, 1, 0);
    h.update(UsdTimeCode::Default());
    h.updateOutputHullMeshes();
    std::vector<const orvo::trelix::Strand*> all;
    for (std::size_t b = 0; b < set.getNumBraids(); ++b)
        for (const auto& st : set.getBraid(b)->finalStrands) all.push_back(st.get());
    ASSERT_FALSE(all.empty());
    const std::size_t P = orvo::trelix::ComputeStrandsHullNumPoints(all.data(), all.size(), nullptr);
    const std::size_t I =
        orvo::trelix::ComputeStrandsHullNumIndices(orvo::trelix::FaceQuads, all.data(), all.size(), nullptr);
    std::vector<float> hull(3 * P), normals(3 * P);
    std::vector<std::uint32_t> indices(I);
    orvo::trelix::ComputeStrandsHullMeshes(reinterpret_cast<float(*)[3]>(hull.data()),
                                           reinterpret_cast<float(*)[3]>(normals.data()), nullptr, indices.data(),
                                           orvo::trelix::FaceQuads, all.data(), all.size(), nullptr, false);
    ASSERT_GT(P, 0u);
    ASSERT_EQ(h.points.size(), P);
    ASSERT_EQ(h.faceVertexIndices.size(), I);
    for (std::size_t k = 0; k < P; ++k)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(h.points[k][c], hull[3 * k + c]) << k;
    for (std::size_t k = 0; k < I; ++k) ASSERT_EQ(h.faceVertexIndices[k], int(indices[k])) << k;
}

TEST(BraidFiberCurvesTest, RunsOfFourOrMoreVisibleVerticesBecomeCurves) {
    struct Case {
        const char* what;
        std::vector<std::size_t> hidden;
        std::vector<int> counts, extrapolated;
    };
    const Case cases[] = {
        {"all visible", {}, {10}, {12}},
        {"hidden at 4", {4}, {4, 5}, {6, 7}},
        {"hidden at 3", {3}, {6}, {8}},
        {"all hidden", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}, {}},
    };
    for (const Case& c : cases) {
        FiberBundle b;
        lineBundle(b, 1, 10, c.hidden);
        VtArray<int> counts, more;
        VtArray<GfVec3f> points;
        ot::detail::PushFibersToBasisCurvesPrim<false>(&points, nullptr, &counts, nullptr, nullptr, nullptr, b);
        EXPECT_EQ(std::vector<int>(counts.begin(), counts.end()), c.counts) << c.what;
        int sum = 0;
        for (int n : c.counts) sum += n;
        EXPECT_EQ(points.size(), std::size_t(sum)) << c.what;
        // Appending keeps what the arrays held.
        more.push_back(99);
        ot::detail::PushFibersToBasisCurvesPrim<true>(nullptr, nullptr, &more, nullptr, nullptr, nullptr, b);
        std::vector<int> expected{99};
        expected.insert(expected.end(), c.extrapolated.begin(), c.extrapolated.end());
        EXPECT_EQ(std::vector<int>(more.begin(), more.end()), expected) << c.what;
    }
}

TEST(BraidFiberCurvesTest, ExtrapolatedEndsContinueTheFirstAndLastSegments) {
    FiberBundle b;
    lineBundle(b, 1, 4, {});
    for (int k = 0; k < 4; ++k) b.widths[k] = float(k + 1);
    VtArray<GfVec3f> points;
    VtArray<float> widths;
    VtArray<int> counts;
    ot::detail::PushFibersToBasisCurvesPrim<true>(&points, &widths, &counts, nullptr, nullptr, nullptr, b);
    EXPECT_EQ(counts, VtArray<int>{6});
    EXPECT_EQ(points, (VtArray<GfVec3f>{GfVec3f(-1, 0, 0), GfVec3f(0, 0, 0), GfVec3f(1, 0, 0), GfVec3f(2, 0, 0),
                                        GfVec3f(3, 0, 0), GfVec3f(4, 0, 0)}));
    EXPECT_EQ(widths, (VtArray<float>{0, 1, 2, 3, 4, 5}));
    // A taper is continued, not clamped.
    const float taper[4] = {0.3f, 0.2f, 0.1f, 0.0f};
    for (int k = 0; k < 4; ++k) b.widths[k] = taper[k];
    widths.clear();
    ot::detail::PushFibersToBasisCurvesPrim<true>(nullptr, &widths, nullptr, nullptr, nullptr, nullptr, b);
    ASSERT_EQ(widths.size(), 6u);
    EXPECT_FLOAT_EQ(widths[0], 0.4f);
    EXPECT_FLOAT_EQ(widths[5], -0.1f);
}

TEST(BraidFiberCurvesTest, DensitiesAndTheirGradientsFollowTheCurvesCutWithTheirEnds) {
    // One fiber along X whose vertex k has density k: the density grows by 1 per unit along X.
    FiberBundle b;
    const std::size_t fibers = 1, n = 8;
    b.setBundleSize(1, &fibers, &n, 31);
    for (std::size_t k = 0; k < n; ++k) {
        for (int c = 0; c < 3; ++c) b.positions[k][c] = c == 0 ? float(k) : 0.0f;
        b.tangents[k][0] = k == 3 ? 0.0f : 1.0f;
        b.tangents[k][1] = b.tangents[k][2] = 0;
        b.widths[k] = 1;
        b.densities[k] = float(k);
        // Whatever normals the bundle carries play no part in the gradient.
        b.normals[k][0] = 0, b.normals[k][1] = 1, b.normals[k][2] = float(k);
    }
    VtArray<float> densities{7.0f};
    VtArray<GfVec3f> gradients;
    ot::detail::PushFibersToBasisCurvesPrim<true>(nullptr, nullptr, nullptr, &densities, &gradients, nullptr, b);
    // Vertex 3 is hidden: [0, 3) is dropped, [4, 8) is one curve with its two ends; vertex 4 has
    // only its successor to compare with.
    EXPECT_EQ(densities, (VtArray<float>{7, 3, 4, 5, 6, 7, 8}));
    ASSERT_EQ(gradients.size(), 6u);
    for (std::size_t i = 0; i < gradients.size(); ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(gradients[i][c], c == 0 ? 1.0f : 0.0f, 1e-5f) << i << " " << c;
    // A bundle without them leaves both arrays alone.
    FiberBundle plain;
    lineBundle(plain, 1, 6, {});
    ot::detail::PushFibersToBasisCurvesPrim<true>(nullptr, nullptr, nullptr, &densities, &gradients, nullptr, plain);
    EXPECT_EQ(densities.size(), 7u);
    EXPECT_EQ(gradients.size(), 6u);
}

TEST(BraidFiberCurvesTest, ALinearDensityAcrossAndAlongTheFibersHasItsOwnSlopeAsGradient) {
    // Two strands of 5 x 5 fibers along X on grids in the YZ plane (the second shifted and finer,
    // one corner fiber hidden), each with densities from one linear field: the gradient at
    // every visible vertex is that field's slope, not a unit vector or a normal.
    struct Field {
        GfVec3f slope;
        float spacing, offset;
    };
    const std::vector<Field> fields{{GfVec3f(0.5f, 2.0f, -3.0f), 0.2f, 0.0f}, {GfVec3f(-1.0f, 0.0f, 4.0f), 0.05f, 3.0f}};
    FiberBundle b;
    const std::size_t fibers[2] = {25, 25}, n[2] = {6, 6};
    b.setBundleSize(2, fibers, n, 31);
    for (std::size_t s = 0; s < 2; ++s)
        for (std::size_t j = 0; j < 25; ++j)
            for (std::size_t k = 0; k < 6; ++k) {
                const std::size_t v = b.vertexOffsets[s] + j * 6 + k;
                const GfVec3f p(0.3f * float(k), fields[s].offset + fields[s].spacing * float(j % 5),
                                fields[s].spacing * float(j / 5));
                for (int c = 0; c < 3; ++c) b.positions[v][c] = p[c];
                b.tangents[v][0] = s == 1 && j == 0 ? 0.0f : 1.0f;
                b.tangents[v][1] = b.tangents[v][2] = 0;
                b.widths[v] = 1;
                b.densities[v] = 1.0f + fields[s].slope * p;
                b.normals[v][0] = b.normals[v][1] = b.normals[v][2] = 0;
            }
    std::vector<GfVec3f> gradients;
    ot::detail::ComputeDensityGradients(b, gradients);
    ASSERT_EQ(gradients.size(), b.numVertices);
    for (std::size_t s = 0; s < 2; ++s)
        for (std::size_t j = 0; j < 25; ++j)
            for (std::size_t k = 0; k < 6; ++k) {
                const std::size_t v = b.vertexOffsets[s] + j * 6 + k;
                const GfVec3f want = s == 1 && j == 0 ? GfVec3f(0.0f) : fields[s].slope;
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(gradients[v][c], want[c], 1e-3f * (1.0f + std::fabs(want[c])))
                        << "strand " << s << " fiber " << j << " vertex " << k << " axis " << c;
            }
}

TEST(BraidFiberColoursTest, EachBraidsDensitiesRunFromOrangeToBrown) {
    VtArray<GfVec3f> colors;
    auto expectColour = [&](std::size_t i, const GfVec3f& want) {
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(colors[i][c], want[c]) << i << " " << c;
    };
    const GfVec3f lowest(1, 0.5f, 0.2f), highest(0.5f, 0.2f, 0);
    ot::detail::AppendDensityColors(colors, VtArray<float>{0.0f, 0.5f, 1.0f});
    ASSERT_EQ(colors.size(), 3u);
    expectColour(0, lowest);
    expectColour(1, GfVec3f(0.75f, 0.35f, 0.1f));
    expectColour(2, highest);
    // A second braid is scaled by its own densities; one value throughout is all the lowest
    // colour; a braid without values adds nothing.
    ot::detail::AppendDensityColors(colors, VtArray<float>{2.0f, 6.0f});
    ot::detail::AppendDensityColors(colors, VtArray<float>{0.3f, 0.3f});
    ot::detail::AppendDensityColors(colors, VtArray<float>{});
    ASSERT_EQ(colors.size(), 7u);
    expectColour(3, lowest);
    expectColour(4, highest);
    expectColour(5, lowest);
    expectColour(6, lowest);
}

TEST(BraidProceduralTest, LocalDensitiesAreTheBraidLibrarysAndTheirGradientsArePushedBraidAfterBraid) {
    SmallBraids s({6, 7, 5});
    BraidProcedural p(s.curves, 2, ot::PrimvarLocalDensity | ot::PrimvarLocalDensityGrad);
    p.update(UsdTimeCode::Default());
    p.updateOutputFibersAndDebris(true);
    VtArray<float> densities;
    VtArray<GfVec3f> gradients, points;
    FibersGenerator g;
    g.setDensitiesEnabled(true);
    FiberBundle bundle;
    for (std::size_t i = 0; i < p.braidSet.getNumBraids(); ++i) {
        p.braidSet.computeBraidFibers(bundle, g, i, 0);
        ASSERT_EQ(bundle.attributeFlags, 31u);
        ot::detail::PushFibersToBasisCurvesPrim<true>(&points, nullptr, nullptr, &densities, &gradients, nullptr,
                                                      bundle);
    }
    ASSERT_GT(densities.size(), 100u);
    EXPECT_EQ(p.points, points);
    EXPECT_EQ(p.localDensity, densities);
    EXPECT_EQ(p.localDensityGradient, gradients);
    double sum = 0;
    for (float d : p.localDensity) sum += d;
    EXPECT_GT(sum / p.localDensity.size(), 0.1) << "densities about the strands' mean of 0.25";
    // Without the reference strands there is no reference pose to colour from.
    EXPECT_TRUE(p.colors.empty());
}

TEST(BraidProceduralTest, ColoursComeFromEachBraidsReferencePoseDensities) {
    // The reference curves are the curves themselves, so the reference pose has fibers.
    SmallBraids s({6, 7});
    const tu::TokensType& tk = *tu::Tokens;
    VtArray<GfVec3f> cvs;
    VtArray<int> counts;
    s.curves.GetPointsAttr().Get(&cvs);
    s.curves.GetCurveVertexCountsAttr().Get(&counts);
    VtArray<double> knots;
    for (int n : counts)
        for (int k = 0; k < n + 2; ++k) knots.push_back(double(knots.size()));
    s.set(tk.refCurveCVs, SdfValueTypeNames->Point3fArray, cvs);
    s.set(tk.refCurveVertexCounts, SdfValueTypeNames->IntArray, counts);
    s.set(tk.refCurveKnots, SdfValueTypeNames->DoubleArray, knots);
    BraidProcedural p(s.curves, 2, ot::PrimvarColors);
    p.update(UsdTimeCode::Default());
    p.updateOutputFibersAndDebris(true);
    ASSERT_TRUE(p.braidSet.lockTopology);
    VtArray<GfVec3f> colors;
    FibersGenerator g;
    g.setDensitiesEnabled(true);
    FiberBundle bundle;
    for (std::size_t i = 0; i < p.braidSet.getNumBraids(); ++i) {
        p.braidSet.computeBraidFibers(bundle, g, i, orvo::trelix::BraidSet::FibersInReferencePose);
        VtArray<float> densities;
        ot::detail::PushFibersToBasisCurvesPrim<true>(nullptr, nullptr, nullptr, &densities, nullptr, nullptr, bundle);
        ASSERT_GT(densities.size(), 0u) << i;
        ot::detail::AppendDensityColors(colors, densities);
    }
    ASSERT_GT(colors.size(), 100u);
    EXPECT_EQ(p.colors, colors);
    // The reference pose is the current one here: one colour per rendered vertex.
    EXPECT_EQ(p.colors.size(), p.widths.size());
    EXPECT_TRUE(p.localDensity.empty()) << "densities were not asked for";
}

TEST(BraidFiberCurvesTest, LengthsSumTheFibersOwnSegments) {
    SmallBraids s;
    BraidProcedural p(s.curves, 2, 0);
    p.vertexCounts = {6, 4, 3};
    for (int k = 0; k < 6; ++k) p.points.push_back(GfVec3f(float(k), 0, 0));
    p.points.push_back(GfVec3f(0, 0, 0));
    p.points.push_back(GfVec3f(0, 1, 0));
    p.points.push_back(GfVec3f(0, 3, 0));  // the middle segment, of length 2
    p.points.push_back(GfVec3f(0, 7, 0));
    for (int k = 0; k < 3; ++k) p.points.push_back(GfVec3f(5, 5, 5));
    VtArray<float> lengths;
    p.computeFiberLengths(lengths);
    EXPECT_EQ(lengths, (VtArray<float>{3, 2, 0}));
    VtArray<int> ids;
    p.computeFiberIds(ids);
    EXPECT_EQ(ids, (VtArray<int>{0, 1, 2}));
}

std::vector<GfVec3f> frames(const std::vector<GfVec3f>& P, const std::vector<GfVec3f>& T) {
    std::vector<GfVec3f> out(P.size());
    ot::detail::ComputeFrames(out.data(), reinterpret_cast<const float(*)[3]>(P.data()),
                              reinterpret_cast<const float(*)[3]>(T.data()), P.size());
    return out;
}

TEST(BraidFiberFramesTest, FirstFramesStraightCurvesAndDegenerateRunsStayFinite) {
    struct First {
        GfVec3f tangent, frame;
    };
    const First firsts[] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, 1, 0}},
                            {{2, 0, 0}, {0, 1, 0}}};
    for (const First& f : firsts) {
        const std::vector<GfVec3f> P{GfVec3f(0), f.tangent, 2.0f * f.tangent, 3.0f * f.tangent};
        const std::vector<GfVec3f> T(4, f.tangent);
        for (const GfVec3f& F : frames(P, T)) {
            EXPECT_NEAR(F[0], f.frame[0], 1e-6);
            EXPECT_NEAR(F[1], f.frame[1], 1e-6);
            EXPECT_NEAR(F[2], f.frame[2], 1e-6);
        }
    }
    struct Degenerate {
        const char* what;
        std::vector<GfVec3f> P, T;
    };
    const Degenerate cases[] = {
        {"first tangent along -X", {GfVec3f(0), GfVec3f(-1, 0, 0), GfVec3f(-2, 0, 0), GfVec3f(-3, 0, 0)},
         std::vector<GfVec3f>(4, GfVec3f(-1, 0, 0))},
        {"repeated positions", {GfVec3f(0), GfVec3f(0), GfVec3f(0, 1, 0), GfVec3f(0, 1, 0)},
         std::vector<GfVec3f>(4, GfVec3f(0, 1, 0))},
        // e1 along x reflects T0 = (1, 1, 0) into (-1, 1, 0), which is T1: e2 = 0.
        {"a tangent equal to its reflected predecessor", {GfVec3f(0), GfVec3f(1, 0, 0), GfVec3f(2, 0, 0), GfVec3f(3, 0, 0)},
         {GfVec3f(1, 1, 0), GfVec3f(-1, 1, 0), GfVec3f(1, 0, 0), GfVec3f(1, 0, 0)}},
        {"a tangent of NaN", {GfVec3f(0), GfVec3f(1, 0, 0), GfVec3f(2, 0, 0), GfVec3f(3, 0, 0)},
         {GfVec3f(1, 0, 0), GfVec3f(std::nanf(""), 0, 0), GfVec3f(1, 0, 0), GfVec3f(1, 0, 0)}},
    };
    for (const Degenerate& c : cases)
        for (const GfVec3f& F : frames(c.P, c.T)) {
            EXPECT_TRUE(std::isfinite(F[0]) && std::isfinite(F[1]) && std::isfinite(F[2])) << c.what;
            EXPECT_NEAR(F.GetLength(), 1.0, 1e-5) << c.what;
        }
}

TEST(BraidFiberFramesTest, FramesOnAHelixEqualNumpysDoubleReflectionAndStayNormalToTheTangents) {
    // A helix of radius 1 and pitch 0.5 per turn, 200 vertices, with its exact tangents (not unit).
    const int n = 200;
    std::vector<GfVec3f> P, T;
    for (int k = 0; k < n; ++k) {
        const double a = 0.05 * k;
        P.push_back(GfVec3f(float(std::cos(a)), float(std::sin(a)), float(0.08 * a)));
        T.push_back(GfVec3f(float(-std::sin(a)), float(std::cos(a)), 0.08f));
    }
    const std::vector<GfVec3f> F = frames(P, T);
    std::ostringstream in;
    in.precision(9);
    for (int k = 0; k < n; ++k)
        in << P[k][0] << ' ' << P[k][1] << ' ' << P[k][2] << ' ' << T[k][0] << ' ' << T[k][1] << ' ' << T[k][2] << '\n';
    // Wang et al.'s double reflection in double precision, from the first tangent's frame: the
    // reference carries the frame along the tangents on its own.
    const std::string script = R"(
import sys
import numpy as np
d = np.array([[float(x) for x in l.split()] for l in sys.stdin if l.strip()])
P, T = d[:, :3], d[:, 3:]
u = T[0] / np.linalg.norm(T[0])
# the Y axis turned by the rotation about X x u that takes X onto u
axis = np.cross([1.0, 0.0, 0.0], u); s = np.linalg.norm(axis); c = u[0]
K = np.array([[0, -axis[2], axis[1]], [axis[2], 0, -axis[0]], [-axis[1], axis[0], 0]]) / (s if s > 0 else 1)
R = np.eye(3) + s * K + (1 - c) * K @ K
F = [R @ np.array([0.0, 1.0, 0.0])]
for k in range(len(P) - 1):
    v1 = P[k + 1] - P[k]; c1 = v1 @ v1
    rL = F[k] - (2 / c1) * (v1 @ F[k]) * v1
    tL = T[k] - (2 / c1) * (v1 @ T[k]) * v1
    v2 = T[k + 1] - tL; c2 = v2 @ v2
    F.append(rL - (2 / c2) * (v2 @ rL) * v2)
for f in F:
    print('%.9g %.9g %.9g' % tuple(f))
)";
    const auto rows = mavotest::pythonRows(script, {}, in.str());
    ASSERT_EQ(rows.size(), std::size_t(n));
    for (int k = 0; k < n; ++k) {
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(F[k][c], rows[k][c], 1e-4) << "vertex " << k;
        const GfVec3f t = T[k].GetNormalized();
        ASSERT_LT(std::fabs(F[k] * t), 1e-5) << "vertex " << k;
    }
}

TEST(BraidDebrisOutputTest, InstancesAreSplitAmongTheirDebrisPrimsPrototypes) {
    struct Split {
        std::size_t m, n;
        std::vector<std::size_t> shares;
    };
    const Split splits[] = {{5, 2, {3, 2}}, {5, 3, {2, 2, 1}}, {2, 3, {1, 1, 0}}, {0, 2, {0, 0}}, {6, 1, {6}}};
    for (const Split& c : splits) {
        std::size_t given = 0;
        std::vector<std::size_t> got;
        for (std::size_t k = 0; k < c.n; ++k) {
            got.push_back(ot::detail::Share(c.m, c.n, k, given));
            given += got.back();
        }
        EXPECT_EQ(got, c.shares) << c.m << " among " << c.n;
    }
    // One braid, debris prim 0 (two prototypes) without instances, debris prim 1 (two
    // prototypes) with five: they go to prototypes 2 and 3.
    ot::detail::TransformLists lists(2);
    lists[1] = std::make_unique<std::vector<orvo::trelix::Transform>>(5);
    for (std::size_t i = 0; i < 5; ++i) {
        auto& t = (*lists[1])[i].m;
        t[0][0] = t[1][1] = t[2][2] = 1;
        t[0][3] = float(i);
    }
    const std::uint32_t perDebris[2] = {2, 2};
    VtArray<GfMatrix4d> xforms;
    std::vector<VtArray<int>> indices(4);
    ot::detail::PushBakedDebris(xforms, &indices, lists, perDebris, 2);
    ASSERT_EQ(xforms.size(), 5u);
    EXPECT_TRUE(indices[0].empty() && indices[1].empty());
    EXPECT_EQ(indices[2], (VtArray<int>{0, 1, 2}));
    EXPECT_EQ(indices[3], (VtArray<int>{3, 4}));
    EXPECT_EQ(xforms[4].GetRow(3), GfVec4d(4, 0, 0, 1));

    orvo::trelix::Transform t;
    t.m[0][0] = t.m[1][1] = t.m[2][2] = 1;
    t.m[0][3] = 1;
    t.m[1][3] = 2;
    t.m[2][3] = 3;
    t.m[0][1] = 0.5f;  // row 0 of [R | t] is the x components of the axes: X_0, Y_0, Z_0
    const GfMatrix4d M = ot::detail::ToMatrix(t);
    EXPECT_EQ(M.GetRow(0), GfVec4d(1, 0, 0, 0));
    EXPECT_EQ(M.GetRow(1), GfVec4d(0.5, 1, 0, 0));
    EXPECT_EQ(M.GetRow(2), GfVec4d(0, 0, 1, 0));
    EXPECT_EQ(M.GetRow(3), GfVec4d(1, 2, 3, 1));
}

TEST(BraidHullOutputTest, HullsOfEveryBraidShareOneQuadMeshAsTheLibraryWritesIt) {
    SmallBraids s({6, 7});
    BraidProcedural p(s.curves, 1, 0);
    p.update(UsdTimeCode::Default());
    p.updateOutputHullMeshes();
    EXPECT_EQ(p.dirtyFlags & 0x60000u, 0u);
    std::size_t P = 0, I = 0;
    std::vector<std::size_t> firstPoint, firstIndex;
    std::vector<const orvo::trelix::Strand*> all;
    for (std::size_t b = 0; b < 2; ++b) {
        std::vector<const orvo::trelix::Strand*> strands;
        for (const auto& st : p.braidSet.getBraid(b)->finalStrands) strands.push_back(st.get());
        firstPoint.push_back(P);
        firstIndex.push_back(I);
        P += orvo::trelix::ComputeStrandsHullNumPoints(strands.data(), strands.size(), nullptr);
        I += orvo::trelix::ComputeStrandsHullNumIndices(orvo::trelix::FaceQuads, strands.data(), strands.size(), nullptr);
        all.insert(all.end(), strands.begin(), strands.end());
    }
    ASSERT_GT(P, 0u);
    ASSERT_EQ(p.points.size(), P);
    ASSERT_EQ(p.normals.size(), P);
    ASSERT_EQ(p.faceVertexIndices.size(), I);
    ASSERT_EQ(p.vertexCounts, VtArray<int>(I / 4, 4));
    // All strands of both braids written by the library in one call number their points the same
    // way the procedural's offsets do.
    std::vector<float> points(3 * P), normals(3 * P);
    std::vector<std::uint32_t> indices(I);
    orvo::trelix::ComputeStrandsHullMeshes(reinterpret_cast<float(*)[3]>(points.data()),
                                           reinterpret_cast<float(*)[3]>(normals.data()), nullptr, indices.data(),
                                           orvo::trelix::FaceQuads, all.data(), all.size(), nullptr, false);
    for (std::size_t k = 0; k < P; ++k)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(p.points[k][c], points[3 * k + c]) << k;
    for (std::size_t k = 0; k < I; ++k) ASSERT_EQ(p.faceVertexIndices[k], int(indices[k])) << k;
    // The second braid's indices lie among its own points, after the first braid's.
    for (std::size_t k = firstIndex[1]; k < I; ++k) {
        ASSERT_GE(p.faceVertexIndices[k], int(firstPoint[1])) << k;
        ASSERT_LT(p.faceVertexIndices[k], int(P)) << k;
    }

    // Points only: counts and indices stay the same arrays.
    const VtArray<int> keptIndices = p.faceVertexIndices, keptCounts = p.vertexCounts;
    p.dirtyFlags = ot::OutputHullPoints;
    p.updateOutputHullMeshes();
    EXPECT_TRUE(p.faceVertexIndices.IsIdentical(keptIndices));
    EXPECT_TRUE(p.vertexCounts.IsIdentical(keptCounts));
    // Arrays that no longer fit the hulls: the points-only path rebuilds the topology instead of
    // writing past them.
    p.points.resize(10);
    p.faceVertexIndices.resize(3);
    p.dirtyFlags = ot::OutputHullPoints;
    p.updateOutputHullMeshes();
    EXPECT_EQ(p.points.size(), P);
    EXPECT_EQ(p.normals.size(), P);
    EXPECT_EQ(p.faceVertexIndices.size(), I);
}

/// Every index of every prototype's list names a matrix, and together they name each once.
void expectIndicesCoverTheMatrices(const BraidProcedural& p, const char* what) {
    std::vector<int> seen(p.debrisXforms.size(), 0);
    for (const VtArray<int>& list : p.debrisProtoIndices)
        for (int i : list) {
            ASSERT_GE(i, 0) << what;
            ASSERT_LT(std::size_t(i), p.debrisXforms.size()) << what;
            ++seen[i];
        }
    for (std::size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], 1) << what << ", instance " << i;
}

TEST(BraidDebrisOutputTest, BakedDebrisIsGroupedByPrototypeAndIndicesNeverPointPastTheMatrices) {
    for (const unsigned mode : {1u, 2u}) {
        SCOPED_TRACE(mode);
        SmallBraids s({6, 7});
        UsdGeomMesh::Define(s.stage, SdfPath("/Rock"));
        UsdGeomMesh::Define(s.stage, SdfPath("/Pebble"));
        tu::BraidDebris d = tu::BraidDebris::Define(s.stage, SdfPath("/Debris"));
        d.CreatePrototypesRel().AddTarget(SdfPath("/Rock"));
        d.GetPrototypesRel().AddTarget(SdfPath("/Pebble"));
        d.GetPrim().CreateAttribute(TfToken("DebrisDensity"), SdfValueTypeNames->Double).Set(4.0);
        d.GetPrim().CreateAttribute(TfToken("DebrisMaxDepth"), SdfValueTypeNames->Double).Set(0.5);
        s.curves.CreateDebrisNodesRel().AddTarget(SdfPath("/Debris"));
        BraidProcedural p(s.curves, mode, 0);
        p.update(UsdTimeCode::Default());
        auto output = [&] {
            if (mode == 1)
                p.updateOutputHullDebris();
            else
                p.updateOutputFibersAndDebris(true);
        };
        output();
        EXPECT_EQ(p.dirtyFlags & 0x600000u, 0u);
        ASSERT_GT(p.debrisXforms.size(), 4u);
        ASSERT_EQ(p.debrisProtoIndices.size(), 2u);
        expectIndicesCoverTheMatrices(p, "after a full rebuild");
        // Two prototypes share each braid's instances in consecutive ranges, the first the larger.
        EXPECT_GE(p.debrisProtoIndices[0].size(), p.debrisProtoIndices[1].size());
        EXPECT_EQ(p.debrisProtoIndices[0][0], 0);

        // Matrices only, same instances: the lists stay the same arrays.
        const VtArray<int> kept = p.debrisProtoIndices[0];
        const std::size_t count = p.debrisXforms.size();
        p.dirtyFlags = ot::OutputDebrisXforms;
        output();
        EXPECT_EQ(p.debrisXforms.size(), count);
        EXPECT_TRUE(p.debrisProtoIndices[0].IsIdentical(kept));
        // Matrices only, but the second braid has lost its slot since: fewer instances are baked,
        // and the lists follow them.
        static_cast<orvo::trelix::SingleBraidData&>(*p.braidSet.editBraidData(1)).debris[0].reset();
        p.dirtyFlags = ot::OutputDebrisXforms;
        output();
        EXPECT_LT(p.debrisXforms.size(), count);
        expectIndicesCoverTheMatrices(p, "after the slot went");
    }
}

}  // namespace
