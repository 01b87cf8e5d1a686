// USD finds the groom's API schemas only through the plug-in description: without the clump
// region's alias nothing applies it or finds its instances; without a schema kind a skinning
// schema cannot be applied.
#include <mavotest/TempDir.h>
#include <pxr/base/plug/registry.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <schema/clumpRegion.h>
#include <schema/furNode.h>
#include <schema/skinningCurves.h>
#include <schema/skinningNode.h>
#include <usdsim/DiagnosticCapture.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

std::string readFile(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(GroomPlugInfoTest, RemovingTheAliasOrSchemaKindMakesApplyAndInstanceLookupsFail) {
    const std::string res = std::string(MAVO_SCHEMA_RESOURCES) + "/";
    std::string info = readFile(res + "plugInfo.json");
    const std::string alias = "\"alias\": {\n                            \"UsdSchemaBase\": \"JentraMavoClumpRegionAPI\"\n                        }";
    const std::string kind = "\"schemaKind\": \"singleApplyAPI\",\n                        \"alias\": {\n                            \"UsdSchemaBase\": \"JentraMavoSkinningCurvesAPI\"";
    ASSERT_NE(info.find(alias), std::string::npos) << info;
    ASSERT_NE(info.find(kind), std::string::npos) << info;
    info = TfStringReplace(info, ",\n                        " + alias, "");
    info = TfStringReplace(info, kind, "\"alias\": {\n                            \"UsdSchemaBase\": \"JentraMavoSkinningCurvesAPI\"");
    // Laid out as the build lays out the real one: the description's root is the folder above it.
    mavotest::TempDir dir;
    std::filesystem::create_directory(dir.file("resources"));
    mavotest::writeFile(dir.file("resources/plugInfo.json"), info);
    mavotest::writeFile(dir.file("resources/generatedSchema.usda"), readFile(res + "generatedSchema.usda"));
    ASSERT_EQ(PlugRegistry::GetInstance().RegisterPlugins(dir.file("resources")).size(), 1u);

    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdPrim fur = jentra::MavoUsdFurNode::Define(stage, SdfPath("/Fur")).GetPrim();
    ASSERT_TRUE(fur) << "typed schemas keep the alias their type registration adds";
    const UsdPrim guides = UsdGeomBasisCurves::Define(stage, SdfPath("/Guides")).GetPrim();
    TfErrorMark mark;
    {
        usdsim::DiagnosticCapture quiet;
        EXPECT_FALSE(jentra::MavoUsdClumpRegion::Apply(fur, TfToken("default")));
        EXPECT_FALSE(jentra::MavoUsdSkinningCurves::Apply(guides));
    }
    EXPECT_FALSE(mark.IsClean()) << "the prim's apply operation says why";
    mark.Clear();
    // Even entries authored by hand are not recognised as instances without the alias.
    stage->GetRootLayer()->SetField(fur.GetPath(), TfToken("apiSchemas"),
                                    VtValue(SdfTokenListOp::CreateExplicit({TfToken("JentraMavoClumpRegionAPI:default")})));
    EXPECT_TRUE(jentra::MavoUsdClumpRegion::GetSchemaInstances(fur).empty());
    EXPECT_TRUE(fur.GetAppliedSchemas().empty());
    // The skinning node schema, left whole, still applies.
    EXPECT_TRUE(jentra::MavoUsdSkinningNode::Apply(guides));
}

}  // namespace
