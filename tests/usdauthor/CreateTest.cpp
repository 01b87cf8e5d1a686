// Creation of fur nodes from curves and a mesh: input checks, the strand vertex count, the groom
// pose and roots, widths and their taper, primitive variables, short data and the round trip
// through the export.
#include <commands/MavoCreateCmd.h>
#include <commands/MavoGroomPose.h>
#include <commands/MavoUsdCmd.h>
#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <mavotest/TempDir.h>
#include <pxr/base/gf/half.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/nurbsCurves.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xform.h>
#include <schema/furNode.h>

#include <cmath>
#include <sstream>
#include <string>

#include "../usdeval/EvalTestSupport.h"

// These tests build small USD inputs on an in-memory stage, run MavoUsdCmd::Create on a curves
// prim and a mesh prim, and read the result back from the fur prim's attributes. The fixture
// supplies the flat mesh, the bent curves and the attribute readers. Most tests check the integer
// result before anything else, because the attributes are only worth reading after a 0. One test
// calls the width fit directly, and the last feeds the created node to MavoUsdCmd::Export and
// compares the curves before and after.
PXR_NAMESPACE_USING_DIRECTIVE
using MavoUsdCmd::CreateParams;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with an empty stage and can
// reuse paths such as /Mesh and /Curves. Within one test a second call with the same path would
// overwrite the first prim, which is why tests with several curve sets pass their own paths.
struct CreateTest : ::testing::Test {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    // Runs after the stage member is built but before the test body, so the schemas are registered
    // before a test defines its first prim or asks IsA about the result.
    void SetUp() override { registerGroomSchemas(); }

    // A 2 x 2 plane in z = 0 from (0, 0) to (2, 2), one face per unit square, with an indexed "st".
    UsdGeomMesh plane(const char* path = "/Mesh") {
        UsdGeomMesh m = UsdGeomMesh::Define(stage, SdfPath(path));
        VtArray<GfVec3f> p;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x) p.push_back(GfVec3f(float(x), float(y), 0.0f));
        // Points are numbered row by row, y * 3 + x, and faces likewise: 0 lower left, 1 lower
        // right, 2 upper left, 3 upper right. The root tests rely on this face order. Each face
        // lists its corners counter-clockwise seen from +z; face 0 is 0, 1, 4, 3.
        VtArray<int> counts, idx;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                counts.push_back(4);
                for (int c : {y * 3 + x, y * 3 + x + 1, (y + 1) * 3 + x + 1, (y + 1) * 3 + x}) idx.push_back(c);
            }
        m.CreatePointsAttr(VtValue(p));
        m.CreateFaceVertexCountsAttr(VtValue(counts));
        m.CreateFaceVertexIndicesAttr(VtValue(idx));
        VtArray<GfVec2f> st;
        for (const GfVec3f& q : p) st.push_back(GfVec2f(q[0] / 2, q[1] / 2));
        UsdGeomPrimvar pv = UsdGeomPrimvarsAPI(m.GetPrim()).CreatePrimvar(TfToken("st"), SdfValueTypeNames->TexCoord2fArray,
                                                                          UsdGeomTokens->faceVarying);
        // The st values are stored once per mesh point in point order, so the face vertex indices
        // serve unchanged as the primvar's indices. Point (2, 1) gets st (1, 0.5).
        pv.Set(st);
        pv.SetIndices(idx);
        return m;
    }

    // Curves rising from roots on the plane, `cvs` control points each, gently bent.
    UsdGeomBasisCurves curves(const std::vector<int>& counts, const TfToken& basis, const TfToken& wrap,
                              const char* path = "/Curves", const TfToken& type = UsdGeomTokens->cubic) {
        UsdGeomBasisCurves c = UsdGeomBasisCurves::Define(stage, SdfPath(path));
        VtArray<GfVec3f> points;
        for (std::size_t i = 0; i < counts.size(); ++i)
            for (int k = 0; k < counts[i]; ++k) {
                // The parameter t runs from 0 at the root to 1 at the tip; a curve of one point
                // would divide by zero, so it stays at 0. Curve i has its root at (0.3 + 0.4 i,
                // 0.5, 0), which keeps up to five roots inside the 2 x 2 plane: the fifth lies at
                // x = 1.9. The t * t term bends the curve, so a straight line through its ends
                // would not pass for it.
                const float t = counts[i] > 1 ? float(k) / float(counts[i] - 1) : 0.0f;
                points.push_back(GfVec3f(0.3f + 0.4f * float(i) + 0.1f * t * t, 0.5f + 0.05f * t, t));
            }
        c.CreatePointsAttr(VtValue(points));
        c.CreateCurveVertexCountsAttr(VtValue(VtArray<int>(counts.begin(), counts.end())));
        c.CreateTypeAttr(VtValue(type));
        c.CreateBasisAttr(VtValue(basis));
        c.CreateWrapAttr(VtValue(wrap));
        return c;
    }

    // Reads one groom pose attribute by its short name. A missing attribute or a wrong type
    // records a failure under that name and returns the empty array, since ASSERT cannot be used
    // in a function that returns a value. The requested type must match the stored one exactly:
    // WidthScale, for instance, is read as GfHalf and not as float.
    template <class T>
    T pose(const UsdPrim& fur, const char* name) {
        T v;
        EXPECT_TRUE(fur.GetAttribute(TfToken(std::string("mavoFur:groomPose:") + name)).Get(&v)) << name;
        return v;
    }
    float schemaFloat(const UsdPrim& fur, const char* name) {
        // Starts at -1, which no expected value compared through this helper equals, so a failed
        // read also fails the comparison.
        float v = -1;
        EXPECT_TRUE(fur.GetAttribute(TfToken(name)).Get(&v)) << name;
        return v;
    }
};

// Result 1 stands for refused curves and 2 for a refused mesh. Each call pairs one bad input with
// a usable partner wherever the code alone must tell which input was at fault.
TEST_F(CreateTest, InputsThatAreNotCurvesOrNotAMeshAreRefused) {
    const UsdGeomMesh mesh = plane();
    const UsdGeomBasisCurves good = curves({4, 4}, UsdGeomTokens->bspline, UsdGeomTokens->pinned);
    // Starts as a valid prim on purpose: were it invalid from the beginning, the check after the
    // first call could not tell a reset from an output that was never touched.
    UsdPrim out = mesh.GetPrim();
    EXPECT_EQ(MavoUsdCmd::Create(&out, mesh.GetPrim(), mesh.GetPrim(), CreateParams()), 1);
    EXPECT_FALSE(out) << "the output prim is reset first";
    EXPECT_EQ(MavoUsdCmd::Create(&out, good.GetPrim(), good.GetPrim(), CreateParams()), 2);
    EXPECT_EQ(MavoUsdCmd::Create(&out, UsdPrim(), mesh.GetPrim(), CreateParams()), 1);
    // The NURBS prim has a vertex count and matching points, so it is its type that gets it
    // refused, not absent data.
    UsdGeomNurbsCurves nurbs = UsdGeomNurbsCurves::Define(stage, SdfPath("/Nurbs"));
    nurbs.CreateCurveVertexCountsAttr(VtValue(VtArray<int>{4}));
    nurbs.CreatePointsAttr(VtValue(VtArray<GfVec3f>(4, GfVec3f(0.5f))));
    EXPECT_EQ(MavoUsdCmd::Create(&out, nurbs.GetPrim(), mesh.GetPrim(), CreateParams()), 1);
    const UsdGeomBasisCurves periodic = curves({4}, UsdGeomTokens->bspline, UsdGeomTokens->periodic, "/Periodic");
    EXPECT_EQ(MavoUsdCmd::Create(&out, periodic.GetPrim(), mesh.GetPrim(), CreateParams()), 1);
    const UsdGeomBasisCurves empty = curves({}, UsdGeomTokens->bspline, UsdGeomTokens->pinned, "/Empty");
    EXPECT_EQ(MavoUsdCmd::Create(&out, empty.GetPrim(), mesh.GetPrim(), CreateParams()), 1);
    // A mesh the surface cannot be built from.
    UsdGeomMesh broken = UsdGeomMesh::Define(stage, SdfPath("/Broken"));
    // The face asks for four corners but only three indices exist, so the topology contradicts
    // itself. The curves are the good ones, which puts the blame on the mesh.
    broken.CreateFaceVertexCountsAttr(VtValue(VtArray<int>{4}));
    broken.CreateFaceVertexIndicesAttr(VtValue(VtArray<int>{0, 1, 2}));
    broken.CreatePointsAttr(VtValue(VtArray<GfVec3f>(3, GfVec3f(0.0f))));
    EXPECT_EQ(MavoUsdCmd::Create(&out, good.GetPrim(), broken.GetPrim(), CreateParams()), 2);
    // With no output path the fur node is written at the curves prim's own path, so a partly
    // finished Create would show up here as a changed type.
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/Curves")).IsA<jentra::MavoUsdFurNode>()) << "nothing merged";
    EXPECT_STREQ(MavoUsdCmd::CreateResultToString(1), "Invalid input curves prim");
    EXPECT_STREQ(MavoUsdCmd::CreateResultToString(2), "Invalid input mesh prim");
    EXPECT_STREQ(MavoUsdCmd::CreateResultToString(3), "Could not create output prim");
}

// Without a request, the expected M is the mean over the curves of their varying value count, with
// a floor of 4. Nonperiodic B-splines of 10 and 12 have 8 and 10 such values, giving 9; pinned
// curves of 10 and 13 average 11.5, giving 12; the Bezier of 7 has two segments and 3 values,
// raised to 4. A request of 2 or more replaces the mean but keeps the floor.
TEST_F(CreateTest, TheStrandVertexCountFollowsTheBasisWrapAndRequest) {
    struct Case {
        const char* what;
        std::vector<int> counts;
        TfToken type, basis, wrap;
        int requested;
        std::size_t M;
    } cases[] = {
        {"nonperiodic B-splines of 10 and 12", {10, 12}, UsdGeomTokens->cubic, UsdGeomTokens->bspline, UsdGeomTokens->nonperiodic, 0, 9},
        {"pinned curves of 10 and 13", {10, 13}, UsdGeomTokens->cubic, UsdGeomTokens->bspline, UsdGeomTokens->pinned, 0, 12},
        {"a two-segment Bezier", {7}, UsdGeomTokens->cubic, UsdGeomTokens->bezier, UsdGeomTokens->nonperiodic, 0, 4},
        {"a request of 1 is no request", {10, 13}, UsdGeomTokens->cubic, UsdGeomTokens->bspline, UsdGeomTokens->pinned, 1, 12},
        {"a request of 2 is raised to 4", {6}, UsdGeomTokens->cubic, UsdGeomTokens->bspline, UsdGeomTokens->pinned, 2, 4},
        {"a request of 3 is raised to 4", {6}, UsdGeomTokens->cubic, UsdGeomTokens->bspline, UsdGeomTokens->pinned, 3, 4},
        {"a request of 20", {6}, UsdGeomTokens->cubic, UsdGeomTokens->bspline, UsdGeomTokens->pinned, 20, 20},
        {"linear curves are pinned B-splines", {6}, UsdGeomTokens->linear, UsdGeomTokens->bezier, UsdGeomTokens->nonperiodic, 0, 6},
        {"Catmull-Rom, nonperiodic", {9}, UsdGeomTokens->cubic, UsdGeomTokens->catmullRom, UsdGeomTokens->nonperiodic, 0, 7},
    };
    const UsdGeomMesh mesh = plane();
    int k = 0;
    for (const Case& c : cases) {
        // Create converts the curves in place, so each case gets a prim of its own; otherwise the
        // groom attributes of one case would still be there in the next.
        const std::string path = "/C" + std::to_string(k++);
        const UsdGeomBasisCurves cv = curves(c.counts, c.basis, c.wrap, path.c_str(), c.type);
        UsdPrim fur;
        CreateParams p;
        p.numCVsPerStrand = c.requested;
        ASSERT_EQ(MavoUsdCmd::Create(&fur, cv.GetPrim(), mesh.GetPrim(), p), 0) << c.what;
        // All strands of a node share one vertex count even where the curves differ: curves of 10
        // and 13 points give 2 * 12 = 24 points.
        EXPECT_EQ(pose<VtArray<GfVec3f>>(fur, "points").size(), c.counts.size() * c.M) << c.what;
    }
}

TEST_F(CreateTest, PinnedBSplinesOfMPointsBecomeStrandsOfTheSamePointsRootedOnTheMesh) {
    const UsdGeomMesh mesh = plane();
    const UsdGeomBasisCurves cv = curves({6, 6, 6}, UsdGeomTokens->bspline, UsdGeomTokens->pinned);
    UsdPrim fur;
    CreateParams p;
    // Asking for as many vertices as the curves have makes the conversion an identity for pinned
    // B-splines, so the strands can be compared with the input point by point.
    p.numCVsPerStrand = 6;
    ASSERT_EQ(MavoUsdCmd::Create(&fur, cv.GetPrim(), mesh.GetPrim(), p), 0);
    EXPECT_EQ(fur.GetStage(), UsdStagePtr(stage));
    EXPECT_EQ(fur.GetPath(), SdfPath("/Curves")) << "at the curves prim's own path";
    EXPECT_TRUE(fur.IsA<jentra::MavoUsdFurNode>());
    EXPECT_TRUE(fur.GetAttribute(UsdGeomTokens->curveVertexCounts).HasAuthoredValue()) << "the curves' own attributes stay";
    VtArray<GfVec3f> in;
    // Still the input after Create: the strands go to mavoFur:groomPose:points, and the curves'
    // own points attribute is left alone.
    cv.GetPointsAttr().Get(&in);
    const VtArray<GfVec3f> strands = pose<VtArray<GfVec3f>>(fur, "points");
    ASSERT_EQ(strands.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i) EXPECT_LT((strands[i] - in[i]).GetLength(), 1e-5) << i;
    EXPECT_EQ(pose<VtArray<unsigned char>>(fur, "Flags"), VtArray<unsigned char>(3, 27));
    // The face index sits above the low four bits of each entry, hence the shift by 4 below. The
    // roots at x = 0.3, 0.7 and 1.1 fall on faces 0, 0 and 1, with u = 0.15, 0.35 and 0.55.
    const VtArray<unsigned> faces = pose<VtArray<unsigned>>(fur, "RootSubdF1Index");
    const VtArray<GfVec2f> uvs = pose<VtArray<GfVec2f>>(fur, "RootSubdTextureUV");
    ASSERT_EQ(faces.size(), 3u);
    ASSERT_EQ(uvs.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The root (x, 0.5, 0) lies in the bottom row of faces; the texture is the plane scaled by 1/2.
        EXPECT_EQ(faces[i] >> 4, in[i * 6][0] < 1.0f ? 0u : 1u) << i;
        EXPECT_NEAR(uvs[i][0], in[i * 6][0] / 2, 1e-4) << i;
        EXPECT_NEAR(uvs[i][1], 0.25, 1e-4) << i;
    }
    SdfPathVector geo;
    jentra::MavoUsdFurNode(fur).GetFurGeoRel().GetTargets(&geo);
    EXPECT_EQ(geo, (SdfPathVector{SdfPath("/Mesh")}));
    // Walks whatever groom pose attributes were authored instead of a fixed list, so an attribute
    // added to the pose later is held to the same rule: not custom, and uniform.
    for (const UsdAttribute& a : fur.GetAttributes())
        if (TfStringStartsWith(a.GetName().GetString(), "mavoFur:groomPose:")) {
            EXPECT_FALSE(a.IsCustom()) << a.GetName();
            EXPECT_EQ(a.GetVariability(), SdfVariabilityUniform) << a.GetName();
        }
}

// The shift of 10 in x is common to both parents and cancels, while the shift of 1 in y belongs to
// the curves alone. Ignoring the transforms would put the root on face 0 with v = 0.25 instead of
// face 2 with v = 0.75.
TEST_F(CreateTest, RootsAreFoundThroughBothWorldTransforms) {
    UsdGeomXform meshParent = evaltest::translated(stage, "/M", GfVec3d(10, 0, 0));
    (void)meshParent;
    const UsdGeomMesh mesh = plane("/M/Mesh");
    UsdGeomXform curvesParent = evaltest::translated(stage, "/G", GfVec3d(10, 1, 0));
    (void)curvesParent;
    const UsdGeomBasisCurves cv = curves({5}, UsdGeomTokens->bspline, UsdGeomTokens->pinned, "/G/Curves");
    UsdPrim fur;
    CreateParams p;
    p.numCVsPerStrand = 5;
    ASSERT_EQ(MavoUsdCmd::Create(&fur, cv.GetPrim(), mesh.GetPrim(), p), 0);
    VtArray<GfVec3f> in;
    cv.GetPointsAttr().Get(&in);
    const VtArray<GfVec3f> strands = pose<VtArray<GfVec3f>>(fur, "points");
    EXPECT_LT((strands[0] - in[0]).GetLength(), 1e-5) << "the points stay in the curves' own space";
    // The root (0.3, 0.5) lies at (0.3, 1.5) in the mesh's space: the upper-left face.
    EXPECT_EQ(pose<VtArray<unsigned>>(fur, "RootSubdF1Index")[0] >> 4, 2u);
    // The texture coordinate is the position in mesh space halved: 1.5 / 2 = 0.75.
    EXPECT_NEAR(pose<VtArray<GfVec2f>>(fur, "RootSubdTextureUV")[0][1], 0.75, 1e-4);

    // A prim that resets the stack ignores its ancestors.
    UsdGeomXform reset = UsdGeomXform::Define(stage, SdfPath("/G/Reset"));
    reset.SetResetXformStack(true);
    reset.AddTranslateOp().Set(GfVec3d(0, 0, 3));
    EXPECT_EQ(GetWorldXform(reset.GetPrim()), evaltest::translation(0, 0, 3));
    EXPECT_EQ(GetWorldXform(cv.GetPrim()), evaltest::translation(10, 1, 0));
    EXPECT_EQ(GetWorldXform(stage->DefinePrim(SdfPath("/Plain"))), GfMatrix4d(1.0));
}

// The model is a base width that holds up to the offset, then falls linearly to width * tipScale
// at the tip, with a scale per strand. In the two-strand case the vertices lie at 0, 0.2, ... 1
// and the offset is 0.4; at 0.6 a third of the taper is done, so the factor is 1 - 0.6 / 3 = 0.8,
// and 0.1 * 0.8 gives the 0.08 listed.
TEST_F(CreateTest, TheTaperFitFindsWidthTipScaleAndOffset) {
    struct Case {
        const char* what;
        VtArray<float> widths;
        unsigned long M;
        float width, tipScale, offset;
        std::vector<float> scales;
    } cases[] = {
        {"taper from vertex 2 to nothing", {1, 1, 1, 0.5f, 0}, 5, 1, 0, 0.5f, {1}},
        {"the tip alone at half", {1, 1, 1, 1, 0.5f}, 5, 1, 0.5f, 0.75f, {1}},
        {"a straight taper", {1, 0.75f, 0.5f, 0.25f, 0}, 5, 1, 0, 0, {1}},
        {"two strands, one twice the other", {0.1f, 0.1f, 0.1f, 0.08f, 0.06f, 0.04f, 0.2f, 0.2f, 0.2f, 0.16f, 0.12f, 0.08f},
         6, 0.2f, 0.4f, 0.4f, {0.5f, 1}},
        {"no taper", {0.3f, 0.3f, 0.3f, 0.3f, 0.6f, 0.6f, 0.6f, 0.6f}, 4, 0.6f, 1, -1, {0.5f, 1}},
    };
    for (const Case& c : cases) {
        VtArray<float> scales;
        const TipScaleFit fit = InferTipScaleParametersFromWidths(scales, c.widths, c.M);
        // The fitted width is that of the widest strand, and the scales are relative to it, so the
        // largest scale is 1: base widths of 0.1 and 0.2 give width 0.2 and scales 0.5 and 1.
        EXPECT_NEAR(fit.width, c.width, 1e-5) << c.what;
        EXPECT_NEAR(fit.tipScale, c.tipScale, 1e-5) << c.what;
        // An offset of -1 in the table means that it is not checked: without a taper the tip scale
        // is 1, and where the taper would begin has no effect.
        if (c.offset >= 0) { EXPECT_NEAR(fit.tipScaleOffset, c.offset, 1e-5) << c.what; }
        ASSERT_EQ(scales.size(), c.scales.size()) << c.what;
        for (std::size_t i = 0; i < scales.size(); ++i) EXPECT_NEAR(scales[i], c.scales[i], 1e-5) << c.what;
    }
    // All-zero widths: no base width to divide by.
    VtArray<float> scales;
    // Eight widths at four a strand make two strands. The width falls back to 0.01 while the
    // scales stay 0, so the strands still come out with no thickness.
    const TipScaleFit zero = InferTipScaleParametersFromWidths(scales, VtArray<float>(8, 0.0f), 4);
    EXPECT_EQ(zero.width, 0.01f);
    EXPECT_EQ(scales, VtArray<float>(2, 0.0f));
}

// Three strands of four vertices each, so uniform data needs 3 values and vertex or varying data
// on these pinned curves needs 12. Uniform widths of 0.01, 0.02 and 0.04 become width 0.04 with
// scales 0.25, 0.5 and 1. Unlike vertex data, a uniform array that is one short is accepted, and
// the third strand ends at scale 1.
TEST_F(CreateTest, WidthsByInterpolation) {
    const UsdGeomMesh mesh = plane();
    struct Case {
        const char* what;
        VtArray<float> widths;
        TfToken interp;
        bool written;
        float width, tipScale, offset;
        std::vector<float> scales;
    } cases[] = {
        {"no widths", {}, TfToken(), true, 0.01f, 1, 0, {1, 1, 1}},
        {"constant", {0.02f}, UsdGeomTokens->constant, true, 0.02f, 1, 0, {1, 1, 1}},
        {"uniform", {0.01f, 0.02f, 0.04f}, UsdGeomTokens->uniform, true, 0.04f, 1, 0, {0.25f, 0.5f, 1}},
        {"uniform zeros", {0, 0, 0}, UsdGeomTokens->uniform, true, 0.01f, 1, 0, {0, 0, 0}},
        {"uniform, one short", {0.02f, 0.04f}, UsdGeomTokens->uniform, true, 0.04f, 1, 0, {0.5f, 1, 1}},
        {"vertex, one width a strand", VtArray<float>{0.1f, 0.1f, 0.1f, 0.1f, 0.2f, 0.2f, 0.2f, 0.2f, 0.1f, 0.1f, 0.1f, 0.1f},
         UsdGeomTokens->vertex, true, 0.2f, 1, -1, {0.5f, 1, 0.5f}},
        {"vertex zeros", VtArray<float>(12, 0.0f), UsdGeomTokens->vertex, true, 0.01f, -1, -1, {0, 0, 0}},
        {"varying, one width a strand", VtArray<float>{0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f},
         UsdGeomTokens->varying, true, 0.3f, 1, -1, {1, 1, 1}},
        {"faceVarying", {0.1f}, UsdGeomTokens->faceVarying, false, 0, 0, 0, {}},
    };
    int k = 0;
    for (const Case& c : cases) {
        const std::string path = "/W" + std::to_string(k++);
        const UsdGeomBasisCurves cv = curves({4, 4, 4}, UsdGeomTokens->bspline, UsdGeomTokens->pinned, path.c_str());
        // The case without widths leaves the attribute unauthored, so it tests the defaults and
        // not an empty array.
        if (!c.widths.empty()) {
            cv.CreateWidthsAttr(VtValue(c.widths));
            cv.GetWidthsAttr().SetMetadata(UsdGeomTokens->interpolation, c.interp);
        }
        UsdPrim fur;
        CreateParams p;
        p.numCVsPerStrand = 4;
        ASSERT_EQ(MavoUsdCmd::Create(&fur, cv.GetPrim(), mesh.GetPrim(), p), 0) << c.what;
        const UsdAttribute scaleAttr = fur.GetAttribute(TfToken("mavoFur:groomPose:WidthScale"));
        // Face-varying widths do not make Create fail; they are ignored, and neither the width nor
        // the scales are authored. The fallback width of 0.01 applies to absent widths, not to
        // these.
        if (!c.written) {
            EXPECT_FALSE(scaleAttr.HasAuthoredValue()) << c.what;
            EXPECT_FALSE(fur.GetAttribute(TfToken("strands:width")).HasAuthoredValue()) << c.what;
            continue;
        }
        EXPECT_NEAR(schemaFloat(fur, "strands:width"), c.width, 1e-6) << c.what;
        // A negative expected value marks a parameter that is not checked, such as the tip scale
        // of strands whose widths are all zero.
        if (c.tipScale >= 0) { EXPECT_NEAR(schemaFloat(fur, "strands:tipScale"), c.tipScale, 1e-6) << c.what; }
        if (c.offset >= 0) { EXPECT_NEAR(schemaFloat(fur, "strands:tipScaleOffset"), c.offset, 1e-6) << c.what; }
        VtArray<GfHalf> scales;
        ASSERT_TRUE(scaleAttr.Get(&scales)) << c.what;
        ASSERT_EQ(scales.size(), c.scales.size()) << c.what;
        // The scales are stored as 16-bit halves, so the tolerance is wider than for the float
        // attributes above.
        for (std::size_t i = 0; i < scales.size(); ++i) EXPECT_NEAR(float(scales[i]), c.scales[i], 1e-3) << c.what;
    }
}

// Two curves of five points, so uniform data has 2 values and vertex data 10. Uniform and
// face-varying values are copied as they are, vertex values of float types are resampled along
// with the points, and constant, string and vertex int data is left out.
TEST_F(CreateTest, PrimitiveVariablesAreCopiedConvertedOrPassedOver) {
    const UsdGeomMesh mesh = plane();
    const UsdGeomBasisCurves cv = curves({5, 5}, UsdGeomTokens->bspline, UsdGeomTokens->pinned);
    UsdGeomPrimvarsAPI api(cv.GetPrim());
    api.CreatePrimvar(TfToken("constF"), SdfValueTypeNames->FloatArray, UsdGeomTokens->constant).Set(VtArray<float>{1});
    api.CreatePrimvar(TfToken("tag"), SdfValueTypeNames->IntArray, UsdGeomTokens->uniform).Set(VtArray<int>{7, 9});
    api.CreatePrimvar(TfToken("vtag"), SdfValueTypeNames->IntArray, UsdGeomTokens->vertex).Set(VtArray<int>(10, 1));
    UsdGeomPrimvar st = api.CreatePrimvar(TfToken("rootUV"), SdfValueTypeNames->TexCoord2fArray, UsdGeomTokens->uniform);
    st.Set(VtArray<GfVec2f>{{0.1f, 0.2f}, {0.3f, 0.4f}});
    // Reversed indices make the expansion visible: entry 0 must come out as value 1, (0.3, 0.4).
    // Copying the values without the indices would give the opposite order.
    st.SetIndices(VtArray<int>{1, 0});
    VtArray<GfVec3f> colors;
    VtArray<float> xs;
    VtArray<GfVec3f> points;
    cv.GetPointsAttr().Get(&points);
    // The vertex primvars repeat the curve positions, so the converted points themselves provide
    // the expected values and no resampled numbers need to be written down here.
    for (const GfVec3f& q : points) {
        colors.push_back(q);
        xs.push_back(q[0]);
    }
    api.CreatePrimvar(TfToken("tint"), SdfValueTypeNames->Color3fArray, UsdGeomTokens->vertex).Set(colors);
    api.CreatePrimvar(TfToken("px"), SdfValueTypeNames->FloatArray, UsdGeomTokens->vertex).Set(xs);
    api.CreatePrimvar(TfToken("fv"), SdfValueTypeNames->FloatArray, UsdGeomTokens->faceVarying).Set(VtArray<float>{1, 2, 3});
    // Nine values where two curves of five need ten.
    api.CreatePrimvar(TfToken("short"), SdfValueTypeNames->FloatArray, UsdGeomTokens->vertex).Set(VtArray<float>(9, 1.0f));
    api.CreatePrimvar(TfToken("label"), SdfValueTypeNames->StringArray, UsdGeomTokens->uniform)
        .Set(VtArray<std::string>{"a", "b"});

    UsdPrim fur;
    CreateParams p;
    // Differs from the five input points, so vertex data must really be resampled: two strands of
    // seven give the 14 values checked below. With 5 a plain copy would pass.
    p.numCVsPerStrand = 7;
    ASSERT_EQ(MavoUsdCmd::Create(&fur, cv.GetPrim(), mesh.GetPrim(), p), 0);
    auto has = [&](const char* name) { return fur.GetAttribute(TfToken(std::string("mavoFur:groomPose:") + name)).HasAuthoredValue(); };
    EXPECT_FALSE(has("constF"));
    EXPECT_FALSE(has("vtag")) << "int data is never converted";
    EXPECT_FALSE(has("short")) << "an array shorter than its interpolation needs is passed over";
    EXPECT_FALSE(has("label"));
    EXPECT_EQ(pose<VtArray<int>>(fur, "tag"), (VtArray<int>{7, 9}));
    EXPECT_EQ(pose<VtArray<GfVec2f>>(fur, "rootUV"), (VtArray<GfVec2f>{{0.3f, 0.4f}, {0.1f, 0.2f}})) << "indices expanded";
    EXPECT_EQ(fur.GetAttribute(TfToken("mavoFur:groomPose:rootUV")).GetTypeName(), SdfValueTypeNames->TexCoord2fArray);
    EXPECT_EQ(pose<VtArray<float>>(fur, "fv"), (VtArray<float>{1, 2, 3}));
    const VtArray<GfVec3f> tint = pose<VtArray<GfVec3f>>(fur, "tint");
    EXPECT_EQ(fur.GetAttribute(TfToken("mavoFur:groomPose:tint")).GetTypeName(), SdfValueTypeNames->Color3fArray);
    const VtArray<float> px = pose<VtArray<float>>(fur, "px");
    const VtArray<GfVec3f> strands = pose<VtArray<GfVec3f>>(fur, "points");
    ASSERT_EQ(tint.size(), 14u);
    ASSERT_EQ(px.size(), 14u);
    for (std::size_t i = 0; i < 14; ++i) {
        // Every converter is linear: a component converts as the points do.
        EXPECT_NEAR(px[i], strands[i][0], 1e-5) << i;
        EXPECT_NEAR((tint[i] - strands[i]).GetLength(), 0.0, 1e-5) << i;
    }
}

TEST_F(CreateTest, CurveDataShorterThanItsCountsIsRefusedOrSkipped) {
    const UsdGeomMesh mesh = plane();
    UsdPrim fur;
    const UsdGeomBasisCurves shortPoints = curves({5, 5}, UsdGeomTokens->bspline, UsdGeomTokens->pinned, "/ShortPoints");
    VtArray<GfVec3f> pts;
    shortPoints.GetPointsAttr().Get(&pts);
    // The counts still ask for 5 + 5 = 10 points, so the second curve lacks its last one.
    pts.resize(9);
    shortPoints.GetPointsAttr().Set(pts);
    // The whole layer is compared as text, so any leftover of the failed call is caught, wherever
    // it was written.
    const std::string before = [&] {
        std::string t;
        stage->GetRootLayer()->ExportToString(&t);
        return t;
    }();
    EXPECT_EQ(MavoUsdCmd::Create(&fur, shortPoints.GetPrim(), mesh.GetPrim(), CreateParams()), 4);
    std::string after;
    stage->GetRootLayer()->ExportToString(&after);
    EXPECT_EQ(after, before) << "a staged failure merges nothing";
    EXPECT_STREQ(MavoUsdCmd::CreateResultToString(4), "Unable to convert curves to strands");

    const UsdGeomBasisCurves shortWidths = curves({5, 5}, UsdGeomTokens->bspline, UsdGeomTokens->pinned, "/ShortWidths");
    shortWidths.CreateWidthsAttr(VtValue(VtArray<float>(9, 0.1f)));
    shortWidths.GetWidthsAttr().SetMetadata(UsdGeomTokens->interpolation, UsdGeomTokens->vertex);
    EXPECT_EQ(MavoUsdCmd::Create(&fur, shortWidths.GetPrim(), mesh.GetPrim(), CreateParams()), 4);
    // For pinned curves of five, vertex and varying data both need 10 values, so the same nine are
    // too few under either name. The tenth value, set below, is all it takes for Create to
    // succeed.
    shortWidths.GetWidthsAttr().SetMetadata(UsdGeomTokens->interpolation, UsdGeomTokens->varying);
    shortWidths.GetWidthsAttr().Set(VtArray<float>(9, 0.1f));
    EXPECT_EQ(MavoUsdCmd::Create(&fur, shortWidths.GetPrim(), mesh.GetPrim(), CreateParams()), 4)
        << "two pinned curves of 5 have 10 varying values";
    shortWidths.GetWidthsAttr().Set(VtArray<float>(10, 0.1f));
    EXPECT_EQ(MavoUsdCmd::Create(&fur, shortWidths.GetPrim(), mesh.GetPrim(), CreateParams()), 0);
    EXPECT_NEAR(schemaFloat(fur, "strands:width"), 0.1f, 1e-6);

    // Curves without vertices are never converted; the next curve still reads its own values.
    const UsdGeomBasisCurves holes = curves({5, 5}, UsdGeomTokens->bspline, UsdGeomTokens->pinned, "/Holes");
    VtArray<GfVec3f> hp;
    holes.GetPointsAttr().Get(&hp);
    // The counts still sum to the ten points, provided that neither 0 nor -3 moves the read
    // position. Adding the -3 would start the last curve at point 2 instead of point 5.
    holes.GetCurveVertexCountsAttr().Set(VtArray<int>{5, 0, -3, 5});
    CreateParams p;
    p.numCVsPerStrand = 5;
    ASSERT_EQ(MavoUsdCmd::Create(&fur, holes.GetPrim(), mesh.GetPrim(), p), 0);
    const VtArray<GfVec3f> strands = pose<VtArray<GfVec3f>>(fur, "points");
    // Empty curves keep their place: four counts at five vertices make 20 points, with strands 1
    // and 2 filled with zeros. Strand numbers therefore still match curve numbers, as per-curve
    // data requires.
    ASSERT_EQ(strands.size(), 20u);
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_LT((strands[k] - hp[k]).GetLength(), 1e-5);
        EXPECT_EQ(strands[5 + k], GfVec3f(0.0f));
        EXPECT_EQ(strands[10 + k], GfVec3f(0.0f));
        EXPECT_LT((strands[15 + k] - hp[5 + k]).GetLength(), 1e-5);
    }
}

TEST_F(CreateTest, OutputPathsAndAnotherStage) {
    const UsdGeomMesh mesh = plane();
    stage->DefinePrim(SdfPath("/Groom"));
    const UsdGeomBasisCurves cv = curves({4}, UsdGeomTokens->bspline, UsdGeomTokens->pinned, "/Groom/Curves");
    UsdPrim fur;
    CreateParams p;
    // A relative output path is taken from the curves prim, not from its parent or the stage root.
    p.outPrimPath = SdfPath("fur");
    ASSERT_EQ(MavoUsdCmd::Create(&fur, cv.GetPrim(), mesh.GetPrim(), p), 0);
    EXPECT_EQ(fur.GetPath(), SdfPath("/Groom/Curves/fur"));
    UsdStageRefPtr other = UsdStage::CreateInMemory();
    // The inputs stay on the first stage while the result goes to the second, so the prim must be
    // authored there and leave the first stage without a /Fur.
    p.stage = other;
    p.outPrimPath = SdfPath("/Fur");
    ASSERT_EQ(MavoUsdCmd::Create(&fur, cv.GetPrim(), mesh.GetPrim(), p), 0);
    EXPECT_EQ(fur.GetStage(), UsdStagePtr(other));
    EXPECT_TRUE(fur.IsA<jentra::MavoUsdFurNode>());
    SdfPathVector geo;
    jentra::MavoUsdFurNode(fur).GetFurGeoRel().GetTargets(&geo);
    EXPECT_EQ(geo, (SdfPathVector{SdfPath("/Mesh")})) << "named even where no such prim exists";
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/Fur")));
}

TEST_F(CreateTest, ACreatedFurNodeExportsAsTheCurvesItCameFrom) {
    const UsdGeomMesh mesh = plane();
    const UsdGeomBasisCurves cv = curves({6, 6, 6, 6}, UsdGeomTokens->bspline, UsdGeomTokens->pinned);
    cv.CreateWidthsAttr(VtValue(VtArray<float>{0.02f}));
    cv.GetWidthsAttr().SetMetadata(UsdGeomTokens->interpolation, UsdGeomTokens->constant);
    UsdPrim fur;
    CreateParams cp;
    cp.numCVsPerStrand = 6;
    // A separate output path keeps the fur node apart from the curves prim, which remains the
    // plain reference for the comparison.
    cp.outPrimPath = SdfPath("/Fur");
    ASSERT_EQ(MavoUsdCmd::Create(&fur, cv.GetPrim(), mesh.GetPrim(), cp), 0);
    MavoUsdCmd::ExportParams ep;
    ep.outPrimPath = SdfPath("/Exported");
    std::vector<UsdPrim> out;
    ASSERT_EQ(MavoUsdCmd::Export(&out, fur, ep), 0);
    VtArray<GfVec3f> in, exported;
    cv.GetPointsAttr().Get(&in);
    UsdGeomBasisCurves(out[0]).GetPointsAttr().Get(&exported);
    // Each exported strand has 8 points: entries 1 to 6 are the original ones and 0 and 7 the
    // added ends, hence the offset of 1 in the loop below.
    ASSERT_EQ(exported.size(), 4u * 8u) << "each pinned strand gains its two phantom ends";
    for (std::size_t s = 0; s < 4; ++s)
        for (std::size_t k = 0; k < 6; ++k)
            EXPECT_LT((exported[s * 8 + 1 + k] - in[s * 6 + k]).GetLength(), 1e-5) << s << " " << k;
    TfToken basis, wrap;
    UsdGeomBasisCurves(out[0]).GetBasisAttr().Get(&basis);
    UsdGeomBasisCurves(out[0]).GetWrapAttr().Get(&wrap);
    EXPECT_EQ(basis, UsdGeomTokens->bspline);

    // The curves themselves, not only their points: scipy evaluates the input (its pinned ends made into
    // phantom points as USD defines them) and the export (as its wrap says) as uniform cubic B-splines at
    // 100 parameters each, and measures the largest distance against the groom's size.
    static const char* const kCompare = R"(
import sys, json
import numpy as np
from scipy.interpolate import BSpline
d = json.loads(sys.stdin.read())
def curve(points, pinned):
    P = np.array(points, dtype=float)
    if pinned:
        P = np.vstack([2 * P[0] - P[1], P, 2 * P[-1] - P[-2]])
    n = len(P)
    return BSpline(np.arange(n + 4, dtype=float), P, 3), 3.0, float(n)
worst = 0.0
size = float(np.linalg.norm(np.ptp(np.array(d["input"], dtype=float).reshape(-1, 3), axis=0)))
for a, b in zip(d["input"], d["exported"]):
    fa, a0, a1 = curve(a, True)
    fb, b0, b1 = curve(b, d["exportedPinned"])
    u = np.linspace(0.0, 1.0, 100)
    worst = max(worst, float(np.max(np.linalg.norm(fa(a0 + u * (a1 - a0)) - fb(b0 + u * (b1 - b0)), axis=1))))
print(worst / size)
)";
    std::ostringstream json;
    // Nine significant digits are enough to restore a float exactly, so writing the points as text
    // adds no error to the distance being measured.
    json.precision(9);
    // Writes the points as four nested lists of equal length, one per strand. The length is a
    // parameter because the input has 6 points a strand and the export 8.
    auto strands = [&](const VtArray<GfVec3f>& points, std::size_t each) {
        json << "[";
        for (std::size_t s = 0; s < 4; ++s) {
            json << (s ? ", " : "") << "[";
            for (std::size_t k = 0; k < each; ++k) {
                const GfVec3f& q = points[s * each + k];
                json << (k ? ", " : "") << "[" << q[0] << ", " << q[1] << ", " << q[2] << "]";
            }
            json << "]";
        }
        json << "]";
    };
    json << "{\"input\": ";
    strands(in, 6);
    json << ", \"exported\": ";
    strands(exported, 8);
    // Tells the script whether to add phantom ends to the exported curves too. If the wrap is not
    // pinned, the ends are already among the points, and adding them again would lengthen the
    // curve and spoil the match. Both curves then have 8 points and are evaluated over the knot
    // range 3 to 8, which is five segments.
    json << ", \"exportedPinned\": " << (wrap == UsdGeomTokens->pinned ? "true" : "false") << "}";
    const mavotest::ProcessResult r = mavotest::runProcess({mavotest::systemPython(), "-c", kCompare}, json.str());
    // Must stop the test on failure: the output would then be an error message, and std::stod
    // would throw on it.
    ASSERT_EQ(r.exitCode, 0) << r.out;
    const double relative = std::stod(r.out);
    // The size is the diagonal of the box around all input points, here about 1.64, so the curves
    // may differ by roughly 1.6e-5 units.
    EXPECT_LT(relative, 1e-5) << "largest distance over the groom's size";
    mavotest::TempDir dir;
    // Checks that the layer holding the curves, the fur node and the export can also be written to
    // disk as text.
    EXPECT_TRUE(stage->GetRootLayer()->Export(dir.file("created.usda")));
}

}  // namespace
