// The wind-motion query: which prim "WindMotion:Node" binds, the defaults, time variance and
// samples, and how the curve velocities are shared out over the braids.
#include <gtest/gtest.h>
#include <pxr/usd/usdGeom/xform.h>
#include <schema/BraidWindMotion.h>
#include <schema/LegacyBraidWindMotion.h>
#include <usd/BraidCurvesQuery.h>
#include <usd/BraidWindMotionQuery.h>

#include <core/BraidSet.h>

#include "BraidQueryTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
using braidtest::BraidStage;
using orvo::trelix::BraidSet;
using orvo::trelix::usd::BraidCurvesQuery;
using orvo::trelix::usd::BraidWindMotionQuery;
namespace tu = jentra::trelix::usd;

namespace {

/// The braids of the prim's topology and points.
void readCurves(const BraidStage& s, BraidSet& set) {
    BraidCurvesQuery q(s.curves);
    q.updateInputCurvesTopology(set);
    q.updateInputCurvesPoints(set, UsdTimeCode::Default());
}

void clearFallbacks(UsdPrim prim) {
    for (const UsdAttribute& a : prim.GetAttributes()) prim.RemoveProperty(a.GetName());
}

TEST(BraidWindMotionQueryTest, TheFirstWindMotionTargetIsBoundAndWithoutOneTheWindGoes) {
    struct Case {
        const char* what;
        std::vector<const char*> targets;
        double expectedSpeedMax;  // 0 when no wind is bound
    };
    const Case cases[] = {
        {"no relationship", {}, 0},
        {"an Xform, then a wind-motion prim", {"/X", "/Wind"}, 3},
        {"two wind-motion prims", {"/Wind", "/Legacy"}, 3},
        {"the legacy type", {"/Legacy"}, 7},
        {"no wind-motion prim among the targets", {"/X", "/Missing"}, 0},
    };
    for (const Case& c : cases) {
        BraidStage s;
        s.setCurves({4});
        UsdGeomXform::Define(s.stage, SdfPath("/X"));
        tu::BraidWindMotion::Define(s.stage, SdfPath("/Wind")).GetWindSpeedMaxAttr().Set(3.0);
        tu::LegacyBraidWindMotion::Define(s.stage, SdfPath("/Legacy")).GetWindSpeedMaxAttr().Set(7.0);
        if (!c.targets.empty()) {
            UsdRelationship rel = s.curves.CreateWindMotionNodeRel();
            for (const char* t : c.targets) rel.AddTarget(SdfPath(t));
        }
        BraidSet set;
        readCurves(s, set);
        // A braid that had wind before loses it when none is bound.
        set.setupWindMotion(0);
        BraidWindMotionQuery q(s.curves);
        q.updateInputWindMotionProperties(set, UsdTimeCode(1));
        const auto* b = set.getBraid(0);
        ASSERT_TRUE(b);
        if (c.expectedSpeedMax == 0) {
            EXPECT_EQ(b->windMotion, nullptr) << c.what;
            std::vector<double> times{42};
            EXPECT_FALSE(q.getWindMotionTimeSamples(times, GfInterval(0, 10))) << c.what;
            EXPECT_EQ(times, std::vector<double>{42}) << c.what;
            EXPECT_FALSE(q.windMotionIsTimeVarying()) << c.what;
            continue;
        }
        ASSERT_NE(b->windMotion, nullptr) << c.what;
        EXPECT_EQ(b->windMotion->properties.WindSpeedMax, c.expectedSpeedMax) << c.what;
    }
}

TEST(BraidWindMotionQueryTest, UnreadableSettingsTakeTheLibraryDefaults) {
    BraidStage s;
    s.setCurves({4});
    tu::BraidWindMotion wind = tu::BraidWindMotion::Define(s.stage, SdfPath("/Wind"));
    s.curves.CreateWindMotionNodeRel().AddTarget(SdfPath("/Wind"));
    clearFallbacks(wind.GetPrim());
    // A seed of another type is not read.
    wind.GetPrim().CreateAttribute(TfToken("WindRandomSeed"), SdfValueTypeNames->Double).Set(5.0);
    BraidSet set;
    readCurves(s, set);
    BraidWindMotionQuery(s.curves).updateInputWindMotionProperties(set, UsdTimeCode(1));
    const auto& p = set.getBraid(0)->windMotion->properties;
    const double got[] = {p.WindDirX, p.WindDirY, p.WindDirZ, p.WindMotionTime, p.WindMotionEnvelope,
                          double(p.WindRandomSeed), p.WindBearingRange, p.WindPitchRange, p.WindSpeedMin,
                          p.WindSpeedMax, p.WindSpeedDistrBalance, p.WindSpeedDistrBias, p.WindChangeRate,
                          p.WindTurbulenceRatio, p.FiberStiffness, p.FiberSwayingAmplitude,
                          p.WindRelativeMotionScale, p.WindSelfCollisionAvoidance};
    const double expected[] = {1, 0, 0, 0, 1, 0, 0, 0, 0, 10, 0, 0, 0, 1, 0.9, 0, 1, 0.75};
    for (std::size_t k = 0; k < std::size(expected); ++k) EXPECT_EQ(got[k], expected[k]) << "field " << k;
    EXPECT_TRUE(set.getBraid(0)->windMotion->curveVelocities.empty()) << "no velocities authored";
}

TEST(BraidWindMotionQueryTest, VelocitiesAreSharedOutInCurveOrder) {
    struct Case {
        std::size_t velocities;
        std::size_t first, second;  // vectors each braid takes
    };
    const Case cases[] = {{10, 4, 6}, {8, 4, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        BraidStage s;
        s.setCurves({4, 6});
        tu::BraidWindMotion::Define(s.stage, SdfPath("/Wind"));
        s.curves.CreateWindMotionNodeRel().AddTarget(SdfPath("/Wind"));
        VtArray<GfVec3f> v;
        for (std::size_t i = 0; i < c.velocities; ++i) v.push_back(GfVec3f(float(i), 0.5f, -float(i)));
        if (c.velocities) s.curves.CreateVelocitiesAttr(VtValue(v));
        BraidSet set;
        readCurves(s, set);
        // An empty slot in between takes no velocities.
        BraidWindMotionQuery(s.curves).updateInputWindMotionProperties(set, UsdTimeCode(1));
        const auto& a = set.getBraid(0)->windMotion->curveVelocities;
        const auto& b = set.getBraid(1)->windMotion->curveVelocities;
        EXPECT_EQ(a.size(), 3 * c.first) << c.velocities;
        EXPECT_EQ(b.size(), 3 * c.second) << c.velocities;
        if (c.second) {
            EXPECT_EQ(b[0], 4.0);
            EXPECT_EQ(b[1], 0.5);
            EXPECT_EQ(b[17], -9.0);
        }
    }
}

TEST(BraidWindMotionQueryTest, TimeSamplesAndVarianceCoverVelocitiesAndSettings) {
    BraidStage s;
    s.setCurves({4});
    tu::BraidWindMotion wind = tu::BraidWindMotion::Define(s.stage, SdfPath("/Wind"));
    wind.GetWindSpeedMaxAttr().Set(1.0, UsdTimeCode(1));
    wind.GetWindSpeedMaxAttr().Set(2.0, UsdTimeCode(5));
    UsdAttribute vel = s.curves.CreateVelocitiesAttr();
    vel.Set(VtArray<GfVec3f>(4), UsdTimeCode(3));
    vel.Set(VtArray<GfVec3f>(4), UsdTimeCode(5));
    {
        BraidWindMotionQuery unbound(s.curves);
        EXPECT_FALSE(unbound.windMotionIsTimeVarying()) << "velocities alone do not make wind";
    }
    s.curves.CreateWindMotionNodeRel().AddTarget(SdfPath("/Wind"));
    BraidWindMotionQuery q(s.curves);
    EXPECT_TRUE(q.windMotionIsTimeVarying());
    std::vector<double> times;
    ASSERT_TRUE(q.getWindMotionTimeSamples(times, GfInterval(0, 10)));
    EXPECT_EQ(times, (std::vector<double>{1, 3, 5}));
    // Constant settings with varying velocities still vary.
    wind.GetWindSpeedMaxAttr().Clear();
    BraidWindMotionQuery r(s.curves);
    EXPECT_TRUE(r.windMotionIsTimeVarying());
    // An empty braid set changes nothing.
    BraidSet empty;
    r.updateInputWindMotionProperties(empty, UsdTimeCode(3));
    EXPECT_EQ(empty.getNumBraids(), 0u);
}

}  // namespace
