// The test render delegates: their run-time type names hold "HdDravik", "HdSorvane" or neither
// (what the system's adapters read to tell them apart), and they answer what they were made with,
// also through the render index that hands them out.
#include <pxr/imaging/hd/renderIndex.h>

#include <gtest/gtest.h>

#include <usdsim/TestRenderDelegates.h>

#include <memory>
#include <string>
#include <typeinfo>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

std::string dynamicName(const HdRenderDelegate &d) { return typeid(d).name(); }

TEST(UsdTestRenderDelegatesTest, TypeNamesTellTheKindsApartAndTheSettingsComeBack) {
    usdsim::HdDravikRenderDelegate dravik;
    usdsim::HdSorvaneRenderDelegate sorvane;
    usdsim::HdPlainTestRenderDelegate plain({TfToken("custom"), {TfToken("mdl"), TfToken("OSL")}, true});
    struct Row {
        const HdRenderDelegate *delegate;
        bool hasDravik, hasSorvane;
        const char *selector;
    } rows[] = {{&dravik, true, false, "dravik"}, {&sorvane, false, true, "ri"}, {&plain, false, false, "custom"}};
    for (const Row &r : rows) {
        const std::string name = dynamicName(*r.delegate);
        EXPECT_EQ(name.find("HdDravik") != std::string::npos, r.hasDravik) << name;
        EXPECT_EQ(name.find("HdSorvane") != std::string::npos, r.hasSorvane) << name;
        std::unique_ptr<HdRenderIndex> index(HdRenderIndex::New(const_cast<HdRenderDelegate *>(r.delegate), {}));
        ASSERT_TRUE(index);
        EXPECT_EQ(index->GetRenderDelegate(), r.delegate);
        EXPECT_EQ(index->GetRenderDelegate()->GetMaterialNetworkSelector(), TfToken(r.selector));
        EXPECT_EQ(index->GetRenderDelegate()->GetMaterialRenderContexts(), TfTokenVector{TfToken(r.selector)});
    }
    EXPECT_EQ(plain.GetShaderSourceTypes(), (TfTokenVector{TfToken("mdl"), TfToken("OSL")}));
    EXPECT_TRUE(plain.IsPrimvarFilteringNeeded());
    EXPECT_TRUE(dravik.IsPrimvarFilteringNeeded());
    EXPECT_EQ(sorvane.GetShaderSourceTypes(), TfTokenVector{TfToken("OSL")});
}

}  // namespace
