// Merging a staged result onto a target layer: what only one side has, and what both have.
#include <gtest/gtest.h>
#include <pxr/usd/sdf/attributeSpec.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/schema.h>
#include <utils/MavoUtils.h>

#include <string>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

SdfLayerRefPtr layerFrom(const std::string& body) {
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous("merge.usda");
    EXPECT_TRUE(layer->ImportFromString("#usda 1.0\n" + body)) << body;
    return layer;
}

VtValue defaultAt(const SdfLayerRefPtr& layer, const char* path) {
    return layer->GetField(SdfPath(path), SdfFieldKeys->Default);
}

TfTokenVector childrenOf(const SdfLayerRefPtr& layer, const char* path) {
    return layer->GetFieldAs<TfTokenVector>(SdfPath(path), SdfChildrenKeys->PrimChildren);
}

const char* const kTarget = R"(
def Xform "World" (
    doc = "kept"
)
{
    float a = 1
    float onlyTarget = 7
    def Xform "Old"
    {
        int n = 3
    }
    def Mesh "Untouched"
    {
        int[] faceVertexCounts = [4]
    }
}
)";

const char* const kStaged = R"(
over "World"
{
    float a = 2
    float added = 5
    def BasisCurves "New"
    {
        int[] curveVertexCounts = [4, 4]
    }
}
)";

TEST(MavoLayerMergeTest, StagedSpecsJoinTheTargetAndTheTargetsOwnSpecsStay) {
    SdfLayerRefPtr target = layerFrom(kTarget), staged = layerFrom(kStaged);
    MavoUtils::MergePrimSpecsOntoLayer(staged, target);

    // Both: the staged default wins, a field only the target authors stays.
    EXPECT_EQ(defaultAt(target, "/World.a"), VtValue(2.0f));
    EXPECT_EQ(target->GetFieldAs<std::string>(SdfPath("/World"), SdfFieldKeys->Documentation), "kept");
    // The over is weaker than nothing here: the target's def and type stay.
    EXPECT_EQ(target->GetFieldAs<SdfSpecifier>(SdfPath("/World"), SdfFieldKeys->Specifier), SdfSpecifierDef);
    EXPECT_EQ(target->GetFieldAs<TfToken>(SdfPath("/World"), SdfFieldKeys->TypeName), TfToken("Xform"));
    // Only the staged layer: created.
    EXPECT_EQ(defaultAt(target, "/World.added"), VtValue(5.0f));
    EXPECT_EQ(defaultAt(target, "/World/New.curveVertexCounts"), VtValue(VtArray<int>{4, 4}));
    EXPECT_EQ(target->GetFieldAs<TfToken>(SdfPath("/World/New"), SdfFieldKeys->TypeName), TfToken("BasisCurves"));
    // Only the target: untouched, in place among the children.
    EXPECT_EQ(defaultAt(target, "/World.onlyTarget"), VtValue(7.0f));
    EXPECT_EQ(defaultAt(target, "/World/Old.n"), VtValue(3));
    EXPECT_EQ(defaultAt(target, "/World/Untouched.faceVertexCounts"), VtValue(VtArray<int>{4}));
    EXPECT_EQ(childrenOf(target, "/World"), (TfTokenVector{TfToken("Old"), TfToken("Untouched"), TfToken("New")}));
    const TfTokenVector props =
        target->GetFieldAs<TfTokenVector>(SdfPath("/World"), SdfChildrenKeys->PropertyChildren);
    EXPECT_EQ(props, (TfTokenVector{TfToken("a"), TfToken("onlyTarget"), TfToken("added")}));
}

TEST(MavoLayerMergeTest, ListEditedFieldsComposeAndTargetsComeAlong) {
    SdfLayerRefPtr target = layerFrom(R"(
def "Fur" (
    prepend apiSchemas = ["A"]
)
{
    rel geo = </Mesh>
}
def "Mesh"
{
}
)");
    SdfLayerRefPtr staged = layerFrom(R"(
over "Fur" (
    prepend apiSchemas = ["B"]
)
{
    rel skin = </Skin>
}
)");
    MavoUtils::MergePrimSpecsOntoLayer(staged, target);
    const SdfTokenListOp schemas =
        target->GetFieldAs<SdfTokenListOp>(SdfPath("/Fur"), TfToken("apiSchemas"));
    TfTokenVector applied;
    schemas.ApplyOperations(&applied);
    EXPECT_EQ(applied, (TfTokenVector{TfToken("B"), TfToken("A")}));
    const SdfPathListOp targets =
        target->GetFieldAs<SdfPathListOp>(SdfPath("/Fur.skin"), SdfFieldKeys->TargetPaths);
    SdfPathVector skin;
    targets.ApplyOperations(&skin);
    EXPECT_EQ(skin, (SdfPathVector{SdfPath("/Skin")}));
    const SdfPathListOp geo = target->GetFieldAs<SdfPathListOp>(SdfPath("/Fur.geo"), SdfFieldKeys->TargetPaths);
    SdfPathVector g;
    geo.ApplyOperations(&g);
    EXPECT_EQ(g, (SdfPathVector{SdfPath("/Mesh")}));
    EXPECT_TRUE(target->HasSpec(SdfPath("/Mesh")));
}

TEST(MavoLayerMergeTest, MergingIntoAnEmptyLayerCopiesEverySpec) {
    SdfLayerRefPtr staged = layerFrom(kTarget), target = SdfLayer::CreateAnonymous("empty.usda");
    MavoUtils::MergePrimSpecsOntoLayer(staged, target);
    std::string a, b;
    staged->ExportToString(&a);
    target->ExportToString(&b);
    EXPECT_EQ(a, b);
}

}  // namespace
