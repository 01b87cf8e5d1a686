// The writers' shared rule for values that may animate (PushAttributeSample) over an export's
// sequence of writes, and the reports against the node being exported.
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MSelectionList.h>
#include <mayasim/Session.h>

#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/vt/value.h>
#include <pxr/usd/sdf/types.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "MavoPrimWriterSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// One attribute written as a writer writes it: at the default time, then at each frame, each write
// passing the time of the one before (the default time after the default write).
template <typename T>
UsdAttribute exportSequence(const SdfValueTypeName& type, const std::vector<T>& values) {
    static UsdStageRefPtr stage;
    stage = UsdStage::CreateInMemory();
    UsdPrim prim = stage->DefinePrim(SdfPath("/p"), TfToken("Scope"));
    UsdAttribute attr = prim.CreateAttribute(TfToken("v"), type);
    UsdTimeCode previous = UsdTimeCode::Default();
    for (size_t i = 0; i < values.size(); ++i) {
        const UsdTimeCode t = i == 0 ? UsdTimeCode::Default() : UsdTimeCode(double(i));
        EXPECT_TRUE(MavoUsd::PushAttributeSample(attr, values[i], t, previous));
        previous = t;
    }
    return attr;
}

std::vector<double> samples(const UsdAttribute& a) {
    std::vector<double> t;
    a.GetTimeSamples(&t);
    return t;
}

template <typename T>
bool defaultOf(const UsdAttribute& a, T* out) {
    VtValue v;
    return a.Get(&v, UsdTimeCode::Default()) && a.GetNumTimeSamples() == 0 && v.IsHolding<T>() &&
           (*out = v.UncheckedGet<T>(), true);
}

TEST(PushAttributeSampleTest, AnUnchangingValueLeavesOnlyTheDefault) {
    const UsdAttribute a = exportSequence<float>(SdfValueTypeNames->Float, {2.0f, 2.0f, 2.0f, 2.0f, 2.0f});
    float v = 0;
    ASSERT_TRUE(defaultOf(a, &v));
    EXPECT_EQ(v, 2.0f);
    EXPECT_TRUE(samples(a).empty());
}

TEST(PushAttributeSampleTest, AChangeAtTheFirstFrameReplacesTheDefault) {
    const GfVec3f A(1, 2, 3), B(4, 5, 6);
    const UsdAttribute a = exportSequence<GfVec3f>(SdfValueTypeNames->Float3, {A, B, B});
    GfVec3f v;
    ASSERT_TRUE(defaultOf(a, &v));
    EXPECT_EQ(v, B);
}

// A at the default write and frames 1 to 4, B at frame 5: the default goes, A is pinned at 4.
TEST(PushAttributeSampleTest, ALaterChangePinsThePreviousValueAndSamplesFromThere) {
    const UsdAttribute before = exportSequence<double>(SdfValueTypeNames->Double, {1.0, 1.0, 1.0, 1.0, 1.0});
    EXPECT_TRUE(samples(before).empty());
    const UsdAttribute a = exportSequence<double>(SdfValueTypeNames->Double, {1.0, 1.0, 1.0, 1.0, 1.0, 7.0, 7.0, 3.0});
    EXPECT_EQ(samples(a), (std::vector<double>{4.0, 5.0, 6.0, 7.0}));
    double v = 0;
    ASSERT_TRUE(a.Get(&v, UsdTimeCode(4.0)));
    EXPECT_EQ(v, 1.0);
    ASSERT_TRUE(a.Get(&v, UsdTimeCode(5.0)));
    EXPECT_EQ(v, 7.0);
    ASSERT_TRUE(a.Get(&v, UsdTimeCode(7.0)));
    EXPECT_EQ(v, 3.0);
    // The default is gone: a read at the default time finds no value.
    EXPECT_FALSE(a.Get(&v, UsdTimeCode::Default()));
}

TEST(PushAttributeSampleTest, ANaNNeverEqualsAndIsWrittenAtEveryFrame) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const UsdAttribute a = exportSequence<float>(SdfValueTypeNames->Float, {nan, nan, nan, nan});
    EXPECT_EQ(samples(a), (std::vector<double>{1.0, 2.0, 3.0}));
}

TEST(PushAttributeSampleTest, ArraysCompareByTheirElements) {
    const VtArray<GfVec3f> A{GfVec3f(0, 0, 0), GfVec3f(1, 1, 1)};
    VtArray<GfVec3f> sameAsA = A;
    sameAsA[1] = GfVec3f(1, 1, 1);  // a copy of its own, equal element by element
    VtArray<GfVec3f> B = A;
    B[1] = GfVec3f(1, 1, 2);
    const UsdAttribute a = exportSequence<VtArray<GfVec3f>>(SdfValueTypeNames->Float3Array, {A, sameAsA, sameAsA, B});
    EXPECT_EQ(samples(a), (std::vector<double>{2.0, 3.0}));
}

TEST(WriterReportTest, ADagNodeIsNamedByItsPartialPathAndADgNodeByItsName) {
    mayasim::Session session;
    MFnTransform t;
    MObject node = t.create();
    t.setName("groomXform");
    mayasim::clearMessages();
    MavoUsd::ReportError(MFnDependencyNode(node), "[MavoFurNodePrimWriter] invalid node type.");
    MavoUsd::ReportWarning(MFnDependencyNode(node), "careful");
    const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    const auto warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "ymMavoUsd (groomXform): [MavoFurNodePrimWriter] invalid node type.");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "ymMavoUsd (groomXform): careful");
    mayasim::clearMessages();
    MObject time1;
    MSelectionList list;
    list.add("time1");
    list.getDependNode(0, time1);
    MavoUsd::ReportWarning(MFnDependencyNode(time1), "not a DAG node");
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Warning),
              std::vector<std::string>{"ymMavoUsd (time1): not a DAG node"});
}

}  // namespace
