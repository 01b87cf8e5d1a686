// The fur-node procedural on small stages: its flag table (what a second update does, density
// scale, time codes, reference-pose requests), the growth surface moving the strands, and the
// render outputs (phantom end points, widths, parallel-transport normals) against scipy.
#include <YMavoFur.h>
#include <YMavoStrand.h>
#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <mavotest/RequiredTools.h>
#include <mavotest/TempDir.h>
#include <procedural/MavoPrimvars.h>
#include <procedural/MavoProcedural.h>

#include <cmath>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>

#include "EvalTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
using evaltest::PoseStage;

namespace {

void widths(PoseStage& s, float width, float tip, float offset) {
    s.fur.CreateWidthAttr(VtValue(width));
    s.fur.CreateTipScaleAttr(VtValue(tip));
    s.fur.CreateTipScaleOffsetAttr(VtValue(offset));
}

TEST(MavoProceduralTest, ASecondUpdateAtTheSameTimeDoesNothing) {
    PoseStage s(6, 12);
    widths(s, 0.01f, 0.5f, 0.2f);
    MavoProcedural p(s.fur, 0);
    EXPECT_EQ(p.dirtyFlags, 0x3fffu);
    ASSERT_TRUE(p.update(1.0));
    // Only flags no step can clear here stay: no intersectors, and the growth surface's
    // transform reads (it has none of its own, the identity).
    EXPECT_EQ(p.dirtyFlags, unsigned(MavoProcedural::ApplyIntersectors));
    VtArray<GfVec3f> before, after;
    p.getVertexPositions(before);
    ASSERT_TRUE(p.update(1.0));
    EXPECT_EQ(p.dirtyFlags, unsigned(MavoProcedural::ApplyIntersectors));
    p.getVertexPositions(after);
    EXPECT_EQ(before, after);
    VtArray<int> counts;
    p.getCurveVertexCounts(counts);
    EXPECT_EQ(counts, VtArray<int>(6, 14)) << "12 vertices and two phantom end points";
}

// The per-vertex getters write every entry of the array they are handed, whatever it held: an empty
// one, one of the same size full of other values, a longer or a shorter one, or one sharing its
// elements with a copy (which keeps them). Linear and cubic layouts alike.
TEST(MavoProceduralTest, TheVertexGettersGiveTheSameValuesWhateverArrayTheyAreHanded) {
    PoseStage s(5, 7);
    widths(s, 0.02f, 0.3f, 0.25f);
    for (unsigned basis : {0u, 1u}) {
        SCOPED_TRACE("basis " + std::to_string(basis));
        MavoProcedural p(s.fur, 0);
        p.basis = basis;
        ASSERT_TRUE(p.update(1.0));
        auto check = [&](auto get, auto junk, const char* what) {
            using Array = std::decay_t<decltype(junk)>;
            Array fresh;
            get(fresh);
            VtArray<int> counts;
            p.getCurveVertexCounts(counts);
            ASSERT_EQ(fresh.size(), std::size_t(std::accumulate(counts.begin(), counts.end(), 0))) << what;
            const std::size_t n = fresh.size();
            for (std::size_t size : {n, n + 9, n / 2, std::size_t(1)}) {
                Array handed(size, junk[0]);
                const Array shared = handed;
                get(handed);
                EXPECT_EQ(handed, fresh) << what << " into " << size << " entries";
                EXPECT_EQ(shared, Array(size, junk[0])) << what << ": the copy keeps its elements";
            }
        };
        check([&](VtArray<GfVec3f>& a) { p.getVertexPositions(a); }, VtArray<GfVec3f>{GfVec3f(1e30f)}, "points");
        check([&](VtArray<float>& a) { p.getVertexWidths(a); }, VtArray<float>{-7.0f}, "widths");
        check([&](VtArray<GfVec3f>& a) { p.getVertexColors(a); }, VtArray<GfVec3f>{GfVec3f(9.0f)}, "colours");
        check([&](VtArray<GfVec3f>& a) { p.getVertexNormals(a); }, VtArray<GfVec3f>{GfVec3f(-1e30f)}, "normals");
    }
}

TEST(MavoProceduralTest, DensityScaleKeepsTheRoundedLeadingFraction) {
    struct Case {
        float scale;
        std::size_t curves;
    };
    for (const Case& c : {Case{0.5f, 51}, Case{1.7f, 101}, Case{-1.0f, 0}, Case{std::nanf(""), 101}}) {
        PoseStage s(101, 3);
        widths(s, 0.01f, 1.0f, 0.0f);
        s.fur.CreateDensityScaleAttr(VtValue(c.scale));
        MavoProcedural p(s.fur, 0);
        ASSERT_TRUE(p.update(UsdTimeCode::Default())) << c.scale;
        VtArray<int> counts;
        p.getCurveVertexCounts(counts);
        EXPECT_EQ(counts.size(), c.curves) << c.scale;
    }
}

TEST(MavoProceduralTest, ZappedStrandsLeaveTheCurvesAndOutOfRangeIdsAreIgnored) {
    PoseStage s(5, 3);
    widths(s, 0.01f, 1.0f, 0.0f);
    s.fur.CreateZappedStrandsAttr(VtValue(VtArray<int>{1, 3, -7, 5, 1000000}));
    MavoProcedural p(s.fur, 0);
    ASSERT_TRUE(p.update(0.0));
    VtArray<int> ids;
    p.getUniformStrandIds(ids);
    EXPECT_EQ(ids, (VtArray<int>{0, 2, 4}));
}

TEST(MavoProceduralTest, TimeVaryingGrowthSurfaceMovesTheStrands) {
    PoseStage s(4, 5);
    widths(s, 0.01f, 1.0f, 0.0f);
    UsdGeomMesh geo(s.stage->GetPrimAtPath(SdfPath("/Geo")));
    const VtArray<GfVec3f> rest{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    VtArray<GfVec3f> moved = rest;
    for (GfVec3f& q : moved) q += GfVec3f(0.5f, -2.0f, 3.0f);
    geo.GetPointsAttr().Set(rest, 1.0);
    geo.GetPointsAttr().Set(moved, 2.0);
    MavoProcedural p(s.fur, 0);
    EXPECT_EQ(p.updateTimeVaryingProperties(), unsigned(MavoProcedural::FurGeoPose))
        << "no camera: no culling to redo";
    ASSERT_TRUE(p.update(1.0));
    VtArray<GfVec3f> a, b;
    p.getVertexPositions(a);
    ASSERT_TRUE(p.update(2.0));
    p.getVertexPositions(b);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(b[k][c] - a[k][c], GfVec3f(0.5f, -2.0f, 3.0f)[c], 1e-5) << k;
    // Back at frame 1 the strands are where they were: re-rooting starts from the groom pose.
    ASSERT_TRUE(p.update(1.0));
    VtArray<GfVec3f> again;
    p.getVertexPositions(again);
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_NEAR((again[k] - a[k]).GetLength(), 0.0, 1e-5);
    // Default and numeric time codes differ; two Default ones are the same.
    ASSERT_TRUE(p.update(UsdTimeCode::Default()));
    EXPECT_TRUE(p.lastTime.IsDefault());
}

TEST(MavoProceduralTest, RequestingPrefAfterAnUpdateRereadsTheGroomPose) {
    PoseStage s(3, 4);
    widths(s, 0.01f, 1.0f, 0.0f);
    MavoProcedural p(s.fur, 0);
    ASSERT_TRUE(p.update(1.0));
    EXPECT_FALSE(p.primvarCache.refPositions);
    p.setOutputPrimvars(MavoPrimvars::Pref);
    EXPECT_TRUE(p.dirtyFlags & MavoProcedural::GroomFile);
    ASSERT_TRUE(p.update(1.0));
    ASSERT_TRUE(p.primvarCache.refPositions);
    VtArray<GfVec3f> pref, points;
    p.getVertexRefPose(pref);
    p.getVertexPositions(points);
    EXPECT_EQ(pref.size(), points.size());
    // A flag that is enforced by an ancestor is always on.
    UsdPrim parent = s.stage->DefinePrim(SdfPath("/Parent"));
    parent.CreateAttribute(MavoPrimvarTokens->mavoForcePrimvars, SdfValueTypeNames->String)
        .Set(std::string("id"));
    jentra::MavoUsdFurNode child = jentra::MavoUsdFurNode::Define(s.stage, SdfPath("/Parent/Fur"));
    EXPECT_EQ(MavoProcedural(child, MavoPrimvars::Pref).getOutputPrimvars(),
              unsigned(MavoPrimvars::Pref | MavoPrimvars::Id));
}

TEST(MavoProceduralTest, AnUnreadablePoseOrWidthFailsAndStaysDirty) {
    PoseStage s(3, 4, false);
    MavoProcedural p(s.fur, 0);
    EXPECT_FALSE(p.update(1.0)) << "no fur geometry and no groom file";
    EXPECT_TRUE(p.dirtyFlags & MavoProcedural::GroomFile);
    PoseStage t(3, 4);
    MavoProcedural q(t.fur, 0);
    EXPECT_FALSE(q.update(1.0)) << "no widths";
    EXPECT_FALSE(q.dirtyFlags & MavoProcedural::GroomFile);
    EXPECT_TRUE(q.dirtyFlags & MavoProcedural::Widths);
    widths(t, 0.01f, 1.0f, 0.0f);
    EXPECT_TRUE(q.update(1.0));
}

TEST(MavoProceduralTest, WidthProfileFallsFromTheTipScaleOffset) {
    PoseStage s(2, 11);
    widths(s, 0.01f, 0.0f, 0.5f);
    s.set("WidthScale", SdfValueTypeNames->HalfArray, VtArray<GfHalf>{GfHalf(1.0f), GfHalf(0.5f)});
    MavoProcedural p(s.fur, 0);
    ASSERT_TRUE(p.update(1.0));
    VtArray<float> w;
    p.getVertexWidths(w);
    ASSERT_EQ(w.size(), 26u);
    for (int j = 0; j <= 5; ++j) EXPECT_FLOAT_EQ(w[1 + j], 0.01f) << j;
    EXPECT_NEAR(w[1 + 10], 0.0f, 1e-9);
    EXPECT_NEAR(w[1 + 8], 0.01f * 0.4f, 1e-7);
    EXPECT_NEAR(w[13 + 1], 0.01f * 128.0f / 255.0f, 1e-6) << "the second strand's width scale";
    // A width factor of 0.25 doubles every width.
    p.renderedWidthFactors[1] = 0.25f;
    VtArray<float> doubled;
    p.getVertexWidths(doubled);
    for (int k = 0; k < 13; ++k) EXPECT_NEAR(doubled[13 + k], 2 * w[13 + k], 1e-7);
}

// The procedural's curves, evaluated by scipy as uniform cubic B-splines, start at each strand's
// first vertex and end at its last.
TEST(MavoProceduralTest, CurvesPassThroughEachStrandsEndsByScipy) {
    MAVO_REQUIRE_TOOL(mavotest::haveProgram(mavotest::systemPython()), "the system Python");
    PoseStage s(5, 7);
    widths(s, 0.01f, 1.0f, 0.0f);
    MavoProcedural p(s.fur, 0);
    ASSERT_TRUE(p.update(1.0));
    VtArray<GfVec3f> points;
    p.getVertexPositions(points);
    ASSERT_EQ(points.size(), 45u);
    std::ostringstream in;
    in.precision(9);
    for (const GfVec3f& q : points) in << q[0] << ' ' << q[1] << ' ' << q[2] << '\n';
    const auto rows = mavotest::pythonRows(
        "import sys, numpy as np\n"
        "from scipy.interpolate import BSpline\n"
        "d = np.loadtxt(sys.stdin).reshape(5, 9, 3)\n"
        "t = np.arange(13, dtype=float)\n"
        "for cp in d:\n"
        "    b = BSpline(t, cp, 3)\n"
        "    print(*b(3.0), *b(9.0))\n",
        {}, in.str());
    ASSERT_EQ(rows.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const Yvec3<float>* v = p.renderedStrands[i]->vertices();
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(rows[i][c], v[0][c], 1e-5);
            EXPECT_NEAR(rows[i][3 + c], v[6][c], 1e-5);
        }
    }
}

// The normals are the root frame's X axis carried by parallel transport: checked against the
// same transport built from scipy's rotation vectors, on a helix and on random strands.
TEST(MavoProceduralTest, NormalsAreTheParallelTransportOfTheRootFrameByScipy) {
    MAVO_REQUIRE_TOOL(mavotest::haveProgram(mavotest::systemPython()), "the system Python");
    const std::size_t strands = 6, n = 16;
    PoseStage s(strands, n);
    widths(s, 0.01f, 1.0f, 0.0f);
    VtArray<GfVec3f> pose;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1, 1);
    for (std::size_t i = 0; i < strands; ++i) {
        GfVec3f q(0.5f, 0.5f, 0.0f);
        for (std::size_t k = 0; k < n; ++k) {
            if (i == 0) {
                const float a = 0.5f * float(k);
                q = GfVec3f(0.5f + 0.2f * std::cos(a), 0.5f + 0.2f * std::sin(a), 0.05f * float(k));
            } else {
                q += GfVec3f(0.3f * u(rng), 0.3f * u(rng), 0.1f + 0.1f * u(rng));
            }
            pose.push_back(q);
        }
    }
    s.set("points", SdfValueTypeNames->Point3fArray, pose);
    MavoProcedural p(s.fur, 0);
    ASSERT_TRUE(p.update(1.0));
    VtArray<GfVec3f> normals;
    p.getVertexNormals(normals);
    ASSERT_EQ(normals.size(), strands * (n + 2));
    std::ostringstream in;
    in.precision(9);
    for (std::size_t i = 0; i < strands; ++i) {
        const YMavoStrand* st = p.renderedStrands[i];
        const auto& f = st->rootSubdMatrix();
        in << f.xAxis.x << ' ' << f.xAxis.y << ' ' << f.xAxis.z << ' ' << f.yAxis.x << ' ' << f.yAxis.y << ' '
           << f.yAxis.z << '\n';
        for (std::size_t k = 0; k < n; ++k)
            in << st->vertices()[k].x << ' ' << st->vertices()[k].y << ' ' << st->vertices()[k].z
               << " 0 0 0\n";
    }
    const auto rows = mavotest::pythonRows(
        "import sys, numpy as np\n"
        "from scipy.spatial.transform import Rotation as R\n"
        "d = np.loadtxt(sys.stdin).reshape(" +
            std::to_string(strands) + ", " + std::to_string(n + 1) +
            ", 6)\n"
            "def turn(v, a, b):\n"
            "    a = a / np.linalg.norm(a); b = b / np.linalg.norm(b)\n"
            "    k = np.cross(a, b); s = np.linalg.norm(k)\n"
            "    if s < 1e-12: return v\n"
            "    ang = np.arctan2(s, np.dot(a, b))\n"
            "    return R.from_rotvec(k / s * ang).apply(v)\n"
            "for blk in d:\n"
            "    x, nrm, p = blk[0, :3], blk[0, 3:], blk[1:, :3]\n"
            "    n = len(p)\n"
            "    t = [p[1] - p[0]] + [p[min(j + 1, n - 1)] - p[j - 1] for j in range(1, n)]\n"
            "    N = [turn(x, nrm, t[0])]\n"
            "    for j in range(1, n): N.append(turn(N[-1], t[j - 1], t[j]))\n"
            "    for v in N: print(*v)\n",
        {}, in.str());
    ASSERT_EQ(rows.size(), strands * n);
    for (std::size_t i = 0; i < strands; ++i)
        for (std::size_t k = 0; k < n; ++k) {
            const GfVec3f got = normals[i * (n + 2) + 1 + k];
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], rows[i * n + k][c], 1e-5) << i << ' ' << k;
            const Yvec3<float>* v = p.renderedStrands[i]->vertices();
            const Yvec3<float> t = v[std::min(k + 1, n - 1)] - v[k == 0 ? 0 : k - 1];
            const GfVec3f tg = GfVec3f(t.x, t.y, t.z).GetNormalized();
            EXPECT_NEAR(got.GetLength(), 1.0f, 1e-5);
            EXPECT_NEAR(GfDot(got, tg), 0.0f, 1e-5);
        }
}

TEST(MavoProceduralTest, AStrandThatFoldsBackKeepsFiniteNormals) {
    PoseStage s(1, 5);
    widths(s, 0.01f, 1.0f, 0.0f);
    s.set("points", SdfValueTypeNames->Point3fArray,
          VtArray<GfVec3f>{
              {0.5f, 0.5f, 0}, {0.5f, 0.5f, 1}, {0.5f, 0.5f, 0}, {0.5f, 0.5f, 1}, {0.5f, 0.5f, 1}});
    MavoProcedural p(s.fur, 0);
    ASSERT_TRUE(p.update(1.0));
    VtArray<GfVec3f> normals;
    p.getVertexNormals(normals);
    for (const GfVec3f& v : normals)
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(v[c])) << v;
}

}  // namespace

namespace {

// A fur node with its groom pose and growth mesh saved as usda evaluates, after reading back, to
// the same curves as the stage it was written from.
TEST(MavoProceduralTest, AStageSavedAsUsdaEvaluatesToTheSameCurves) {
    mavotest::TempDir dir;
    const std::string file = dir.file("groompose.usda");
    VtArray<GfVec3f> written;
    {
        PoseStage s(4, 6);
        widths(s, 0.02f, 0.5f, 0.25f);
        UsdGeomMesh(s.stage->GetPrimAtPath(SdfPath("/Geo")))
            .GetPointsAttr()
            .Set(VtArray<GfVec3f>{{0, 0, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.5f}, {0, 1, 0.5f}}, 3.0);
        MavoProcedural p(s.fur, 0);
        ASSERT_TRUE(p.update(3.0));
        p.getVertexPositions(written);
        ASSERT_TRUE(s.stage->GetRootLayer()->Export(file));
    }
    UsdStageRefPtr stage = UsdStage::Open(file);
    ASSERT_TRUE(stage);
    MavoProcedural p(jentra::MavoUsdFurNode::Get(stage, SdfPath("/Fur")), 0);
    ASSERT_TRUE(p.update(3.0));
    VtArray<GfVec3f> read;
    p.getVertexPositions(read);
    ASSERT_EQ(read.size(), written.size());
    for (std::size_t k = 0; k < read.size(); ++k)
        EXPECT_NEAR((read[k] - written[k]).GetLength(), 0.0, 1e-6) << k;
}

}  // namespace
