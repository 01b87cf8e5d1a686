// Which times the authoring commands evaluate at, and how values over those times are written.
#include <gtest/gtest.h>
#include <pxr/base/gf/quath.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/xform.h>
#include <utils/MavoUtils.h>

#include <cmath>
#include <limits>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using Times = std::vector<double>;
const double kInf = std::numeric_limits<double>::infinity();

TEST(MavoTimeListsTest, MergeKeepsOneOfEachMatchedPairAndRepeatsWithinOneList) {
    struct Case {
        Times times, other, merged;
    } cases[] = {
        {{1, 2, 3}, {2, 4}, {1, 2, 3, 4}},
        {{}, {2, 5}, {2, 5}},
        {{2, 5}, {}, {2, 5}},
        {{1, 1}, {1}, {1, 1}},
        {{1}, {1, 1}, {1, 1}},
        {{0.5, 7}, {-3, 0.5, 8}, {-3, 0.5, 7, 8}},
        {{4, 5, 6}, {1, 2}, {1, 2, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        Times t = c.times;
        MavoUtils::MergeTimeSamples(t, c.other);
        EXPECT_EQ(t, c.merged) << "merging " << ::testing::PrintToString(c.other) << " into "
                               << ::testing::PrintToString(c.times);
    }
}

TEST(MavoTimeListsTest, CleanUpSortsAndDropsRepeats) {
    Times t{3, 1, 3, 2, 2};
    MavoUtils::CleanUpTimeSamples(t);
    EXPECT_EQ(t, (Times{1, 2, 3}));
    Times empty;
    MavoUtils::CleanUpTimeSamples(empty);
    EXPECT_TRUE(empty.empty());
}

TEST(MavoTimeListsTest, EvaluationTimesFollowTheSamplesInsideTheInterval) {
    const double lowest = std::numeric_limits<double>::lowest();
    struct Case {
        const char* what;
        Times wanted, samples;
        GfInterval interval;
        Times expected;
    } cases[] = {
        {"interval ends between samples", {}, {0, 1, 2, 3}, GfInterval(0.5, 2.5), {0.5, 1, 2, 2.5}},
        {"interval ends on samples", {}, {0, 1, 2, 3}, GfInterval(1, 2), {1, 2}},
        {"a wanted time past the last sample", {1, 5, 20}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         GfInterval::GetFullInterval(), {1, 5, 10}},
        {"an interval inside one gap", {}, {0, 10}, GfInterval(3, 4), {3, 4}},
        {"nothing at all", {}, {}, GfInterval::GetFullInterval(), {lowest}},
        {"no samples and a bounded start", {1, 5, 20}, {}, GfInterval(12, kInf), {12}},
        {"no samples, wanted times all below", {1, 5}, {}, GfInterval(12, 13), {12}},
        {"no samples, wanted times all above", {20, 30}, {}, GfInterval(12, 13), {12}},
        {"an empty interval", {}, {0, 1, 2}, GfInterval(5, 3), {}},
        {"an empty interval and wanted times", {1, 2}, {0, 1, 2}, GfInterval(5, 3), {}},
        {"finite open ends count as closed", {}, {2}, GfInterval(2, 2, false, false), {2}},
        {"an interval at infinity is empty", {}, {2}, GfInterval(kInf, kInf), {}},
        {"samples all before the interval", {}, {0, 1}, GfInterval(5, 6), {5}},
        {"samples all after the interval", {}, {8, 9}, GfInterval(5, 6), {6}},
    };
    for (const Case& c : cases) {
        Times t = c.wanted;
        MavoUtils::ComputeRelevantEvaluationTimes(t, c.samples, c.interval);
        EXPECT_EQ(t, c.expected) << c.what;
    }
}

// An attribute of each value type the commands push, on a fresh prim.
struct MavoPushAttrSampleTest : ::testing::Test {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    UsdPrim prim = UsdGeomXform::Define(stage, SdfPath("/P")).GetPrim();
    UsdAttribute attr(const char* name, const SdfValueTypeName& type) { return prim.CreateAttribute(TfToken(name), type); }

    template <class T>
    void push(const UsdAttribute& a, const std::vector<T>& values, bool timeVarying = true) {
        UsdTimeCode previous = UsdTimeCode::Default();
        for (std::size_t i = 0; i < values.size(); ++i) {
            const UsdTimeCode t(double(i + 1));
            MavoUtils::PushAttrSample(a, values[i], timeVarying, t, previous);
            previous = t;
        }
    }
    static std::vector<double> samples(const UsdAttribute& a) {
        std::vector<double> t;
        a.GetTimeSamples(&t);
        return t;
    }
    template <class T>
    static T at(const UsdAttribute& a, UsdTimeCode t) {
        T v;
        EXPECT_TRUE(a.Get(&v, t));
        return v;
    }
    static bool hasDefault(const UsdAttribute& a) {
        return a.GetStage()->GetRootLayer()->HasField(a.GetPath(), SdfFieldKeys->Default);
    }
};

using FloatArray = VtArray<float>;
using IntArray = VtArray<int>;

TEST_F(MavoPushAttrSampleTest, AnUnchangingValueStaysOneDefault) {
    const UsdAttribute a = attr("f", SdfValueTypeNames->FloatArray);
    const FloatArray v{1, 2, 3};
    push(a, std::vector<FloatArray>{v, v, v});
    EXPECT_TRUE(samples(a).empty());
    EXPECT_TRUE(hasDefault(a));
    EXPECT_EQ(at<FloatArray>(a, UsdTimeCode::Default()), v);
}

TEST_F(MavoPushAttrSampleTest, ChangesBecomeSamplesAndTheValueBeforeAChangeIsKept) {
    const FloatArray A{1}, B{2}, C{3};
    const UsdAttribute f = attr("f", SdfValueTypeNames->FloatArray);
    push(f, std::vector<FloatArray>{A, A, B, B, C});
    EXPECT_EQ(samples(f), (Times{2, 3, 4, 5}));
    EXPECT_FALSE(hasDefault(f));
    EXPECT_EQ(at<FloatArray>(f, 2), A);
    EXPECT_EQ(at<FloatArray>(f, 3), B);
    EXPECT_EQ(at<FloatArray>(f, 4), B);
    EXPECT_EQ(at<FloatArray>(f, 5), C);

    // USD holds int arrays between samples, so the value before a later change needs no sample.
    const IntArray a{1}, b{2}, c{3};
    const UsdAttribute i = attr("i", SdfValueTypeNames->IntArray);
    push(i, std::vector<IntArray>{a, a, b, b, c});
    EXPECT_EQ(samples(i), (Times{2, 3, 5}));
    EXPECT_FALSE(hasDefault(i));
    EXPECT_EQ(at<IntArray>(i, 2), a);
    EXPECT_EQ(at<IntArray>(i, 4), b);
    EXPECT_EQ(at<IntArray>(i, 5), c);
}

TEST_F(MavoPushAttrSampleTest, EveryPushedTypeWritesSparsely) {
    const UsdAttribute v3 = attr("v3", SdfValueTypeNames->Point3fArray);
    push(v3, std::vector<VtArray<GfVec3f>>{{GfVec3f(1)}, {GfVec3f(1)}, {GfVec3f(2)}});
    EXPECT_EQ(samples(v3), (Times{2, 3}));
    const UsdAttribute v2 = attr("v2", SdfValueTypeNames->TexCoord2fArray);
    push(v2, std::vector<VtArray<GfVec2f>>{{GfVec2f(1)}, {GfVec2f(1)}});
    EXPECT_TRUE(samples(v2).empty());
    const UsdAttribute q = attr("q", SdfValueTypeNames->QuathArray);
    push(q, std::vector<VtArray<GfQuath>>{{GfQuath(GfHalf(1.0f))}, {GfQuath(GfHalf(0.5f))}, {GfQuath(GfHalf(0.5f))}});
    EXPECT_EQ(samples(q), (Times{1, 2}));
    const UsdAttribute m = attr("m", SdfValueTypeNames->Matrix4d);
    GfMatrix4d moved(1.0);
    moved.SetTranslate(GfVec3d(0, 0, 1e-9));
    push(m, std::vector<GfMatrix4d>{GfMatrix4d(1.0), moved, moved});
    EXPECT_EQ(samples(m), (Times{1, 2})) << "matrices compare exactly";
    EXPECT_EQ(at<GfMatrix4d>(m, 2), moved);
}

TEST_F(MavoPushAttrSampleTest, WithoutTimeVariationEveryPushOverwritesTheDefault) {
    const UsdAttribute a = attr("f", SdfValueTypeNames->FloatArray);
    push(a, std::vector<FloatArray>{{1}, {2}, {3}}, false);
    EXPECT_TRUE(samples(a).empty());
    EXPECT_EQ(at<FloatArray>(a, UsdTimeCode::Default()), (FloatArray{3}));
    const UsdAttribute any = attr("any", SdfValueTypeNames->IntArray);
    push(any, std::vector<VtValue>{VtValue(IntArray{1}), VtValue(IntArray{2})}, true);
    EXPECT_TRUE(samples(any).empty()) << "a VtValue is always written as the default";
    EXPECT_EQ(at<IntArray>(any, UsdTimeCode::Default()), (IntArray{2}));
}

}  // namespace
