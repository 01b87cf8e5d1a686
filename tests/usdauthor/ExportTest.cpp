// Export of a fur node as basis curves: the curve shape, sparse animation, the staging frame,
// debris and the output primitive variables, against the procedural run directly.
#include <YMavoFur.h>
#include <commands/MavoUsdCmd.h>
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <procedural/MavoProcedural.h>
#include <pxr/base/gf/quath.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/usd/sdf/copyUtils.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/pointInstancer.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xform.h>
#include <schema/debrisNode.h>

#include <algorithm>
#include <map>
#include <string>

#include "../usdeval/EvalTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
using evaltest::PoseStage;
using MavoUsdCmd::ExportParams;

namespace {

using Times = std::vector<double>;

void widths(PoseStage& s, float width = 0.02f) {
    s.fur.CreateWidthAttr(VtValue(width));
    s.fur.CreateTipScaleAttr(VtValue(0.5f));
    s.fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
}

// Moves the growth surface at each of the given times by (time, 0, 0).
void animate(PoseStage& s, const Times& times) {
    UsdGeomMesh geo(s.stage->GetPrimAtPath(SdfPath("/Geo")));
    VtArray<GfVec3f> rest;
    geo.GetPointsAttr().Get(&rest);
    for (double t : times) {
        VtArray<GfVec3f> moved = rest;
        for (GfVec3f& p : moved) p[0] += float(t);
        geo.GetPointsAttr().Set(moved, t);
    }
}

Times samples(const UsdAttribute& a) {
    Times t;
    a.GetTimeSamples(&t);
    return t;
}

bool hasDefault(const UsdAttribute& a) {
    return a.GetStage()->GetRootLayer()->HasField(a.GetPath(), SdfFieldKeys->Default);
}

std::string usda(const UsdStageRefPtr& stage) {
    std::string text;
    stage->GetRootLayer()->ExportToString(&text);
    return text;
}

// Every spec below `root` with its fields and values, children lists as sets: the order properties
// were created in is no value.
std::string specsUnder(const SdfLayerHandle& layer, const char* root) {
    std::map<SdfPath, std::map<TfToken, std::string>> specs;
    layer->Traverse(SdfPath(root), [&](const SdfPath& path) {
        auto& fields = specs[path];
        for (const TfToken& f : layer->ListFields(path)) {
            VtValue v = layer->GetField(path, f);
            if (v.IsHolding<TfTokenVector>() && (f == SdfChildrenKeys->PropertyChildren || f == SdfChildrenKeys->PrimChildren)) {
                TfTokenVector names = v.UncheckedGet<TfTokenVector>();
                std::sort(names.begin(), names.end());
                v = VtValue(names);
            }
            if (v.IsHolding<SdfTimeSampleMap>()) {
                std::string samples;
                for (const auto& [t, sample] : v.UncheckedGet<SdfTimeSampleMap>())
                    samples += TfStringify(t) + ": " + TfStringify(sample) + "; ";
                fields[f] = samples;
            } else {
                fields[f] = TfStringify(v);
            }
        }
    });
    std::string out;
    for (const auto& [path, fields] : specs)
        for (const auto& [f, v] : fields) out += path.GetString() + " " + f.GetString() + " = " + v + "\n";
    return out;
}

TEST(MavoExportTest, InvalidInputsAndTheirTexts) {
    PoseStage s(3, 4);
    widths(s);
    std::vector<UsdPrim> out{s.prim};
    EXPECT_EQ(MavoUsdCmd::Export(&out, UsdPrim(), ExportParams()), 1);
    EXPECT_TRUE(out.empty()) << "the output list is emptied first";
    out.push_back(s.prim);
    EXPECT_EQ(MavoUsdCmd::Export(&out, s.stage->GetPrimAtPath(SdfPath("/Geo")), ExportParams()), 1);
    EXPECT_TRUE(out.empty());
    EXPECT_STREQ(MavoUsdCmd::ExportResultToString(0), "");
    EXPECT_STREQ(MavoUsdCmd::ExportResultToString(1), "Invalid input prim");
    EXPECT_STREQ(MavoUsdCmd::ExportResultToString(2), "Could not create output prim");
    EXPECT_STREQ(MavoUsdCmd::ExportResultToString(3), "Failed to execute procedural");
    EXPECT_STREQ(MavoUsdCmd::ExportResultToString(4), "Invalid parameter");
    EXPECT_STREQ(MavoUsdCmd::ComputeClumpsResultToString(6), "Invalid parameter");
    EXPECT_STREQ(MavoUsdCmd::AttachDeformerResultToString(5), "Invalid parameter");
    for (int code : {-1, 5, 1000, -2147483647 - 1, 2147483647}) {
        EXPECT_STREQ(MavoUsdCmd::ExportResultToString(code), "") << code;
        EXPECT_STREQ(MavoUsdCmd::CreateResultToString(code), "") << code;
        EXPECT_STREQ(MavoUsdCmd::ComputeClumpsResultToString(code == 5 ? 7 : code), "") << code;
        EXPECT_STREQ(MavoUsdCmd::AttachDeformerResultToString(code == 5 ? 6 : code), "") << code;
    }
    EXPECT_STREQ(MavoUsdCmd::CreateResultToString(4), "Unable to convert curves to strands");
    EXPECT_STREQ(MavoUsdCmd::ComputeClumpsResultToString(4), "Could not create output prim");
    EXPECT_STREQ(MavoUsdCmd::ComputeClumpsResultToString(5), "Failed to execute procedural");
    EXPECT_STREQ(MavoUsdCmd::AttachDeformerResultToString(2), "Invalid skinning node");
    EXPECT_STREQ(MavoUsdCmd::AttachDeformerResultToString(3), "Failed to execute procedural");
    EXPECT_STREQ(MavoUsdCmd::AttachDeformerResultToString(4), "Could not create output prim");
}

TEST(MavoExportTest, AStaticFurNodeWithDefaultsGivesOneCurvesPrimOfDefaultValues) {
    PoseStage s(4, 5);
    widths(s, 0.03f);
    MavoProcedural direct(s.fur, 0);
    ASSERT_TRUE(direct.update(UsdTimeCode(std::numeric_limits<double>::lowest())));
    VtArray<GfVec3f> expectedPoints;
    VtArray<int> expectedCounts;
    direct.getVertexPositions(expectedPoints);
    direct.getCurveVertexCounts(expectedCounts);

    std::vector<UsdPrim> out;
    ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, ExportParams()), 0);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].GetStage(), UsdStagePtr(s.stage)) << "staged, merged and resolved on the fur node's stage";
    EXPECT_EQ(out[0].GetPath(), SdfPath("/Fur"));
    const UsdGeomBasisCurves c(out[0]);
    ASSERT_TRUE(c);
    TfToken type, basis, wrap;
    c.GetTypeAttr().Get(&type);
    c.GetBasisAttr().Get(&basis);
    c.GetWrapAttr().Get(&wrap);
    EXPECT_EQ(type, UsdGeomTokens->cubic);
    EXPECT_EQ(basis, UsdGeomTokens->bspline);
    EXPECT_EQ(wrap, UsdGeomTokens->nonperiodic);
    VtArray<GfVec3f> points;
    VtArray<int> counts;
    VtArray<float> w;
    ASSERT_TRUE(c.GetPointsAttr().Get(&points));
    ASSERT_TRUE(c.GetCurveVertexCountsAttr().Get(&counts));
    ASSERT_TRUE(c.GetWidthsAttr().Get(&w));
    EXPECT_EQ(points, expectedPoints);
    EXPECT_EQ(counts, expectedCounts);
    EXPECT_EQ(counts, (VtArray<int>{7, 7, 7, 7})) << "cubic: two end points more per strand";
    EXPECT_EQ(w, (VtArray<float>{0.03f}));
    TfToken interp;
    c.GetWidthsAttr().GetMetadata(UsdGeomTokens->interpolation, &interp);
    EXPECT_EQ(interp, UsdGeomTokens->constant);
    for (const UsdAttribute& a : {c.GetPointsAttr(), c.GetCurveVertexCountsAttr(), c.GetWidthsAttr()})
        EXPECT_TRUE(samples(a).empty()) << a.GetName();
    bool reset = false;
    const std::vector<UsdGeomXformOp> ops = c.GetOrderedXformOps(&reset);
    EXPECT_TRUE(reset);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_EQ(ops[0].GetOpType(), UsdGeomXformOp::TypeTransform);
    GfMatrix4d m;
    ASSERT_TRUE(ops[0].GetAttr().Get(&m));
    EXPECT_EQ(m, GfMatrix4d(1.0));
    EXPECT_FALSE(out[0].GetAttribute(UsdGeomTokens->extent).HasAuthoredValue()) << "no extent is written";

    mavotest::TempDir dir;
    EXPECT_TRUE(s.stage->GetRootLayer()->Export(dir.file("exported.usda")));
}

TEST(MavoExportTest, OutputPathsAndTheLinearBasis) {
    PoseStage s(4, 5);
    widths(s);
    ExportParams p;
    p.outPrimPath = SdfPath("curves");
    p.asCubic = false;
    std::vector<UsdPrim> out;
    ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 0);
    ASSERT_EQ(out.size(), 1u) << "no debris nodes: no instancer";
    EXPECT_EQ(out[0].GetPath(), SdfPath("/Fur/curves"));
    const UsdGeomBasisCurves c(out[0]);
    TfToken type;
    c.GetTypeAttr().Get(&type);
    EXPECT_EQ(type, UsdGeomTokens->linear);
    VtArray<int> counts;
    c.GetCurveVertexCountsAttr().Get(&counts);
    EXPECT_EQ(counts, (VtArray<int>{5, 5, 5, 5}));
    EXPECT_TRUE(jentra::MavoUsdFurNode(s.prim)) << "the fur node keeps its type beside the new child";

    p.outPrimPath = SdfPath("/Elsewhere/Curves");
    ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 0);
    EXPECT_EQ(out[0].GetPath(), SdfPath("/Elsewhere/Curves"));
}

TEST(MavoExportTest, TheExportRatioKeepsTheRoundedLeadingShare) {
    PoseStage s(5, 3);
    widths(s);
    for (const auto& [ratio, strands] : std::vector<std::pair<float, std::size_t>>{{0.5f, 3}, {1.0f, 5}, {4.0f, 5}, {0.0f, 0}}) {
        ExportParams p;
        p.exportRatio = ratio;
        p.outPrimPath = SdfPath("/Out");
        std::vector<UsdPrim> out;
        ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 0) << ratio;
        VtArray<int> counts;
        UsdGeomBasisCurves(out[0]).GetCurveVertexCountsAttr().Get(&counts);
        EXPECT_EQ(counts.size(), strands) << ratio;
    }
}

TEST(MavoExportTest, AnimatedPointsGetSamplesWhereTheyChangeAndTheRestStaysDefault) {
    PoseStage s(3, 4);
    widths(s);
    animate(s, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ExportParams p;
    p.exportWidths = true;
    p.outPrimPath = SdfPath("/Out");
    std::vector<UsdPrim> out;
    ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 0);
    const UsdGeomBasisCurves c(out[0]);
    EXPECT_EQ(samples(c.GetPointsAttr()), (Times{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_FALSE(hasDefault(c.GetPointsAttr()));
    EXPECT_TRUE(samples(c.GetCurveVertexCountsAttr()).empty());
    EXPECT_TRUE(hasDefault(c.GetCurveVertexCountsAttr()));
    EXPECT_TRUE(samples(c.GetWidthsAttr()).empty()) << "widths that do not vary stay one default";
    TfToken interp;
    c.GetWidthsAttr().GetMetadata(UsdGeomTokens->interpolation, &interp);
    EXPECT_EQ(interp, UsdGeomTokens->vertex);

    // Each sample equals the procedural's strands at that time.
    MavoProcedural direct(s.fur, 0);
    direct.updateTimeVaryingProperties();
    for (double t : {1.0, 4.0, 10.0}) {
        ASSERT_TRUE(direct.update(t));
        VtArray<GfVec3f> expected, got;
        direct.getVertexPositions(expected);
        c.GetPointsAttr().Get(&got, t);
        EXPECT_EQ(got, expected) << t;
    }

    p.timeCodes = {20, 5, 1};
    p.outPrimPath = SdfPath("/Wanted");
    ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 0);
    EXPECT_EQ(samples(UsdGeomBasisCurves(out[0]).GetPointsAttr()), (Times{1, 5, 10}));

    p.timeCodes.clear();
    p.interval = GfInterval(6, 3);
    p.outPrimPath = SdfPath("/Empty");
    ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 0);
    const UsdGeomBasisCurves e(out[0]);
    EXPECT_FALSE(e.GetPointsAttr().HasAuthoredValue());
    EXPECT_FALSE(e.GetCurveVertexCountsAttr().HasAuthoredValue());
    bool reset = false;
    const std::vector<UsdGeomXformOp> ops = e.GetOrderedXformOps(&reset);
    EXPECT_TRUE(reset);
    ASSERT_EQ(ops.size(), 1u);
    EXPECT_FALSE(ops[0].GetAttr().HasAuthoredValue());
    TfToken type;
    EXPECT_TRUE(e.GetTypeAttr().Get(&type));

    mavotest::TempDir dir;
    EXPECT_TRUE(s.stage->GetRootLayer()->Export(dir.file("animated.usda")));
}

// An export over a prim that already holds animated values, an earlier animated export or the
// fur node's own animated growth mesh, replaces them: a value it writes once is not outweighed by
// the prim's old time samples, so the curves read back are the ones exported, at every time; and
// samples it writes over a single value leave no stale default behind.
TEST(MavoExportTest, TheDefaultTimeAmongTheTimesNamesNoTime) {
    // Scripts that collect time codes, and bakes given the default time code, hand its value
    // (NaN) in with the numbers: among them it asks for no time of its own, and every other time
    // is exported as if it were not there. Alone it asks for the export at the default time.
    PoseStage s(3, 4);
    widths(s);
    animate(s, {1, 2, 3, 4});
    const double none = UsdTimeCode::Default().GetValue();
    const struct {
        Times timeCodes;
        Times written;
    } cases[] = {{{3, none, 1, 2}, {1, 2, 3}},
                 {{none, 4, none, 2, 1, none, 3, 3, 2, 1, 4, 2, 3, 1, 4, 2, 3, none, 1, 2}, {1, 2, 3, 4}},
                 {{none}, {}}};
    for (const auto& c : cases) {
        ExportParams p;
        p.timeCodes = c.timeCodes;
        p.outPrimPath = SdfPath("/Out");
        std::vector<UsdPrim> out;
        ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 0);
        const UsdAttribute points = UsdGeomBasisCurves(out[0]).GetPointsAttr();
        EXPECT_EQ(samples(points), c.written) << ::testing::PrintToString(c.timeCodes);
        EXPECT_EQ(hasDefault(points), c.written.empty()) << ::testing::PrintToString(c.timeCodes);
        ASSERT_TRUE(s.stage->RemovePrim(SdfPath("/Out")));
    }
}

TEST(MavoExportTest, AnExportOverAnimatedValuesReplacesTheirSamples) {
    for (const char* path : {"/Out", "/Geo"}) {
        PoseStage s(3, 4);
        widths(s);
        animate(s, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        ExportParams p;
        p.outPrimPath = SdfPath("/Out");
        std::vector<UsdPrim> out;
        ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 0) << path;
        ASSERT_EQ(samples(UsdGeomBasisCurves(out[0]).GetPointsAttr()).size(), 10u) << path;

        // Two strands of three, at the one time 4.
        MavoProcedural direct(s.fur, 0);
        direct.basis = 1u;
        direct.strandRatio = 0.5f;
        direct.updateTimeVaryingProperties();
        ASSERT_TRUE(direct.update(4.0));
        VtArray<GfVec3f> expected;
        direct.getVertexPositions(expected);
        VtArray<int> expectedCounts;
        direct.getCurveVertexCounts(expectedCounts);
        ASSERT_EQ(expectedCounts.size(), 2u);

        p.outPrimPath = SdfPath(path);
        p.exportRatio = 0.5f;
        p.timeCodes = {4};
        p.interval = GfInterval(4, 4);
        ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 0) << path;
        const UsdGeomBasisCurves c(out[0]);
        EXPECT_TRUE(samples(c.GetPointsAttr()).empty()) << path;
        for (const double t : {UsdTimeCode::Default().GetValue(), 1.0, 4.0, 10.0}) {
            VtArray<GfVec3f> points;
            VtArray<int> counts;
            ASSERT_TRUE(c.GetPointsAttr().Get(&points, UsdTimeCode(t))) << path << " " << t;
            ASSERT_TRUE(c.GetCurveVertexCountsAttr().Get(&counts, UsdTimeCode(t))) << path << " " << t;
            EXPECT_EQ(points, expected) << path << " " << t;
            EXPECT_EQ(counts, expectedCounts) << path << " " << t;
        }

        // Animated again over that single value: samples alone, as an animated export writes them.
        // (Over /Geo there is no growth mesh left to evaluate on: that prim is the curves now.)
        if (std::string(path) != "/Out") continue;
        p.exportRatio = 1.0f;
        p.timeCodes.clear();
        p.interval = GfInterval::GetFullInterval();
        ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 0) << path;
        const UsdAttribute points = UsdGeomBasisCurves(out[0]).GetPointsAttr();
        EXPECT_EQ(samples(points).size(), 10u) << path;
        EXPECT_FALSE(hasDefault(points)) << path;
        VtArray<GfVec3f> none;
        EXPECT_FALSE(points.Get(&none, UsdTimeCode::Default())) << path << " still holds " << none.size();
    }
}

// A groom whose only animation is a skinning surface's points moves at each of that surface's samples.
TEST(MavoExportTest, SkinningPointSamplesAloneAnimateTheExport) {
    PoseStage s(3, 4);
    widths(s);
    s.set("ClumpID", SdfValueTypeNames->IntArray, VtArray<int>{0, 0, 0});
    evaltest::skinningSurface(s.stage, "/Skin", {2, 5, 7});
    s.fur.CreateSkinningNodesRel().AddTarget(SdfPath("/Skin"));
    ExportParams p;
    p.outPrimPath = SdfPath("/Out");
    std::vector<UsdPrim> out;
    testing::internal::CaptureStderr();
    const int result = MavoUsdCmd::Export(&out, s.prim, p);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(result, 0) << err;
    const UsdAttribute points = UsdGeomBasisCurves(out[0]).GetPointsAttr();
    EXPECT_EQ(samples(points), (Times{2, 5, 7}));
    VtArray<GfVec3f> at2, at7;
    points.Get(&at2, 2.0);
    points.Get(&at7, 7.0);
    ASSERT_EQ(at2.size(), at7.size());
    // Vertex 3 is a skinned one: the first two are the end phantom and the root on the still surface.
    ASSERT_GT(at2.size(), 3u);
    EXPECT_NEAR(at7[3][2] - at2[3][2], 5.0f, 1e-3f) << "the strands follow the surface";

    // Wanted times reach the skinning samples too.
    p.timeCodes = {7, 1};
    p.outPrimPath = SdfPath("/Wanted");
    ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 0);
    EXPECT_EQ(samples(UsdGeomBasisCurves(out[0]).GetPointsAttr()), (Times{2, 7}));
}

TEST(MavoExportTest, OutputPrimvarsAreTheNamedOnes) {
    PoseStage s(3, 4);
    widths(s);
    auto names = [&](const char* list, const char* path) {
        ExportParams p;
        p.primvars = list;
        p.outPrimPath = SdfPath(path);
        std::vector<UsdPrim> out;
        EXPECT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 0);
        std::vector<std::string> n;
        for (const UsdGeomPrimvar& pv : UsdGeomPrimvarsAPI(out[0]).GetPrimvars())
            if (pv.HasAuthoredValue()) n.push_back(pv.GetPrimvarName().GetString());
        std::sort(n.begin(), n.end());
        return n;
    };
    EXPECT_EQ(names("id, base_st", "/A"), (std::vector<std::string>{"base_st", "id"}));
    EXPECT_EQ(names("nonsense;id", "/B"), (std::vector<std::string>{"id"}));
    std::vector<std::string> all{"base_normals", "base_points", "base_pref", "base_st", "base_st_mapId",
                                 "frame_m1", "id", "length", "lengthref", "localDensity",
                                 "localDensityGradient", "pref", "worldToTextureSpaceFaceAreaRatio"};
    EXPECT_EQ(names("*", "/C"), all);
    const UsdGeomPrimvar id = UsdGeomPrimvarsAPI(s.stage->GetPrimAtPath(SdfPath("/A"))).GetPrimvar(TfToken("id"));
    EXPECT_EQ(id.GetInterpolation(), UsdGeomTokens->uniform);
    VtArray<int> ids;
    id.Get(&ids);
    EXPECT_EQ(ids.size(), 3u);
}

TEST(MavoExportTest, AFailedEvaluationIsReportedAndLeavesEveryTargetAsItWas) {
    PoseStage s(3, 4);  // no widths: the fur node does not evaluate
    const std::string before = usda(s.stage);
    std::vector<UsdPrim> out;
    EXPECT_EQ(MavoUsdCmd::Export(&out, s.prim, ExportParams()), 3);
    EXPECT_EQ(usda(s.stage), before);

    // Into another stage, too, a failure leaves the target as it was and hands out no prims.
    UsdStageRefPtr other = UsdStage::CreateInMemory();
    UsdGeomXform::Define(other, SdfPath("/Keep")).AddTranslateOp().Set(GfVec3d(1, 2, 3));
    const std::string otherBefore = usda(other);
    ExportParams p;
    p.stage = other;
    out.push_back(s.prim);
    EXPECT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 3);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(usda(other), otherBefore);
    EXPECT_FALSE(other->GetPrimAtPath(SdfPath("/Fur")));
    EXPECT_EQ(usda(s.stage), before);
}

TEST(MavoExportTest, AStagedExportAndADirectOneWriteTheSamePrims) {
    PoseStage s(3, 4);
    widths(s);
    animate(s, {1, 2, 3});
    ExportParams p;
    p.primvars = "id lengthref";
    p.outPrimPath = SdfPath("/Out/Curves");
    UsdStageRefPtr other = UsdStage::CreateInMemory();
    std::vector<UsdPrim> direct, staged;
    p.stage = other;
    ASSERT_EQ(MavoUsdCmd::Export(&direct, s.prim, p), 0);
    EXPECT_EQ(direct[0].GetStage(), UsdStagePtr(other));
    EXPECT_FALSE(s.stage->GetPrimAtPath(SdfPath("/Out/Curves"))) << "a direct call leaves the input stage alone";
    p.stage = s.stage;
    ASSERT_EQ(MavoUsdCmd::Export(&staged, s.prim, p), 0);
    EXPECT_EQ(staged[0].GetStage(), UsdStagePtr(s.stage));
    // An expired handle counts as no stage: staged again, onto the fur node's stage.
    {
        UsdStageRefPtr gone = UsdStage::CreateInMemory();
        p.stage = gone;
    }
    p.outPrimPath = SdfPath("/Expired");
    std::vector<UsdPrim> expired;
    ASSERT_EQ(MavoUsdCmd::Export(&expired, s.prim, p), 0);
    EXPECT_EQ(expired[0].GetStage(), UsdStagePtr(s.stage));

    const std::string ta = specsUnder(other->GetRootLayer(), "/Out"), tb = specsUnder(s.stage->GetRootLayer(), "/Out");
    EXPECT_EQ(ta, tb);
    EXPECT_NE(ta.find("timeSamples"), std::string::npos) << "the comparison saw the animation";
}

TEST(MavoExportTest, DebrisBecomesAPointInstancerBelowTheCurves) {
    PoseStage s(4, 3);
    widths(s);
    for (const char* p : {"/P/A", "/P/B"}) evaltest::quad(s.stage, p);
    jentra::MavoUsdDebrisNode d = jentra::MavoUsdDebrisNode::Define(s.stage, SdfPath("/D"));
    d.CreatePrototypesRel().SetTargets({SdfPath("/P/A"), SdfPath("/P/B")});
    d.CreateStrandIDsAttr(VtValue(VtArray<int>{0, 1, 2, 3}));
    d.CreateUniformScaleRangeAttr(VtValue(GfVec2f(2.0f, 2.0f)));
    s.fur.CreateDebrisNodesRel().SetTargets({SdfPath("/D")});

    ExportParams p;
    p.outPrimPath = SdfPath("curves");
    std::vector<UsdPrim> out;
    ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].GetPath(), SdfPath("/Fur/curves/debris"));
    const UsdGeomPointInstancer inst(out[1]);
    ASSERT_TRUE(inst);
    SdfPathVector protos;
    inst.GetPrototypesRel().GetTargets(&protos);
    EXPECT_EQ(protos, (SdfPathVector{SdfPath("/P/A"), SdfPath("/P/B")}));

    MavoProcedural direct(s.fur, 0);
    ASSERT_TRUE(direct.update(UsdTimeCode(std::numeric_limits<double>::lowest())));
    std::vector<VtArray<int>> perPrototype;
    direct.getDebrisProtoIndices(perPrototype);
    VtArray<GfMatrix4d> xforms;
    direct.getDebrisInstanceXforms(xforms);
    VtArray<int> indices;
    VtArray<GfVec3f> positions, scales;
    VtArray<GfQuath> orientations;
    ASSERT_TRUE(inst.GetProtoIndicesAttr().Get(&indices));
    ASSERT_TRUE(inst.GetPositionsAttr().Get(&positions));
    ASSERT_TRUE(inst.GetScalesAttr().Get(&scales));
    ASSERT_TRUE(inst.GetOrientationsAttr().Get(&orientations));
    ASSERT_EQ(indices.size(), xforms.size());
    ASSERT_EQ(positions.size(), xforms.size());
    ASSERT_FALSE(xforms.empty());
    for (std::size_t proto = 0; proto < perPrototype.size(); ++proto)
        for (int k : perPrototype[proto]) EXPECT_EQ(indices[k], int(proto)) << k;
    for (std::size_t i = 0; i < xforms.size(); ++i) {
        const GfMatrix4d& x = xforms[i];
        EXPECT_NEAR(positions[i][0], x[3][0], 1e-6);
        EXPECT_NEAR(positions[i][2], x[3][2], 1e-6);
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(scales[i][r], GfVec3d(x[r][0], x[r][1], x[r][2]).GetLength(), 1e-5) << i;
        // The orientation, applied to the unit axes and scaled, gives back the matrix's rows.
        const GfQuatd q(double(orientations[i].GetReal()), GfVec3d(orientations[i].GetImaginary()));
        for (int r = 0; r < 3; ++r) {
            GfVec3d axis(0.0);
            axis[r] = scales[i][r];
            const GfVec3d im = q.GetImaginary();
            const GfVec3d t = 2.0 * GfCross(im, axis);
            const GfVec3d rotated = axis + q.GetReal() * t + GfCross(im, t);
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(rotated[c], x[r][c], 2e-2 * scales[i][r]) << i << " " << r;
        }
    }

    mavotest::TempDir dir;
    EXPECT_TRUE(s.stage->GetRootLayer()->Export(dir.file("debris.usda")));

    p.exportDebris = false;
    p.outPrimPath = SdfPath("/NoDebris");
    ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, p), 0);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_FALSE(s.stage->GetPrimAtPath(SdfPath("/NoDebris/debris")));
}

TEST(MavoExportTest, AZeroScaleDebrisInstanceExportsScaleZeroAndNoNaN) {
    PoseStage s(2, 3);
    widths(s);
    evaltest::quad(s.stage, "/P/A");
    jentra::MavoUsdDebrisNode d = jentra::MavoUsdDebrisNode::Define(s.stage, SdfPath("/D"));
    d.CreatePrototypesRel().SetTargets({SdfPath("/P/A")});
    d.CreateStrandIDsAttr(VtValue(VtArray<int>{0, 1}));
    d.CreateUniformScaleRangeAttr(VtValue(GfVec2f(0.0f, 0.0f)));
    s.fur.CreateDebrisNodesRel().SetTargets({SdfPath("/D")});
    std::vector<UsdPrim> out;
    ASSERT_EQ(MavoUsdCmd::Export(&out, s.prim, ExportParams()), 0);
    ASSERT_EQ(out.size(), 2u);
    const UsdGeomPointInstancer inst(out[1]);
    VtArray<GfVec3f> scales;
    VtArray<GfQuath> orientations;
    ASSERT_TRUE(inst.GetScalesAttr().Get(&scales));
    ASSERT_TRUE(inst.GetOrientationsAttr().Get(&orientations));
    ASSERT_EQ(scales.size(), 2u);
    for (std::size_t i = 0; i < scales.size(); ++i) {
        EXPECT_EQ(scales[i], GfVec3f(0.0f)) << i;
        EXPECT_EQ(float(orientations[i].GetReal()), 1.0f) << i;
        EXPECT_EQ(GfVec3f(orientations[i].GetImaginary()), GfVec3f(0.0f)) << i;
    }
}

}  // namespace
