// The groom pose stored on a fur-node prim: strand count, vertex ratio, resampling, attribute
// discovery and conversion, densities, and that a pose which cannot be imported whole leaves the
// groom as it was.
#include <YMavoFur.h>
#include <YMavoStrandAttributes.h>
#include <YMavoSubd.h>
#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <mavotest/RequiredTools.h>
#include <mavotest/TempDir.h>
#include <procedural/MavoFurNodeQuery.h>
#include <pxr/base/gf/half.h>
#include <pxr/base/gf/vec2f.h>
#include <pxr/base/gf/vec3h.h>
#include <pxr/usd/sdf/assetPath.h>
#include <schema/tokens.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "EvalTestSupport.h"

// Drives the import of a stored groom pose into a fur object and checks both the result and what
// survives a refusal. Most tests author a PoseStage, alter the attributes that matter, then
// construct a query and read into a fur created without a surface. The import brings in the growth
// surface, strands, attributes and root extensions together, so its return value covers them as a
// whole. Strand width is read by a separate call with the same all-or-nothing behaviour. One test
// computes its expected values independently in Python.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using evaltest::PoseStage;

TEST(GroomPoseTest, StrandCountIsTheShortestRootArrayAndSurplusPointsAreIgnored) {
    PoseStage s(12, 3);
    // The other root arrays keep their 12 entries, so a result of 10 strands shows that the
    // shortest array decides.
    s.set("Flags", SdfValueTypeNames->UCharArray, VtArray<unsigned char>(10, 0x13));
    // 35 points over 10 strands: t = 3, the last 5 points ignored.
    VtArray<GfVec3f> points(35, GfVec3f(0.5f, 0.5f, 0.0f));
    // Storing the running index in z makes each point identifiable. Vertex 2 of strand 9 is point
    // 9 * 3 + 2 = 29, the last one used; points 30 to 34 are surplus.
    for (std::size_t k = 0; k < 35; ++k) points[k][2] = float(k);
    s.set("points", SdfValueTypeNames->Point3fArray, points);
    YMavoFur fur(nullptr, 12);
    ASSERT_TRUE(MavoFurNodeQuery(s.fur).readGroomPose(fur));
    ASSERT_EQ(fur.numStrands(), 10u);
    ASSERT_EQ(fur.numVerticesPerStrand(), 3u);
    EXPECT_EQ(fur.vertexBuffer().positions[29].z, 29.0f);
    EXPECT_FALSE(fur.shouldGrowTotallyFresh());
    const auto* flags = fur.attributes().findAttributeAs<unsigned char>("Flags");
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->values()[9], 0x13);
    // Densities: (N + 0.5) over the surface's area, growth and render alike.
    EXPECT_FLOAT_EQ(fur.density(), static_cast<float>(10.5 / fur.calculateTotalArea()));
    EXPECT_EQ(fur.renderDensity(), fur.density());
}

TEST(GroomPoseTest, VertexRatioKeepsRoundedCountsWithinTwoAndTheStoredCount) {
    struct Case {
        float ratio;
        std::size_t kept;
    };
    // With ten stored vertices the kept count is the ratio times ten, rounded and held between 2
    // and 10. So 0.75 gives 7.5 and rounds to 8, 0.01 gives 0.1 and is raised to 2, and 2.0 is cut
    // to 10. NaN has to end at the lower bound, while infinity and 1e30 end at the upper one,
    // which requires the limits to be applied before any conversion to an integer.
    const Case cases[] = {{0.5f, 5},
                          {0.75f, 8},
                          {0.01f, 2},
                          {2.0f, 10},
                          {-1.0f, 2},
                          {std::numeric_limits<float>::quiet_NaN(), 2},
                          {std::numeric_limits<float>::infinity(), 10},
                          {1e30f, 10}};
    for (const Case& c : cases) {
        PoseStage s(4, 10);
        s.fur.CreateVertexRatioAttr(VtValue(c.ratio));
        YMavoFur fur(nullptr, 12);
        ASSERT_TRUE(MavoFurNodeQuery(s.fur).readGroomPose(fur)) << c.ratio;
        EXPECT_EQ(fur.numVerticesPerStrand(), c.kept) << c.ratio;
        EXPECT_EQ(fur.numStrands(), 4u);
    }
    PoseStage s(4, 10);
    YMavoFur fur(nullptr, 12);
    ASSERT_TRUE(MavoFurNodeQuery(s.fur).readGroomPose(fur));
    EXPECT_EQ(fur.numVerticesPerStrand(), 10u) << "no vertex ratio keeps every stored vertex";
}

// The resampled control points are the least-squares projection of the stored cubic B-spline
// (phantom ends reflected) onto the coarser one: the Gram matrices by Gauss quadrature in numpy.
TEST(GroomPoseTest, ResamplingIsTheLeastSquaresProjectionOfTheCurve) {
    // The reference solution runs in an external interpreter, so its presence is required before
    // any work is done.
    MAVO_REQUIRE_TOOL(mavotest::haveProgram(mavotest::systemPython()), "the system Python");
    PoseStage s(3, 10);
    VtArray<GfVec3f> points;
    for (int k = 0; k < 30; ++k) {
        // The angle runs on across strands while z restarts at each root and grows with the square
        // of the vertex number. The three curves therefore differ, and a mix-up of strands or
        // components would be noticed.
        const float a = 0.4f * float(k);
        points.push_back(GfVec3f(std::cos(a), std::sin(a), 0.1f * float(k % 10) * float(k % 10)));
    }
    s.set("points", SdfValueTypeNames->Point3fArray, points);
    s.fur.CreateVertexRatioAttr(VtValue(0.5f));
    YMavoFur fur(nullptr, 12);
    ASSERT_TRUE(MavoFurNodeQuery(s.fur).readGroomPose(fur));
    ASSERT_EQ(fur.numVerticesPerStrand(), 5u);
    std::ostringstream in;
    // Nine significant digits are enough to carry a float through text and back without loss.
    in.precision(9);
    for (const GfVec3f& p : points) in << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    // The script extends each strand's 10 stored points by two phantoms to 12 and fits 5 free
    // points, which reflection extends to 7. Because E expresses the phantoms through the free
    // points, the solve yields just the points that the groom stores. It prints one row per point,
    // strand after strand.
    const auto rows = mavotest::pythonRows(
        "import sys, numpy as np\n"
        "P = np.loadtxt(sys.stdin).reshape(3, 10, 3)\n"
        "def ext(c):\n"
        "    return np.vstack([2 * c[0] - c[1], c, 2 * c[-1] - c[-2]])\n"
        "def basis(m, u):\n"
        "    # uniform cubic B-spline of m control points on [0, 1], m - 3 segments\n"
        "    s = m - 3; x = u * s; i = np.minimum(np.floor(x).astype(int), s - 1); t = x - i\n"
        "    B = np.zeros((len(u), m))\n"
        "    w = [(1 - t) ** 3 / 6, (3 * t**3 - 6 * t**2 + 4) / 6, (-3 * t**3 + 3 * t**2 + 3 * t + 1) / 6, "
        "t**3 / 6]\n"
        "    for k in range(4): B[np.arange(len(u)), i + k] = w[k]\n"
        "    return B\n"
        "g, gw = np.polynomial.legendre.leggauss(8)\n"
        "cuts = np.arange(0, 7 * 9 + 1) / (7 * 9)\n"
        "u = np.concatenate([(a + b) / 2 + (b - a) / 2 * g for a, b in zip(cuts[:-1], cuts[1:])])\n"
        "w = np.concatenate([(b - a) / 2 * gw for a, b in zip(cuts[:-1], cuts[1:])])\n"
        "S, T = basis(12, u), basis(7, u)\n"
        "# target control points: stored ones q (5), phantoms reflected: E maps q to the 7 points\n"
        "E = np.zeros((7, 5)); E[1:6] = np.eye(5); E[0, 0] = 2; E[0, 1] = -1; E[6, 4] = 2; E[6, 3] = -1\n"
        "A = T @ E\n"
        "G = A.T @ (w[:, None] * A)\n"
        "for c in P:\n"
        "    X = A.T @ (w[:, None] * (S @ ext(c)))\n"
        "    for q in np.linalg.solve(G, X): print(*q)\n",
        {}, in.str());
    // Three strands of five kept vertices, in the same order as the position buffer, so one index
    // k walks both.
    ASSERT_EQ(rows.size(), 15u);
    const auto& pos = fur.vertexBuffer().positions;
    for (std::size_t k = 0; k < 15; ++k)
        for (int c = 0; c < 3; ++c) {
            const double want = rows[k][c];
            // The tolerance is absolute for values up to 1 and relative above that, because z
            // reaches 8.1 and float error grows with magnitude.
            EXPECT_NEAR(pos[k][c], want, 1e-5 * std::max(1.0, std::abs(want)))
                << "vertex " << k << " component " << c;
        }
}

TEST(GroomPoseTest, ExtraAttributesAreDiscoveredAndConverted) {
    PoseStage s(4, 3);
    s.set("ClumpID", SdfValueTypeNames->IntArray, VtArray<int>{5, 6, 7, 8});
    // Eight values over four strands give two per strand, which the table reports as dimension 2.
    // The attribute called Short has three values for four strands and is left out without failing
    // the import.
    s.set("Offsets", SdfValueTypeNames->Float3Array, VtArray<GfVec3f>(8, GfVec3f(1, 2, 3)));
    s.set("Short", SdfValueTypeNames->FloatArray, VtArray<float>{1, 2, 3});
    s.set("Tint", SdfValueTypeNames->Half3Array,
          VtArray<GfVec3h>(4, GfVec3h(GfHalf(1.5f), GfHalf(0.5f), GfHalf(-0.1f))));
    s.set("WidthScale", SdfValueTypeNames->HalfArray,
          VtArray<GfHalf>{GfHalf(0.5f), GfHalf(0.25f), GfHalf(1.0f), GfHalf(-2.0f)});
    // Flexibility does not follow the strand set: its pose values are not imported.
    s.set("Flexibility", SdfValueTypeNames->HalfArray, VtArray<GfHalf>(4, GfHalf(0.0f)));
    YMavoFur fur(nullptr, 12);
    ASSERT_TRUE(MavoFurNodeQuery(s.fur).readGroomPose(fur));
    const YMavoStrandAttributes& table = fur.attributes();
    const auto* clump = table.findAttributeAs<int>("ClumpID");
    ASSERT_NE(clump, nullptr);
    EXPECT_EQ(clump->flags(), 0x63u);
    EXPECT_EQ(clump->values(), (std::vector<int>{5, 6, 7, 8}));
    const auto* offsets = table.findAttributeAs<Yvec3<float>>("Offsets");
    ASSERT_NE(offsets, nullptr);
    EXPECT_EQ(offsets->dim(), 2u);
    EXPECT_EQ(offsets->values().size(), 8u);
    EXPECT_EQ(table.findAttribute("Short"), nullptr) << "fewer values than strands";
    const auto* tint = table.findAttributeAs<YMavoColour3<unsigned char>>("Tint");
    ASSERT_NE(tint, nullptr);
    // Half colours become bytes by clamping to the range 0 to 1, scaling by 255 and rounding: 1.5
    // gives 255, 0.5 gives 127.5 and so 128, and -0.1 gives 0.
    EXPECT_EQ(tint->values()[0].r, 255);
    EXPECT_EQ(tint->values()[0].g, 128);
    EXPECT_EQ(tint->values()[0].b, 0);
    const auto* width = table.widthScaleAttr();
    // The same conversion applies to width scales: 0.25 * 255 = 63.75 rounds to 64, and -2 clamps
    // to 0.
    const unsigned char bytes[] = {128, 64, 255, 0};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(width->values()[k].value, bytes[k]) << k;
    // The pose stored zeros, so 255 shows that the stored values were not taken over.
    for (const YFraction1& f : table.flexibilityAttr()->values()) EXPECT_EQ(f.value, 255);
}

// Everything the import reads is checked before the groom changes.
TEST(GroomPoseTest, AFailedImportLeavesTheGroomAsItWas) {
    // The groom that must survive has 5 strands of 4 vertices, while each spoiled stage has 7 of
    // 3. A partial import would thus change at least one of the sizes compared below.
    PoseStage good(5, 4);
    YMavoFur fur(nullptr, 12);
    ASSERT_TRUE(MavoFurNodeQuery(good.fur).readGroomPose(fur));
    // The positions are copied, not referenced, because the same fur object is passed to each
    // failing import.
    const auto before =
        std::vector<Yvec3<float>>(fur.vertexBuffer().positions.begin(), fur.vertexBuffer().positions.end());
    const std::uint32_t faces = fur.subd().numFaces();

    struct Case {
        const char* what;
        void (*spoil)(PoseStage&);
    };
    const Case cases[] = {
        {"no Flags", [](PoseStage& s) { s.prim.RemoveProperty(TfToken("mavoFur:groomPose:Flags")); }},
        {"empty texture UVs",
         [](PoseStage& s) {
             // An empty root array would bring the shortest length, and with it the strand count,
             // down to zero.
             s.set("RootSubdTextureUV", SdfValueTypeNames->TexCoord2fArray, VtArray<GfVec2f>());
         }},
        {"one vertex per strand",
         [](PoseStage& s) {
             // Seven points over seven strands leave one vertex each, below the two that a strand
             // needs.
             s.set("points", SdfValueTypeNames->Point3fArray, VtArray<GfVec3f>(7, GfVec3f(0)));
         }},
        {"root off the surface",
         [](PoseStage& s) {
             // Just the third strand has a bad root, so a single one is enough to refuse the whole
             // pose.
             s.set("RootSubdF1Index", SdfValueTypeNames->UIntArray,
                   VtArray<unsigned int>{0, 0, 1u << 4, 0, 0, 0, 0});
         }},
        {"sub-face past the face's corners",
         [](PoseStage& s) {
             // The growth face is a quad, whose sub-faces are numbered 0 to 3, so 4 is the first
             // value out of range.
             s.set("RootSubdF1Index", SdfValueTypeNames->UIntArray, VtArray<unsigned int>(7, 4u));
         }},
        {"fur geometry that does not convert",
         [](PoseStage& s) {
             // Index 9 points past the mesh's four points, so the surface fails to convert
             // although the pose itself is sound.
             UsdGeomMesh(s.stage->GetPrimAtPath(SdfPath("/Geo")))
                 .GetFaceVertexIndicesAttr()
                 .Set(VtArray<int>{0, 1, 2, 9});
         }},
        {"no fur geometry", [](PoseStage& s) { s.fur.GetFurGeoRel().ClearTargets(true); }},
    };
    for (const Case& c : cases) {
        PoseStage s(7, 3);
        c.spoil(s);
        EXPECT_FALSE(MavoFurNodeQuery(s.fur).readGroomPose(fur)) << c.what;
        EXPECT_EQ(fur.numStrands(), 5u) << c.what;
        EXPECT_EQ(fur.numVerticesPerStrand(), 4u) << c.what;
        EXPECT_EQ(fur.subd().numFaces(), faces) << c.what;
        ASSERT_EQ(fur.vertexBuffer().positions.size(), before.size()) << c.what;
        for (std::size_t k = 0; k < before.size(); ++k)
            ASSERT_EQ(fur.vertexBuffer().positions[k].z, before[k].z) << c.what;
    }
}

TEST(GroomPoseTest, StrandWidthNeedsAllThreeValues) {
    PoseStage s(1, 2);
    YMavoFur fur(nullptr, 12);
    // These start values differ from the authored ones, so an import that wrote width and tip
    // scale before noticing the missing offset would be caught.
    fur.width(7.0f);
    fur.tipScale(6.0f);
    s.fur.CreateWidthAttr(VtValue(0.5f));
    s.fur.CreateTipScaleAttr(VtValue(0.25f));
    s.fur.CreateTipScaleOffsetAttr().Set(0.75f, 1.0);
    EXPECT_FALSE(MavoFurNodeQuery(s.fur).readStrandWidth(fur)) << "tip-scale offset only as a sample";
    EXPECT_EQ(fur.width(), 7.0f);
    EXPECT_EQ(fur.tipScale(), 6.0f);
    // Adding a default value completes the set, and the same read then succeeds on a new query.
    s.fur.GetTipScaleOffsetAttr().Set(0.75f);
    ASSERT_TRUE(MavoFurNodeQuery(s.fur).readStrandWidth(fur));
    EXPECT_EQ(fur.width(), 0.5f);
    EXPECT_EQ(fur.tipScale(), 0.25f);
    EXPECT_EQ(fur.tipScaleOffset(), 0.75f);
}

TEST(GroomPoseTest, AGroomFileThatDoesNotReadFailsWhateverThePoseHolds) {
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("broken.mv"), "not a groom file");
    PoseStage s(3, 3);
    // The pose on this stage is valid on its own, so the failure comes from the groom file alone.
    // An existing but unreadable file is an error, not a reason to fall back on the pose.
    s.fur.CreateGroomFilePathAttr(VtValue(SdfAssetPath(dir.file("broken.mv"))));
    YMavoFur fur(nullptr, 12);
    EXPECT_FALSE(MavoFurNodeQuery(s.fur).readGroomPose(fur));
    // A path that resolves to nothing is no groom file: the pose alone is read.
    s.fur.GetGroomFilePathAttr().Set(SdfAssetPath(dir.file("missing.mv")));
    ASSERT_TRUE(MavoFurNodeQuery(s.fur).readGroomPose(fur));
    EXPECT_EQ(fur.numStrands(), 3u);
}

TEST(GroomPoseTest, RootExtensionsFollowAnImportedPose) {
    PoseStage s(3, 4);
    s.fur.CreateRootExtLengthAttr(VtValue(0.2f));
    s.fur.CreateRootExtMinAngleAttr(VtValue(30.0f));
    YMavoFur fur(nullptr, 12);
    // No separate call builds the extensions: the import itself reads the root extension
    // attributes, so they are authored beforehand.
    ASSERT_TRUE(MavoFurNodeQuery(s.fur).readGroomPose(fur));
    EXPECT_EQ(fur.numRootExtensionVerticesPerStrand(), 2u);
}

}  // namespace
