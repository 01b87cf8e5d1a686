// Braid settings a pipeline writes onto a braid-curves prim without an editor's limits: a value
// that is not finite reads as the setting's default, a finite one is held within the limits the
// Maya attribute of the same name carries, an open end at 1e9; the fibers are made from what is held.
#include <core/BraidSet.h>
#include <gtest/gtest.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <schema/BraidDebris.h>
#include <schema/BraidTokens.h>
#include <usd/BraidCurvesQuery.h>
#include <usd/BraidProcedural.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "BraidQueryTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
using braidtest::BraidStage;
using orvo::trelix::BraidSet;
using orvo::trelix::InputBraidData;
using orvo::trelix::usd::BraidCurvesQuery;
namespace tu = jentra::trelix::usd;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

/// A braid-curves prim of the current schema with one braid of 8 CVs and no authored settings.
void makeBraid(BraidStage& s) {
    s.setCurves({8});
    s.curves.GetBraidSchemaVersionAttr().Set(2);
    for (const UsdAttribute& a : s.prim.GetAttributes()) {
        const std::string n = a.GetName().GetString();
        if (n.rfind("BraidProperties:", 0) == 0 || n.rfind("BraidLayout:", 0) == 0)
            s.prim.RemoveProperty(a.GetName());
    }
}

InputBraidData readBack(BraidStage& s) {
    BraidCurvesQuery q(s.curves);
    BraidSet set;
    q.updateInputCurvesTopology(set);
    q.updateInputBraidProperties(set);
    return *set.getBraid(0);
}

}  // namespace

TEST(BraidSettingsRuleTest, AuthoredValuesAreHeldAsTheMayaAttributesHoldThem) {
    const tu::TokensType& tk = *tu::Tokens;
    // Defaults and limits are the Maya attributes': FlyAwayLoopOffset 2 in [1, open), SamplingRate
    // 4 in [0, open), KnotSize 1 in [0.1, 10], FiberTwisting 0 open at both ends, Tapering 1 in [0.01, 1].
    struct DoubleCase {
        const TfToken& name;
        double value;
        double held;
    };
    const DoubleCase doubles[] = {
        {tk.braidPropertiesFlyAwayLoopOffset, kNaN, 2},
        {tk.braidPropertiesFlyAwayLoopOffset, kInf, 2},
        {tk.braidPropertiesFlyAwayLoopOffset, 1e30, 1e9},
        {tk.braidPropertiesFlyAwayLoopOffset, -1, 1},
        {tk.braidPropertiesSamplingRate, -kInf, 4},
        {tk.braidPropertiesSamplingRate, 1e30, 1e9},
        {tk.braidPropertiesSamplingRate, -1, 0},
        {tk.braidLayoutKnotSize, 1e30, 10},
        {tk.braidLayoutKnotSize, kNaN, 1},
        {tk.braidLayoutKnotSize, -1, 0.1},
        {tk.braidPropertiesFiberTwisting, -1e30, -1e9},
        {tk.braidPropertiesFiberTwisting, -1, -1},
        {tk.braidPropertiesTapering, -1, 0.01},
        {tk.braidPropertiesFiberWidth, kNaN, 0.01},
        {tk.braidPropertiesTuftRadius, 1e30, 1e9},
        {tk.braidLayoutBraidRadius, -kInf, 1},
        {tk.braidPropertiesScalpConnectionLength, 1e300, 1e9},
    };
    auto field = [&](const InputBraidData& b, const TfToken& name) {
        if (name == tk.braidPropertiesFlyAwayLoopOffset) return b.hullProperties.FlyAwayLoopOffset;
        if (name == tk.braidPropertiesSamplingRate) return b.curveProperties.SamplingRate;
        if (name == tk.braidLayoutKnotSize) return b.layoutParameters.KnotSize;
        if (name == tk.braidPropertiesFiberTwisting) return b.fiberProperties.FiberTwisting;
        if (name == tk.braidPropertiesTapering) return b.curveProperties.Tapering;
        if (name == tk.braidPropertiesFiberWidth) return b.fiberProperties.FiberWidth;
        if (name == tk.braidPropertiesTuftRadius) return b.tuftProperties.TuftRadius;
        if (name == tk.braidLayoutBraidRadius) return b.layoutParameters.BraidRadius;
        return b.scalpProperties.ScalpConnectionLength;
    };
    for (const DoubleCase& c : doubles) {
        BraidStage s;
        makeBraid(s);
        s.set(c.name, SdfValueTypeNames->Double, c.value);
        EXPECT_EQ(field(readBack(s), c.name), c.held) << c.name << " = " << c.value;
    }

    // Counts: NumFibers 500 in [1, 2^31 - 1], NumRadialDiv 16 in [4, 256], NumStrands 3 in [3, 10],
    // MaxNumSamples 5000 from 100, RandomSeed 0 from 0.
    struct IntCase {
        const TfToken& name;
        int value;
        int held;
    };
    const int most = std::numeric_limits<int>::max();
    const IntCase ints[] = {
        {tk.braidPropertiesNumFibers, -1, 1},
        {tk.braidPropertiesNumFibers, 0, 1},
        {tk.braidPropertiesNumFibers, most, most},
        {tk.braidPropertiesNumRadialDiv, -1, 4},
        {tk.braidPropertiesNumRadialDiv, most, 256},
        {tk.braidLayoutNumStrands, -1, 3},
        {tk.braidLayoutNumStrands, most, 10},
        {tk.braidPropertiesMaxNumSamples, -1, 100},
        {tk.braidPropertiesRandomSeed, std::numeric_limits<int>::min(), 0},
    };
    auto count = [&](const InputBraidData& b, const TfToken& name) {
        if (name == tk.braidPropertiesNumFibers) return b.fiberProperties.NumFibers;
        if (name == tk.braidPropertiesNumRadialDiv) return b.curveProperties.NumRadialDiv;
        if (name == tk.braidLayoutNumStrands) return b.layoutParameters.NumStrands;
        if (name == tk.braidPropertiesMaxNumSamples) return b.curveProperties.MaxNumSamples;
        return b.curveProperties.RandomSeed;
    };
    for (const IntCase& c : ints) {
        BraidStage s;
        makeBraid(s);
        s.set(c.name, SdfValueTypeNames->Int, c.value);
        EXPECT_EQ(count(readBack(s), c.name), c.held) << c.name << " = " << c.value;
    }
}

// Every floating-point setting of the prim at NaN, then at +inf, gives the fibers of a prim that
// authors none: each reads as its default before any of it reaches the generator.
TEST(BraidSettingsRuleTest, NonFiniteSettingsGiveTheFibersOfTheirDefaults) {
    const tu::TokensType& tk = *tu::Tokens;
    auto fibers = [&](double value, bool author) {
        BraidStage s;
        makeBraid(s);
        s.set(tk.braidPropertiesNumFibers, SdfValueTypeNames->Int, 6);
        if (author) {
            for (const TfToken& name : tu::BraidCurves::GetSchemaAttributeNames(false)) {
                const std::string n = name.GetString();
                if (n.rfind("BraidProperties:", 0) != 0 && n.rfind("BraidLayout:", 0) != 0) continue;
                // Counts are ints: those that are not stay as they are.
                const UsdAttribute a = s.prim.GetAttribute(name);
                if (name != tk.braidPropertiesNumFibers &&
                    (!a || a.GetTypeName() == SdfValueTypeNames->Double))
                    s.set(name, SdfValueTypeNames->Double, value);
            }
        }
        orvo::trelix::usd::BraidProcedural p(s.curves, 2, 0);
        p.update(UsdTimeCode::EarliestTime());
        p.updateOutputFibersAndDebris(false);
        return std::make_pair(p.points, p.widths);
    };
    const auto plain = fibers(0, false);
    ASSERT_FALSE(plain.first.empty());
    for (double value : {kNaN, kInf, -kInf}) {
        const auto held = fibers(value, true);
        ASSERT_EQ(held.first.size(), plain.first.size()) << value;
        for (std::size_t i = 0; i < held.first.size(); ++i)
            ASSERT_EQ(held.first[i], plain.first[i]) << value << " point " << i;
        EXPECT_EQ(held.second, plain.second) << value;
    }
}

// Debris settings a pipeline writes onto a debris prim follow the same rule: a tilt, spin or scale of
// NaN bakes the instances of the setting's default, the largest double as a scale bakes those of 1e9,
// and every baked matrix is finite.
TEST(BraidSettingsRuleTest, DebrisSettingsAreHeldBeforeTheyArePlaced) {
    auto baked = [](const char* name, double value) {
        BraidStage s;
        s.setCurves({8});
        s.set(tu::Tokens->braidPropertiesNumFibers, SdfValueTypeNames->Int, 20);
        UsdGeomMesh::Define(s.stage, SdfPath("/Rock"));
        tu::BraidDebris d = tu::BraidDebris::Define(s.stage, SdfPath("/Debris"));
        d.CreatePrototypesRel().AddTarget(SdfPath("/Rock"));
        d.GetPrim().CreateAttribute(TfToken("DebrisDensity"), SdfValueTypeNames->Double).Set(4.0);
        if (name) d.GetPrim().CreateAttribute(TfToken(name), SdfValueTypeNames->Double).Set(value);
        s.curves.CreateDebrisNodesRel().AddTarget(SdfPath("/Debris"));
        orvo::trelix::usd::BraidProcedural p(s.curves, 1, 0);
        p.update(UsdTimeCode::Default());
        p.updateOutputHullDebris();
        return std::vector<GfMatrix4d>(p.debrisXforms.begin(), p.debrisXforms.end());
    };
    const std::vector<GfMatrix4d> defaults = baked(nullptr, 0);
    ASSERT_GT(defaults.size(), 4u);
    const double most = std::numeric_limits<double>::max();
    struct Case {
        const char* name;
        double value;
        double same;  // the value whose bake it equals
    };
    for (const Case& c : {Case{"DebrisTiltAngle", kNaN, 0}, Case{"DebrisSpinAngle", kNaN, 0},
                          Case{"DebrisScaleMin", kNaN, 1}, Case{"DebrisScaleMin", most, 1e9},
                          Case{"DebrisScaleMax", kNaN, 1}, Case{"DebrisScaleMax", most, 1e9},
                          Case{"DebrisTiltAngle", 1e300, 180}, Case{"DebrisSpinAngle", -kInf, 0}}) {
        SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(c.value));
        const std::vector<GfMatrix4d> xforms = baked(c.name, c.value);
        ASSERT_FALSE(xforms.empty());
        std::size_t notFinite = 0;
        for (const GfMatrix4d& m : xforms)
            for (int r = 0; r < 4; ++r)
                for (int k = 0; k < 4; ++k) notFinite += !std::isfinite(m[r][k]);
        EXPECT_EQ(notFinite, 0u) << "matrix entries that are not finite";
        EXPECT_EQ(xforms, baked(c.name, c.same));
    }
    // The default's own bake is what an unauthored prim gives, so the NaN cases are pinned to it.
    EXPECT_EQ(baked("DebrisTiltAngle", 0), defaults);
}
