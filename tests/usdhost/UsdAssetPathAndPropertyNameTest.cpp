// Asset-path values come back resolved as the default resolver resolves them (anchored at the layer
// holding the opinion, empty when no file is there); property names split into namespace and base.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/stage.h>

// Writes asset paths to a scene on disk, reopens it and compares the authored path with the
// resolved one, then checks how property names divide at their colons. Only one of the two named
// assets exists, so both outcomes of resolving are seen.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

TEST(UsdAttributeAssetPathTest, ReadValuesCarryTheResolvedPath) {
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("there.mv"), "x");
    const std::string file = dir.file("scene.usda");
    {
        // The stage goes out of scope after saving, so the values below are read through a newly
        // opened stage.
        UsdStageRefPtr stage = UsdStage::CreateNew(file);
        UsdPrim p = stage->DefinePrim(SdfPath("/P"));
        p.CreateAttribute(TfToken("rel"), SdfValueTypeNames->Asset).Set(SdfAssetPath("there.mv"));
        p.CreateAttribute(TfToken("abs"), SdfValueTypeNames->Asset).Set(SdfAssetPath(dir.file("there.mv")));
        p.CreateAttribute(TfToken("gone"), SdfValueTypeNames->Asset).Set(SdfAssetPath("missing.mv"));
        UsdAttribute timed = p.CreateAttribute(TfToken("timed"), SdfValueTypeNames->Asset);
        timed.Set(SdfAssetPath("there.mv"), 1.0);
        timed.Set(SdfAssetPath("missing.mv"), 2.0);
        stage->Save();
    }
    UsdStageRefPtr stage = UsdStage::Open(file);
    const UsdPrim p = stage->GetPrimAtPath(SdfPath("/P"));
    SdfAssetPath a;
    ASSERT_TRUE(p.GetAttribute(TfToken("rel")).Get(&a));
    EXPECT_EQ(a.GetAssetPath(), "there.mv");
    EXPECT_EQ(a.GetResolvedPath(), dir.file("there.mv"));
    ASSERT_TRUE(p.GetAttribute(TfToken("abs")).Get(&a));
    EXPECT_EQ(a.GetResolvedPath(), dir.file("there.mv"));
    ASSERT_TRUE(p.GetAttribute(TfToken("gone")).Get(&a));
    EXPECT_EQ(a.GetAssetPath(), "missing.mv");
    // A path that resolves to nothing still keeps its authored text, so the empty resolved path is
    // what marks the missing file.
    EXPECT_EQ(a.GetResolvedPath(), "");
    // Time 1.5 lies between the samples at 1 and 2. Paths cannot be blended, so the earlier sample
    // is used and then resolved.
    ASSERT_TRUE(p.GetAttribute(TfToken("timed")).Get(&a, 1.5));
    EXPECT_EQ(a.GetAssetPath(), "there.mv") << "asset paths hold between samples";
    EXPECT_EQ(a.GetResolvedPath(), dir.file("there.mv"));
}

TEST(UsdPropertyNameTest, BaseNameAndNamespace) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    UsdPrim p = stage->DefinePrim(SdfPath("/P"));
    struct Case {
        const char *name, *ns, *base;
    };
    // The split falls at the last colon: a:b:c has namespace a:b and base name c, and a name
    // without a colon has an empty namespace.
    for (const Case& c : {Case{"a:b:c", "a:b", "c"}, Case{"plain", "", "plain"}, Case{"x:y", "x", "y"}}) {
        const UsdAttribute attr = p.CreateAttribute(TfToken(c.name), SdfValueTypeNames->Float);
        EXPECT_EQ(attr.GetNamespace(), TfToken(c.ns)) << c.name;
        EXPECT_EQ(attr.GetBaseName(), TfToken(c.base)) << c.name;
    }
}

}  // namespace
