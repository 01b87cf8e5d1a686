// The braid curves query on small prims: topology and knot rules, points, normal and radius
// samples, render mode, bounding box, transform walk and time samples.
#include <gtest/gtest.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/usd/usdGeom/xform.h>
#include <pxr/usd/usdGeom/xformOp.h>
#include <schema/BraidTokens.h>
#include <usd/BraidCurvesQuery.h>

#include <core/BraidSet.h>

#include <numeric>

#include "BraidQueryTestSupport.h"
#include "mavotest/TfWarnings.h"

PXR_NAMESPACE_USING_DIRECTIVE
using braidtest::BraidStage;
using orvo::trelix::BraidSet;
using orvo::trelix::usd::BraidCurvesQuery;
namespace tu = jentra::trelix::usd;

namespace {

VtArray<double> iota(std::size_t n) {
    VtArray<double> v(n);
    std::iota(v.begin(), v.end(), 0.0);
    return v;
}

// A topology the braids cannot take empties the set and says why, naming the prim; an empty prim is quiet.
TEST(BraidCurvesQueryTest, TopologySizesTheSetAndTakesEachCurvesInnerKnots) {
    struct Case {
        const char* what;
        VtArray<int> counts, orders;
        std::size_t numKnots;
        std::size_t braids;
        const char* warning;
    };
    const Case cases[] = {
        {"two cubic curves", {4, 5}, {4, 4}, 17, 2, ""},
        {"one knot too many", {4, 5}, {4, 4}, 18, 0, "18 knots where the curves take 17"},
        {"a quadratic curve", {4, 5}, {4, 3}, 17, 0, "curve 1 has order 3 and 5 vertices, where braids take cubic"},
        {"a curve of 3 CVs", {4, 3}, {4, 4}, 15, 0, "curve 1 has order 4 and 3 vertices"},
        {"fewer orders than curves", {4, 5}, {4}, 17, 0, "2 curve vertex counts but 1 orders"},
        {"no curves", {}, {}, 0, 0, ""},
    };
    for (const Case& c : cases) {
        mavotest::TfWarnings warnings;
        BraidStage s;
        s.curves.CreateCurveVertexCountsAttr(VtValue(c.counts));
        s.curves.CreateOrderAttr(VtValue(c.orders));
        s.curves.CreateKnotsAttr(VtValue(iota(c.numKnots)));
        BraidSet set;
        // Slots left from an earlier topology go when the new one is invalid.
        set.editBraidData(3);
        BraidCurvesQuery(s.curves).updateInputCurvesTopology(set);
        ASSERT_EQ(set.getNumBraids(), c.braids) << c.what;
        if (*c.warning) {
            EXPECT_NE(warnings.text.find("BraidCurvesQuery - " + s.curves.GetPath().GetString() + ": " + c.warning),
                      std::string::npos)
                << warnings.text;
            EXPECT_NE(warnings.text.find("; the prim makes no braids."), std::string::npos) << warnings.text;
        } else {
            EXPECT_EQ(warnings.text, "") << c.what;
        }
        if (c.braids != 2) continue;
        const auto* first = set.getBraid(0);
        const auto* second = set.getBraid(1);
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->curve.knots, (std::vector<double>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(second->curve.knots, (std::vector<double>{9, 10, 11, 12, 13, 14, 15}));
        EXPECT_EQ(first->curve.cvs.size(), 16u);
        EXPECT_EQ(second->curve.cvs.size(), 20u);
    }
}

TEST(BraidCurvesQueryTest, PointsFillTheCurvesInOrderAndTooFewEmptyTheSet) {
    BraidStage s;
    s.setCurves({4, 5});
    BraidCurvesQuery q(s.curves);
    BraidSet set;
    q.updateInputCurvesTopology(set);
    // One point more than the CVs need: ignored.
    VtArray<GfVec3f> points;
    for (int i = 0; i < 10; ++i) points.push_back(GfVec3f(float(i), 0.25f * float(i), -float(i)));
    s.curves.GetPointsAttr().Set(points);
    q.updateInputCurvesPoints(set, UsdTimeCode::Default());
    ASSERT_EQ(set.getNumBraids(), 2u);
    const std::vector<double>& cvs = set.getBraid(1)->curve.cvs;
    ASSERT_EQ(cvs.size(), 20u);
    EXPECT_EQ(cvs[0], 4.0);
    EXPECT_EQ(cvs[1], 1.0);
    EXPECT_EQ(cvs[2], -4.0);
    EXPECT_EQ(cvs[3], 1.0);
    EXPECT_EQ(cvs[16], 8.0);
    EXPECT_EQ(cvs[19], 1.0);
    // Fewer points than CVs is treated like unreadable points.
    points.resize(8);
    s.curves.GetPointsAttr().Set(points);
    q.updateInputCurvesPoints(set, UsdTimeCode::Default());
    EXPECT_EQ(set.getNumBraids(), 0u);
    // Points that cannot be read at all.
    BraidStage t;
    t.curves.CreateCurveVertexCountsAttr(VtValue(VtArray<int>{4}));
    t.curves.CreateOrderAttr(VtValue(VtArray<int>{4}));
    t.curves.CreateKnotsAttr(VtValue(iota(8)));
    BraidCurvesQuery r(t.curves);
    BraidSet other;
    r.updateInputCurvesTopology(other);
    ASSERT_EQ(other.getNumBraids(), 1u);
    r.updateInputCurvesPoints(other, UsdTimeCode::Default());
    EXPECT_EQ(other.getNumBraids(), 0u);
}

TEST(BraidCurvesQueryTest, SampleKindsAreUsableOnlyWhenCountsValuesAndParamsAgree) {
    const tu::TokensType& tk = *tu::Tokens;
    struct Case {
        const char* what;
        VtArray<int> normalCounts;
        std::size_t normals;
        VtArray<int> radiusCounts;
        std::size_t radii;
        // Expected doubles of normal values and radius values per braid.
        std::size_t n0, n1, r0, r1;
    };
    const Case cases[] = {
        {"a negative count", {2, -1}, 1, {1, 1}, 2, 0, 0, 1, 1},
        {"a zero count", {0, 3}, 3, {2, 0}, 2, 0, 9, 2, 0},
        {"radius counts for three curves", {1, 1}, 2, {1, 1, 1}, 3, 3, 3, 0, 0},
        {"values short of the counts", {1, 2}, 2, {1, 0}, 1, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        BraidStage s;
        s.setCurves({4, 4});
        s.set(tk.samplesNormalCounts, SdfValueTypeNames->IntArray, c.normalCounts);
        VtArray<GfVec3d> normals;
        for (std::size_t i = 0; i < c.normals; ++i) normals.push_back(GfVec3d(double(i), 1, 2));
        s.set(tk.samplesNormalValues, SdfValueTypeNames->Normal3dArray, normals);
        s.set(tk.samplesNormalParams, SdfValueTypeNames->DoubleArray, iota(c.normals));
        s.set(tk.samplesRadiusCounts, SdfValueTypeNames->IntArray, c.radiusCounts);
        s.set(tk.samplesRadiusValues, SdfValueTypeNames->DoubleArray, iota(c.radii));
        s.set(tk.samplesRadiusParams, SdfValueTypeNames->DoubleArray, iota(c.radii));
        BraidCurvesQuery q(s.curves);
        BraidSet set;
        q.updateInputCurvesTopology(set);
        q.updateInputCurvesSamples(set, UsdTimeCode::Default());
        ASSERT_EQ(set.getNumBraids(), 2u) << c.what;
        const auto& a = set.getBraid(0)->curve;
        const auto& b = set.getBraid(1)->curve;
        EXPECT_EQ(a.normalValues.size(), c.n0) << c.what;
        EXPECT_EQ(b.normalValues.size(), c.n1) << c.what;
        EXPECT_EQ(a.normalParams.size(), c.n0 / 3) << c.what;
        EXPECT_EQ(b.normalParams.size(), c.n1 / 3) << c.what;
        EXPECT_EQ(a.radiusValues.size(), c.r0) << c.what;
        EXPECT_EQ(b.radiusValues.size(), c.r1) << c.what;
        EXPECT_EQ(a.radiusParams.size(), c.r0) << c.what;
    }
    // The second braid's normals start after the first braid's, values and parameters alike.
    BraidStage s;
    s.setCurves({4, 4});
    s.set(tk.samplesNormalCounts, SdfValueTypeNames->IntArray, VtArray<int>{1, 2});
    s.set(tk.samplesNormalValues, SdfValueTypeNames->Normal3dArray,
          VtArray<GfVec3d>{GfVec3d(1, 0, 0), GfVec3d(0, 1, 0), GfVec3d(0, 0, 1)});
    s.set(tk.samplesNormalParams, SdfValueTypeNames->DoubleArray, VtArray<double>{0.5, 0.25, 0.75});
    BraidCurvesQuery q(s.curves);
    BraidSet set;
    q.updateInputCurvesTopology(set);
    q.updateInputCurvesSamples(set, UsdTimeCode::Default());
    EXPECT_EQ(set.getBraid(1)->curve.normalValues, (std::vector<double>{0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(set.getBraid(1)->curve.normalParams, (std::vector<double>{0.25, 0.75}));
    EXPECT_TRUE(set.getBraid(0)->curve.radiusValues.empty());
}

TEST(BraidCurvesQueryTest, RenderModeTokensGiveTheirModes) {
    const tu::TokensType& tk = *tu::Tokens;
    struct Case {
        const char* token;
        int mode;
    };
    const Case cases[] = {{"RenderModeFibers", 2}, {"RenderModeStrands", 1}, {"RenderModeDisabled", 0},
                          {"Fibers", 0}, {nullptr, 1}};
    for (const Case& c : cases) {
        BraidStage s;
        s.setCurves({4, 4});
        if (c.token) s.curves.GetRenderModeAttr().Set(TfToken(c.token));
        else
            s.prim.RemoveProperty(tk.renderMode);
        BraidCurvesQuery q(s.curves);
        BraidSet set;
        q.updateInputCurvesTopology(set);
        // A slot that is empty stays empty.
        set.setNumBraids(3);
        q.updateInputRenderMode(set);
        EXPECT_EQ(set.getBraid(0)->renderMode, c.mode) << (c.token ? c.token : "unauthored");
        EXPECT_EQ(set.getBraid(1)->renderMode, c.mode);
        EXPECT_EQ(set.getBraid(2), nullptr);
    }
}

TEST(BraidCurvesQueryTest, BoundingBoxGrowsByTheBraidRadius) {
    const tu::TokensType& tk = *tu::Tokens;
    BraidStage s;
    s.curves.CreatePointsAttr(VtValue(VtArray<GfVec3f>{GfVec3f(0, 0, 0), GfVec3f(1, 2, 3)}));
    s.prim.RemoveProperty(tk.braidLayoutBraidRadius);
    BraidCurvesQuery q(s.curves);
    GfRange3d box = q.getBoundingBox(UsdTimeCode::Default());
    EXPECT_EQ(box.GetMin(), GfVec3d(-1, -1, -1));
    EXPECT_EQ(box.GetMax(), GfVec3d(2, 3, 4));
    s.set(tk.braidLayoutBraidRadius, SdfValueTypeNames->Double, 0.5);
    box = q.getBoundingBox(UsdTimeCode::Default());
    EXPECT_EQ(box.GetMin(), GfVec3d(-0.5, -0.5, -0.5));
    EXPECT_EQ(box.GetMax(), GfVec3d(1.5, 2.5, 3.5));
    const double F = std::numeric_limits<float>::max();
    s.prim.RemoveProperty(UsdGeomTokens->points);
    box = q.getBoundingBox(UsdTimeCode::Default());
    EXPECT_EQ(box.GetMin(), GfVec3d(F, F, F));
    EXPECT_EQ(box.GetMax(), GfVec3d(-F, -F, -F));
    EXPECT_TRUE(box.IsEmpty());
}

TEST(BraidCurvesQueryTest, TransformWalkStopsAtAResetAndGivesRowMajorWorldMatrices) {
    BraidStage s("/Root/Parent/Braids");
    UsdGeomXform root = UsdGeomXform::Define(s.stage, SdfPath("/Root"));
    UsdGeomXformOp spin = root.AddTranslateOp();
    spin.Set(GfVec3d(0, 0, 0), UsdTimeCode(1));
    spin.Set(GfVec3d(0, 0, 5), UsdTimeCode(3));
    UsdGeomXform parent = UsdGeomXform::Define(s.stage, SdfPath("/Root/Parent"));
    parent.AddTranslateOp().Set(GfVec3d(1, 0, 0));
    s.curves.AddTranslateOp().Set(GfVec3d(0, 2, 0));
    {
        BraidCurvesQuery q(s.curves);
        EXPECT_TRUE(q.xformIsTimeVarying());
        double m[16];
        ASSERT_TRUE(q.getWorldXform(m, UsdTimeCode(3)));
        EXPECT_EQ(m[12], 1.0);
        EXPECT_EQ(m[13], 2.0);
        EXPECT_EQ(m[14], 5.0);
        EXPECT_EQ(m[15], 1.0);
        std::vector<double> times{99};
        ASSERT_TRUE(q.getXformTimeSamples(times, GfInterval(0, 10)));
        EXPECT_EQ(times, (std::vector<double>{1, 3}));
    }
    // The prim resets the stack: its ancestors' animation no longer counts.
    s.curves.SetResetXformStack(true);
    {
        BraidCurvesQuery q(s.curves);
        EXPECT_FALSE(q.xformIsTimeVarying());
        double m[16];
        ASSERT_TRUE(q.getWorldXform(m, UsdTimeCode(3)));
        EXPECT_EQ(m[12], 0.0);
        EXPECT_EQ(m[13], 2.0);
        EXPECT_EQ(m[14], 0.0);
        std::vector<double> times{99};
        ASSERT_TRUE(q.getXformTimeSamples(times, GfInterval(0, 10)));
        EXPECT_TRUE(times.empty());
    }
    // A query on no prim: empty stack, identity, no samples.
    BraidCurvesQuery none{tu::BraidCurves()};
    std::vector<double> times{1};
    EXPECT_TRUE(none.getXformTimeSamples(times, GfInterval(0, 10)));
    EXPECT_TRUE(times.empty());
    double m[16];
    EXPECT_TRUE(none.getWorldXform(m, UsdTimeCode(1)));
    EXPECT_EQ(m[0], 1.0);
    EXPECT_EQ(m[5], 1.0);
    EXPECT_EQ(m[12], 0.0);
}

TEST(BraidCurvesQueryTest, CurveTimeSamplesMergePointsAndSampleArrays) {
    const tu::TokensType& tk = *tu::Tokens;
    BraidStage s;
    s.setCurves({4});
    UsdAttribute points = s.curves.GetPointsAttr();
    VtArray<GfVec3f> p(4, GfVec3f(0, 0, 0));
    points.Set(p, UsdTimeCode(1));
    points.Set(p, UsdTimeCode(2));
    points.Set(p, UsdTimeCode(3));
    UsdAttribute radii = s.prim.CreateAttribute(tk.samplesRadiusValues, SdfValueTypeNames->DoubleArray);
    radii.Set(VtArray<double>{1}, UsdTimeCode(2));
    radii.Set(VtArray<double>{1}, UsdTimeCode(4));
    UsdAttribute normals = s.prim.CreateAttribute(tk.samplesNormalParams, SdfValueTypeNames->DoubleArray);
    normals.Set(VtArray<double>{1}, UsdTimeCode(1.0000001));
    BraidCurvesQuery q(s.curves);
    EXPECT_TRUE(q.pointsAreTimeVarying());
    EXPECT_TRUE(q.samplesAreTimeVarying());
    std::vector<double> times;
    ASSERT_TRUE(q.getCurveTimeSamples(times, GfInterval(0, 10)));
    EXPECT_EQ(times, (std::vector<double>{1, 1.0000001, 2, 3, 4}));
    ASSERT_TRUE(q.getCurveTimeSamples(times, GfInterval(1.5, 3.5)));
    EXPECT_EQ(times, (std::vector<double>{2, 3}));

    BraidStage still;
    still.setCurves({4});
    BraidCurvesQuery r(still.curves);
    EXPECT_FALSE(r.pointsAreTimeVarying());
    EXPECT_FALSE(r.samplesAreTimeVarying());
    EXPECT_FALSE(r.xformIsTimeVarying());
}

}  // namespace
