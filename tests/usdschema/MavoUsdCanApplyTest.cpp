// CanApply of the groom and braid API schemas: any valid prim takes a skinning schema or a braid
// deformer; a clump region needs an instance name that can name properties and cannot be taken for
// the schema's own property.
#include <schema/BraidDeformer.h>
#include <schema/LegacyBraidDeformer.h>
#include <schema/clumpRegion.h>
#include <schema/skinningCages.h>
#include <schema/skinningCurves.h>
#include <schema/skinningNode.h>
#include <schema/skinningSurfaces.h>

#include <string>

#include "SchemaTestSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
using jentra::MavoUsdClumpRegion;

namespace {

template <class S>
void expectSkinningCanApply(const UsdPrim &prim) {
    std::string whyNot;
    EXPECT_TRUE(S::CanApply(prim, &whyNot));
    EXPECT_EQ(whyNot, "") << "an acceptance leaves the reason as it was";
    EXPECT_TRUE(S::CanApply(prim)) << "the reason is optional";
    EXPECT_FALSE(S::CanApply(UsdPrim(), &whyNot));
    EXPECT_EQ(whyNot, "Invalid prim");
    EXPECT_FALSE(S::CanApply(UsdPrim()));
}

// The braid deformer and its legacy name answer as the skinning schemas do.
TEST(MavoUsdCanApplyTest, SkinningSchemasAndBraidDeformersTakeAnyValidPrim) {
    registerGroomSchemas();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdPrim curves = stage->DefinePrim(SdfPath("/Guides"), TfToken("BasisCurves"));
    const UsdPrim typeless = stage->DefinePrim(SdfPath("/Other"));
    for (const UsdPrim &prim : {curves, typeless}) {
        expectSkinningCanApply<jentra::MavoUsdSkinningNode>(prim);
        expectSkinningCanApply<jentra::MavoUsdSkinningCurves>(prim);
        expectSkinningCanApply<jentra::MavoUsdSkinningCages>(prim);
        expectSkinningCanApply<jentra::MavoUsdSkinningSurfaces>(prim);
        expectSkinningCanApply<jentra::trelix::usd::BraidDeformer>(prim);
        expectSkinningCanApply<jentra::trelix::usd::LegacyBraidDeformer>(prim);
    }
    // What they accept, Apply applies.
    EXPECT_TRUE(jentra::trelix::usd::BraidDeformer::Apply(curves));
    EXPECT_TRUE(jentra::trelix::usd::LegacyBraidDeformer::Apply(typeless));
}

TEST(MavoUsdCanApplyTest, ClumpRegionNamesMustBeAbleToNameItsProperty) {
    registerGroomSchemas();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdPrim fur = stage->DefinePrim(SdfPath("/Fur"), TfToken("JentraMavoFurNode"));
    struct Case {
        const char *name;
        bool accepted;
    };
    const Case cases[] = {{"hair", true},     {"a:b", true},        {"_x1", true},      {"", false},
                          {"clumpIDs", false}, {"a:clumpIDs", false}, {"two words", false}, {"1st", false},
                          {"a::b", false},    {":a", false}};
    for (const Case &c : cases) {
        std::string whyNot = "untouched";
        EXPECT_EQ(MavoUsdClumpRegion::CanApply(fur, TfToken(c.name), &whyNot), c.accepted) << "'" << c.name << "'";
        if (c.accepted) {
            EXPECT_EQ(whyNot, "untouched") << c.name;
            // What CanApply accepts, Apply applies.
            EXPECT_TRUE(MavoUsdClumpRegion::Apply(fur, TfToken(c.name))) << c.name;
        } else {
            EXPECT_NE(whyNot, "untouched") << c.name;
            EXPECT_FALSE(whyNot.empty()) << c.name;
        }
    }
    std::string whyNot;
    EXPECT_FALSE(MavoUsdClumpRegion::CanApply(UsdPrim(), TfToken("hair"), &whyNot));
    EXPECT_EQ(whyNot, "Invalid prim");
}

}  // namespace
