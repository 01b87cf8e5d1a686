// Reference curves and braid property records read from braid-curves prims: the reference knot
// rules, reference samples, both schema versions of the curve properties and the fallbacks.
#include <gtest/gtest.h>
#include <schema/BraidTokens.h>
#include <usd/BraidCurvesQuery.h>
#include <usd/BraidProcedural.h>

#include <core/BraidSet.h>

#include <algorithm>
#include <cmath>

#include "BraidQueryTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
using braidtest::BraidStage;
using orvo::trelix::BraidSet;
using orvo::trelix::usd::BraidCurvesQuery;
namespace tu = jentra::trelix::usd;

namespace {

/// Reference curves of the given counts: CV j of curve i at (j, i, 0), knots 0, 1, 2, ...
void setRefCurves(BraidStage& s, const VtArray<int>& counts, std::size_t numCVs, std::size_t numKnots) {
    const tu::TokensType& tk = *tu::Tokens;
    VtArray<GfVec3f> cvs;
    for (std::size_t j = 0; j < numCVs; ++j) cvs.push_back(GfVec3f(float(j), 1, 0));
    VtArray<double> knots;
    for (std::size_t k = 0; k < numKnots; ++k) knots.push_back(double(k));
    s.set(tk.refCurveCVs, SdfValueTypeNames->Point3fArray, cvs);
    s.set(tk.refCurveVertexCounts, SdfValueTypeNames->IntArray, counts);
    s.set(tk.refCurveKnots, SdfValueTypeNames->DoubleArray, knots);
}

TEST(BraidRefCurvesTest, ReferenceCurvesTakeTheirKnotsAsWrittenOrClearEveryBraid) {
    struct Case {
        const char* what;
        std::vector<int> current;
        VtArray<int> ref;
        std::size_t cvs, knots;
        bool valid;
    };
    const Case cases[] = {
        {"two braids, 13 reference knots", {4, 5}, {4, 5}, 9, 13, true},
        {"the USD knot count", {4, 5}, {4, 5}, 9, 17, false},
        {"two reference curves on three braids", {4, 5, 4}, {4, 5}, 9, 13, false},
        {"a reference curve of 3 CVs", {4, 3 + 1}, {4, 3}, 7, 11, false},
        {"reference CVs short of the counts", {4, 5}, {4, 5}, 8, 13, false},
    };
    for (const Case& c : cases) {
        BraidStage s;
        s.setCurves(c.current);
        setRefCurves(s, c.ref, c.cvs, c.knots);
        BraidCurvesQuery q(s.curves);
        BraidSet set;
        q.updateInputCurvesTopology(set);
        // Leftovers of an earlier read must go when the new one is invalid.
        set.editBraidData(0)->refCurve.cvs.assign(8, 2.0);
        set.lockTopology = true;
        EXPECT_EQ(q.refCurvesAreValid(), c.valid) << c.what;
        q.updateInputRefCurves(set);
        EXPECT_EQ(set.lockTopology, c.valid) << c.what;
        if (!c.valid) {
            for (std::size_t i = 0; i < set.getNumBraids(); ++i) {
                EXPECT_TRUE(set.getBraid(i)->refCurve.cvs.empty()) << c.what;
                EXPECT_TRUE(set.getBraid(i)->refCurve.knots.empty()) << c.what;
            }
            continue;
        }
        const auto& second = set.getBraid(1)->refCurve;
        EXPECT_EQ(second.knots, (std::vector<double>{6, 7, 8, 9, 10, 11, 12}));
        ASSERT_EQ(second.cvs.size(), 20u);
        EXPECT_EQ(second.cvs[0], 4.0);
        EXPECT_EQ(second.cvs[16], 8.0);
        EXPECT_EQ(second.cvs[19], 1.0);
        EXPECT_EQ(set.getBraid(0)->refCurve.knots, (std::vector<double>{0, 1, 2, 3, 4, 5}));
    }
}

TEST(BraidRefCurvesTest, ReferenceSampleKindsAreUsableOnTheirOwn) {
    const tu::TokensType& tk = *tu::Tokens;
    BraidStage s;
    s.setCurves({4, 5});
    setRefCurves(s, {4, 5}, 9, 13);
    s.set(tk.refRadiusCounts, SdfValueTypeNames->IntArray, VtArray<int>{1, 2});
    s.set(tk.refRadiusValues, SdfValueTypeNames->DoubleArray, VtArray<double>{0.1, 0.2, 0.3});
    s.set(tk.refRadiusParams, SdfValueTypeNames->DoubleArray, VtArray<double>{0, 0.5, 1});
    s.set(tk.refNormalValues, SdfValueTypeNames->Normal3dArray, VtArray<GfVec3d>{GfVec3d(0, 0, 1)});
    s.set(tk.refNormalParams, SdfValueTypeNames->DoubleArray, VtArray<double>{0});
    BraidCurvesQuery q(s.curves);
    BraidSet set;
    q.updateInputCurvesTopology(set);
    q.updateInputRefCurves(set);
    EXPECT_TRUE(set.lockTopology);
    EXPECT_TRUE(set.getBraid(0)->refCurve.normalValues.empty()) << "no Ref:NormalCounts";
    EXPECT_TRUE(set.getBraid(1)->refCurve.normalParams.empty());
    EXPECT_EQ(set.getBraid(0)->refCurve.radiusValues, (std::vector<double>{0.1}));
    EXPECT_EQ(set.getBraid(1)->refCurve.radiusValues, (std::vector<double>{0.2, 0.3}));
    EXPECT_EQ(set.getBraid(1)->refCurve.radiusParams, (std::vector<double>{0.5, 1}));
}

TEST(BraidPropertiesTest, CurrentSchemaReadsTheRateAndEveryRecordFallsBackToANewBraid) {
    const tu::TokensType& tk = *tu::Tokens;
    BraidStage s;
    s.setCurves({4, 4});
    s.curves.GetBraidSchemaVersionAttr().Set(2);
    BraidCurvesQuery q(s.curves);
    BraidSet set;
    q.updateInputCurvesTopology(set);
    // Every record equals a new braid's when nothing is authored.
    const orvo::trelix::SingleBraidData fresh;
    auto sameRecords = [&](const orvo::trelix::InputBraidData& b) {
        const auto& l = b.layoutParameters;
        const auto& f = fresh.layoutParameters;
        return b.curveProperties.SamplingRate == fresh.curveProperties.SamplingRate &&
               b.curveProperties.MaxNumSamples == fresh.curveProperties.MaxNumSamples &&
               b.curveProperties.NumRadialDiv == fresh.curveProperties.NumRadialDiv &&
               b.tuftProperties.TuftRadius == fresh.tuftProperties.TuftRadius &&
               b.hullProperties.FlyAwayLoopOffset == fresh.hullProperties.FlyAwayLoopOffset &&
               b.fiberProperties.NumFibers == fresh.fiberProperties.NumFibers &&
               b.fiberProperties.FiberWidth == fresh.fiberProperties.FiberWidth &&
               b.fiberProperties.FiberTipCapShape == fresh.fiberProperties.FiberTipCapShape &&
               b.scalpProperties.ScalpConnectionLength == fresh.scalpProperties.ScalpConnectionLength &&
               l.NumStrands == f.NumStrands && l.BraidThickness == f.BraidThickness &&
               l.StrandsRadius == f.StrandsRadius;
    };
    // The schema gives its own fallbacks; the reader's are the record's, so clear what is there.
    for (const UsdAttribute& a : s.prim.GetAttributes()) {
        const std::string n = a.GetName().GetString();
        if (n.rfind("BraidProperties:", 0) == 0 || n.rfind("BraidLayout:", 0) == 0) s.prim.RemoveProperty(a.GetName());
    }
    q.updateInputBraidProperties(set);
    EXPECT_TRUE(sameRecords(*set.getBraid(0)));
    EXPECT_TRUE(sameRecords(*set.getBraid(1)));

    s.set(tk.braidPropertiesSamplingRate, SdfValueTypeNames->Double, 8.5);
    s.set(tk.braidLayoutNumStrands, SdfValueTypeNames->Int, 20);
    s.set(tk.braidPropertiesFlyAwayTipNumClusters, SdfValueTypeNames->Double, 7.0);
    s.set(tk.braidPropertiesNumFibers, SdfValueTypeNames->Int, 33);
    s.set(tk.braidPropertiesTuftTieLen, SdfValueTypeNames->Double, 0.25);
    s.set(tk.braidPropertiesScalpConnectionLength, SdfValueTypeNames->Double, 1.5);
    // A value of another type than the record's field is unreadable: its fallback.
    s.set(tk.braidPropertiesNumRadialDiv, SdfValueTypeNames->Double, 9.0);
    q.updateInputBraidProperties(set);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& b = *set.getBraid(i);
        EXPECT_EQ(b.curveProperties.SamplingRate, 8.5);
        EXPECT_EQ(b.curveProperties.MaxNumSamples, 5000);
        EXPECT_EQ(b.curveProperties.NumRadialDiv, 16);
        EXPECT_EQ(b.layoutParameters.NumStrands, 10) << "held at the most strands a layout plaits";
        EXPECT_EQ(b.fiberProperties.FlyAwayTipNumClusters, 7.0);
        EXPECT_EQ(b.fiberProperties.NumFibers, 33);
        EXPECT_EQ(b.tuftProperties.TuftTieLen, 0.25);
        EXPECT_EQ(b.scalpProperties.ScalpConnectionLength, 1.5);
    }
}

TEST(BraidPropertiesTest, VersionOneTurnsTheSampleCountIntoARateOverTheReferenceCurve) {
    const tu::TokensType& tk = *tu::Tokens;
    struct Case {
        const char* what;
        bool authorVersion;
        int version;
        bool withRefCurve;
        double rate;
    };
    // The reference curve runs straight along x over 7 units: length 7.
    const Case cases[] = {
        {"version 1", true, 1, true, 100.0 / 7.0},
        {"version 1 without a reference curve", true, 1, false, 4.0},
        {"an unreadable version", false, 0, true, 100.0 / 7.0},
    };
    for (const Case& c : cases) {
        BraidStage s;
        s.setCurves({8});
        if (c.authorVersion)
            s.curves.GetBraidSchemaVersionAttr().Set(c.version);
        else
            s.prim.RemoveProperty(tk.braidSchemaVersion);
        s.set(tk.braidPropertiesNumSamples, SdfValueTypeNames->Int, 101);
        s.set(tk.braidPropertiesSamplingRate, SdfValueTypeNames->Double, 8.5);
        s.set(tk.braidPropertiesMaxNumSamples, SdfValueTypeNames->Int, 77);
        if (c.withRefCurve) {
            VtArray<GfVec3f> cvs;
            for (int j = 0; j < 8; ++j) cvs.push_back(GfVec3f(float(j), 0, 0));
            s.set(tk.refCurveCVs, SdfValueTypeNames->Point3fArray, cvs);
            s.set(tk.refCurveVertexCounts, SdfValueTypeNames->IntArray, VtArray<int>{8});
            s.set(tk.refCurveKnots, SdfValueTypeNames->DoubleArray, VtArray<double>{0, 0, 0, 1, 2, 3, 4, 5, 5, 5});
        }
        BraidCurvesQuery q(s.curves);
        BraidSet set;
        q.updateInputCurvesTopology(set);
        q.updateInputRefCurves(set);
        q.updateInputBraidProperties(set);
        const auto& p = set.getBraid(0)->curveProperties;
        EXPECT_EQ(p.MaxNumSamples, 5000) << c.what;
        EXPECT_NEAR(p.SamplingRate, c.rate, 1e-3) << c.what;
    }
}


// What the procedural's fibers show of it: a prim that names no schema version reads its curve
// properties in the version-1 form, so reference curves turn its sample count (500 unless authored)
// into the rate, and each fiber gets that many samples; without reference curves the rate is 4 per
// unit of length. The current version reads the rate itself, with or without reference curves.
TEST(BraidPropertiesTest, FibersOfAVersionOnePrimWithReferenceCurvesHaveItsSampleCount) {
    const tu::TokensType& tk = *tu::Tokens;
    struct Case {
        const char* what;
        int version;  // 0: none authored
        bool withRefCurve;
        int numSamples;  // 0: none authored
        int samples;
    };
    // One straight braid of 8 CVs from (0, 0, 0) to (0, 7, 3.5): length sqrt(61.25) = 7.826, so a
    // rate of 4 gives floor(7.826 * 4 + 1.5) = 32 samples.
    const Case cases[] = {
        {"no version, no reference curve", 0, false, 0, 32},
        {"no version, reference curve", 0, true, 0, 500},
        {"no version, reference curve, 101 samples", 0, true, 101, 101},
        {"version 2, reference curve", 2, true, 0, 32},
        {"version 2, no reference curve", 2, false, 0, 32},
    };
    for (const Case& c : cases) {
        BraidStage s;
        s.setCurves({8});
        VtArray<GfVec3f> points;
        s.curves.GetPointsAttr().Get(&points);
        for (GfVec3f& p : points) p[0] = 0;  // straight: the curve is the segment between its ends
        s.curves.GetPointsAttr().Set(points);
        if (c.version)
            s.curves.GetBraidSchemaVersionAttr().Set(c.version);
        else
            s.prim.RemoveProperty(tk.braidSchemaVersion);
        if (c.numSamples) s.set(tk.braidPropertiesNumSamples, SdfValueTypeNames->Int, c.numSamples);
        s.set(tk.braidPropertiesNumFibers, SdfValueTypeNames->Int, 4);
        s.set(tk.braidPropertiesFlyAwayLoopProbability, SdfValueTypeNames->Double, 0.0);
        s.set(tk.braidPropertiesFlyAwayTipProbability, SdfValueTypeNames->Double, 0.0);
        if (c.withRefCurve) {
            s.set(tk.refCurveCVs, SdfValueTypeNames->Point3fArray, points);
            s.set(tk.refCurveVertexCounts, SdfValueTypeNames->IntArray, VtArray<int>{8});
            s.set(tk.refCurveKnots, SdfValueTypeNames->DoubleArray, VtArray<double>{0, 0, 0, 1, 2, 3, 4, 5, 5, 5});
        }
        orvo::trelix::usd::BraidProcedural p(s.curves, 2, 0);
        p.update(UsdTimeCode::EarliestTime());
        p.updateOutputFibersAndDebris(false);
        ASSERT_FALSE(p.vertexCounts.empty()) << c.what;
        // Every fiber runs the braid's whole length: one curve per fiber, one vertex per sample.
        EXPECT_EQ(*std::max_element(p.vertexCounts.begin(), p.vertexCounts.end()), c.samples) << c.what;
        EXPECT_EQ(*std::min_element(p.vertexCounts.begin(), p.vertexCounts.end()), c.samples) << c.what;
        EXPECT_EQ(p.points.size(), p.vertexCounts.size() * std::size_t(c.samples)) << c.what;
    }
}

}  // namespace
