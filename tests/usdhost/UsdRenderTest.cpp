// UsdRenderSettingsBase, UsdRenderSettings and UsdRenderProduct: USD 21.08's published attribute
// lists and fallbacks, the camera relationship, and the stage's render settings named by layer
// metadata.
#include <mavotest/TempDir.h>
#include <pxr/base/gf/vec2i.h>
#include <pxr/base/gf/vec4f.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdRender/product.h>
#include <pxr/usd/usdRender/settings.h>
#include <pxr/usd/usdRender/settingsBase.h>
#include <pxr/usd/usdRender/tokens.h>

#include <gtest/gtest.h>

#include <usdsim/TestValues.h>

// These tests define UsdRender prims on fresh stages and compare what the schema classes report
// with literal expected values. The first two tests need no authored opinions: one compares static
// name lists, the other reads attributes that were defined but never set. The last test writes a
// settings path into layer metadata, first on the root layer and then on the stronger session
// layer, and looks the settings prim up again after each write. It ends by exporting the root
// layer as text and importing it into a second layer. No state passes between the tests.
PXR_NAMESPACE_USING_DIRECTIVE
using usdsim::Tokens;

namespace {

// The lists of usdRender/schema.usda (21.08), element for element.
TEST(UsdRenderTest, AttributeListsEqualUsdsPublishedLists) {
    // The vectors are compared element by element, so a changed order fails just as a missing name
    // does.
    const TfTokenVector base = Tokens({"resolution", "pixelAspectRatio", "aspectRatioConformPolicy", "dataWindowNDC",
                                       "instantaneousShutter"});
    EXPECT_EQ(UsdRenderSettingsBase::GetSchemaAttributeNames(false), base);
    EXPECT_EQ(UsdRenderSettingsBase::GetSchemaAttributeNames(), base) << "UsdTyped adds none";
    // Inherited names come before a class's own, so the expected list starts as a copy of the base
    // list and the two settings names are appended to it.
    TfTokenVector settings = base;
    for (const char *n : {"includedPurposes", "materialBindingPurposes"})
        settings.emplace_back(n);
    EXPECT_EQ(UsdRenderSettings::GetSchemaAttributeNames(false), Tokens({"includedPurposes", "materialBindingPurposes"}));
    EXPECT_EQ(UsdRenderSettings::GetSchemaAttributeNames(), settings);
    TfTokenVector product = base;
    for (const char *n : {"productType", "productName"})
        product.emplace_back(n);
    EXPECT_EQ(UsdRenderProduct::GetSchemaAttributeNames(false), Tokens({"productType", "productName"}));
    EXPECT_EQ(UsdRenderProduct::GetSchemaAttributeNames(), product);
}

TEST(UsdRenderTest, UnauthoredAttributesResolveToUsdsFallbacks) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdRenderSettings settings = UsdRenderSettings::Define(stage, SdfPath("/Render/Settings"));
    const UsdRenderProduct product = UsdRenderProduct::Define(stage, SdfPath("/Render/Product"));
    ASSERT_TRUE(settings && product);
    GfVec2i resolution;
    // Get succeeds although nothing was authored, because the value comes from the schema's
    // fallback.
    ASSERT_TRUE(settings.GetResolutionAttr().Get(&resolution));
    EXPECT_EQ(resolution, GfVec2i(2048, 1080));
    // Starts at a value other than the expected 1, so a Get that wrote nothing would be noticed.
    float aspect = 0;
    ASSERT_TRUE(product.GetPixelAspectRatioAttr().Get(&aspect));
    EXPECT_EQ(aspect, 1.0f);
    TfToken policy;
    ASSERT_TRUE(settings.GetAspectRatioConformPolicyAttr().Get(&policy));
    EXPECT_EQ(policy, UsdRenderTokens->expandAperture);
    GfVec4f window;
    ASSERT_TRUE(settings.GetDataWindowNDCAttr().Get(&window));
    EXPECT_EQ(window, GfVec4f(0, 0, 1, 1));
    // Starts as true because the fallback is false; an untouched variable would fail the check
    // below.
    bool instantaneous = true;
    ASSERT_TRUE(settings.GetInstantaneousShutterAttr().Get(&instantaneous));
    EXPECT_FALSE(instantaneous);
    VtTokenArray purposes;
    ASSERT_TRUE(settings.GetIncludedPurposesAttr().Get(&purposes));
    EXPECT_EQ(purposes, (VtTokenArray{TfToken("default"), TfToken("render")}));
    // The array still holds the included purposes here, so Get has to replace its contents, not
    // append to them.
    ASSERT_TRUE(settings.GetMaterialBindingPurposesAttr().Get(&purposes));
    EXPECT_EQ(purposes, (VtTokenArray{TfToken("full"), TfToken("")}));
    TfToken productType;
    ASSERT_TRUE(product.GetProductTypeAttr().Get(&productType));
    EXPECT_EQ(productType, TfToken("raster"));
    // Resolution is uniform and cannot vary over time, while the product name may carry time
    // samples.
    EXPECT_EQ(settings.GetResolutionAttr().GetVariability(), SdfVariabilityUniform);
    EXPECT_EQ(product.GetProductNameAttr().GetVariability(), SdfVariabilityVarying);
}

TEST(UsdRenderTest, StageRenderSettingsComeFromLayerMetadataAndNameTheCamera) {
    mavotest::TempDir dir;
    UsdStageRefPtr stage = UsdStage::CreateNew(dir.file("render.usda"));
    ASSERT_TRUE(stage);
    EXPECT_FALSE(UsdRenderSettings::GetStageRenderSettings(stage)) << "no metadata, no settings";
    const UsdRenderSettings settings = UsdRenderSettings::Define(stage, SdfPath("/Render/Settings"));
    const UsdRenderSettings other = UsdRenderSettings::Define(stage, SdfPath("/Render/Other"));
    stage->DefinePrim(SdfPath("/Cam"), TfToken("Camera"));
    ASSERT_TRUE(settings.CreateCameraRel().SetTargets({SdfPath("/Cam")}));
    ASSERT_TRUE(settings.CreateInstantaneousShutterAttr().Set(true));
    // The field sits on the pseudo-root, which makes it layer metadata, and it holds a plain
    // string rather than an SdfPath.
    stage->GetRootLayer()->SetField(SdfPath::AbsoluteRootPath(), UsdRenderTokens->renderSettingsPrimPath,
                                    std::string("/Render/Settings"));
    EXPECT_EQ(UsdRenderSettings::GetStageRenderSettings(stage).GetPath(), SdfPath("/Render/Settings"));
    SdfPathVector targets;
    // The settings are looked up through the stage again, so this also shows that the prim found
    // by metadata carries the authored camera target.
    ASSERT_TRUE(UsdRenderSettings::GetStageRenderSettings(stage).GetCameraRel().GetTargets(&targets));
    EXPECT_EQ(targets, SdfPathVector{SdfPath("/Cam")});

    stage->GetSessionLayer()->SetField(SdfPath::AbsoluteRootPath(), UsdRenderTokens->renderSettingsPrimPath,
                                       std::string("/Render/Other"));
    EXPECT_EQ(UsdRenderSettings::GetStageRenderSettings(stage).GetPath(), other.GetPath()) << "the session is stronger";
    // The malformed string is still the strongest opinion, so it hides the root layer's good path
    // and the lookup yields an invalid object instead of falling back.
    stage->GetSessionLayer()->SetField(SdfPath::AbsoluteRootPath(), UsdRenderTokens->renderSettingsPrimPath,
                                       std::string("not a path"));
    EXPECT_FALSE(UsdRenderSettings::GetStageRenderSettings(stage));
    // With the session opinion gone, the root layer's path is the only one left.
    stage->GetSessionLayer()->EraseField(SdfPath::AbsoluteRootPath(), UsdRenderTokens->renderSettingsPrimPath);

    // The metadata and the schema's opinions round-trip through usda.
    stage->GetRootLayer()->Save();
    // A separate anonymous layer receives the text, so the value checked below can only have come
    // from parsing the export.
    SdfLayerRefPtr back = SdfLayer::CreateAnonymous();
    std::string text;
    ASSERT_TRUE(stage->GetRootLayer()->ExportToString(&text));
    ASSERT_TRUE(back->ImportFromString(text)) << text;
    EXPECT_EQ(back->GetField(SdfPath::AbsoluteRootPath(), UsdRenderTokens->renderSettingsPrimPath),
              VtValue(std::string("/Render/Settings")));
}

}  // namespace
