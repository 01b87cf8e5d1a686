// The braid debris query's lists: which targets become debris prims and in what order, how the
// prototypes are grouped, and the frame-and-seed word of a debris prim.
#include <gtest/gtest.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <schema/BraidDebris.h>
#include <schema/LegacyBraidDebris.h>
#include <usd/BraidDebrisQuery.h>

#include "BraidQueryTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
using braidtest::BraidStage;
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

}  // namespace
