// The braid deformer query: which "Deformer:Node" target is accepted, time variance, the guide
// arrays' check, each braid's share of the guides at binding and pose, and the transform that
// takes the guides into the braid-curves prim's space.
#include <gtest/gtest.h>
#include <pxr/base/gf/matrix4d.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/xform.h>
#include <schema/BraidDeformer.h>
#include <schema/LegacyBraidDeformer.h>
#include <usd/BraidCurvesQuery.h>
#include <usd/BraidDeformerQuery.h>

#include <core/BraidSet.h>

#include "BraidQueryTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
using braidtest::BraidStage;
using orvo::trelix::BraidSet;
using orvo::trelix::DeformerData;
using orvo::trelix::SingleBraidData;
using orvo::trelix::usd::BraidCurvesQuery;
using orvo::trelix::usd::BraidDeformerQuery;
namespace tu = jentra::trelix::usd;

namespace {

/// A guide-curves prim with the deformer API: the curve counts, per braid its number of guide
/// curves, points p_k = (k, 2k, 3k) at the default time and reference points (k, 0, 0).
UsdGeomBasisCurves defineDeformer(BraidStage& s, const char* path, const VtArray<int>& counts,
                                  const VtArray<int>& perBraid) {
    UsdGeomBasisCurves c = UsdGeomBasisCurves::Define(s.stage, SdfPath(path));
    tu::BraidDeformer d = tu::BraidDeformer::Apply(c.GetPrim());
    c.CreateCurveVertexCountsAttr(VtValue(counts));
    d.CreateNumGuidesPerCurveAttr(VtValue(perBraid));
    // Counts made to overflow 32 bits get no points: the query must refuse them from the counts alone.
    std::int64_t total = 0;
    for (int n : counts) total += n;
    if (total < 0 || total > 1000000) total = 0;
    VtArray<GfVec3f> points, ref;
    for (std::int64_t k = 0; k < total; ++k) {
        points.push_back(GfVec3f(float(k), 2.0f * float(k), 3.0f * float(k)));
        ref.push_back(GfVec3f(float(k), 0, 0));
    }
    c.CreatePointsAttr(VtValue(points));
    d.CreateRefPointsAttr(VtValue(ref));
    return c;
}

void bindDeformer(BraidStage& s, const char* path) { s.curves.CreateDeformerNodeRel().AddTarget(SdfPath(path)); }

/// Slots given by `present`, each with fresh deformer data holding one stale guide point.
void slotsWithDeformerData(BraidSet& set, const std::vector<bool>& present) {
    for (std::size_t j = 0; j < present.size(); ++j) {
        if (!present[j]) continue;
        auto& b = static_cast<SingleBraidData&>(*set.editBraidData(j));
        b.flyAwayGuides = std::make_unique<DeformerData>();
        b.flyAwayGuides->guidePoints = {-1, -1, -1};
    }
    set.setNumBraids(present.size());
}

/// The points (k, 2k, 3k) for k in [first, last].
std::vector<float> expectedPoints(int first, int last) {
    std::vector<float> v;
    for (int k = first; k <= last; ++k)
        for (float f : {1.0f, 2.0f, 3.0f}) v.push_back(f * float(k));
    return v;
}

GfMatrix4d worldOf(const BraidStage& s, UsdTimeCode t) {
    BraidCurvesQuery q(s.curves);
    double m[16];
    EXPECT_TRUE(q.getWorldXform(m, t));
    GfMatrix4d M;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) M[r][c] = m[4 * r + c];
    return M;
}

TEST(BraidDeformerQueryTest, OnlyAnActiveCurvesPrimWithTheDeformerApiAsFirstTargetIsAccepted) {
    struct Case {
        const char* what;
        std::vector<const char*> targets;
        bool accepted;
    };
    const Case cases[] = {
        {"no relationship", {}, false},
        {"a mesh first, then a deformer", {"/Mesh", "/Guides"}, false},
        {"the deformer", {"/Guides", "/Mesh"}, true},
        {"curves without the API", {"/Plain"}, false},
        {"an inactive deformer", {"/Inactive"}, false},
        {"the legacy API", {"/Legacy"}, true},
        {"a missing prim", {"/Nowhere"}, false},
    };
    for (const Case& c : cases) {
        BraidStage s;
        s.setCurves({4});
        UsdGeomMesh::Define(s.stage, SdfPath("/Mesh"));
        defineDeformer(s, "/Guides", {4}, {1});
        UsdGeomBasisCurves::Define(s.stage, SdfPath("/Plain"));
        defineDeformer(s, "/Inactive", {4}, {1}).GetPrim().SetActive(false);
        UsdGeomBasisCurves legacy = UsdGeomBasisCurves::Define(s.stage, SdfPath("/Legacy"));
        tu::LegacyBraidDeformer::Apply(legacy.GetPrim());
        legacy.CreatePointsAttr(VtValue(VtArray<GfVec3f>{GfVec3f(0)}));
        if (!c.targets.empty()) {
            UsdRelationship rel = s.curves.CreateDeformerNodeRel();
            for (const char* t : c.targets) rel.AddTarget(SdfPath(t));
        }
        BraidDeformerQuery q(s.curves);
        EXPECT_EQ(bool(q.getDeformerPrim()), c.accepted) << c.what;
        if (c.accepted) continue;
        EXPECT_FALSE(q.deformerIsTimeVarying()) << c.what;
        std::vector<double> times{42};
        EXPECT_FALSE(q.getDeformerTimeSamples(times, GfInterval::GetFullInterval())) << c.what;
        EXPECT_EQ(times, std::vector<double>{42}) << c.what;
        BraidSet set;
        slotsWithDeformerData(set, {true});
        q.updateDeformerBindings(set);
        q.updateDeformerPose(set, UsdTimeCode::Default(), GfMatrix4d(1.0));
        ASSERT_NE(set.editFlyAwayGuides(0), nullptr) << c.what;
        EXPECT_EQ(set.editFlyAwayGuides(0)->guidePoints, (std::vector<float>{-1, -1, -1})) << c.what;
    }
}

TEST(BraidDeformerQueryTest, OnlyTheGuidePointsMakeTheDeformerTimeVarying) {
    BraidStage s;
    UsdGeomBasisCurves g = defineDeformer(s, "/Guides", {2}, {1});
    bindDeformer(s, "/Guides");
    tu::BraidDeformer(g.GetPrim()).CreateDeformerEnvelopeAttr().Set(0.5, UsdTimeCode(1));
    tu::BraidDeformer(g.GetPrim()).CreateDeformerEnvelopeAttr().Set(0.7, UsdTimeCode(2));
    {
        BraidDeformerQuery q(s.curves);
        EXPECT_FALSE(q.deformerIsTimeVarying());
    }
    const VtArray<GfVec3f> pose{GfVec3f(0), GfVec3f(1)};
    for (double t : {3.0, 1.0, 5.0}) g.GetPointsAttr().Set(pose, UsdTimeCode(t));
    BraidDeformerQuery q(s.curves);
    EXPECT_TRUE(q.deformerIsTimeVarying());
    std::vector<double> times;
    EXPECT_TRUE(q.getDeformerTimeSamples(times, GfInterval(1.0, 4.0)));
    EXPECT_EQ(times, (std::vector<double>{1.0, 3.0}));
}

TEST(BraidDeformerQueryTest, EachBraidPosesItsShareOfTheGuidesAndEmptySlotsAreSteppedPast) {
    struct Case {
        const char* what;
        std::vector<bool> slots;
        VtArray<int> counts, perBraid;
        std::vector<std::vector<float>> expected;  // per slot; {-1, -1, -1}: left as it was
    };
    const std::vector<float> stale{-1, -1, -1};
    const Case cases[] = {
        {"two braids of 2 and 1 guides", {true, true}, {4, 4, 3}, {2, 1},
         {expectedPoints(0, 7), expectedPoints(8, 10)}},
        {"the middle slot empty", {true, false, true}, {2, 3, 4}, {1, 1, 1},
         {expectedPoints(0, 1), {}, expectedPoints(5, 8)}},
        {"a braid of no guides", {true, true}, {2, 3}, {0, 2}, {{}, expectedPoints(0, 4)}},
        {"guide counts beyond the braids", {true}, {2, 3}, {1, 1}, {expectedPoints(0, 1)}},
        {"fewer guide counts than braids", {true, true}, {2, 3}, {2}, {stale, stale}},
        {"more guide curves than curve counts", {true}, {2, 3}, {3}, {stale}},
        // The sums run over every entry, not only the braids' shares.
        {"more curve points than points", {true}, {2, 3}, {1}, {stale}},
        {"a negative curve count", {true}, {2, -3}, {1}, {stale}},
        // 2^31 - 1 twice plus 2 wraps to 0 in 32 bits: it must not pass for a small sum.
        {"curve counts whose 32-bit sum wraps", {true}, {0x7FFFFFFF, 0x7FFFFFFF, 2}, {1}, {stale}},
    };
    for (const Case& c : cases) {
        BraidStage s;
        UsdGeomBasisCurves g = defineDeformer(s, "/Guides", c.counts, c.perBraid);
        if (std::string(c.what) == "more curve points than points")
            g.GetPointsAttr().Set(VtArray<GfVec3f>{GfVec3f(0), GfVec3f(1, 2, 3), GfVec3f(2, 4, 6), GfVec3f(3, 6, 9)});
        bindDeformer(s, "/Guides");
        tu::BraidDeformer(g.GetPrim()).CreateDeformerEnvelopeAttr().Set(0.25);
        BraidDeformerQuery q(s.curves);
        ASSERT_TRUE(q.getDeformerPrim()) << c.what;
        BraidSet set;
        slotsWithDeformerData(set, c.slots);
        q.updateDeformerPose(set, UsdTimeCode::Default(), GfMatrix4d(1.0));
        for (std::size_t j = 0; j < c.slots.size(); ++j) {
            if (!c.slots[j]) {
                EXPECT_EQ(set.getBraid(j), nullptr) << c.what;
                continue;
            }
            const DeformerData* d = set.editFlyAwayGuides(j);
            ASSERT_NE(d, nullptr) << c.what;
            EXPECT_EQ(d->guidePoints, c.expected[j]) << c.what << ", braid " << j;
            const bool posed = c.expected[j] != stale;
            EXPECT_EQ(d->properties.DeformerEnvelope, posed ? 0.25 : 1.0) << c.what;
            // No bias authored: 1.
            EXPECT_EQ(d->properties.DeformerProfileBias, 1.0) << c.what;
        }
    }
}

TEST(BraidDeformerQueryTest, GuidesAreMovedIntoTheBraidCurvesSpace) {
    // q = p·A + t with R = D · inverse(curvesWorld); the guide point p = (1, 2, 3), the deformer
    // at /Root/Guides.
    struct Case {
        const char* what;
        const char* curvesPath;
        GfVec3d rootTranslate;
        bool deformerResets;
        double deformerRotateZ;
        double curvesScale;
        GfVec3f expected;
    };
    const Case cases[] = {
        {"identities under one parent", "/Root/Braids", {0, 0, 0}, false, 0, 1, {1, 2, 3}},
        {"one parent moved along x", "/Root/Braids", {1, 0, 0}, false, 0, 1, {1, 2, 3}},
        {"the deformer's parent moved along x", "/Braids", {1, 0, 0}, false, 0, 1, {2, 2, 3}},
        {"the deformer resets the stack", "/Braids", {1, 0, 0}, true, 0, 1, {1, 2, 3}},
        {"the braid-curves prim scaled by 2", "/Braids", {0, 0, 0}, false, 0, 2, {0.5f, 1, 1.5f}},
        // Rotation by 90 degrees about z maps (x, y) to (-y, x): (-2, 1, 3); the parent moves it
        // to (-1, 1, 3) and the braid-curves prim's scale halves it.
        {"rotated, moved and scaled", "/Braids", {1, 0, 0}, false, 90, 2, {-0.5f, 0.5f, 1.5f}},
    };
    for (const Case& c : cases) {
        BraidStage s(c.curvesPath);
        s.setCurves({4});
        UsdGeomXform root = UsdGeomXform::Define(s.stage, SdfPath("/Root"));
        root.AddTranslateOp().Set(c.rootTranslate);
        UsdGeomBasisCurves g = defineDeformer(s, "/Root/Guides", {1}, {1});
        g.GetPointsAttr().Set(VtArray<GfVec3f>{GfVec3f(1, 2, 3)});
        if (c.deformerResets) g.SetResetXformStack(true);
        if (c.deformerRotateZ != 0) g.AddRotateZOp().Set(float(c.deformerRotateZ));
        if (c.curvesScale != 1) s.curves.AddScaleOp().Set(GfVec3f(float(c.curvesScale)));
        bindDeformer(s, "/Root/Guides");
        BraidDeformerQuery q(s.curves);
        BraidSet set;
        slotsWithDeformerData(set, {true});
        q.updateDeformerPose(set, UsdTimeCode::Default(), worldOf(s, UsdTimeCode::Default()));
        const std::vector<float>& out = set.editFlyAwayGuides(0)->guidePoints;
        ASSERT_EQ(out.size(), 3u) << c.what;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], c.expected[k], 1e-6) << c.what << ", component " << k;
    }
}

/// A braid whose reference curve is its current curve, with tip fly-aways, in slot `index`.
void makeBindableBraid(BraidSet& set, std::size_t index, double x) {
    set.lockTopology = true;
    orvo::trelix::InputBraidData* d = set.editBraidData(index);
    d->curve.cvs = {x, 0, 0, 1, x + 1, 0, 8, 1, x - 1, 2, 16, 1, x, 1, 24, 1, x + 2, 0, 32, 1};
    d->curve.knots = {0, 0, 0, 1, 2, 2, 2};
    d->refCurve = d->curve;
    d->fiberProperties.NumFibers = 60;
    d->fiberProperties.FlyAwayTipProbability = 2.0;
    d->fiberProperties.FlyAwayTipLength = 0.5;
    d->fiberProperties.FlyAwayTipVariance = 1.0;
}

TEST(BraidDeformerQueryTest, BindingsGiveEachBraidItsOwnGuidesAsTheLibraryBindsThem) {
    // Slots 0 and 2 hold braids, slot 1 is empty but still owns one guide curve.
    BraidSet set, direct;
    for (BraidSet* b : {&set, &direct}) {
        makeBindableBraid(*b, 0, 0);
        makeBindableBraid(*b, 2, 10);
        b->updateAllEmptyBraidStrands(false, false);
    }
    std::vector<float> g0, g2;
    std::vector<std::uint32_t> c0, c2;
    direct.generateBraidFlyAwayGuides(g0, c0, 0, 0.2f, 20);
    direct.generateBraidFlyAwayGuides(g2, c2, 2, 0.2f, 20);
    ASSERT_FALSE(c0.empty());
    ASSERT_FALSE(c2.empty());
    const std::vector<float> skipped{50, 50, 50, 51, 51, 51};

    BraidStage s;
    UsdGeomBasisCurves guides = UsdGeomBasisCurves::Define(s.stage, SdfPath("/Guides"));
    tu::BraidDeformer api = tu::BraidDeformer::Apply(guides.GetPrim());
    VtArray<int> counts, perBraid{int(c0.size()), 1, int(c2.size())};
    for (std::uint32_t n : c0) counts.push_back(int(n));
    counts.push_back(2);
    for (std::uint32_t n : c2) counts.push_back(int(n));
    VtArray<GfVec3f> ref;
    const std::vector<const std::vector<float>*> parts{&g0, &skipped, &g2};
    for (const std::vector<float>* v : parts)
        for (std::size_t k = 0; k < v->size(); k += 3) ref.push_back(GfVec3f((*v)[k], (*v)[k + 1], (*v)[k + 2]));
    guides.CreateCurveVertexCountsAttr(VtValue(counts));
    api.CreateNumGuidesPerCurveAttr(VtValue(perBraid));
    api.CreateRefPointsAttr(VtValue(ref));
    guides.CreatePointsAttr(VtValue(ref));
    bindDeformer(s, "/Guides");
    BraidDeformerQuery q(s.curves);
    q.updateDeformerBindings(set);
    direct.bindFlyAwayGuides(g0, c0, 0);
    direct.bindFlyAwayGuides(g2, c2, 2);

    EXPECT_EQ(set.getBraid(1), nullptr);
    for (std::size_t j : {0u, 2u}) {
        SCOPED_TRACE(j);
        const DeformerData* got = set.editFlyAwayGuides(j);
        const DeformerData* want = direct.editFlyAwayGuides(j);
        ASSERT_NE(got, nullptr);
        ASSERT_NE(want, nullptr);
        EXPECT_EQ(got->bindings.numGuides(), (j == 0 ? c0 : c2).size());
        EXPECT_EQ(got->bindings.guideOffsets, want->bindings.guideOffsets);
        const std::size_t points = want->bindings.numPoints();
        ASSERT_EQ(got->bindings.numPoints(), points);
        for (std::size_t k = 0; k < points; ++k) {
            ASSERT_EQ(got->bindings.cvParams[k], want->bindings.cvParams[k]) << k;
            for (int c = 0; c < 3; ++c) ASSERT_EQ(got->bindings.cvOffsets[3 * k + c], want->bindings.cvOffsets[3 * k + c]);
        }
        EXPECT_EQ(got->flyAways.size(), want->flyAways.size());
    }
    // The pose step then fills the guides of both braids, in the prim's space.
    q.updateDeformerPose(set, UsdTimeCode::Default(), GfMatrix4d(1.0));
    EXPECT_EQ(set.editFlyAwayGuides(0)->guidePoints, g0);
    EXPECT_EQ(set.editFlyAwayGuides(2)->guidePoints, g2);

    // Guide counts for fewer braids than slots: every braid loses its deformer data.
    api.GetNumGuidesPerCurveAttr().Set(VtArray<int>{int(c0.size())});
    q.updateDeformerBindings(set);
    EXPECT_EQ(set.editFlyAwayGuides(0), nullptr);
    EXPECT_EQ(set.editFlyAwayGuides(2), nullptr);
}

}  // namespace
