// What the braid half of the library registers when it loads, found through USD's own registries:
// the script module with its predecessors and the schema types under their class and prim type
// names (the debris file format and the bake callbacks have tests of their own).
#include <gtest/gtest.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/base/tf/scriptModuleLoader.h>
#include <pxr/base/tf/type.h>
#include <pxr/usd/usd/schemaBase.h>
#include <schema/BraidCurves.h>
#include <schema/LegacyBraidCurves.h>

#include <algorithm>

#include "BraidQueryTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
namespace tu = jentra::trelix::usd;

namespace {

TEST(BraidRegistrationTest, TheScriptModulesComeAfterEveryModuleTheyNeed) {
    TfRegistryManager::GetInstance().SubscribeTo<TfScriptModuleLoader>();
    const std::vector<std::string> names = TfScriptModuleLoader::GetInstance().GetModuleNames();
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name); };
    for (const char* module : {"MavoUsd", "TrelixUsd"}) {
        ASSERT_NE(at(module), names.end()) << module;
        for (const char* before : {"pxr.Sdf", "pxr.Tf", "pxr.Usd", "pxr.UsdGeom", "pxr.UsdShade", "pxr.Vt"}) {
            ASSERT_NE(at(before), names.end()) << before;
            EXPECT_LT(at(before), at(module)) << before << " before " << module;
        }
    }
}

TEST(BraidRegistrationTest, SchemaTypesAreFoundByClassAndPrimTypeName) {
    registerGroomSchemas();
    const TfType curves = TfType::Find<tu::BraidCurves>();
    ASSERT_FALSE(curves.IsUnknown());
    EXPECT_EQ(TfType::FindDerivedByName<UsdSchemaBase>("OrvoTrelixCurves"), curves);
    EXPECT_EQ(TfType::FindDerivedByName<UsdSchemaBase>("TrelixCurves"), TfType::Find<tu::LegacyBraidCurves>());
    EXPECT_TRUE(TfType::Find<tu::LegacyBraidCurves>().IsA(curves));
}

}  // namespace
