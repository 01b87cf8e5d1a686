// Copying specs: whole prim trees between layers with paths inside values moved to the new
// place, replacement of what the destination held, value and children policies, and refusals.
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/vt/types.h>
#include <pxr/usd/sdf/copyUtils.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/sdf/schema.h>

#include <gtest/gtest.h>
#include <usdsim/DiagnosticCapture.h>
#include <usdsim/TestValues.h>

// Runs SdfCopySpec on anonymous layers and compares the destination with the source field by
// field. Each test parses the same usda text into a fresh layer, so one test can copy into its own
// source without affecting the next. Called without policies, the copy rewrites paths that lie
// under the source root; with caller-supplied policies, the callbacks decide field by field and
// child list by child list. Refused copies are counted through an error mark, and their
// destination has to stay empty.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using usdsim::Paths;
using usdsim::Tokens;

// The furGeo targets cover three cases for path remapping: a prim inside /Src, a prim outside it,
// and a property inside it. The width attribute has both a default and time samples, so a copy
// that handles only one of them is noticed.
const char *kSource = R"(#usda 1.0

def Xform "Src" (
    doc = "groom"
)
{
    float width = 0.5
    float width.timeSamples = {
        1: 0.25,
        2: 0.75,
    }
    rel furGeo = [</Src/Geo>, </Other>, </Src/Geo.points>]

    def Mesh "Geo"
    {
        point3f[] points = [(0, 0, 0), (1, 0, 0)]
    }
}

def "Other"
{
}
)";

// The import is checked with EXPECT because gtest's ASSERT macros need a function returning void.
// After a failed parse the caller therefore still gets a layer, and its own checks fail next.
SdfLayerRefPtr Source() {
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    EXPECT_TRUE(layer->ImportFromString(kSource));
    return layer;
}

TEST(SdfCopySpecTest, PrimTreesCopyWithInnerPathsMoved) {
    SdfLayerRefPtr src = Source();
    SdfLayerRefPtr dst = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(SdfCopySpec(src, SdfPath("/Src"), dst, SdfPath("/Dst")));
    EXPECT_EQ(dst->GetFieldAs<TfTokenVector>(SdfPath::AbsoluteRootPath(), SdfChildrenKeys->PrimChildren), Tokens({"Dst"}));
    EXPECT_EQ(dst->GetFieldAs<TfToken>(SdfPath("/Dst"), SdfFieldKeys->TypeName), TfToken("Xform"));
    EXPECT_EQ(dst->GetFieldAs<std::string>(SdfPath("/Dst"), SdfFieldKeys->Documentation), "groom");
    EXPECT_EQ(dst->GetSpecType(SdfPath("/Dst.furGeo")), SdfSpecTypeRelationship);
    // Only the prefix /Src is exchanged: /Src/Geo.points becomes /Dst/Geo.points, while /Other
    // lies outside the copied tree and is kept, even though dst has no such prim.
    EXPECT_EQ(dst->GetFieldAs<SdfPathListOp>(SdfPath("/Dst.furGeo"), SdfFieldKeys->TargetPaths).GetExplicitItems(),
              Paths({"/Dst/Geo", "/Other", "/Dst/Geo.points"}))
        << "targets inside the copied tree follow it; others stay";
    EXPECT_EQ(dst->ListTimeSamplesForPath(SdfPath("/Dst.width")), (std::set<double>{1, 2}));
    EXPECT_EQ(dst->GetField(SdfPath("/Dst/Geo.points"), SdfFieldKeys->Default),
              src->GetField(SdfPath("/Src/Geo.points"), SdfFieldKeys->Default));
    // Every spec of the source tree has its counterpart with the same fields.
    src->Traverse(SdfPath("/Src"), [&](const SdfPath &p) {
        // Maps a source path to its counterpart, for example /Src/Geo.points to /Dst/Geo.points.
        // Comparing field names rather than values is deliberate here, since the furGeo targets
        // differ between the two trees.
        const SdfPath q = p.ReplacePrefix(SdfPath("/Src"), SdfPath("/Dst"));
        EXPECT_EQ(dst->GetSpecType(q), src->GetSpecType(p)) << p;
        EXPECT_EQ(dst->ListFields(q), src->ListFields(p)) << p;
    });
    EXPECT_FALSE(dst->HasSpec(SdfPath("/Other")));
    std::string text;
    EXPECT_TRUE(dst->ExportToString(&text));

    // Within one layer, also into the copied tree itself.
    ASSERT_TRUE(SdfCopySpec(src, SdfPath("/Src"), src, SdfPath("/Src/Geo/Nested")));
    // The destination lies inside the source, so the copy must work from the tree as it stood at
    // the start. Otherwise Nested would be found under Geo while copying and be copied into
    // itself.
    EXPECT_TRUE(src->HasSpec(SdfPath("/Src/Geo/Nested/Geo.points")));
    EXPECT_FALSE(src->HasSpec(SdfPath("/Src/Geo/Nested/Geo/Nested"))) << "the source as it was before the copy";
    ASSERT_TRUE(SdfCopySpec(src, SdfPath("/Src.width"), src, SdfPath("/Other.w")));
    // Copying a single property must also enter its new name in the parent's child list; without
    // that entry the spec would exist but not be listed under /Other.
    EXPECT_EQ(src->GetFieldAs<TfTokenVector>(SdfPath("/Other"), SdfChildrenKeys->PropertyChildren), Tokens({"w"}));
    EXPECT_EQ(src->GetField(SdfPath("/Other.w"), SdfFieldKeys->Default), VtValue(0.5f));
}

TEST(SdfCopySpecTest, TheDestinationIsReplacedNotMerged) {
    SdfLayerRefPtr src = Source();
    SdfLayerRefPtr dst = SdfLayer::CreateAnonymous();
    // The old prim differs from the source in specifier, metadata, property and child prim, so
    // anything surviving from a merge shows up in one of the checks below.
    ASSERT_TRUE(dst->ImportFromString(R"(#usda 1.0
over "Dst" (
    kind = "component"
)
{
    int old = 1

    def "Stale"
    {
    }
}
)"));
    ASSERT_TRUE(SdfCopySpec(src, SdfPath("/Src"), dst, SdfPath("/Dst")));
    EXPECT_FALSE(dst->HasField(SdfPath("/Dst"), SdfFieldKeys->Kind));
    EXPECT_FALSE(dst->HasSpec(SdfPath("/Dst/Stale")));
    EXPECT_EQ(dst->GetSpecType(SdfPath("/Dst.old")), SdfSpecTypeUnknown);
    EXPECT_EQ(dst->GetFieldAs<SdfSpecifier>(SdfPath("/Dst"), SdfFieldKeys->Specifier), SdfSpecifierDef);
    EXPECT_EQ(dst->GetFieldAs<TfTokenVector>(SdfPath::AbsoluteRootPath(), SdfChildrenKeys->PrimChildren), Tokens({"Dst"})) << "listed once";
}

TEST(SdfCopySpecTest, PoliciesChooseFieldsValuesAndChildren) {
    SdfLayerRefPtr src = Source();
    SdfLayerRefPtr dst = SdfLayer::CreateAnonymous();
    std::vector<TfToken> asked;
    // Returning false leaves the field out. Returning true copies it, using valueToCopy if that
    // was filled in and the source's own value otherwise.
    const SdfShouldCopyValueFn value = [&](SdfSpecType, const TfToken &field, const SdfLayerHandle &,
                                           const SdfPath &srcPath, bool, const SdfLayerHandle &, const SdfPath &,
                                           bool, boost::optional<VtValue> *valueToCopy) {
        asked.push_back(field);
        if (field == SdfFieldKeys->Documentation)
            return false;
        // Tests the path as well as the field, because Geo.points has a default too and must not
        // be replaced by a float.
        if (field == SdfFieldKeys->Default && srcPath == SdfPath("/Src.width"))
            *valueToCopy = VtValue(2.0f);
        return true;
    };
    // Properties keep their names; the child prim Geo is copied as Surface.
    const SdfShouldCopyChildrenFn children = [](const TfToken &field, const SdfLayerHandle &, const SdfPath &srcPath,
                                                bool, const SdfLayerHandle &, const SdfPath &, bool,
                                                boost::optional<VtValue> *srcChildren,
                                                boost::optional<VtValue> *dstChildren) {
        // The two lists are paired by position, so Geo at index 0 arrives as Surface at index 0.
        // Where they stay unset, as for the properties, the children are copied under their own
        // names.
        if (field == SdfChildrenKeys->PrimChildren && srcPath == SdfPath("/Src")) {
            *srcChildren = VtValue(Tokens({"Geo"}));
            *dstChildren = VtValue(Tokens({"Surface"}));
        }
        return true;
    };
    ASSERT_TRUE(SdfCopySpec(src, SdfPath("/Src"), dst, SdfPath("/Copy"), value, children));
    EXPECT_FALSE(dst->HasField(SdfPath("/Copy"), SdfFieldKeys->Documentation));
    EXPECT_EQ(dst->GetField(SdfPath("/Copy.width"), SdfFieldKeys->Default), VtValue(2.0f));
    EXPECT_TRUE(dst->HasSpec(SdfPath("/Copy/Surface.points")));
    EXPECT_FALSE(dst->HasSpec(SdfPath("/Copy/Geo")));
    EXPECT_NE(std::find(asked.begin(), asked.end(), SdfFieldKeys->TimeSamples), asked.end());
    EXPECT_EQ(std::find(asked.begin(), asked.end(), SdfChildrenKeys->PrimChildren), asked.end())
        << "children fields go to the children policy";
    EXPECT_EQ(dst->GetFieldAs<SdfPathListOp>(SdfPath("/Copy.furGeo"), SdfFieldKeys->TargetPaths).GetExplicitItems(),
              Paths({"/Src/Geo", "/Other", "/Src/Geo.points"}))
        << "a policy of its own moves no paths";
}

TEST(SdfCopySpecTest, MismatchedOrMissingSpecsAreRefused) {
    SdfLayerRefPtr src = Source();
    SdfLayerRefPtr dst = SdfLayer::CreateAnonymous();
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(SdfCopySpec(src, SdfPath("/Nothing"), dst, SdfPath("/Dst")));
    EXPECT_FALSE(SdfCopySpec(src, SdfPath("/Src"), dst, SdfPath("/Dst.attr"))) << "prim to property";
    EXPECT_FALSE(SdfCopySpec(src, SdfPath("/Src.width"), dst, SdfPath("/Dst"))) << "property to prim";
    EXPECT_FALSE(SdfCopySpec(src, SdfPath("/Src"), dst, SdfPath("/Missing/Dst"))) << "no parent";
    EXPECT_FALSE(SdfCopySpec(src, SdfPath("/Src.width"), dst, SdfPath("/Missing.width"))) << "no prim";
    EXPECT_FALSE(SdfCopySpec(src, SdfPath("/Src"), dst, SdfPath::AbsoluteRootPath()));
    // GetBegin stores the number of errors posted since the mark was set. Six calls and six errors
    // mean that no refusal is silent and none reports twice.
    size_t n = 0;
    mark.GetBegin(&n);
    EXPECT_EQ(n, 6u);
    mark.Clear();
    EXPECT_TRUE(dst->IsEmpty()) << "nothing half-copied";
}

TEST(SdfCopySpecTest, ThePseudoRootCopiesOntoThePseudoRoot) {
    SdfLayerRefPtr src = Source();
    // Gives the pseudo-root a metadata field of its own, so the copy is tested on layer metadata
    // as well as on child prims.
    src->SetField(SdfPath::AbsoluteRootPath(), SdfFieldKeys->DefaultPrim, VtValue(TfToken("Src")));
    SdfLayerRefPtr dst = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(SdfCopySpec(src, SdfPath::AbsoluteRootPath(), dst, SdfPath::AbsoluteRootPath()));
    EXPECT_EQ(dst->GetFieldAs<TfToken>(SdfPath::AbsoluteRootPath(), SdfFieldKeys->DefaultPrim), TfToken("Src"));
    EXPECT_TRUE(dst->HasSpec(SdfPath("/Src"))) << "the simple policy brings the children along";
    std::string a, b;
    src->ExportToString(&a);
    dst->ExportToString(&b);
    // Equal exported text covers the whole layer at once, including the order of prims and
    // properties.
    EXPECT_EQ(a, b);
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    // The reverse of the prim-to-root refusal above: the pseudo-root cannot become an ordinary
    // prim, even though /Src exists in dst.
    EXPECT_FALSE(SdfCopySpec(src, SdfPath::AbsoluteRootPath(), dst, SdfPath("/Src")));
    mark.Clear();
}

}  // namespace
