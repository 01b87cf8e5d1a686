// Stages: layers and edit targets, prims and traversal, attribute value resolution over defaults
// and time samples (held and linear), and metadata checked against the Sdf field registry.
#include <mavotest/TempDir.h>
#include <pxr/base/gf/quatf.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/plug/registry.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/sdf/types.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/attributeQuery.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <usdsim/DiagnosticCapture.h>

// These tests pin down how a USD stage resolves values: they author opinions through prims and
// attributes, read them back at chosen times, and compare the results with numbers computed
// beforehand. Most build on a small fixture holding an in-memory stage with one prim, while the
// traversal and save tests set up their own stages. Order matters within a test, because later
// expectations rely on samples, edit targets or registrations made earlier in the same body.
// Blocks that provoke errors hold a TfErrorMark and clear it before it goes out of scope, so the
// expected errors do not stay pending.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The default time is a separate, non-numeric code that sorts below the numeric ones. EarliestTime
// is an ordinary number, the lowest finite double (about -1.8e308), which is why it still compares
// less than -1e300.
TEST(UsdTimeCodeTest, DefaultAndEarliestTimeOrderBeforeNumbers) {
    EXPECT_TRUE(UsdTimeCode::Default().IsDefault());
    EXPECT_FALSE(UsdTimeCode::Default().IsNumeric());
    EXPECT_TRUE(UsdTimeCode::EarliestTime().IsEarliestTime());
    EXPECT_EQ(UsdTimeCode::EarliestTime().GetValue(), std::numeric_limits<double>::lowest());
    EXPECT_EQ(UsdTimeCode::Default(), UsdTimeCode::Default());
    EXPECT_LT(UsdTimeCode::Default(), UsdTimeCode::EarliestTime());
    EXPECT_LT(UsdTimeCode::EarliestTime(), UsdTimeCode(-1e300));
    EXPECT_EQ(UsdTimeCode(SdfTimeCode(2.5)), UsdTimeCode(2.5));
}

// Member order matters: prim's initializer calls into stage, and members are initialized in
// declaration order, so stage has to come first. Each test that declares a Fixture gets a fresh
// stage, so attribute names such as "a" can be reused between tests.
struct Fixture {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    UsdPrim prim = stage->DefinePrim(SdfPath("/Fur"), TfToken("Xform"));
    UsdAttribute make(const char *name, const SdfValueTypeName &type) { return prim.CreateAttribute(TfToken(name), type); }
};

// Samples at 1 and 3 (and sometimes a default); each row reads at one time with one
// interpolation type and names the value expected, worked out by hand from the samples.
TEST(UsdAttributeTest, ScalarsBlendOrHoldBetweenSamples) {
    Fixture f;
    const UsdAttribute width = f.make("width", SdfValueTypeNames->Float);
    const UsdAttribute count = f.make("count", SdfValueTypeNames->Int);
    const UsdAttribute mode = f.make("mode", SdfValueTypeNames->Token);
    ASSERT_TRUE(width && count && mode);
    // The default of -7 lies outside the sampled range 1 to 3, so a read that mixed up default and
    // samples could not pass by accident. The attributes count and mode get no default, which the
    // later read at the default time depends on.
    ASSERT_TRUE(width.Set(1.0f, 1.0) && width.Set(3.0f, 3.0) && width.Set(-7.0f));
    ASSERT_TRUE(count.Set(10, 1.0) && count.Set(30, 3.0));
    ASSERT_TRUE(mode.Set(TfToken("a"), 1.0) && mode.Set(TfToken("b"), 3.0));

    struct Row {
        UsdTimeCode time;
        UsdInterpolationType interp;
        float width;
        int count;
        const char *mode;
    };
    // Worked example for width at 1.5: the bracketing samples are 1.0 at time 1 and 3.0 at time 3,
    // the weight is (1.5 - 1) / (3 - 1) = 0.25, and 1.0 + 0.25 * 2.0 gives 1.5. The held row at
    // 2.0 takes the sample at time 1 instead. EarliestTime lies before both samples, so it gives
    // the same values as time 0.
    const Row rows[] = {
        {0.0, UsdInterpolationTypeLinear, 1.0f, 10, "a"},   // before the first sample: the first
        {1.0, UsdInterpolationTypeLinear, 1.0f, 10, "a"},
        {1.5, UsdInterpolationTypeLinear, 1.5f, 10, "a"},   // ints and tokens never blend
        {2.0, UsdInterpolationTypeLinear, 2.0f, 10, "a"},
        {2.0, UsdInterpolationTypeHeld, 1.0f, 10, "a"},
        {3.0, UsdInterpolationTypeHeld, 3.0f, 30, "b"},
        {9.0, UsdInterpolationTypeLinear, 3.0f, 30, "b"},   // after the last: the last
        {UsdTimeCode::EarliestTime(), UsdInterpolationTypeLinear, 1.0f, 10, "a"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "time " << r.time << " interp " << r.interp);
        // Interpolation is a setting of the stage, not of the attribute or the read, so it has to
        // be set before the three reads and stays in force until the next row changes it.
        f.stage->SetInterpolationType(r.interp);
        float w = 0;
        int c = 0;
        TfToken m;
        ASSERT_TRUE(width.Get(&w, r.time));
        ASSERT_TRUE(count.Get(&c, r.time));
        ASSERT_TRUE(mode.Get(&m, r.time));
        EXPECT_FLOAT_EQ(w, r.width);
        EXPECT_EQ(c, r.count);
        EXPECT_EQ(m, TfToken(r.mode));
    }
    float w = 0;
    EXPECT_TRUE(width.Get(&w)) << "the default time reads the default, not the samples";
    EXPECT_EQ(w, -7.0f);
    int c = 0;
    // Samples do not stand in for a missing default: count has values at 1 and 3, yet a read at
    // the default time finds nothing and returns false.
    EXPECT_FALSE(count.Get(&c)) << "no default authored";
    double wrongType = 0;
    // Get does not convert between numeric types, so a double cannot receive the value of a Float
    // attribute even though a sample exists at time 1.
    EXPECT_FALSE(width.Get(&wrongType, 1.0));
}

TEST(UsdAttributeTest, VectorsArraysAndQuaternionsBlendLikeEigen) {
    Fixture f;
    const UsdAttribute p = f.make("points", SdfValueTypeNames->Point3fArray);
    const UsdAttribute q = f.make("orient", SdfValueTypeNames->Quatf);
    const UsdAttribute v = f.make("velocity", SdfValueTypeNames->Vector3d);
    ASSERT_TRUE(p.Set(VtVec3fArray{GfVec3f(0, 0, 0), GfVec3f(1, 2, 3)}, 0.0));
    ASSERT_TRUE(p.Set(VtVec3fArray{GfVec3f(4, 4, 4), GfVec3f(1, 0, -1)}, 4.0));
    // This sample has one point where its neighbour at time 4 has two, so no element-wise blend is
    // possible between times 4 and 8. The read at 6.0 below depends on that.
    ASSERT_TRUE(p.Set(VtVec3fArray{GfVec3f(9, 9, 9)}, 8.0));
    ASSERT_TRUE(v.Set(GfVec3d(0, 0, 0), 0.0) && v.Set(GfVec3d(10, -10, 1), 10.0));

    // A quarter turn about z to a half turn about x: Eigen's slerp is the reference.
    const Eigen::Quaternionf e0(Eigen::AngleAxisf(float(M_PI / 2), Eigen::Vector3f::UnitZ()));
    // The angle is 162 degrees, so the dot product of the two quaternions is cos(45°) * cos(81°),
    // about 0.11. Being positive, it puts both in the same hemisphere and the shorter arc needs no
    // sign flip. That matters because the checks compare components, and q and -q would differ
    // there although they are the same rotation.
    const Eigen::Quaternionf e1(Eigen::AngleAxisf(float(M_PI * 0.9), Eigen::Vector3f::UnitX()));
    // GfQuatf takes the real part first and then the imaginary x, y and z, so the components are
    // passed one by one in that order.
    ASSERT_TRUE(q.Set(GfQuatf(e0.w(), e0.x(), e0.y(), e0.z()), 0.0));
    ASSERT_TRUE(q.Set(GfQuatf(e1.w(), e1.x(), e1.y(), e1.z()), 1.0));

    VtVec3fArray pts;
    ASSERT_TRUE(p.Get(&pts, 1.0));
    ASSERT_EQ(pts.size(), 2u);
    // Time 1 lies a quarter of the way from sample 0 to sample 4. The first point goes from 0 to 4
    // and gives 1; the second gives 2 - 0.25 * 2 = 1.5 in y and 3 - 0.25 * 4 = 2 in z.
    EXPECT_EQ(pts[0], GfVec3f(1, 1, 1));
    EXPECT_EQ(pts[1], GfVec3f(1, 1.5f, 2));
    ASSERT_TRUE(p.Get(&pts, 6.0));
    EXPECT_EQ(pts.size(), 2u) << "arrays of different lengths hold the earlier sample";
    EXPECT_EQ(pts[1], GfVec3f(1, 0, -1));

    GfVec3d vel;
    ASSERT_TRUE(v.Get(&vel, 2.5));
    EXPECT_DOUBLE_EQ(vel[0], 2.5);
    EXPECT_DOUBLE_EQ(vel[1], -2.5);
    EXPECT_DOUBLE_EQ(vel[2], 0.25);

    // The orient samples sit at times 0 and 1, so the read time is also the slerp parameter and
    // can be passed to Eigen unchanged.
    for (float t : {0.25f, 0.5f, 0.8f}) {
        GfQuatf got;
        ASSERT_TRUE(q.Get(&got, double(t)));
        const Eigen::Quaternionf want = e0.slerp(t, e1);
        EXPECT_NEAR(got.GetReal(), want.w(), 1e-5f) << t;
        EXPECT_NEAR(got.GetImaginary()[0], want.x(), 1e-5f) << t;
        EXPECT_NEAR(got.GetImaginary()[1], want.y(), 1e-5f) << t;
        EXPECT_NEAR(got.GetImaginary()[2], want.z(), 1e-5f) << t;
    }
}

TEST(UsdAttributeTest, SampleQueriesAndTimeVariation) {
    Fixture f;
    const UsdAttribute a = f.make("a", SdfValueTypeNames->Double);
    std::vector<double> times;
    // Having no samples is not a failure: the call succeeds and leaves the list empty.
    ASSERT_TRUE(a.GetTimeSamples(&times));
    EXPECT_TRUE(times.empty());
    EXPECT_FALSE(a.ValueMightBeTimeVarying());
    EXPECT_FALSE(a.HasAuthoredValue());
    a.Set(1.0, 5.0);
    EXPECT_FALSE(a.ValueMightBeTimeVarying()) << "one sample is constant";
    EXPECT_TRUE(a.HasAuthoredValue());
    // These are authored after the sample at 5, yet the queries below expect ascending times, so
    // the order of authoring does not show in the results.
    for (double t : {1.0, 2.0, 3.0, 4.0})
        a.Set(t, t);
    EXPECT_TRUE(a.ValueMightBeTimeVarying());
    EXPECT_EQ(a.GetNumTimeSamples(), 5u);

    struct Row {
        GfInterval interval;
        std::vector<double> want;
    };
    // GfInterval is closed at both ends unless the two flags (minimum closed, maximum closed) say
    // otherwise, so 2 to 4 with both false keeps just 3. A single argument makes an interval of
    // one point. The empty row also shows that the output vector is replaced rather than appended
    // to, since the row before leaves 5 in it.
    const Row rows[] = {
        {GfInterval(2.0, 4.0), {2, 3, 4}},
        {GfInterval(2.0, 4.0, false, false), {3}},
        {GfInterval(2.0, 4.0, true, false), {2, 3}},
        {GfInterval(4.5, 100.0), {5}},
        {GfInterval(6.0, 7.0), {}},
        {GfInterval(3.0), {3}},
    };
    for (const Row &r : rows) {
        ASSERT_TRUE(a.GetTimeSamplesInInterval(r.interval, &times));
        EXPECT_EQ(times, r.want) << r.interval.GetMin() << ".." << r.interval.GetMax();
    }
    double lo = 0, hi = 0;
    bool has = false;
    // No sample lies at 4.5, so the neighbours 4 and 5 come back as two different bounds.
    ASSERT_TRUE(a.GetBracketingTimeSamples(4.5, &lo, &hi, &has));
    EXPECT_TRUE(has);
    EXPECT_EQ(lo, 4.0);
    EXPECT_EQ(hi, 5.0);
    ASSERT_TRUE(a.ClearAtTime(5.0));
    EXPECT_EQ(a.GetNumTimeSamples(), 4u);
    // ClearAtTime removed one of five samples; Clear drops the remaining four, after which nothing
    // authored is left.
    ASSERT_TRUE(a.Clear());
    EXPECT_FALSE(a.HasAuthoredValue());
}

TEST(UsdAttributeQueryTest, QueriesFollowTheAttributeAndUnionSamples) {
    Fixture f;
    const UsdAttribute a = f.make("a", SdfValueTypeNames->Double);
    const UsdAttribute b = f.make("b", SdfValueTypeNames->Double);
    for (double t : {1.0, 3.0, 5.0})
        a.Set(t * 2, t);
    for (double t : {2.0, 3.0})
        b.Set(t, t);
    // The queries come back in the order of the names, so qs[0] stands for a and qs[1] for b in
    // the checks below.
    const std::vector<UsdAttributeQuery> qs = UsdAttributeQuery::CreateQueries(f.prim, {TfToken("a"), TfToken("b")});
    ASSERT_EQ(qs.size(), 2u);
    ASSERT_TRUE(qs[0] && qs[1]);
    EXPECT_EQ(qs[0].GetAttribute(), a);
    double v = 0;
    ASSERT_TRUE(qs[0].Get(&v, 2.0));
    // No sample exists at 2, so the value is blended from 2 at time 1 and 6 at time 3, giving 4.
    EXPECT_EQ(v, 4.0);
    std::vector<double> times;
    ASSERT_TRUE(UsdAttributeQuery::GetUnionedTimeSamples(qs, &times));
    // Both attributes have a sample at 3, and the union lists it once.
    EXPECT_EQ(times, (std::vector<double>{1, 2, 3, 5}));
    ASSERT_TRUE(UsdAttributeQuery::GetUnionedTimeSamplesInInterval(qs, GfInterval(1.5, 4.0), &times));
    EXPECT_EQ(times, (std::vector<double>{2, 3}));
    // This adds a sample at exactly the time read before. The same query object must now return
    // 100 instead of the blended 4, without being rebuilt.
    a.Set(100.0, 2.0);
    ASSERT_TRUE(qs[0].Get(&v, 2.0));
    EXPECT_EQ(v, 100.0) << "a query sees later edits";
    EXPECT_TRUE(qs[1].ValueMightBeTimeVarying());
    const UsdAttributeQuery missing(f.prim, TfToken("missing"));
    EXPECT_FALSE(missing);
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    // One invalid query makes the whole call fail, and the times left over from the previous call
    // are emptied rather than kept.
    EXPECT_FALSE(UsdAttributeQuery::GetUnionedTimeSamples({qs[0], missing}, &times));
    EXPECT_TRUE(times.empty());
    mark.Clear();
}

TEST(UsdStageTest, SessionLayerOpinionsAreStrongerAndEditTargetsChooseTheLayer) {
    Fixture f;
    const UsdAttribute a = f.make("radius", SdfValueTypeNames->Double);
    a.Set(1.0);
    a.Set(10.0, 1.0);
    a.Set(20.0, 2.0);
    double v = 0;
    ASSERT_TRUE(a.Get(&v, 1.5));
    EXPECT_EQ(v, 15.0);

    // From here on edits go to the session layer, while the default and samples written above stay
    // in the root layer. The attributes and prims created later in this test are therefore
    // authored in the session layer too.
    f.stage->SetEditTarget(UsdEditTarget(f.stage->GetSessionLayer()));
    EXPECT_EQ(f.stage->GetEditTarget().GetLayer(), f.stage->GetSessionLayer());
    ASSERT_TRUE(a.Set(99.0));
    ASSERT_TRUE(a.Get(&v, 1.5));
    EXPECT_EQ(v, 99.0) << "a stronger layer's default beats a weaker layer's samples";
    std::vector<double> times;
    a.GetTimeSamples(&times);
    EXPECT_TRUE(times.empty()) << "samples come from the winning layer only";
    EXPECT_TRUE(f.stage->GetRootLayer()->HasField(a.GetPath(), SdfFieldKeys->Default));
    // The root layer is read directly, without composition, to show that its default of 1.0 was
    // overridden and not overwritten by the 99.
    EXPECT_EQ(f.stage->GetRootLayer()->GetField(a.GetPath(), SdfFieldKeys->Default), VtValue(1.0));
    EXPECT_EQ(f.stage->GetSessionLayer()->GetSpecType(SdfPath("/Fur")), SdfSpecTypePrim);
    EXPECT_TRUE(f.prim.IsDefined()) << "an over in the session layer keeps the root's def";

    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    SdfLayerRefPtr stranger = SdfLayer::CreateAnonymous();
    f.stage->SetEditTarget(UsdEditTarget(stranger));
    EXPECT_EQ(f.stage->GetEditTarget().GetLayer(), f.stage->GetSessionLayer()) << "a foreign layer is refused";
    EXPECT_FALSE(a.Set(1.0f)) << "a float for a double attribute";
    const UsdAttribute u = f.prim.CreateAttribute(TfToken("u"), SdfValueTypeNames->Int, false, SdfVariabilityUniform);
    ASSERT_TRUE(u);
    EXPECT_FALSE(u.Set(1, 2.0)) << "uniform attributes take no samples";
    EXPECT_TRUE(u.Set(1));
    EXPECT_FALSE(f.prim.CreateAttribute(TfToken("radius"), SdfValueTypeNames->Float)) << "type clash";
    EXPECT_FALSE(f.stage->DefinePrim(SdfPath("Relative")));
    EXPECT_FALSE(f.stage->GetPrimAtPath(SdfPath("/Nothing")));
    size_t n = 0;
    // GetBegin also writes the number of errors raised since the mark was set. Five are expected:
    // the foreign edit target, the float value, the sample on a uniform attribute, the type clash
    // and the relative path. The lookup of /Nothing returns an invalid prim without raising one.
    mark.GetBegin(&n);
    EXPECT_EQ(n, 5u);
    mark.Clear();
}

TEST(UsdStageTest, TraverseVisitsActiveDefinedConcretePrimsInOrder) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    // Defining a child also defines its missing ancestors, so /B exists from here on and precedes
    // /A. The expected order is that of authoring, not of the alphabet.
    stage->DefinePrim(SdfPath("/B/Child"), TfToken("Mesh"));
    stage->DefinePrim(SdfPath("/A"));
    stage->OverridePrim(SdfPath("/Over/Under"));
    stage->CreateClassPrim(SdfPath("/_Class"));
    stage->DefinePrim(SdfPath("/_Class/Member"));
    stage->DefinePrim(SdfPath("/Off/Gone"));
    // Default traversal skips a prim that is inactive, undefined or abstract together with
    // everything below it. That is why /Off/Gone, /Over/Under and /_Class/Member are absent from
    // the list, although two of them can still be reached by path.
    ASSERT_TRUE(stage->GetPrimAtPath(SdfPath("/Off")).SetActive(false));

    std::vector<std::string> seen;
    for (const UsdPrim &p : stage->Traverse())
        seen.push_back(p.GetPath().GetString());
    EXPECT_EQ(seen, (std::vector<std::string>{"/B", "/B/Child", "/A"}));
    EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/B/Child")).GetTypeName(), TfToken("Mesh"));
    EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/B")).GetTypeName(), TfToken()) << "ancestors are typeless defs";
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/Over/Under")));
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/Over/Under")).IsDefined());
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/_Class/Member")).IsAbstract());
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/Off/Gone")).IsActive());
    std::vector<std::string> sub;
    // A range starts with the prim it is given, so /B itself is expected before its child.
    for (const UsdPrim &p : UsdPrimRange(stage->GetPrimAtPath(SdfPath("/B"))))
        sub.push_back(p.GetPath().GetString());
    EXPECT_EQ(sub, (std::vector<std::string>{"/B", "/B/Child"}));
}

TEST(UsdStageTest, StagesSaveToUsdaAndOpenWithTheSameValues) {
    mavotest::TempDir dir;
    const std::string file = dir.file("fur.usda");
    {
        // The inner scope lets go of this stage before the file is opened again. A layer that is
        // still alive is found in Sdf's registry and shared, so the values read below would
        // otherwise not have to come from disk.
        UsdStageRefPtr stage = UsdStage::CreateNew(file);
        ASSERT_TRUE(stage);
        UsdPrim fur = stage->DefinePrim(SdfPath("/Groom/Fur"), TfToken("BasisCurves"));
        stage->SetDefaultPrim(stage->GetPrimAtPath(SdfPath("/Groom")));
        UsdAttribute w = fur.CreateAttribute(TfToken("widths"), SdfValueTypeNames->FloatArray);
        w.Set(VtFloatArray{0.1f, 0.2f}, 1.0);
        w.Set(VtFloatArray{0.3f, 0.4f}, 2.0);
        fur.CreateAttribute(TfToken("purpose"), SdfValueTypeNames->Token, false, SdfVariabilityUniform)
            .Set(TfToken("render"));
        stage->Save();
    }
    UsdStageRefPtr stage = UsdStage::Open(file);
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->GetDefaultPrim().GetPath(), SdfPath("/Groom"));
    const UsdAttribute w = stage->GetAttributeAtPath(SdfPath("/Groom/Fur.widths"));
    ASSERT_TRUE(w);
    EXPECT_EQ(w.GetTypeName(), SdfValueTypeNames->FloatArray);
    VtFloatArray got;
    ASSERT_TRUE(w.Get(&got, 1.5));
    ASSERT_EQ(got.size(), 2u);
    // Time 1.5 is halfway between the two saved samples: 0.1 and 0.3 give 0.2, and 0.2 and 0.4
    // give 0.3.
    EXPECT_FLOAT_EQ(got[0], 0.2f);
    EXPECT_FLOAT_EQ(got[1], 0.3f);
    const UsdAttribute purpose = stage->GetAttributeAtPath(SdfPath("/Groom/Fur.purpose"));
    EXPECT_EQ(purpose.GetVariability(), SdfVariabilityUniform);
    EXPECT_FALSE(purpose.IsCustom());
    // Without the custom flag the variability is not taken for it: a custom uniform attribute.
    const UsdAttribute lod = stage->GetPrimAtPath(SdfPath("/Groom/Fur"))
                                 .CreateAttribute(TfToken("lod"), SdfValueTypeNames->Int, SdfVariabilityUniform);
    EXPECT_TRUE(lod.IsCustom());
    EXPECT_EQ(lod.GetVariability(), SdfVariabilityUniform);
    TfToken t;
    ASSERT_TRUE(purpose.Get(&t));
    EXPECT_EQ(t, TfToken("render"));

    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(UsdStage::Open(dir.file("missing.usda")));
    mark.Clear();
}

TEST(UsdObjectTest, MetadataNeedsARegisteredFieldAndReadsItsFallback) {
    Fixture f;
    const TfToken field("usdStageTestFurLod");
    {
        TfErrorMark mark;
        usdsim::DiagnosticCapture quiet;
        // This check has to come before the plug-in is registered: PlugRegistry is one instance
        // for the whole process, and the field is known once the registration below has run.
        EXPECT_FALSE(f.prim.SetMetadata(field, TfToken("high"))) << "unknown until a plug-in declares it";
        EXPECT_FALSE(mark.IsClean());
        mark.Clear();
    }
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("plugInfo.json"), R"({ "Plugins": [ { "Type": "resource", "Name": "usdStageTestMeta",
        "Info": { "SdfMetadata": { "usdStageTestFurLod": { "type": "token", "appliesTo": "prims", "default": "low" } } } } ] })");
    // RegisterPlugins returns the newly registered plug-ins, so a size of 1 confirms that
    // plugInfo.json was found in the directory and accepted.
    ASSERT_EQ(PlugRegistry::GetInstance().RegisterPlugins(dir.path()).size(), 1u);
    TfToken lod;
    // GetMetadata succeeds with the declared default although nothing is authored, so its result
    // cannot tell the two cases apart; HasAuthoredMetadata does.
    ASSERT_TRUE(f.prim.GetMetadata(field, &lod));
    EXPECT_EQ(lod, TfToken("low")) << "the fallback before anything is authored";
    EXPECT_FALSE(f.prim.HasAuthoredMetadata(field));
    ASSERT_TRUE(f.prim.SetMetadata(field, TfToken("high")));
    ASSERT_TRUE(f.prim.GetMetadata(field, &lod));
    EXPECT_EQ(lod, TfToken("high"));
    EXPECT_TRUE(f.prim.HasAuthoredMetadata(field));
    {
        TfErrorMark mark;
        usdsim::DiagnosticCapture quiet;
        EXPECT_FALSE(f.prim.SetMetadata(field, std::string("high"))) << "a string for a token field";
        mark.Clear();
    }
    // Clearing removes the authored "high" but not the field's declaration, so the next read
    // succeeds again with "low".
    ASSERT_TRUE(f.prim.ClearMetadata(field));
    ASSERT_TRUE(f.prim.GetMetadata(field, &lod));
    EXPECT_EQ(lod, TfToken("low"));
}

}  // namespace
