// SdfLayer in memory: specs and fields, prim and attribute creation, time samples, traversal,
// content transfer, and handles that outlive their layer.
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/attributeSpec.h>
#include <pxr/usd/sdf/schema.h>

#include <gtest/gtest.h>

// Builds small anonymous layers, so nothing touches the disk, and reads back what the edits left
// in their specs and fields. Each test makes its own layers and shares no state with the others.
// Refused edits are checked twice over: they post errors to a mark, and they leave no spec behind.
// The last test follows a layer past its end through a weak handle.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

TEST(SdfLayerTest, AnonymousLayersStartEmptyWithUniqueIdentifiers) {
    SdfLayerRefPtr a = SdfLayer::CreateAnonymous("groom"), b = SdfLayer::CreateAnonymous("groom");
    EXPECT_TRUE(a->IsAnonymous());
    EXPECT_NE(a->GetIdentifier(), b->GetIdentifier());
    // The tag given to CreateAnonymous ends the identifier, so the part before it must make two
    // layers with the same tag differ.
    EXPECT_TRUE(TfStringEndsWith(a->GetIdentifier(), ":groom"));
    EXPECT_TRUE(a->IsEmpty());
    // Even an empty layer has a spec at the root path, so IsEmpty and HasSpec on the root are
    // different questions.
    EXPECT_EQ(a->GetSpecType(SdfPath::AbsoluteRootPath()), SdfSpecTypePseudoRoot);
    EXPECT_FALSE(a->HasSpec(SdfPath("/A")));
    EXPECT_FALSE(SdfLayer::IsAnonymousLayerIdentifier("/tmp/a.usda"));
}

TEST(SdfLayerTest, PrimsAndAttributesAreCreatedWithTheirAncestors) {
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(SdfJustCreatePrimInLayer(layer, SdfPath("/World/Groom/Fur")));
    EXPECT_EQ(layer->GetSpecType(SdfPath("/World")), SdfSpecTypePrim);
    // Ancestors made on the way to Fur are overs. The fallback passed here is Def, so a missing
    // specifier field would read as Def and fail the check rather than pass by accident.
    EXPECT_EQ(layer->GetFieldAs<SdfSpecifier>(SdfPath("/World/Groom"), SdfFieldKeys->Specifier, SdfSpecifierDef),
              SdfSpecifierOver);
    ASSERT_TRUE(SdfJustCreatePrimInLayer(layer, SdfPath("/World/Alpha")));
    ASSERT_TRUE(SdfJustCreatePrimInLayer(layer, SdfPath("/Zed")));
    EXPECT_EQ(layer->GetFieldAs<TfTokenVector>(SdfPath::AbsoluteRootPath(), SdfChildrenKeys->PrimChildren), (TfTokenVector{TfToken("World"), TfToken("Zed")}));
    // Sorting by name would put Alpha first; Groom leads because it was created as an ancestor of
    // Fur before Alpha existed.
    EXPECT_EQ(layer->GetFieldAs<TfTokenVector>(SdfPath("/World"), SdfChildrenKeys->PrimChildren),
              (TfTokenVector{TfToken("Groom"), TfToken("Alpha")})) << "children keep creation order";

    const SdfPath width("/World/Groom/Fur.widths");
    ASSERT_TRUE(SdfJustCreatePrimAttributeInLayer(layer, width, SdfValueTypeNames->FloatArray, SdfVariabilityUniform, true));
    EXPECT_EQ(layer->GetSpecType(width), SdfSpecTypeAttribute);
    EXPECT_EQ(layer->GetFieldAs<TfToken>(width, SdfFieldKeys->TypeName), TfToken("float[]"));
    EXPECT_EQ(layer->GetFieldAs<SdfVariability>(width, SdfFieldKeys->Variability), SdfVariabilityUniform);
    EXPECT_TRUE(layer->GetFieldAs<bool>(width, SdfFieldKeys->Custom));
    layer->SetField(width, SdfFieldKeys->Default, VtFloatArray{0.1f, 0.2f});
    EXPECT_EQ(layer->GetField(width, SdfFieldKeys->Default), VtValue(VtFloatArray{0.1f, 0.2f}));
    // The vectors compare in order, so this fixes the order of the field names too, with Default
    // last because it was set after the creation.
    EXPECT_EQ(layer->ListFields(width),
              (std::vector<TfToken>{SdfFieldKeys->TypeName, SdfFieldKeys->Custom, SdfFieldKeys->Variability,
                                    SdfFieldKeys->Default}));
    layer->SetField(width, SdfFieldKeys->Default, VtValue());
    EXPECT_FALSE(layer->HasField(width, SdfFieldKeys->Default)) << "an empty value erases";
    layer->SetDefaultPrim(TfToken("World"));
    EXPECT_EQ(layer->GetDefaultPrim(), TfToken("World"));
    EXPECT_TRUE(layer->HasDefaultPrim());

    TfErrorMark mark;
    // Each of the next five calls posts one error: a property path given for a prim, a relative
    // path, a prim path given for an attribute, an empty type name, and a field set where no spec
    // exists.
    EXPECT_FALSE(SdfJustCreatePrimInLayer(layer, SdfPath("/A.b")));
    EXPECT_FALSE(SdfJustCreatePrimInLayer(layer, SdfPath("A")));
    EXPECT_FALSE(SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/A"), SdfValueTypeNames->Float));
    EXPECT_FALSE(SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/A.x"), SdfValueTypeName()));
    layer->SetField(SdfPath("/Nowhere"), SdfFieldKeys->Kind, TfToken("component"));
    size_t n = 0;
    mark.GetBegin(&n);
    EXPECT_EQ(n, 5u);
    mark.Clear();
    EXPECT_FALSE(layer->HasSpec(SdfPath("/Nowhere")));
    // The refused call for /A.x had a good path and a bad type, so the type must be checked before
    // the owner prim is made.
    EXPECT_FALSE(layer->HasSpec(SdfPath("/A"))) << "a refused attribute creates no prim";
}

TEST(SdfLayerTest, TimeSamplesAndTheirBrackets) {
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    const SdfPath p("/Fur.points");
    ASSERT_TRUE(SdfJustCreatePrimAttributeInLayer(layer, p, SdfValueTypeNames->Point3fArray));
    // Written out of order on purpose of the check below: the times come back sorted, 1, 2, 3.
    for (double t : {3.0, 1.0, 2.0})
        layer->SetTimeSample(p, t, VtVec3fArray{GfVec3f(float(t))});
    EXPECT_EQ(layer->ListTimeSamplesForPath(p), (std::set<double>{1, 2, 3}));
    EXPECT_EQ(layer->GetNumTimeSamplesForPath(p), 3u);
    VtValue v;
    ASSERT_TRUE(layer->QueryTimeSample(p, 2.0, &v));
    EXPECT_EQ(v.Get<VtVec3fArray>()[0], GfVec3f(2.0f));
    // QueryTimeSample matches exact times only; 2.5 lies between two samples and is not
    // interpolated.
    EXPECT_FALSE(layer->QueryTimeSample(p, 2.5));
    struct Case {
        double t, lo, hi;
    };
    // Times outside the samples clamp to the nearest end: 0.5 gives 1 and 1, 9 gives 3 and 3. A
    // time on a sample gives that sample twice, and 1.5 gives its neighbours 1 and 2.
    for (const Case &c : {Case{0.5, 1, 1}, Case{1, 1, 1}, Case{1.5, 1, 2}, Case{3, 3, 3}, Case{9, 3, 3}}) {
        // No sample sits at -1, so an output left unwritten shows up as a mismatch.
        double lo = -1, hi = -1;
        ASSERT_TRUE(layer->GetBracketingTimeSamplesForPath(p, c.t, &lo, &hi));
        EXPECT_EQ(lo, c.lo) << c.t;
        EXPECT_EQ(hi, c.hi) << c.t;
    }
    layer->EraseTimeSample(p, 2.0);
    EXPECT_EQ(layer->ListAllTimeSamples(), (std::set<double>{1, 3}));
    layer->EraseTimeSample(p, 1.0);
    layer->EraseTimeSample(p, 3.0);
    // Erasing the last sample removes the whole field, rather than leaving an empty map that would
    // still count as an opinion.
    EXPECT_FALSE(layer->HasField(p, SdfFieldKeys->TimeSamples));
    double lo, hi;
    EXPECT_FALSE(layer->GetBracketingTimeSamplesForPath(p, 1.0, &lo, &hi));
    TfErrorMark mark;
    // The prim /Fur does exist, made as the owner of points, so the error comes from the kind of
    // spec and not from a missing one.
    layer->SetTimeSample(SdfPath("/Fur"), 1.0, VtValue(1));
    EXPECT_FALSE(mark.IsClean()) << "prims hold no samples";
    mark.Clear();
}

TEST(SdfLayerTest, TraversalTransferAndExpiredHandles) {
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/A.x"), SdfValueTypeNames->Int);
    SdfJustCreatePrimInLayer(layer, SdfPath("/A/B"));
    SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/A/B.y"), SdfValueTypeNames->Int);
    SdfJustCreatePrimInLayer(layer, SdfPath("/C"));
    SdfPathVector visited;
    layer->Traverse(SdfPath::AbsoluteRootPath(), [&](const SdfPath &p) { visited.push_back(p); });
    // A parent comes before what lies under it, and the whole subtree of /A is finished before /C
    // starts.
    EXPECT_EQ(visited, (SdfPathVector{SdfPath("/"), SdfPath("/A"), SdfPath("/A.x"), SdfPath("/A/B"),
                                      SdfPath("/A/B.y"), SdfPath("/C")}));

    SdfLayerRefPtr copy = SdfLayer::CreateAnonymous();
    copy->TransferContent(layer);
    EXPECT_TRUE(copy->HasSpec(SdfPath("/A/B.y")));
    copy->SetField(SdfPath("/A.x"), SdfFieldKeys->Default, VtValue(5));
    EXPECT_FALSE(layer->HasField(SdfPath("/A.x"), SdfFieldKeys->Default)) << "the copy is independent";
    copy->Clear();
    EXPECT_TRUE(copy->IsEmpty());

    // The handle does not keep the layer alive. Reset drops the only strong reference, since copy
    // owns a separate layer, and the handle then reports itself expired.
    SdfLayerHandle handle = layer;
    layer.Reset();
    EXPECT_TRUE(handle.IsExpired());
    TfErrorMark mark;
    // An expired handle passed to a creation function gives false and an error instead of a crash.
    EXPECT_FALSE(SdfJustCreatePrimInLayer(handle, SdfPath("/D")));
    EXPECT_FALSE(mark.IsClean());
    mark.Clear();
}

}  // namespace
