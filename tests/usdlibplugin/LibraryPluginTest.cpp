// libYmavoUsd as a USD application meets it: its plug-in description, registered from the folder
// PXR_PLUGINPATH_NAME would name, declares the schemas, file formats, prim adapters and metadata
// fields and names the library; the library is loaded only when a format or an adapter is first
// made, and then reads groom files and images fur-node prims. Each test runs in a process of its
// own, which has never loaded the library before.
#include <mavotest/TempDir.h>
#include <pxr/base/plug/plugin.h>
#include <pxr/base/plug/registry.h>
#include <pxr/base/tf/type.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/fileFormat.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/primDefinition.h>
#include <pxr/usd/usd/schemaRegistry.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usdImaging/usdImaging/adapterRegistry.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "../usdauthor/GroomFileFixture.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Whether the process has the library mapped, without mapping it.
bool libraryInProcess() {
    void* handle = dlopen(MAVO_YMAVOUSD_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// The library's plug-in, registered through the top folder of the build's USD plug-ins.
PlugPluginPtr registerLibrary() {
    EXPECT_FALSE(libraryInProcess()) << "this program must not link the library";
    PlugRegistry::GetInstance().RegisterPlugins(MAVO_USD_PLUGIN_ROOT);
    return PlugRegistry::GetInstance().GetPluginWithName("MavoUsd");
}

TEST(UsdLibraryPlugin, TheDescriptionDeclaresEverythingAndNamesTheLibraryWithoutLoadingIt) {
    const PlugPluginPtr plugin = registerLibrary();
    ASSERT_TRUE(plugin);
    EXPECT_FALSE(plugin->IsResource());
    EXPECT_FALSE(plugin->IsLoaded());
    EXPECT_TRUE(std::filesystem::equivalent(plugin->GetPath(), MAVO_YMAVOUSD_PATH)) << plugin->GetPath();
    EXPECT_TRUE(std::filesystem::equivalent(plugin->GetResourcePath(), MAVO_SCHEMA_RESOURCES))
        << plugin->GetResourcePath();

    // Every type of the library, with its base, belongs to this one plug-in.
    struct Declared {
        const char* type;
        const char* base;
    } declared[] = {
        {"jentra::MavoUsdFurNode", "UsdGeomImageable"},
        {"jentra::MavoUsdClumpRegion", "UsdAPISchemaBase"},
        {"jentra::trelix::usd::BraidCurves", "UsdGeomNurbsCurves"},
        {"MavoSdfGroomFileFormat", "SdfFileFormat"},
        {"MavoSdfDebrisFileFormat", "SdfFileFormat"},
        {"TrelixDebrisFileFormat", "SdfFileFormat"},
        {"MavoFurNodePrimAdapter", "UsdImagingPrimAdapter"},
        {"LegacyMavoFurNodePrimAdapter", "MavoFurNodePrimAdapter"},
        {"orvo::trelix::usd::BraidPrimAdapter", "UsdImagingPrimAdapter"},
        {"orvo::trelix::usd::LegacyBraidPrimAdapter", "orvo::trelix::usd::BraidPrimAdapter"},
    };
    for (const Declared& d : declared) {
        const TfType type = TfType::FindByName(d.type);
        ASSERT_FALSE(type.IsUnknown()) << d.type;
        EXPECT_TRUE(type.IsA(TfType::FindByName(d.base))) << d.type;
        EXPECT_EQ(PlugRegistry::GetInstance().GetPluginForType(type), plugin) << d.type;
    }
    const TfType groomFormat = TfType::FindByName("MavoSdfGroomFileFormat");
    EXPECT_EQ(PlugRegistry::GetInstance().GetStringFromPluginMetaData(groomFormat, "formatId"), "mavoGroom");
    EXPECT_EQ(PlugRegistry::GetInstance().GetStringFromPluginMetaData(groomFormat, "target"), "usd");
    const JsValue extensions = PlugRegistry::GetInstance().GetDataFromPluginMetaData(groomFormat, "extensions");
    ASSERT_TRUE(extensions.IsArray());
    ASSERT_EQ(extensions.GetJsArray().size(), 1u);
    EXPECT_EQ(extensions.GetJsArray()[0].GetString(), "mv");
    EXPECT_EQ(PlugRegistry::GetInstance().GetStringFromPluginMetaData(TfType::FindByName("MavoSdfDebrisFileFormat"),
                                                                       "formatId"),
              "mavoDebris");
    // The fur-node adapter serves the fur-node prim type; the legacy one no prim type.
    EXPECT_EQ(PlugRegistry::GetInstance().GetStringFromPluginMetaData(TfType::FindByName("MavoFurNodePrimAdapter"),
                                                                       "primTypeName"),
              "JentraMavoFurNode");
    EXPECT_EQ(PlugRegistry::GetInstance().GetStringFromPluginMetaData(
                  TfType::FindByName("LegacyMavoFurNodePrimAdapter"), "primTypeName"),
              "");

    // The asset-path prim metadata of the debris sources.
    for (const char* field : {"mavoDebrisBakeFilePath", "mavoDebrisOBJsFolderPath", "prototypesFilePath"}) {
        VtValue fallback;
        ASSERT_TRUE(SdfSchema::GetInstance().IsRegistered(TfToken(field), &fallback)) << field;
        EXPECT_TRUE(fallback.IsHolding<SdfAssetPath>()) << field;
    }
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdPrim debris = stage->DefinePrim(SdfPath("/debris"), TfToken("JentraMavoDebrisNode"));
    EXPECT_TRUE(debris.SetMetadata(TfToken("mavoDebrisBakeFilePath"), SdfAssetPath("/bakes/leaves.bake")));
    SdfAssetPath bake;
    ASSERT_TRUE(debris.GetMetadata(TfToken("mavoDebrisBakeFilePath"), &bake));
    EXPECT_EQ(bake.GetAssetPath(), "/bakes/leaves.bake");

    // The schema definitions come from the description's resources.
    const UsdPrimDefinition* fur =
        UsdSchemaRegistry::GetInstance().FindConcretePrimDefinition(TfToken("JentraMavoFurNode"));
    ASSERT_NE(fur, nullptr);
    const TfTokenVector& names = fur->GetPropertyNames();
    for (const char* property : {"strands:width", "mavoFur:groomFilePath", "mavoFur:furGeo"})
        EXPECT_NE(std::find(names.begin(), names.end(), TfToken(property)), names.end()) << property;
    EXPECT_EQ(UsdSchemaRegistry::GetSchemaKind(TfType::FindByName("jentra::MavoUsdClumpRegion")),
              UsdSchemaKind::MultipleApplyAPI);

    // None of this needed the library's code.
    EXPECT_FALSE(plugin->IsLoaded());
    EXPECT_FALSE(libraryInProcess());
}

TEST(UsdLibraryPlugin, TheGroomFormatLoadsTheLibraryAndOpensAGroomFile) {
    const PlugPluginPtr plugin = registerLibrary();
    ASSERT_TRUE(plugin);
    mavotest::TempDir dir;
    const std::string path = dir.file("groom.mv");
    ASSERT_NO_FATAL_FAILURE(writeGroom(path, 10, 6, {0x13, 0x12}));
    ASSERT_FALSE(plugin->IsLoaded());

    const SdfFileFormatConstPtr format = SdfFileFormat::FindByExtension(path);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->GetFormatId(), TfToken("mavoGroom"));
    EXPECT_EQ(format->GetTarget(), TfToken("usd"));
    EXPECT_TRUE(plugin->IsLoaded());
    EXPECT_TRUE(libraryInProcess());
    EXPECT_TRUE(SdfFileFormat::FindById(TfToken("mavoDebris")));
    EXPECT_TRUE(SdfFileFormat::FindById(TfToken("braidDebris")));

    // Every other strand is enabled: five curves of six vertices on the 2 x 1 surface.
    const UsdStageRefPtr stage = UsdStage::Open(path);
    ASSERT_TRUE(stage);
    const UsdGeomBasisCurves strands(stage->GetPrimAtPath(SdfPath("/mavo/strands")));
    ASSERT_TRUE(strands);
    VtArray<int> counts;
    VtArray<GfVec3f> points;
    ASSERT_TRUE(strands.GetCurveVertexCountsAttr().Get(&counts));
    ASSERT_TRUE(strands.GetPointsAttr().Get(&points));
    EXPECT_EQ(counts, VtArray<int>(5, 6));
    EXPECT_EQ(points.size(), 30u);
    VtArray<GfVec3f> surface;
    ASSERT_TRUE(stage->GetPrimAtPath(SdfPath("/mavo/furGeo")).GetAttribute(TfToken("points")).Get(&surface));
    EXPECT_EQ(surface.size(), 6u);
}

TEST(UsdLibraryPlugin, ThePrimAdaptersLoadTheLibrary) {
    const PlugPluginPtr plugin = registerLibrary();
    ASSERT_TRUE(plugin);
    UsdImagingAdapterRegistry& adapters = UsdImagingAdapterRegistry::GetInstance();
    for (const char* primType : {"JentraMavoFurNode", "OrvoTrelixCurves", "TrelixCurves"})
        EXPECT_TRUE(adapters.HasAdapter(TfToken(primType))) << primType;
    ASSERT_FALSE(plugin->IsLoaded()) << "knowing the prim types takes only the description";
    const UsdImagingPrimAdapterSharedPtr fur = adapters.ConstructAdapter(TfToken("JentraMavoFurNode"));
    ASSERT_TRUE(fur);
    EXPECT_TRUE(plugin->IsLoaded());
    EXPECT_TRUE(libraryInProcess());
    EXPECT_TRUE(TfType::Find(*fur).IsA(TfType::FindByName("MavoFurNodePrimAdapter")));
    EXPECT_TRUE(adapters.ConstructAdapter(TfToken("OrvoTrelixCurves")));
}

}  // namespace
