// Two stages of the fur-node procedural's update seen through its outputs: the strand colours
// (from the display property's clump region or strand attribute, else the root-to-tip ramp) and
// the intersector meshes that clip the strands.
#include <gtest/gtest.h>
#include <procedural/MavoProcedural.h>
#include <pxr/usd/usd/relationship.h>
#include <schema/clumpRegion.h>

#include <cmath>
#include <string>
#include <vector>

#include "EvalTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
using evaltest::PoseStage;

namespace {

constexpr std::size_t kStrands = 6, kVertices = 4;

void widths(PoseStage& s) {
    s.fur.CreateWidthAttr(VtValue(0.01f));
    s.fur.CreateTipScaleAttr(VtValue(1.0f));
    s.fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
}

// The colour of vertex k of every strand, from the procedural's per-vertex colours.
std::vector<std::vector<GfVec3f>> strandColours(MavoProcedural& p) {
    VtArray<int> counts;
    VtArray<GfVec3f> colours;
    p.getCurveVertexCounts(counts);
    p.getVertexColors(colours);
    std::vector<std::vector<GfVec3f>> out;
    std::size_t at = 0;
    for (int c : counts) {
        // Any end points the basis adds sit before and after the strand's own vertices.
        const std::size_t lead = (std::size_t(c) - kVertices) / 2;
        out.emplace_back(colours.begin() + long(at + lead), colours.begin() + long(at + lead + kVertices));
        at += std::size_t(c);
    }
    EXPECT_EQ(at, colours.size());
    return out;
}

bool same(const GfVec3f& a, const GfVec3f& b) { return (a - b).GetLength() < 1e-6f; }

void ramp(PoseStage& s) {
    s.fur.GetPrim().CreateAttribute(TfToken("drawing:rootColor"), SdfValueTypeNames->Color3f).Set(GfVec3f(1, 0, 0));
    s.fur.GetPrim().CreateAttribute(TfToken("drawing:tipColor"), SdfValueTypeNames->Color3f).Set(GfVec3f(0, 0, 1));
}

TEST(MavoProceduralColoursTest, WithoutADisplayPropertyStrandsRunFromTheRootColourToTheTipColour) {
    PoseStage s(kStrands, kVertices);
    widths(s);
    ramp(s);
    MavoProcedural p(s.fur, 0);
    ASSERT_TRUE(p.update(UsdTimeCode::Default()));
    const auto colours = strandColours(p);
    ASSERT_EQ(colours.size(), kStrands);
    for (const auto& strand : colours) {
        EXPECT_TRUE(same(strand.front(), GfVec3f(1, 0, 0))) << strand.front();
        EXPECT_TRUE(same(strand.back(), GfVec3f(0, 0, 1))) << strand.back();
        for (std::size_t k = 1; k < kVertices; ++k) {
            EXPECT_LT(strand[k][0], strand[k - 1][0]) << k;
            EXPECT_GT(strand[k][2], strand[k - 1][2]) << k;
        }
    }
}

TEST(MavoProceduralColoursTest, TheDisplayPropertyColoursByItsClumpRegionElseByTheStrandAttribute) {
    // Strands of one clump (or one attribute value) share a colour, strands of another differ;
    // either takes the place of the ramp. A region with fewer ids than strands is no colouring
    // data, and a name that is neither region nor attribute leaves the ramp.
    struct Case {
        const char* what;
        const char* property;
        std::vector<int> groups;  // strands of equal group share colours; empty: the ramp
    };
    const std::vector<Case> cases{
        {"clump region", "parts", {0, 0, 1, 1, 2, 2}},
        {"strand attribute", "Weight", {0, 1, 1, 0, 2, 2}},
        {"short region, no attribute", "short", {}},
        {"nothing of that name", "nothing", {}},
    };
    for (const Case& c : cases) {
        PoseStage s(kStrands, kVertices);
        widths(s);
        ramp(s);
        jentra::MavoUsdClumpRegion::Apply(s.prim, TfToken("parts"))
            .CreateClumpIDsAttr()
            .Set(VtArray<int>{0, 0, 1, 1, 2, 2});
        jentra::MavoUsdClumpRegion::Apply(s.prim, TfToken("short")).CreateClumpIDsAttr().Set(VtArray<int>{0, 1});
        s.set("Weight", SdfValueTypeNames->FloatArray, VtArray<float>{0.1f, 0.9f, 0.9f, 0.1f, 0.5f, 0.5f});
        s.prim.CreateAttribute(TfToken("drawing:displayProperty"), SdfValueTypeNames->Token).Set(TfToken(c.property));
        MavoProcedural p(s.fur, 0);
        ASSERT_TRUE(p.update(UsdTimeCode::Default())) << c.what;
        const auto colours = strandColours(p);
        ASSERT_EQ(colours.size(), kStrands) << c.what;
        for (std::size_t i = 0; i < kStrands; ++i) {
            if (c.groups.empty()) {
                EXPECT_TRUE(same(colours[i].front(), GfVec3f(1, 0, 0))) << c.what << " " << i;
                EXPECT_TRUE(same(colours[i].back(), GfVec3f(0, 0, 1))) << c.what << " " << i;
                continue;
            }
            // Not the ramp; the group's colour (brightening towards the tip) all along.
            EXPECT_FALSE(same(colours[i].front(), GfVec3f(1, 0, 0)) && same(colours[i].back(), GfVec3f(0, 0, 1)))
                << c.what << " " << i;
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_EQ(same(colours[i][0], colours[j][0]), c.groups[i] == c.groups[j])
                    << c.what << ": strands " << j << " and " << i;
                if (c.groups[i] != c.groups[j]) continue;
                for (std::size_t k = 1; k < kVertices; ++k) {
                    EXPECT_TRUE(same(colours[i][k], colours[j][k])) << c.what << " " << j << " " << i << " " << k;
                }
            }
        }
    }
}

TEST(MavoProceduralIntersectorsTest, AnIntersectorMeshAcrossTheStrandsClipsThemInTheUpdate) {
    // The strands rise from z = 0 to 0.3; a quad at z = 0.15 over the whole growth quad cuts each
    // one between its second and third vertex. Without an intersector they keep their length.
    for (const bool withIntersector : {false, true}) {
        PoseStage s(kStrands, kVertices);
        widths(s);
        if (withIntersector) {
            UsdGeomMesh wall = evaltest::quad(s.stage, "/Wall");
            wall.GetPointsAttr().Set(
                VtArray<GfVec3f>{{-1, -1, 0.15f}, {2, -1, 0.15f}, {2, 2, 0.15f}, {-1, 2, 0.15f}});
            s.fur.CreateIntersectorsRel().AddTarget(SdfPath("/Wall"));
        }
        MavoProcedural p(s.fur, 0);
        ASSERT_TRUE(p.update(UsdTimeCode::Default()));
        VtArray<int> counts;
        VtArray<GfVec3f> points;
        p.getCurveVertexCounts(counts);
        p.getVertexPositions(points);
        ASSERT_EQ(counts.size(), kStrands);
        float highest = -1.0f;
        for (const GfVec3f& q : points) highest = std::max(highest, q[2]);
        if (withIntersector) {
            EXPECT_LE(highest, 0.15f + 1e-4f) << "no vertex passes the intersector";
        } else {
            EXPECT_GE(highest, 0.3f - 1e-4f);
        }
    }
}

}  // namespace
