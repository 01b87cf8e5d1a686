// The cubic end conversion of strands (its worked examples, and the curve's passage through the
// first and last vertex by scipy's B-spline evaluator) and the output-primvar vocabulary.
#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <mavotest/RequiredTools.h>
#include <procedural/MavoPrimvars.h>
#include <procedural/RodToBSpline.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>

#include <random>
#include <sstream>

#include "EvalTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

void expectNear(const GfVec3f& a, const GfVec3f& b, float tol = 1e-6f) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(a[k], b[k], tol) << a << " vs " << b;
}

// Converts vertices into an n + 4 array as the procedural lays it out.
std::vector<GfVec3f> convert(const std::vector<GfVec3f>& v, const GfVec3f& root) {
    std::vector<GfVec3f> out(v.size() + 4);
    std::copy(v.begin(), v.end(), out.begin() + 3);
    RodToBSpline<3, true>::Convert(out.data() + 3, v.size(), &root);
    return out;
}

TEST(RodToBSplineTest, WorkedExamples) {
    const std::vector<GfVec3f> s{{0, 0, 0}, {0, 1, 0}, {0, 3, 0}};
    struct Case {
        GfVec3f root, e0, e1, e2;
    };
    const Case cases[] = {
        // Root behind the first vertex on the segment's line: the curve starts at it.
        {{0, -1, 0}, {0, -2, 0}, {0, -0.8f, 0}, {0, 0.2f, 0}},
        // Root beside the first vertex: projection clamped to P0.
        {{1, 0, 0}, {6, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        // Root is the first vertex: the leading entries repeat it.
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const auto out = convert(s, c.root);
        expectNear(out[0], c.e0);
        expectNear(out[1], c.e1);
        expectNear(out[2], c.e2);
        expectNear(out[6], GfVec3f(0, 5, 0));
    }
    // A first segment of zero length divides by the smallest normal float, never by zero.
    const auto flat = convert({{1, 1, 1}, {1, 1, 1}, {2, 1, 1}}, GfVec3f(0, 0, 0));
    for (const GfVec3f& p : flat)
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(p[k]));
    expectNear(flat[1], GfVec3f(1, 1, 1));
}

TEST(RodToBSplineTest, CurvePassesThroughFirstAndLastVertexByScipy) {
    MAVO_REQUIRE_TOOL(mavotest::haveProgram(mavotest::systemPython()), "the system Python");
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    std::ostringstream in;
    in.precision(9);
    std::vector<std::vector<GfVec3f>> strands;
    const int count = 20, n = 9;
    in << count << ' ' << n + 4 << '\n';
    for (int s = 0; s < count; ++s) {
        std::vector<GfVec3f> v(n);
        GfVec3f p(u(rng), u(rng), u(rng));
        for (GfVec3f& q : v) q = p += GfVec3f(u(rng), 1.0f + u(rng), u(rng)) * 0.3f;
        const GfVec3f root = v[0] + GfVec3f(u(rng), u(rng), u(rng)) * 0.5f;
        const auto cps = convert(v, root);
        for (const GfVec3f& c : cps) in << c[0] << ' ' << c[1] << ' ' << c[2] << '\n';
        strands.push_back(v);
    }
    // Uniform cubic B-spline over the n + 4 control points; the curve's second segment begins at
    // knot 4 and its last ends at knot n + 4.
    const auto rows = mavotest::pythonRows(
        "import sys, numpy as np\n"
        "from scipy.interpolate import BSpline\n"
        "c, m = map(int, sys.stdin.readline().split())\n"
        "d = np.loadtxt(sys.stdin).reshape(c, m, 3)\n"
        "t = np.arange(m + 4, dtype=float)\n"
        "for cp in d:\n"
        "    b = BSpline(t, cp, 3)\n"
        "    print(*b(4.0), *b(float(m)))\n",
        {}, in.str());
    ASSERT_EQ(rows.size(), std::size_t(count));
    for (int s = 0; s < count; ++s) {
        ASSERT_EQ(rows[s].size(), 6u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(rows[s][k], strands[s][0][k], 1e-5) << "strand " << s;
            EXPECT_NEAR(rows[s][3 + k], strands[s][n - 1][k], 1e-5) << "strand " << s;
        }
    }
}

TEST(MavoPrimvarsTest, FlagsFromText) {
    struct Case {
        const char* text;
        unsigned flags;
    };
    const Case cases[] = {
        {"pref,id", 0x14},
        {"pref id", 0x14},
        {"pref;id", 0x14},
        {"pref:id", 0x14},
        {"pref\tid\nid", 0x14},
        {"pref,", 0x4},
        {"", 0},
        {" ,;:\t\n", 0},
        {"PREF", 0},
        {"nope pref", 0x4},
        {"*", 0x3FF},
        {"id * pref", 0x3FF},
        {"*x", 0},
        {"lengthref", 0x20},
        {"length", 0x20},
        {"localDensityGradient", 0x2},
        {"base_normals", 0x40},
        {"worldToTextureSpaceFaceAreaRatio base_st_mapId base_st", 0x380},
        {"frame_m1 base_pref", 0x9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MavoPrimvars::GetPrimvarsFromString(c.text), c.flags) << '"' << c.text << '"';
    EXPECT_EQ(MavoPrimvars::GetPrimvarsFromString(nullptr), 0u);
    const MavoPrimvars names;
    EXPECT_EQ(names.frame_m1, TfToken("frame_m1"));
    EXPECT_EQ(names.worldToTextureSpaceFaceAreaRatio, TfToken("worldToTextureSpaceFaceAreaRatio"));
    EXPECT_EQ(MavoPrimvarTokens->allTokens.size(), 14u);
}

TEST(MavoPrimvarsTest, EnforcedFromPrimAndAncestorsStringValuesOnly) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    UsdPrim parent = stage->DefinePrim(SdfPath("/Parent"));
    UsdPrim fur = stage->DefinePrim(SdfPath("/Parent/Fur"));
    UsdPrim other = stage->DefinePrim(SdfPath("/Other"));
    parent.CreateAttribute(MavoPrimvarTokens->mavoForcePrimvars, SdfValueTypeNames->String)
        .Set(std::string("id"));
    fur.CreateAttribute(MavoPrimvarTokens->mavoForcePrimvars, SdfValueTypeNames->String)
        .Set(std::string("pref"));
    other.CreateAttribute(MavoPrimvarTokens->mavoForcePrimvars, SdfValueTypeNames->Token)
        .Set(TfToken("pref"));
    EXPECT_EQ(MavoPrimvars::GetEnforcedPrimvars(fur), 0x14u);
    EXPECT_EQ(MavoPrimvars::GetEnforcedPrimvars(other), 0u) << "a token value adds nothing";
    EXPECT_EQ(MavoPrimvars::GetEnforcedPrimvars(stage->GetPseudoRoot()), 0u);
    EXPECT_EQ(MavoPrimvars::GetEnforcedPrimvars(UsdPrim()), 0u);
}

TEST(MavoPrimvarsTest, AuthoredConstantPrimvarsSortedAndFound) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    UsdPrim parent = stage->DefinePrim(SdfPath("/Parent"));
    UsdPrim fur = stage->DefinePrim(SdfPath("/Parent/Fur"));
    UsdGeomPrimvarsAPI(parent)
        .CreatePrimvar(TfToken("zeta"), SdfValueTypeNames->Float, UsdGeomTokens->constant)
        .Set(1.0f);
    UsdGeomPrimvarsAPI api(fur);
    api.CreatePrimvar(TfToken("alpha"), SdfValueTypeNames->Float, UsdGeomTokens->constant).Set(2.0f);
    api.CreatePrimvar(TfToken("mid"), SdfValueTypeNames->Float, UsdGeomTokens->constant).Set(3.0f);
    api.CreatePrimvar(TfToken("uni"), SdfValueTypeNames->Float, UsdGeomTokens->uniform).Set(4.0f);
    api.CreatePrimvar(TfToken("vtx"), SdfValueTypeNames->FloatArray, UsdGeomTokens->vertex)
        .Set(VtArray<float>{1});
    api.CreatePrimvar(TfToken("novalue"), SdfValueTypeNames->Float, UsdGeomTokens->constant);
    const auto list = MavoPrimvars::GetAuthoredPrimvars(fur);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].GetPrimvarName(), TfToken("alpha"));
    EXPECT_EQ(list[1].GetPrimvarName(), TfToken("mid"));
    EXPECT_EQ(list[2].GetPrimvarName(), TfToken("zeta"));
    for (const char* name : {"alpha", "mid", "zeta"}) {
        const UsdGeomPrimvar* found = MavoPrimvars::FindPrimvar(list, TfToken(name));
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->GetPrimvarName(), TfToken(name));
    }
    for (const char* name : {"", "aaa", "uni", "zz"})
        EXPECT_EQ(MavoPrimvars::FindPrimvar(list, TfToken(name)), nullptr) << name;
    EXPECT_EQ(MavoPrimvars::FindPrimvar({}, TfToken("alpha")), nullptr);
    const std::vector<UsdGeomPrimvar> one{list[1]};
    EXPECT_EQ(MavoPrimvars::FindPrimvar(one, TfToken("mid")), &one[0]);
    EXPECT_EQ(MavoPrimvars::FindPrimvar(one, TfToken("alpha")), nullptr);
    EXPECT_TRUE(MavoPrimvars::GetAuthoredPrimvars(stage->GetPseudoRoot()).empty());
    EXPECT_TRUE(MavoPrimvars::GetAuthoredPrimvars(UsdPrim()).empty());
}

}  // namespace
