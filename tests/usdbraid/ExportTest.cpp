// The braid export: which prim it writes where, what the prims hold once and over time, how the
// result folds onto the target layer, and the written file read back by TinyUSDZ and scipy.
#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <mavotest/ReadBack.h>
#include <mavotest/ReadBackCheck.h>
#include <mavotest/TempDir.h>
#include <mavotest/TinyUsdzStage.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/pointInstancer.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xformable.h>
#include <schema/BraidDebris.h>
#include <schema/BraidTokens.h>
#include <usd/BraidProcedural.h>
#include <usd/CmdExport.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <vector>

#include "BraidQueryTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
namespace tu = jentra::trelix::usd;
namespace ot = orvo::trelix::usd;
using ot::CmdExport;
using ot::CmdExportParams;

namespace {

// UsdTimeCode::EarliestTime() is the lowest double, so a static value exported at the earliest
// time shows up in a sample list as this number. The tests compare sample times with it exactly.
constexpr double kEarliest = -std::numeric_limits<double>::max();

/// A braid prim of two small braids at /a/braid, with the given render mode token.
struct ExportStage {
    // The stage is held by a strong pointer here because the prim and schema handles below do not
    // keep it alive. They may be used only while this object lives.
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    tu::BraidCurves curves;
    UsdPrim prim;
    // A null mode leaves the render mode attribute unauthored, which is how the tests get a braid
    // whose mode cannot be read. A non-null pointer must stay valid only during the constructor,
    // which stores the token's value on the prim.
    explicit ExportStage(const TfToken* mode, const char* path = "/a/braid") {
        // Registration runs before the first Define, so the braid schema types are known by the
        // time the stage has to create a prim of one.
        registerGroomSchemas();
        curves = tu::BraidCurves::Define(stage, SdfPath(path));
        prim = curves.GetPrim();
        braidtest::BraidStage fill;  // reuse its curve layout on this prim
        (void)fill;
        // Two cubic curves, order 4, with 6 and 7 control points, so the braid holds 13 points in
        // all. The in-place test relies on that 13.
        VtArray<int> counts{6, 7}, orders{4, 4};
        VtArray<double> knots;
        VtArray<GfVec3f> points;
        // Knots and points of both curves are appended to one flat array each, in curve order, and
        // the counts tell where a curve ends. Curve i is a straight line at x = i; the last point
        // of the second one is (1, 6, 3).
        for (std::size_t i = 0; i < counts.size(); ++i) {
            for (double k : braidtest::clampedKnots(counts[i])) knots.push_back(k);
            for (int j = 0; j < counts[i]; ++j) points.push_back(GfVec3f(float(i), float(j), 0.5f * float(j)));
        }
        curves.CreateCurveVertexCountsAttr(VtValue(counts));
        curves.CreateOrderAttr(VtValue(orders));
        curves.CreateKnotsAttr(VtValue(knots));
        curves.CreatePointsAttr(VtValue(points));
        // Thirty fibers keep the exports small. The density test sets this same attribute to 120
        // because it needs closer neighbours.
        prim.CreateAttribute(tu::Tokens->braidPropertiesNumFibers, SdfValueTypeNames->Int).Set(30);
        if (mode) prim.CreateAttribute(tu::Tokens->renderMode, SdfValueTypeNames->Token).Set(*mode);
    }
    // Adds time samples beside the default value, which stays in place. The shift accumulates from
    // one time to the next: with times 1, 2 and 3 the points stand about 0.1, 0.2 and 0.3 above
    // their default in z, so no two samples are alike.
    void animatePoints(const std::vector<double>& times) {
        VtArray<GfVec3f> p;
        curves.GetPointsAttr().Get(&p);
        for (double t : times) {
            for (GfVec3f& q : p) q[2] += 0.1f;
            curves.GetPointsAttr().Set(p, UsdTimeCode(t));
        }
    }
};

// Returns the times in ascending order, so a result can be compared with a sorted list directly.
// An attribute that holds only a default value gives an empty list.
std::vector<double> samplesOf(const UsdAttribute& a) {
    std::vector<double> t;
    a.GetTimeSamples(&t);
    return t;
}

TEST(BraidExportTest, ResultTextsCoverTheFiveCodesAndNothingElse) {
    EXPECT_STREQ(ot::CmdExportResultToString(0), "");
    EXPECT_STREQ(ot::CmdExportResultToString(1), "Invalid input prim");
    EXPECT_STREQ(ot::CmdExportResultToString(2), "Invalid output prim type");
    EXPECT_STREQ(ot::CmdExportResultToString(3), "Could not create output prim");
    EXPECT_STREQ(ot::CmdExportResultToString(4), "Failed to execute procedural");
    // Codes outside 0 to 4 give the same empty text as success, so an empty text alone does not
    // tell that an export worked; callers have to look at the code.
    for (int code : {-1, 5, 1000, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
        EXPECT_STREQ(ot::CmdExportResultToString(code), "") << code;
}

/// Float-array samples of `field` at `path` in two layers: as many, at the same times, each value
/// within a relative 1e-5 of the other.
template <class Vec>
void expectSameSamples(const SdfLayerHandle& ours, const SdfLayerHandle& theirs, const char* path) {
    SCOPED_TRACE(path);
    const VtValue a = ours->GetField(SdfPath(path), TfToken("timeSamples"));
    const VtValue b = theirs->GetField(SdfPath(path), TfToken("timeSamples"));
    ASSERT_TRUE(a.IsHolding<SdfTimeSampleMap>());
    // A failed ASSERT in this helper returns from the helper only. The calling test goes on with
    // its next path, and the trace above tells which path a failure belongs to.
    ASSERT_TRUE(b.IsHolding<SdfTimeSampleMap>()) << b;
    const SdfTimeSampleMap& ma = a.UncheckedGet<SdfTimeSampleMap>();
    const SdfTimeSampleMap& mb = b.UncheckedGet<SdfTimeSampleMap>();
    // The loop below advances both iterators but tests only the first against its end, so equal
    // sizes must be established before it starts.
    ASSERT_EQ(ma.size(), mb.size());
    for (auto i = ma.begin(), j = mb.begin(); i != ma.end(); ++i, ++j) {
        // Times must match exactly; the tolerance applies to the values alone.
        EXPECT_EQ(i->first, j->first);
        ASSERT_TRUE(i->second.IsHolding<VtArray<Vec>>());
        ASSERT_TRUE(j->second.IsHolding<VtArray<Vec>>()) << j->second.GetTypeName();
        const VtArray<Vec>& x = i->second.UncheckedGet<VtArray<Vec>>();
        const VtArray<Vec>& y = j->second.UncheckedGet<VtArray<Vec>>();
        ASSERT_EQ(x.size(), y.size()) << "at " << i->first;
        // Two empty arrays would pass the component loop without comparing anything, so emptiness
        // counts as a failure.
        ASSERT_FALSE(x.empty());
        // The 1 in the tolerance keeps it from shrinking to nothing near zero: a component of 0
        // may differ by 0.00001, one of 100 by about 0.001. The slack covers values that were
        // printed as text and parsed again.
        for (std::size_t k = 0; k < x.size(); ++k)
            for (std::size_t c = 0; c < Vec::dimension; ++c)
                ASSERT_NEAR(y[k][c], x[k][c], 1e-5 * (1 + std::fabs(x[k][c]))) << "at " << i->first << ", " << k;
    }
}

TEST(BraidExportTest, AnimatedFibersWithTheirDebrisInstancerPassTinyUsdzAndReadBackTheSame) {
    // The written usda read by an independent reader: the curves, their samples over time and the
    // instancer below them come back with the same values, prototypes and indices.
    mavotest::TempDir dir;
    ExportStage s(&tu::Tokens->renderModeFibers);
    s.animatePoints({1.0, 2.0, 3.0});
    UsdGeomMesh::Define(s.stage, SdfPath("/Rock"));
    UsdGeomMesh::Define(s.stage, SdfPath("/Pebble"));
    tu::BraidDebris d = tu::BraidDebris::Define(s.stage, SdfPath("/Debris"));
    // The order of the targets matters, because an instance's prototype index counts into this
    // list: /Rock is 0 and /Pebble is 1.
    d.CreatePrototypesRel().AddTarget(SdfPath("/Rock"));
    d.GetPrototypesRel().AddTarget(SdfPath("/Pebble"));
    d.GetPrim().CreateAttribute(TfToken("DebrisDensity"), SdfValueTypeNames->Double).Set(4.0);
    // The relationship on the braid is what ties the debris prim to it, and it has to be authored
    // before the export evaluates the braid.
    s.curves.CreateDebrisNodesRel().AddTarget(SdfPath("/Debris"));
    CmdExportParams params;
    params.primvars = "id length";
    ASSERT_EQ(CmdExport(nullptr, s.prim, params), 0);
    // With no stage in the parameters the result goes into the braid's own stage, so its root
    // layer is the one to write out and to compare against.
    const SdfLayerHandle ours = s.stage->GetRootLayer();
    const std::string usda = dir.file("fibers.usda");
    ASSERT_TRUE(ours->Export(usda));
    const mavotest::ReadBack read = mavotest::readBackUsd(usda);
    EXPECT_TRUE(mavotest::readsBackConsistently(read, {"/a/braid", "/a/braid/debris"}));
    EXPECT_GE(read.samples, 3u) << "each time of the animated fibers";
    // Runs the TinyUSDZ script under node and takes the usda text it prints. The run needs node at
    // this path and MAVO_SOURCE_DIR set in the environment, since the script's path is built from
    // it.
    const mavotest::ProcessResult tiny = mavotest::runProcess(
        {"/usr/bin/node", std::string(std::getenv("MAVO_SOURCE_DIR")) + "/platform/usd/tools/tinyusdz/compose_usda.mjs",
         "sublayers", usda});
    ASSERT_EQ(tiny.exitCode, 0) << tiny.out;
    // The .usda ending of the tag makes this a text-format layer, so the printed text can be
    // imported into it.
    SdfLayerRefPtr theirs = SdfLayer::CreateAnonymous("tiny.usda");
    ASSERT_TRUE(theirs->ImportFromString(tiny.out)) << tiny.out.substr(0, 2000);

    const UsdPrim curves = s.stage->GetPrimAtPath(SdfPath("/a/braid"));
    ASSERT_EQ(curves.GetTypeName(), TfToken("BasisCurves"));
    EXPECT_EQ(theirs->GetField(SdfPath("/a/braid"), TfToken("typeName")), VtValue(TfToken("BasisCurves")));
    EXPECT_EQ(theirs->GetField(SdfPath("/a/braid/debris"), TfToken("typeName")), VtValue(TfToken("PointInstancer")));
    // These two arrays are not animated, so they sit in the default field and not among the time
    // samples. Integers survive the text form unchanged, hence the exact comparison, and the
    // emptiness check keeps two missing topologies from passing as equal.
    for (const char* attr : {"/a/braid.curveVertexCounts", "/a/braid/debris.protoIndices"}) {
        const VtValue mine = ours->GetField(SdfPath(attr), TfToken("default"));
        ASSERT_TRUE(mine.IsHolding<VtArray<int>>()) << attr;
        ASSERT_FALSE(mine.UncheckedGet<VtArray<int>>().empty()) << attr;
        EXPECT_EQ(theirs->GetField(SdfPath(attr), TfToken("default")), mine) << attr;
    }
    // Without the same curve type, basis and wrap, equal points would still describe different
    // curves.
    for (const char* token : {"type", "basis", "wrap"}) {
        const std::string attr = std::string("/a/braid.") + token;
        EXPECT_EQ(theirs->GetField(SdfPath(attr), TfToken("default")), ours->GetField(SdfPath(attr), TfToken("default")))
            << attr;
    }
    // Points move at the three authored times: more than one sample, each one the same.
    const VtValue samples = ours->GetField(SdfPath("/a/braid.points"), TfToken("timeSamples"));
    ASSERT_TRUE(samples.IsHolding<SdfTimeSampleMap>());
    EXPECT_GE(samples.UncheckedGet<SdfTimeSampleMap>().size(), 3u);
    expectSameSamples<GfVec3f>(ours, theirs, "/a/braid.points");
    expectSameSamples<GfVec3f>(ours, theirs, "/a/braid/debris.positions");
    expectSameSamples<GfVec3f>(ours, theirs, "/a/braid/debris.scales");
    // Relationship targets are stored as a list operation. Applying it to an empty list gives the
    // final order however the reader chose to spell the edit, and the order has to hold because
    // protoIndices counts into it.
    const VtValue targets = theirs->GetField(SdfPath("/a/braid/debris.prototypes"), TfToken("targetPaths"));
    ASSERT_TRUE(targets.IsHolding<SdfPathListOp>()) << targets;
    EXPECT_EQ(targets.UncheckedGet<SdfPathListOp>().GetAppliedItems(), (SdfPathVector{SdfPath("/Rock"), SdfPath("/Pebble")}));
}

TEST(BraidExportTest, FibersBecomeABasisCurvesPrimWithItsDebrisInstancerAtTheBraidsPath) {
    ExportStage s(&tu::Tokens->renderModeFibers);
    // An attribute the export knows nothing about. Finding it afterwards shows that an in-place
    // export retypes the prim and leaves its other properties there.
    s.prim.CreateAttribute(TfToken("note"), SdfValueTypeNames->String).Set(std::string("kept"));
    std::vector<UsdPrim> out;
    ASSERT_EQ(CmdExport(&out, s.prim, CmdExportParams()), 0);
    // The curves come first in the list and the debris instancer second. The instancer is written
    // even though this braid names no debris prims.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].GetPath(), SdfPath("/a/braid"));
    EXPECT_EQ(out[1].GetPath(), SdfPath("/a/braid/debris"));
    EXPECT_EQ(out[0].GetStage(), UsdStagePtr(s.stage));
    const UsdGeomBasisCurves curves(s.stage->GetPrimAtPath(SdfPath("/a/braid")));
    ASSERT_TRUE(curves);
    EXPECT_EQ(curves.GetPrim().GetTypeName(), TfToken("BasisCurves"));
    TfToken type, basis, wrap;
    curves.GetTypeAttr().Get(&type);
    curves.GetBasisAttr().Get(&basis);
    curves.GetWrapAttr().Get(&wrap);
    EXPECT_EQ(type, UsdGeomTokens->cubic);
    EXPECT_EQ(basis, UsdGeomTokens->bspline);
    EXPECT_EQ(wrap, UsdGeomTokens->nonperiodic);
    std::string note;
    EXPECT_TRUE(s.prim.GetAttribute(TfToken("note")).Get(&note));
    EXPECT_EQ(note, "kept");
    EXPECT_TRUE(UsdGeomPointInstancer(s.stage->GetPrimAtPath(SdfPath("/a/braid/debris"))));

    // The procedural's own outputs, evaluated the same way.
    ExportStage ref(&tu::Tokens->renderModeFibers);
    // The second argument goes with the output asked for later: 2 wherever
    // updateOutputFibersAndDebris follows, 1 wherever updateOutputHullMeshes does. The braid comes
    // from a second stage because the export has already turned the first one into a BasisCurves
    // prim.
    ot::BraidProcedural p(ref.curves, 2, 0);
    // The braid must be evaluated at a time before an output call, which fills vertexCounts and
    // points from that state.
    p.update(UsdTimeCode::EarliestTime());
    // True asks for the curves with one extra point at each end, the form the export writes: a
    // fiber of m vertices comes out with m + 2. The scipy test passes false to get the bare
    // fibers.
    p.updateOutputFibersAndDebris(true);
    VtArray<int> counts;
    curves.GetCurveVertexCountsAttr().Get(&counts);
    EXPECT_EQ(counts, p.vertexCounts);
    ASSERT_FALSE(counts.empty());
    // Static curves: one points sample at the earliest time, not a default value.
    EXPECT_EQ(samplesOf(curves.GetPointsAttr()), std::vector<double>{kEarliest});
    VtArray<GfVec3f> points;
    curves.GetPointsAttr().Get(&points, UsdTimeCode::EarliestTime());
    EXPECT_EQ(points, p.points);
    // The stack is reset, so transforms of parent prims do not apply on top of the exported one.
    // The single matrix op checked below is then the prim's whole transform.
    EXPECT_TRUE(curves.GetResetXformStack());
    bool resets = false;
    const std::vector<UsdGeomXformOp> ops = curves.GetOrderedXformOps(&resets);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].GetOpType(), UsdGeomXformOp::TypeTransform);
    EXPECT_EQ(samplesOf(ops[0].GetAttr()), std::vector<double>{kEarliest});
}

// Each row exports a fresh braid with its own mix of authored render mode, mode text and output
// path, and checks the code, the prim path and the prim type that come out.
TEST(BraidExportTest, RenderModeAndOutputPathChooseThePrim) {
    // A null primMode leaves the attribute off the prim, and an empty modeParam leaves the choice
    // to the prim. A null primPath marks a row in which nothing may be written.
    struct Case {
        const char* what;
        const TfToken* primMode;
        const char* modeParam;
        const char* outPath;
        int code;
        const char* primPath;
        const char* typeName;
    };
    // The table stores the addresses of these tokens, which is why this is a reference to the
    // shared token set and not a local copy.
    const tu::TokensType& tk = *tu::Tokens;
    // A mode text overrides fibers on the prim but not a disabled prim, which fails with 2
    // whatever the text. Without a readable mode the result is a hull mesh. Relative output paths
    // start at the braid prim: from /a/braid, "fibers" gives /a/braid/fibers and "../hulls" gives
    // /a/hulls.
    const Case cases[] = {
        {"strands asked for", &tk.renderModeFibers, "RenderModeStrands", "", 0, "/a/braid", "Mesh"},
        {"no readable render mode", nullptr, "", "", 0, "/a/braid", "Mesh"},
        {"the prim disabled", &tk.renderModeDisabled, "", "", 2, nullptr, nullptr},
        {"the prim disabled, another text", &tk.renderModeDisabled, "Fibers", "", 2, nullptr, nullptr},
        {"a relative output path", &tk.renderModeFibers, "", "fibers", 0, "/a/braid/fibers", "BasisCurves"},
        {"a sibling", &tk.renderModeFibers, "", "../hulls", 0, "/a/hulls", "BasisCurves"},
        {"an absolute path", nullptr, "", "/out/braid", 0, "/out/braid", "Mesh"},
        {"a path that does not parse", nullptr, "", "not a path!", 3, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // A new stage for each row, because a successful in-place export changes the type of the
        // braid and the next row would no longer start from a braid.
        ExportStage s(c.primMode);
        CmdExportParams params;
        params.renderMode = c.modeParam;
        params.outPrimPath = c.outPath;
        std::vector<UsdPrim> out;
        EXPECT_EQ(CmdExport(&out, s.prim, params), c.code) << c.what;
        if (!c.primPath) {
            // Only the disabled rows pin down the output list. For the path that does not parse,
            // the test leaves the list's content open.
            if (c.code == 2) {
                EXPECT_TRUE(out.empty()) << c.what;
            }
            // After a failed export the prim must still be the braid it was, so a caller can
            // correct the parameters and try again.
            EXPECT_EQ(s.prim.GetTypeName(), TfToken("OrvoTrelixCurves")) << c.what;
            continue;
        }
        const UsdPrim written = s.stage->GetPrimAtPath(SdfPath(c.primPath));
        ASSERT_TRUE(written) << c.what;
        EXPECT_EQ(written.GetTypeName(), TfToken(c.typeName)) << c.what;
        // Guards the access to the first element below, which would be out of range on an empty
        // list.
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out[0].GetPath(), SdfPath(c.primPath)) << c.what;
    }
    // A mesh is no braid prim.
    ExportStage s(nullptr);
    const UsdPrim mesh = UsdGeomMesh::Define(s.stage, SdfPath("/m")).GetPrim();
    // The list starts with an entry on purpose: a rejected input must clear it, or the caller
    // could take an old prim for a result.
    std::vector<UsdPrim> out{mesh};
    EXPECT_EQ(CmdExport(&out, mesh, CmdExportParams()), 1);
    EXPECT_TRUE(out.empty());
    // An invalid prim gives the same code as a prim of the wrong type, and the output list may be
    // null on this path too.
    EXPECT_EQ(CmdExport(nullptr, UsdPrim(), CmdExportParams()), 1);
}

TEST(BraidExportTest, HullMeshHoldsTheProceduralsPointsAndFacesAndTinyUsdzReadsThem) {
    mavotest::TempDir dir;
    ExportStage s(&tu::Tokens->renderModeStrands);
    CmdExportParams params;
    // Without debris the export makes one prim, and no instancer appears below it.
    params.exportDebris = false;
    std::vector<UsdPrim> out;
    ASSERT_EQ(CmdExport(&out, s.prim, params), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(s.stage->GetPrimAtPath(SdfPath("/a/braid/debris")));
    ExportStage ref(&tu::Tokens->renderModeStrands);
    ot::BraidProcedural p(ref.curves, 1, 0);
    p.update(UsdTimeCode::EarliestTime());
    p.updateOutputHullMeshes();
    ASSERT_FALSE(p.points.empty());

    const std::string usda = dir.file("hulls.usda");
    ASSERT_TRUE(s.stage->GetRootLayer()->Export(usda));
    // The path comes from the returned prim, so this also confirms that the prim handed to the
    // caller is the one found in the file.
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackUsd(usda), {out[0].GetPath().GetString()}));
    const mavotest::ProcessResult tiny = mavotest::runProcess(
        {"/usr/bin/node", std::string(std::getenv("MAVO_SOURCE_DIR")) + "/platform/usd/tools/tinyusdz/compose_usda.mjs",
         "sublayers", usda});
    ASSERT_EQ(tiny.exitCode, 0) << tiny.out;
    SdfLayerRefPtr theirs = SdfLayer::CreateAnonymous("tiny.usda");
    ASSERT_TRUE(theirs->ImportFromString(tiny.out)) << tiny.out.substr(0, 2000);
    EXPECT_EQ(theirs->GetField(SdfPath("/a/braid.faceVertexIndices"), TfToken("default")), VtValue(p.faceVertexIndices));
    // The procedural uses vertexCounts for both kinds of output. For hulls it holds the vertices
    // of each face, for fibers the points of each curve.
    EXPECT_EQ(theirs->GetField(SdfPath("/a/braid.faceVertexCounts"), TfToken("default")), VtValue(p.vertexCounts));
    const VtValue samples = theirs->GetField(SdfPath("/a/braid.points"), TfToken("timeSamples"));
    ASSERT_TRUE(samples.IsHolding<SdfTimeSampleMap>()) << samples;
    const SdfTimeSampleMap& map = samples.UncheckedGet<SdfTimeSampleMap>();
    // The braid is static, so its points were written at one time only. The map's first entry is
    // then the whole animation.
    ASSERT_EQ(map.size(), 1u);
    ASSERT_TRUE(map.begin()->second.IsHolding<VtArray<GfVec3f>>());
    const VtArray<GfVec3f>& got = map.begin()->second.UncheckedGet<VtArray<GfVec3f>>();
    ASSERT_EQ(got.size(), p.points.size());
    // This comparison allows for the text round trip, while the stage loader's result further down
    // has to match the procedural's points exactly.
    for (std::size_t k = 0; k < got.size(); ++k)
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(got[k][c], p.points[k][c], 1e-5 * (1 + std::fabs(p.points[k][c]))) << k;

    // TinyUSDZ's stage loader gives the hull mesh with the procedural's points (its one sample) and
    // the loader's triangles of the procedural's faces, here from a stage of its own (in place below).
    UsdStageRefPtr other = UsdStage::CreateInMemory();
    // The first braid became a mesh in its own stage and cannot be exported again, so another one
    // is built with the same curves. The same reference procedural still describes its result.
    ExportStage fresh(&tu::Tokens->renderModeStrands);
    params.stage = other;
    ASSERT_EQ(CmdExport(nullptr, fresh.prim, params), 0);
    const std::string alone = dir.file("hulls_alone.usda");
    ASSERT_TRUE(other->GetRootLayer()->Export(alone));
    std::vector<mavotest::TinyUsdzMesh> loaded;
    // A fatal failure inside the helper ends only the helper. This wrapper stops the test as well,
    // before it reads a list that was not filled.
    ASSERT_NO_FATAL_FAILURE(mavotest::tinyUsdzStageMeshes(alone, loaded));
    const mavotest::TinyUsdzMesh* hull = mavotest::findMesh(loaded, "/a/braid");
    ASSERT_NE(hull, nullptr);
    // The loader hands out points as a flat run of floats, three for each point: component c of
    // point k is at 3k + c, so point 2 starts at index 6.
    ASSERT_EQ(hull->points.size(), 3 * p.points.size());
    for (std::size_t k = 0; k < p.points.size(); ++k)
        for (int c = 0; c < 3; ++c) ASSERT_EQ(hull->points[3 * k + std::size_t(c)], p.points[k][c]) << k;
    std::vector<int> triangles;
    // The loader returns triangles and not the authored faces. The expected list is therefore made
    // from the procedural's counts and indices by the helper and compared index by index, order
    // included.
    ASSERT_NO_FATAL_FAILURE(mavotest::loaderTriangles(std::vector<int>(p.vertexCounts.begin(), p.vertexCounts.end()),
                                                      std::vector<int>(p.faceVertexIndices.begin(), p.faceVertexIndices.end()),
                                                      triangles));
    // More than three indices means more than one triangle, so the comparison covers more than a
    // single face.
    ASSERT_GT(triangles.size(), 3u);
    EXPECT_EQ(hull->faceVertexIndices, triangles);
}

// In place, the output prim spec keeps the braid's other opinions but none of its curves' control
// points (13 here) beside the exported points: a reader at the default time would take them for the
// hull's points, which the faces index past (TinyUSDZ's stage loader refused such a stage).
TEST(BraidExportTest, InPlaceExportKeepsNoneOfTheBraidsControlPointsBesideTheExportedPoints) {
    mavotest::TempDir dir;
    const SdfPath points("/a/braid.points");
    {
        ExportStage s(&tu::Tokens->renderModeStrands);
        const SdfLayerHandle layer = s.stage->GetRootLayer();
        // Checks the starting point: the braid does hold default points, so their absence after
        // the export is the export's doing.
        ASSERT_TRUE(layer->HasField(points, SdfFieldKeys->Default));
        CmdExportParams params;
        params.exportDebris = false;
        ASSERT_EQ(CmdExport(nullptr, s.prim, params), 0);
        EXPECT_FALSE(layer->HasField(points, SdfFieldKeys->Default));
        EXPECT_EQ(layer->ListTimeSamplesForPath(points), std::set<double>{kEarliest});
        EXPECT_TRUE(layer->HasSpec(SdfPath("/a/braid.knots"))) << "the braid's other properties stay";
        ExportStage ref(&tu::Tokens->renderModeStrands);
        ot::BraidProcedural p(ref.curves, 1, 0);
        p.update(UsdTimeCode::EarliestTime());
        p.updateOutputHullMeshes();
        // The hull needs more points than the 13 control points (6 + 7). Otherwise its faces could
        // be resolved against those leftovers and this case would not show the problem.
        ASSERT_GT(p.points.size(), 13u);

        const std::string usda = dir.file("in_place.usda");
        ASSERT_TRUE(layer->Export(usda));
        std::vector<mavotest::TinyUsdzMesh> loaded;
        ASSERT_NO_FATAL_FAILURE(mavotest::tinyUsdzStageMeshes(usda, loaded));
        const mavotest::TinyUsdzMesh* hull = mavotest::findMesh(loaded, "/a/braid");
        ASSERT_NE(hull, nullptr);
        ASSERT_EQ(hull->points.size(), 3 * p.points.size());
        for (std::size_t k = 0; k < p.points.size(); ++k)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(hull->points[3 * k + std::size_t(c)], p.points[k][c]) << k;
        std::vector<int> triangles;
        ASSERT_NO_FATAL_FAILURE(
            mavotest::loaderTriangles(std::vector<int>(p.vertexCounts.begin(), p.vertexCounts.end()),
                                      std::vector<int>(p.faceVertexIndices.begin(), p.faceVertexIndices.end()),
                                      triangles));
        ASSERT_GT(triangles.size(), 3u);
        EXPECT_EQ(hull->faceVertexIndices, triangles);
    }
    {
        // Fibers: the exported curve counts and the points a reader finds at any time agree.
        ExportStage s(&tu::Tokens->renderModeFibers);
        ASSERT_EQ(CmdExport(nullptr, s.prim, CmdExportParams()), 0);
        EXPECT_FALSE(s.stage->GetRootLayer()->HasField(points, SdfFieldKeys->Default));
        const UsdGeomBasisCurves curves(s.stage->GetPrimAtPath(SdfPath("/a/braid")));
        VtArray<GfVec3f> got;
        // With time samples only, a read at the default time finds no value and returns false. If
        // the braid's own points were still there, it would return them.
        EXPECT_FALSE(curves.GetPointsAttr().Get(&got, UsdTimeCode::Default()));
        VtArray<int> counts;
        ASSERT_TRUE(curves.GetCurveVertexCountsAttr().Get(&counts));
        // Time 0 lies after the single sample at the earliest time, and USD holds the last sample
        // from there on, so the exported points are found.
        ASSERT_TRUE(curves.GetPointsAttr().Get(&got, UsdTimeCode(0.0)));
        int total = 0;
        for (int c : counts) total += c;
        // The curve counts must add up to the number of points, since a reader slices the point
        // array by them.
        EXPECT_EQ(std::size_t(total), got.size());
    }
    {
        // An empty range writes the hull's points once, as a default: the braid's animated control
        // points do not stay as samples beside it.
        ExportStage s(&tu::Tokens->renderModeStrands);
        s.animatePoints({1, 2, 3});
        const SdfLayerHandle layer = s.stage->GetRootLayer();
        // Confirms that there are three samples to remove before the export is asked to remove
        // them.
        ASSERT_EQ(layer->GetNumTimeSamplesForPath(points), 3u);
        CmdExportParams params;
        params.exportDebris = false;
        // The start lies after the end, which makes the interval empty: no time falls inside it,
        // and the export writes an untimed value instead.
        params.interval = GfInterval(5, 1);
        ASSERT_EQ(CmdExport(nullptr, s.prim, params), 0);
        EXPECT_EQ(layer->GetNumTimeSamplesForPath(points), 0u);
        const UsdAttribute attr = UsdGeomMesh(s.stage->GetPrimAtPath(SdfPath("/a/braid"))).GetPointsAttr();
        VtArray<GfVec3f> atDefault, atTwo;
        ASSERT_TRUE(attr.Get(&atDefault, UsdTimeCode::Default()));
        // With no samples left, a read at time 2 falls back to the default. A leftover control
        // point sample at 2 would win over the default and give a different array.
        ASSERT_TRUE(attr.Get(&atTwo, UsdTimeCode(2.0)));
        EXPECT_EQ(atTwo, atDefault);
        EXPECT_GT(atDefault.size(), 13u);
    }
    {
        // Written straight into another stage over an earlier export's default (animated curves and
        // an empty range): samples alone.
        UsdStageRefPtr other = UsdStage::CreateInMemory();
        ExportStage s(&tu::Tokens->renderModeStrands);
        s.animatePoints({1, 2, 3});
        CmdExportParams params;
        params.stage = other;
        params.exportDebris = false;
        params.interval = GfInterval(5, 1);
        // The output goes to the other stage, so the source braid stays a braid and the same prim
        // can be exported a second time below.
        ASSERT_EQ(CmdExport(nullptr, s.prim, params), 0);
        ASSERT_TRUE(other->GetRootLayer()->HasField(points, SdfFieldKeys->Default));
        // The second export covers all times and meets the default left by the first one. It has
        // to replace that value, not add samples next to it, so that both kinds of value never
        // stand side by side.
        params.interval = GfInterval::GetFullInterval();
        ASSERT_EQ(CmdExport(nullptr, s.prim, params), 0);
        EXPECT_FALSE(other->GetRootLayer()->HasField(points, SdfFieldKeys->Default));
        EXPECT_EQ(other->GetRootLayer()->ListTimeSamplesForPath(points), (std::set<double>{1, 2, 3}));
    }
}

// Points and debris positions must share the same sample times, and each points sample must equal
// what the procedural gives at that time. A static transform gets one sample however many the
// points have.
TEST(BraidExportTest, AnimatedPointsAreSampledAtTheRequestedOrChangingTimes) {
    struct Case {
        const char* what;
        std::vector<double> timeCodes;
        GfInterval interval;
        std::vector<double> expected;
    };
    // Requested times are sorted and made unique, so 3, 1, 3, 2 becomes 1, 2, 3. A time between
    // samples is kept as it is, but 7 lies past the last authored time and comes out as 4. The
    // interval from 2 to 3 is closed and keeps both ends.
    const Case cases[] = {
        {"every change", {}, GfInterval::GetFullInterval(), {1, 2, 3, 4}},
        {"requested, unsorted and repeated", {3, 1, 3, 2}, GfInterval::GetFullInterval(), {1, 2, 3}},
        {"requested between samples", {2.5, 7}, GfInterval::GetFullInterval(), {2.5, 4}},
        {"inside an interval", {}, GfInterval(2, 3), {2, 3}},
    };
    for (const Case& c : cases) {
        ExportStage s(&tu::Tokens->renderModeStrands);
        s.animatePoints({1, 2, 3, 4});
        CmdExportParams params;
        params.timeCodes = c.timeCodes;
        params.interval = c.interval;
        ASSERT_EQ(CmdExport(nullptr, s.prim, params), 0) << c.what;
        const UsdGeomMesh mesh(s.stage->GetPrimAtPath(SdfPath("/a/braid")));
        EXPECT_EQ(samplesOf(mesh.GetPointsAttr()), c.expected) << c.what;
        const UsdGeomPointInstancer debris(s.stage->GetPrimAtPath(SdfPath("/a/braid/debris")));
        ASSERT_TRUE(debris) << c.what;
        EXPECT_EQ(samplesOf(debris.GetPositionsAttr()), c.expected) << c.what;
        // The transform is static: one sample at the interval's start or the earliest time.
        bool resets = false;
        const std::vector<UsdGeomXformOp> ops = mesh.GetOrderedXformOps(&resets);
        ASSERT_EQ(ops.size(), 1u);
        // The full interval begins at minus infinity, which the maximum turns into the earliest
        // time. The interval from 2 to 3 gives 2.
        const double start = std::max(c.interval.GetMin(), kEarliest);
        EXPECT_EQ(samplesOf(ops[0].GetAttr()), std::vector<double>{start}) << c.what;
        // Each sample holds the procedural's points at that time.
        ExportStage ref(&tu::Tokens->renderModeStrands);
        // The reference braid gets the same four samples, so the two braids agree at the times
        // between samples as well, such as 2.5.
        ref.animatePoints({1, 2, 3, 4});
        ot::BraidProcedural p(ref.curves, 1, 0);
        // Runs once before the loop evaluates several times on one procedural. The tests that
        // evaluate a single time do without it.
        p.updateTimeVaryingProperties();
        for (double t : c.expected) {
            p.update(UsdTimeCode(t));
            p.updateOutputHullMeshes();
            VtArray<GfVec3f> got;
            mesh.GetPointsAttr().Get(&got, UsdTimeCode(t));
            EXPECT_EQ(got, p.points) << c.what << " at " << t;
        }
    }
}

// Exports a braid with two debris prototypes and compares the instancer with the procedural's
// debris matrices. The instancer stores a matrix as position, rotation and scale, so the test puts
// the parts together again.
TEST(BraidExportTest, DebrisInstancesCarryTheirPrototypesAndSplitTransforms) {
    ExportStage s(&tu::Tokens->renderModeStrands);
    UsdGeomMesh::Define(s.stage, SdfPath("/Rock"));
    UsdGeomMesh::Define(s.stage, SdfPath("/Pebble"));
    tu::BraidDebris d = tu::BraidDebris::Define(s.stage, SdfPath("/Debris"));
    d.CreatePrototypesRel().AddTarget(SdfPath("/Rock"));
    d.GetPrototypesRel().AddTarget(SdfPath("/Pebble"));
    d.GetPrim().CreateAttribute(TfToken("DebrisDensity"), SdfValueTypeNames->Double).Set(4.0);
    s.curves.CreateDebrisNodesRel().AddTarget(SdfPath("/Debris"));
    ASSERT_EQ(CmdExport(nullptr, s.prim, CmdExportParams()), 0);
    const UsdGeomPointInstancer debris(s.stage->GetPrimAtPath(SdfPath("/a/braid/debris")));
    ASSERT_TRUE(debris);
    SdfPathVector targets;
    debris.GetPrototypesRel().GetTargets(&targets);
    EXPECT_EQ(targets, (SdfPathVector{SdfPath("/Rock"), SdfPath("/Pebble")}));

    ot::BraidProcedural p(s.curves, 1, 0);  // the braid prim is a mesh now; rebuild from a copy
    // A second stage with the same curves and the same debris setup, untouched by the export. The
    // setup has to mirror the one above exactly, in target order and density too, or the instances
    // would not correspond.
    ExportStage ref(&tu::Tokens->renderModeStrands);
    UsdGeomMesh::Define(ref.stage, SdfPath("/Rock"));
    UsdGeomMesh::Define(ref.stage, SdfPath("/Pebble"));
    tu::BraidDebris rd = tu::BraidDebris::Define(ref.stage, SdfPath("/Debris"));
    rd.CreatePrototypesRel().AddTarget(SdfPath("/Rock"));
    rd.GetPrototypesRel().AddTarget(SdfPath("/Pebble"));
    rd.GetPrim().CreateAttribute(TfToken("DebrisDensity"), SdfValueTypeNames->Double).Set(4.0);
    ref.curves.CreateDebrisNodesRel().AddTarget(SdfPath("/Debris"));
    ot::BraidProcedural q(ref.curves, 1, 0);
    q.update(UsdTimeCode::EarliestTime());
    q.updateOutputHullMeshes();
    // The debris call comes after the hull meshes have been made for the same time.
    q.updateOutputHullDebris();
    // Requires a few instances, so that the loops below have something to compare.
    ASSERT_GT(q.debrisXforms.size(), 2u);
    VtArray<int> protoIndices;
    debris.GetProtoIndicesAttr().Get(&protoIndices);
    ASSERT_EQ(protoIndices.size(), q.debrisXforms.size());
    // The procedural and the instancer store the assignment the opposite way round. The procedural
    // lists the instances of each prototype, the instancer gives the prototype of each instance:
    // if list 1 contains instance 4, protoIndices[4] must be 1.
    for (std::size_t k = 0; k < q.debrisProtoIndices.size(); ++k)
        for (int i : q.debrisProtoIndices[k]) EXPECT_EQ(protoIndices[i], int(k)) << i;
    VtArray<GfVec3f> positions, scales;
    VtArray<GfQuath> orientations;
    debris.GetPositionsAttr().Get(&positions, UsdTimeCode::EarliestTime());
    debris.GetScalesAttr().Get(&scales, UsdTimeCode::EarliestTime());
    debris.GetOrientationsAttr().Get(&orientations, UsdTimeCode::EarliestTime());
    // The loop below indexes the matrices and the orientations by position number, so both must
    // have as many entries as there are positions.
    ASSERT_EQ(positions.size(), q.debrisXforms.size());
    ASSERT_EQ(orientations.size(), q.debrisXforms.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const GfMatrix4d& M = q.debrisXforms[i];
        // Scale × rotation × translation rebuilds the matrix (no shear in baked debris).
        GfMatrix4d S(1.0), R(1.0);
        // The scale forms the diagonal of one matrix and the rotation fills the upper 3 by 3 block
        // of the other. Neither sets a translation, which is compared on its own below.
        S.SetScale(GfVec3d(scales[i]));
        R.SetRotate(GfQuatd(orientations[i].GetReal(), GfVec3d(orientations[i].GetImaginary())));
        // USD multiplies row vectors from the left, so the factor written first acts first: scale,
        // then rotation. Swapping them would give another matrix when the scale is uneven.
        const GfMatrix4d back = S * R;
        // The translation is in row 3 of the matrix and is checked to 1e-5. The other rows get a
        // looser 5e-3 because the orientations are stored as half-precision quaternions.
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(positions[i][r], M[3][r], 1e-5);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[r][c], M[r][c], 5e-3 * (1 + std::fabs(M[r][c]))) << i;
        }
    }
}

// Exports into a file layer that has a sublayer and an unrelated prim, then looks at the layers
// themselves to see what was written where. The last part covers output into another stage and
// into one that no longer exists.
TEST(BraidExportTest, TheMergeKeepsTheTargetLayersSublayersAndSpecsTheExportDidNotWrite) {
    mavotest::TempDir dir;
    // Both layers are files in the temporary directory, so the root layer can name the sublayer by
    // its identifier.
    SdfLayerRefPtr weak = SdfLayer::CreateNew(dir.file("weak.usda"));
    // The sublayer says something about the braid prim and holds a prim of its own.
    ASSERT_TRUE(weak->ImportFromString("#usda 1.0\ndef \"FromWeak\"\n{\n}\nover \"a\"\n{\n    over \"braid\"\n"
                                       "    {\n        string weakNote = \"weak\"\n    }\n}\n"));
    SdfLayerRefPtr root = SdfLayer::CreateNew(dir.file("shot.usda"));
    // The braid itself, authored in the root layer, over a sublayer.
    ExportStage s(&tu::Tokens->renderModeStrands);
    // The braid is authored in memory by the helper and carried into the file layer as text, which
    // gives it the same specs there.
    std::string text;
    ASSERT_TRUE(s.stage->GetRootLayer()->ExportToString(&text));
    ASSERT_TRUE(root->ImportFromString(text));
    // Set after the import, because importing text replaces the whole content of the layer, its
    // sublayer list included.
    root->SetSubLayerPaths({weak->GetIdentifier()});
    UsdStageRefPtr stage = UsdStage::Open(root);
    // A prim the export has no business with. It goes into the root layer, the stage's default
    // edit target and also the layer the export writes to.
    stage->DefinePrim(SdfPath("/Other")).CreateAttribute(TfToken("x"), SdfValueTypeNames->Int).Set(3);
    const UsdPrim braid = stage->GetPrimAtPath(SdfPath("/a/braid"));
    // If the imported prim were not seen as a braid, the export would reject it and the checks
    // below would say nothing about the merge.
    ASSERT_TRUE(tu::BraidCurves(braid));
    // (This stage composes no sublayers; the layers themselves show what the merge did.)

    ASSERT_EQ(CmdExport(nullptr, braid, CmdExportParams()), 0);
    EXPECT_EQ(root->GetNumSubLayerPaths(), 1u);
    EXPECT_TRUE(root->HasSpec(SdfPath("/Other")));
    // An export that flattened the stage into the root layer would bring this prim along. Only the
    // export's own prims may be added.
    EXPECT_FALSE(root->HasSpec(SdfPath("/FromWeak"))) << "the sublayer's opinions are not folded in";
    EXPECT_FALSE(root->HasSpec(SdfPath("/a/braid.weakNote")));
    EXPECT_TRUE(weak->HasSpec(SdfPath("/a/braid.weakNote")));
    EXPECT_EQ(root->GetFieldAs<TfToken>(SdfPath("/a/braid"), TfToken("typeName")), TfToken("Mesh"));
    EXPECT_TRUE(root->HasSpec(SdfPath("/a/braid.BraidProperties:NumFibers"))) << "the braid's own properties stay";
    // The layer check above looks at the stored type, this one at the open stage, which has to
    // show the change without being reopened.
    EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/a/braid")).GetTypeName(), TfToken("Mesh"));
    int x = 0;
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/Other")).GetAttribute(TfToken("x")).Get(&x));
    EXPECT_EQ(x, 3);
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/a/braid/debris")));

    // Another live stage as the output: written straight into it, the braid's stage untouched.
    ExportStage src(&tu::Tokens->renderModeFibers);
    UsdStageRefPtr other = UsdStage::CreateInMemory();
    CmdExportParams params;
    params.stage = other;
    std::vector<UsdPrim> out;
    ASSERT_EQ(CmdExport(&out, src.prim, params), 0);
    ASSERT_EQ(out.size(), 2u);
    // The returned prims belong to the stage that was written to, not to the stage of the braid.
    EXPECT_EQ(out[0].GetStage(), UsdStagePtr(other));
    EXPECT_TRUE(UsdGeomBasisCurves(other->GetPrimAtPath(SdfPath("/a/braid"))));
    EXPECT_EQ(src.prim.GetTypeName(), TfToken("OrvoTrelixCurves"));
    // An expired stage counts as none.
    CmdExportParams expired;
    {
        UsdStageRefPtr gone = UsdStage::CreateInMemory();
        // The parameters do not keep the stage alive. Its only strong pointer ends with this
        // block, so the export below receives a pointer to a stage that is gone.
        expired.stage = gone;
    }
    // The list still holds the two prims of the previous export. The check on the first entry's
    // stage shows that they were replaced and that the output fell back to the braid's own stage.
    ASSERT_EQ(CmdExport(&out, src.prim, expired), 0);
    EXPECT_EQ(out[0].GetStage(), UsdStagePtr(src.stage));
}

// The uniform cubic B-spline of four control points at the fraction f of their span.
GfVec3d uniformCubic(const GfVec3d& a, const GfVec3d& b, const GfVec3d& c, const GfVec3d& d, double f) {
    // The four weights add up to 6 for any f. At f = 0 they are 1, 4, 1, 0 and at f = 1 they are
    // 0, 1, 4, 1, so the end of one span equals the start of the next, which uses the points
    // shifted by one.
    const double g = 1 - f;
    return (g * g * g * a + (3 * f * f * f - 6 * f * f + 4) * b + (-3 * f * f * f + 3 * f * f + 3 * f + 1) * c +
            f * f * f * d) / 6.0;
}

TEST(BraidExportTest, ExportedDensityGradientsPredictTheDensityDifferencesToNeighbouringVertices) {
    // The gradient of the exported densities, checked against finite differences of those
    // densities alone: along each fiber (central differences) and across the section (each
    // vertex's nearest vertex on another fiber). A gradient of the wrong size or direction, or
    // none at all, predicts those differences badly.
    ExportStage s(&tu::Tokens->renderModeFibers);
    // Four times the helper's number of fibers. Neighbouring fibers lie closer together, and a
    // gradient is a good prediction only over short distances.
    s.prim.GetAttribute(tu::Tokens->braidPropertiesNumFibers).Set(120);
    // Tapered, so the density changes along the strands too.
    s.prim.CreateAttribute(tu::Tokens->braidPropertiesTapering, SdfValueTypeNames->Double).Set(0.3);
    CmdExportParams params;
    params.primvars = "localDensity localDensityGradient";
    ASSERT_EQ(CmdExport(nullptr, s.prim, params), 0);
    const UsdGeomBasisCurves curves(s.stage->GetPrimAtPath(SdfPath("/a/braid")));
    const UsdGeomPrimvarsAPI api(curves.GetPrim());
    VtArray<int> counts;
    VtArray<GfVec3f> points, gradients;
    VtArray<float> densities;
    curves.GetCurveVertexCountsAttr().Get(&counts);
    curves.GetPointsAttr().Get(&points, UsdTimeCode::EarliestTime());
    ASSERT_TRUE(api.GetPrimvar(TfToken("localDensity")).Get(&densities, UsdTimeCode::EarliestTime()));
    ASSERT_TRUE(api.GetPrimvar(TfToken("localDensityGradient")).Get(&gradients, UsdTimeCode::EarliestTime()));
    // Both primvars must have one value for each point, since the loops below use the same index
    // for all three arrays.
    ASSERT_EQ(densities.size(), points.size());
    ASSERT_EQ(gradients.size(), points.size());
    // The fibers' own vertices: each curve without its extrapolated first and last point.
    std::vector<std::size_t> curveOf(points.size(), std::size_t(-1));
    std::vector<std::size_t> own;
    std::size_t at = 0;
    // For a curve of n points the own vertices are 1 to n - 2; with n = 5 these are 1, 2 and 3.
    // The end points keep the marker -1 in curveOf, which matches no curve, so they serve neither
    // as centres nor as neighbours.
    for (std::size_t c = 0; c < counts.size(); ++c) {
        for (int k = 1; k + 1 < counts[c]; ++k) {
            curveOf[at + std::size_t(k)] = c;
            own.push_back(at + std::size_t(k));
        }
        at += std::size_t(counts[c]);
    }
    // The counts must cover the point array exactly, or the indices collected above would belong
    // to the wrong fibers.
    ASSERT_EQ(at, points.size());
    ASSERT_GT(own.size(), 1000u);
    // Errors and changes are summed separately and divided once at the end. Dividing pair by pair
    // would let pairs of nearly equal density dominate or divide by zero.
    double alongError = 0, alongChange = 0, acrossError = 0, acrossChange = 0;
    std::size_t along = 0, across = 0;
    for (std::size_t i : own) {
        const GfVec3d p(points[i]), g(gradients[i]);
        // Central difference along the fiber, where both neighbours are the fiber's own.
        if (curveOf[i - 1] == curveOf[i] && i + 1 < points.size() && curveOf[i + 1] == curveOf[i]) {
            const double change = double(densities[i + 1]) - double(densities[i - 1]);
            // The product of the two vectors is their dot product: the density change the gradient
            // predicts over the step from the previous to the next vertex, to be compared with the
            // real change over the same step.
            alongError += std::fabs(g * (GfVec3d(points[i + 1]) - GfVec3d(points[i - 1])) - change);
            alongChange += std::fabs(change);
            ++along;
        }
        std::size_t nearest = std::size_t(-1);
        double best = std::numeric_limits<double>::max();
        // A plain search over all own vertices for each vertex, so the time grows with the square
        // of their number.
        for (std::size_t j : own) {
            if (curveOf[j] == curveOf[i]) continue;
            const double d2 = (GfVec3d(points[j]) - p).GetLengthSq();
            // Vertices at the same position are passed over. They give no direction in which to
            // test the gradient.
            if (d2 > 0 && d2 < best) best = d2, nearest = j;
        }
        if (nearest == std::size_t(-1)) continue;
        const double change = double(densities[nearest]) - double(densities[i]);
        // This difference starts at the vertex itself and goes one way, which makes it less
        // accurate than the central one along the fiber. Its limit below is 0.5, against 0.3
        // there.
        acrossError += std::fabs(g * (GfVec3d(points[nearest]) - p) - change);
        acrossChange += std::fabs(change);
        ++across;
    }
    // Both sums need enough terms to mean something, and the two checks that follow keep the
    // divisors above zero.
    ASSERT_GT(along, 500u);
    ASSERT_GT(across, 500u);
    ASSERT_GT(alongChange, 0.0);
    ASSERT_GT(acrossChange, 0.0);
    // A zero gradient leaves every difference unexplained (ratio 1).
    EXPECT_LT(alongError / alongChange, 0.3) << along << " central differences along fibers";
    EXPECT_LT(acrossError / acrossChange, 0.5) << across << " differences to the nearest other fiber";
}

// Has scipy evaluate the exported control points as B-splines and compares the result with the
// same curves computed here from the procedural's bare fibers. It covers the added end points, the
// basis and the order of the points together.
TEST(BraidExportTest, ExportedFibersEvaluatedByScipyFollowTheProceduralsCurvesAlongTheirWholeLength) {
    ExportStage s(&tu::Tokens->renderModeFibers);
    ExportStage ref(&tu::Tokens->renderModeFibers);
    ASSERT_EQ(CmdExport(nullptr, s.prim, CmdExportParams()), 0);
    const UsdGeomBasisCurves curves(s.stage->GetPrimAtPath(SdfPath("/a/braid")));
    VtArray<int> counts;
    VtArray<GfVec3f> points;
    curves.GetCurveVertexCountsAttr().Get(&counts);
    curves.GetPointsAttr().Get(&points, UsdTimeCode::EarliestTime());
    ASSERT_FALSE(counts.empty());
    // The fibers before extrapolation, as the library cut them: the procedural's curves are the
    // cubic, non-periodic B-splines over these vertices with one point added at each end (2 a0 - a1
    // and 2 an - an-1), which is what its consumers draw.
    ot::BraidProcedural p(ref.curves, 2, 0);
    p.update(UsdTimeCode::EarliestTime());
    // False gives the fibers without the added end points. The test adds them itself below, so the
    // export's extrapolation is checked against a separate calculation.
    p.updateOutputFibersAndDebris(false);
    ASSERT_EQ(p.vertexCounts.size(), counts.size());
    std::ostringstream in;
    // Nine significant digits are enough to restore a float exactly, so printing the points adds
    // no error of its own.
    in.precision(9);
    std::size_t at = 0;
    // One line for each curve: the number of points, then x, y and z of each. The script reads the
    // number first to know how to shape the rest.
    for (int n : counts) {
        in << n;
        for (int k = 0; k < n; ++k) in << ' ' << points[at + k][0] << ' ' << points[at + k][1] << ' ' << points[at + k][2];
        in << '\n';
        at += std::size_t(n);
    }
    // A cubic, non-periodic, uniform B-spline of n CVs has n - 3 spans on the knots -3 ... n;
    // scipy evaluates each span at four places and the curve's end.
    const std::string script = R"(
import sys
import numpy as np
from scipy.interpolate import BSpline
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    n = int(v[0]); c = np.array(v[1:]).reshape(n, 3)
    s = BSpline(np.arange(-3.0, n + 1.0), c, 3, extrapolate=False)
    u = [k + f for k in range(n - 3) for f in (0.0, 0.25, 0.5, 0.75)] + [n - 3.0]
    print(' '.join('%.9g' % x for x in np.asarray(s(u)).ravel()))
)";
    const auto rows = mavotest::pythonRows(script, {}, in.str());
    // One row must come back for each curve, in the order they were sent, because rows and curves
    // are matched by index.
    ASSERT_EQ(rows.size(), counts.size());
    std::size_t first = 0, checked = 0;
    for (std::size_t c = 0; c < counts.size(); ++c) {
        const std::size_t m = std::size_t(p.vertexCounts[c]);
        ASSERT_EQ(std::size_t(counts[c]), m + 2);
        // The point before the root is 2 a0 - a1. With it the spline starts at (2 a0 - a1 + 4 a0 +
        // a1) / 6 = a0, which is the fiber's root; the point added after the tip does the same at
        // the other end.
        std::vector<GfVec3d> cv{2.0 * GfVec3d(p.points[first]) - GfVec3d(p.points[first + 1])};
        for (std::size_t k = 0; k < m; ++k) cv.push_back(GfVec3d(p.points[first + k]));
        cv.push_back(2.0 * GfVec3d(p.points[first + m - 1]) - GfVec3d(p.points[first + m - 2]));
        // For a fiber of 4 vertices there are 6 control points and 3 spans, so the script prints 4
        // * 3 + 1 = 13 positions, or 39 numbers.
        const std::size_t spans = cv.size() - 3;
        ASSERT_EQ(rows[c].size(), 3 * (4 * spans + 1)) << "curve " << c;
        for (std::size_t i = 0; i <= 4 * spans; ++i) {
            // The last position is the end of the last span, not the start of another one. With 3
            // spans, i = 12 would give span 3; it is held at 2, and f becomes 3 - 2 = 1.
            const std::size_t span = std::min(i / 4, spans - 1);
            const double f = double(i) / 4.0 - double(span);
            const GfVec3d want = uniformCubic(cv[span], cv[span + 1], cv[span + 2], cv[span + 3], f);
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(rows[c][3 * i + k], want[k], 1e-5 * (1 + std::fabs(want[k])))
                    << "curve " << c << " at " << double(i) / 4.0;
            ++checked;
        }
        // The curve starts and ends at the fiber's own root and tip.
        for (int k = 0; k < 3; ++k) {
            // The first three numbers of a row are the curve's start and the last three its end.
            // They are compared with the fiber's own vertices directly, without the spline
            // function used above.
            EXPECT_NEAR(rows[c][k], p.points[first][k], 1e-4 * (1 + std::fabs(p.points[first][k])));
            EXPECT_NEAR(rows[c][rows[c].size() - 3 + k], p.points[first + m - 1][k],
                        1e-4 * (1 + std::fabs(p.points[first + m - 1][k])));
        }
        // Moves on by m and not m + 2, because this index counts in the procedural's bare points,
        // which have no added ends.
        first += m;
    }
    // A curve of one span already contributes 5 positions, so a total above 4 per curve shows that
    // the comparisons did run.
    EXPECT_GT(checked, 4 * counts.size());
}

}  // namespace
