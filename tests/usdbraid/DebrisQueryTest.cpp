// The braid debris query's lists: which targets become debris prims and in what order, how the
// prototypes are grouped, and the frame-and-seed word of a debris prim.
#include <gtest/gtest.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <schema/BraidDebris.h>
#include <schema/LegacyBraidDebris.h>
#include <usd/BraidDebrisQuery.h>

#include <core/BraidSet.h>

#include "BraidQueryTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
using braidtest::BraidStage;
using orvo::trelix::BraidSet;
using orvo::trelix::DebrisData;
using orvo::trelix::DebrisProperties;
using orvo::trelix::usd::BraidDebrisQuery;
namespace tu = jentra::trelix::usd;

namespace {

std::vector<std::string> paths(const UsdPrim* prims, std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(prims[i].GetPath().GetString());
    return out;
}

TEST(BraidDebrisQueryTest, DebrisPrimsAndTheirPrototypesAreListedInTargetOrder) {
    BraidStage s;
    UsdGeomMesh::Define(s.stage, SdfPath("/Rock"));
    UsdGeomBasisCurves::Define(s.stage, SdfPath("/Ball"));
    s.stage->DefinePrim(SdfPath("/Group"), TfToken("Scope"));
    tu::BraidDebris a = tu::BraidDebris::Define(s.stage, SdfPath("/A"));
    for (const char* p : {"/Rock", "/Group", "/Ball", "/Missing"}) a.CreatePrototypesRel().AddTarget(SdfPath(p));
    // B is a mesh, not debris; C (legacy type) shares the rock; D names an empty list; E none.
    tu::LegacyBraidDebris c = tu::LegacyBraidDebris::Define(s.stage, SdfPath("/C"));
    c.CreatePrototypesRel().AddTarget(SdfPath("/Rock"));
    tu::BraidDebris d = tu::BraidDebris::Define(s.stage, SdfPath("/D"));
    d.CreatePrototypesRel().SetTargets({});
    tu::BraidDebris::Define(s.stage, SdfPath("/E"));
    UsdRelationship nodes = s.curves.CreateDebrisNodesRel();
    for (const char* p : {"/A", "/Rock", "/C", "/D", "/E"}) nodes.AddTarget(SdfPath(p));

    BraidDebrisQuery q(s.curves);
    ASSERT_EQ(q.getNumDebrisNodes(), 3u);
    EXPECT_EQ(paths(q.getAllDebrisPrims(), 3), (std::vector<std::string>{"/A", "/C", "/D"}));
    ASSERT_EQ(q.getNumPrototypes(), 3u);
    EXPECT_EQ(paths(q.getAllPrototypesPrims(), 3), (std::vector<std::string>{"/Rock", "/Ball", "/Rock"}));
    const std::uint32_t* counts = q.getNumPrototypesPerDebris();
    EXPECT_EQ(counts[0], 2u);
    EXPECT_EQ(counts[1], 1u);
    EXPECT_EQ(counts[2], 0u);

    BraidStage bare;
    BraidDebrisQuery none(bare.curves);
    EXPECT_EQ(none.getNumDebrisNodes(), 0u);
    EXPECT_EQ(none.getNumPrototypes(), 0u);
}

TEST(BraidDebrisQueryTest, FrameAndSeedWordPacksSeedAxesAndFlips) {
    BraidStage s;
    struct Case {
        int seed;  // < 0: unauthored
        const char* axes;
        const char* flip;
        std::uint32_t word;
    };
    const Case cases[] = {
        {5, "Y/X", "FlipFront", 174},  {-1, nullptr, nullptr, 0}, {0, "Z/Y", "FlipUpAndFront", 0x17},
        {1, "x/y", "flipUp", 32},      {3, "X/Z", "FlipUp", 3 * 32 + 4 + 1}, {0, "Z/X", "None", 0x10},
        {0x7FFFFFFF, "X/Y", "None", 0xFFFFFFE0u},
    };
    int k = 0;
    for (const Case& c : cases) {
        tu::BraidDebris d = tu::BraidDebris::Define(s.stage, SdfPath("/D" + std::to_string(k++)));
        UsdPrim prim = d.GetPrim();
        for (const UsdAttribute& a : prim.GetAttributes()) prim.RemoveProperty(a.GetName());
        if (c.seed >= 0) prim.CreateAttribute(TfToken("DebrisRandomSeed"), SdfValueTypeNames->Int).Set(c.seed);
        if (c.axes) prim.CreateAttribute(TfToken("DebrisFrontUpVectors"), SdfValueTypeNames->Token).Set(TfToken(c.axes));
        if (c.flip) prim.CreateAttribute(TfToken("DebrisFrontUpFlip"), SdfValueTypeNames->Token).Set(TfToken(c.flip));
        EXPECT_EQ(orvo::trelix::usd::GetDebrisFrameAndSeed(d), c.word) << c.seed << " " << (c.axes ? c.axes : "-");
    }
}

/// Three braid slots with the middle one empty.
void threeSlotsMiddleEmpty(BraidSet& set) {
    set.editBraidData(0);
    set.editBraidData(2);
}

/// Marks a slot as placed, so a write step visibly clears it.
void place(DebrisData& d) {
    d.instances.offsets = {0, 1};
    d.instances.instances.resize(1);
}

TEST(BraidDebrisQueryTest, WriteStepGivesEveryBraidTheSameSettingsAndAsksForANewPlacement) {
    BraidStage s;
    tu::BraidDebris a = tu::BraidDebris::Define(s.stage, SdfPath("/A"));
    tu::BraidDebris b = tu::BraidDebris::Define(s.stage, SdfPath("/B"));
    a.CreatePrototypesRel().SetTargets({});
    b.CreatePrototypesRel().SetTargets({});
    UsdPrim bp = b.GetPrim();
    for (const UsdAttribute& attr : bp.GetAttributes()) bp.RemoveProperty(attr.GetName());
    const std::pair<const char*, double> values[] = {
        {"DebrisDensity", 12.5},       {"DebrisTiltAngle", 10},   {"DebrisSpinAngle", 20},
        {"DebrisMaxDepth", 0.25},      {"DebrisScaleMin", 0.5},   {"DebrisScaleMax", 2},
        {"DebrisScaleDistrBalance", 0.3}, {"DebrisScaleDistrBias", -0.4},
    };
    for (const auto& v : values) a.GetPrim().CreateAttribute(TfToken(v.first), SdfValueTypeNames->Double).Set(v.second);
    // Only default values count: a time sample alone is no value.
    a.GetPrim().CreateAttribute(TfToken("DebrisSpinAngle"), SdfValueTypeNames->Double).Set(99.0, UsdTimeCode(1));
    a.GetPrim().CreateAttribute(TfToken("DebrisRandomSeed"), SdfValueTypeNames->Int).Set(5);
    a.GetPrim().CreateAttribute(TfToken("DebrisFrontUpVectors"), SdfValueTypeNames->Token).Set(TfToken("Y/X"));
    a.GetPrim().CreateAttribute(TfToken("DebrisFrontUpFlip"), SdfValueTypeNames->Token).Set(TfToken("FlipFront"));
    bp.CreateAttribute(TfToken("DebrisDensity"), SdfValueTypeNames->Double).Set(7.0, UsdTimeCode(1));
    UsdRelationship nodes = s.curves.CreateDebrisNodesRel();
    nodes.AddTarget(SdfPath("/A"));
    nodes.AddTarget(SdfPath("/B"));
    BraidDebrisQuery q(s.curves);
    ASSERT_EQ(q.getNumDebrisNodes(), 2u);

    BraidSet set;
    threeSlotsMiddleEmpty(set);
    // Braid 0 has a stale third slot, braid 2 none yet; slot 0 of braid 0 was placed before.
    std::vector<std::unique_ptr<DebrisData>>& first = *set.editBraidDebris(0);
    first.resize(3);
    first[0] = std::make_unique<DebrisData>();
    place(*first[0]);
    first[2] = std::make_unique<DebrisData>();
    for (std::size_t i = 0; i < 2; ++i) q.updateInputDebrisProperties(set, i);
    // Past the list: nothing changes.
    q.updateInputDebrisProperties(set, 2);

    EXPECT_EQ(set.getBraid(1), nullptr);
    for (std::size_t braid : {0u, 2u}) {
        SCOPED_TRACE(braid);
        const auto& list = set.getBraid(braid)->debris;
        ASSERT_EQ(list.size(), 2u);
        ASSERT_TRUE(list[0] && list[1]);
        const DebrisProperties& p = list[0]->properties;
        EXPECT_EQ(p.DebrisDensity, 12.5);
        EXPECT_EQ(p.DebrisTiltAngle, 10);
        EXPECT_EQ(p.DebrisSpinAngle, 20);
        EXPECT_EQ(p.DebrisMaxDepth, 0.25);
        EXPECT_EQ(p.DebrisScaleMin, 0.5);
        EXPECT_EQ(p.DebrisScaleMax, 2);
        EXPECT_EQ(p.DebrisScaleDistrBalance, 0.3);
        EXPECT_EQ(p.DebrisScaleDistrBias, -0.4);
        EXPECT_EQ(p.DebrisFrameAndSeed, 174);
        EXPECT_TRUE(list[0]->instances.offsets.empty());
        EXPECT_TRUE(list[0]->instances.instances.empty());
        // Nothing authored at the default time: the write step's own values.
        const DebrisProperties& d = list[1]->properties;
        EXPECT_EQ(d.DebrisDensity, 0);
        EXPECT_EQ(d.DebrisTiltAngle, 0);
        EXPECT_EQ(d.DebrisSpinAngle, 0);
        EXPECT_EQ(d.DebrisMaxDepth, 0);
        EXPECT_EQ(d.DebrisScaleMin, 1.0);
        EXPECT_EQ(d.DebrisScaleMax, 1.0);
        EXPECT_EQ(d.DebrisScaleDistrBalance, 0);
        EXPECT_EQ(d.DebrisScaleDistrBias, 0);
        EXPECT_EQ(d.DebrisFrameAndSeed, 0);
    }

    // Unchanged settings written again still clear a placed slot.
    place(*set.editBraidDebris(2)->at(0));
    q.updateInputDebrisProperties(set, 0);
    EXPECT_TRUE(set.getBraid(2)->debris[0]->instances.empty());
    EXPECT_EQ(set.getBraid(2)->debris[0]->properties.DebrisFrameAndSeed, 174);
}

TEST(BraidDebrisQueryTest, WriteStepEmptiesTheSlotOfADebrisPrimThatIsGoneAndWithoutDebrisChangesNothing) {
    BraidStage s;
    tu::BraidDebris a = tu::BraidDebris::Define(s.stage, SdfPath("/A"));
    a.CreatePrototypesRel().SetTargets({});
    tu::BraidDebris b = tu::BraidDebris::Define(s.stage, SdfPath("/B"));
    b.CreatePrototypesRel().SetTargets({});
    UsdRelationship nodes = s.curves.CreateDebrisNodesRel();
    nodes.AddTarget(SdfPath("/A"));
    nodes.AddTarget(SdfPath("/B"));
    BraidDebrisQuery q(s.curves);
    BraidSet set;
    threeSlotsMiddleEmpty(set);
    for (std::size_t i = 0; i < 2; ++i) q.updateInputDebrisProperties(set, i);
    ASSERT_TRUE(set.getBraid(0)->debris[0]);
    // /A is removed after the query was built.
    ASSERT_TRUE(s.stage->RemovePrim(SdfPath("/A")));
    q.updateInputDebrisProperties(set, 0);
    for (std::size_t braid : {0u, 2u}) {
        const auto& list = set.getBraid(braid)->debris;
        ASSERT_EQ(list.size(), 2u);
        EXPECT_FALSE(list[0]);
        EXPECT_TRUE(list[1]);
    }

    BraidStage bare;
    BraidDebrisQuery none(bare.curves);
    BraidSet other;
    threeSlotsMiddleEmpty(other);
    other.editBraidDebris(0)->resize(1);
    for (std::size_t i : {0u, 1u, 5u}) none.updateInputDebrisProperties(other, i);
    EXPECT_EQ(other.getBraid(0)->debris.size(), 1u);
    EXPECT_TRUE(other.getBraid(2)->debris.empty());
}

}  // namespace
