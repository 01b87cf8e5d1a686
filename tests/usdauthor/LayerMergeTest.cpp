// Merging a staged result onto a target layer: what only one side has, and what both have.
#include <gtest/gtest.h>
#include <pxr/usd/sdf/attributeSpec.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/schema.h>
#include <commands/MavoCmdFrame.h>
#include <pxr/usd/usd/editTarget.h>
#include <pxr/usd/usd/stage.h>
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

// kTarget's opinions inside the variant a of /World's set "look", with a sampled attribute.
const char* const kTargetInVariant = R"(
def Xform "World" (
    variants = {
        string look = "a"
    }
    prepend variantSets = "look"
)
{
    float a = 9
    variantSet "look" = {
        "a" (
            doc = "kept"
        ) {
            float a = 1
            float onlyTarget = 7
            float sampled.timeSamples = {
                1: 1,
            }
            def Xform "Old"
            {
                int n = 3
            }
        }
    }
}
)";

TEST(MavoLayerMergeTest, ThroughAVariantsEditTargetTheSpecsMergeInsideTheVariant) {
    SdfLayerRefPtr target = layerFrom(kTargetInVariant);
    UsdStageRefPtr targetStage = UsdStage::Open(target);
    targetStage->SetEditTarget(UsdEditTarget::ForLocalDirectVariant(target, SdfPath("/World{look=a}")));
    UsdStageRefPtr work = UsdStage::CreateInMemory();
    std::string staged = kStaged;
    staged.insert(staged.find("float a = 2"), "float sampled = 4\n    ");
    ASSERT_TRUE(work->GetRootLayer()->ImportFromString("#usda 1.0\n" + staged));
    MavoUsdCmdFrame::MergeStaged({targetStage, work, true});

    // Inside the variant: the staged opinions win, the variant's own stay, its metadata too.
    EXPECT_EQ(defaultAt(target, "/World{look=a}.a"), VtValue(2.0f));
    EXPECT_EQ(defaultAt(target, "/World{look=a}.onlyTarget"), VtValue(7.0f));
    EXPECT_EQ(defaultAt(target, "/World{look=a}.added"), VtValue(5.0f));
    EXPECT_EQ(defaultAt(target, "/World{look=a}Old.n"), VtValue(3));
    EXPECT_EQ(defaultAt(target, "/World{look=a}New.curveVertexCounts"), VtValue(VtArray<int>{4, 4}));
    EXPECT_EQ(target->GetFieldAs<TfToken>(SdfPath("/World{look=a}New"), SdfFieldKeys->TypeName),
              TfToken("BasisCurves"));
    EXPECT_EQ(target->GetFieldAs<std::string>(SdfPath("/World{look=a}"), SdfFieldKeys->Documentation), "kept");
    EXPECT_EQ(childrenOf(target, "/World{look=a}"), (TfTokenVector{TfToken("Old"), TfToken("New")}));
    // The written default replaces the variant's samples, which would outweigh it.
    EXPECT_EQ(defaultAt(target, "/World{look=a}.sampled"), VtValue(4.0f));
    EXPECT_FALSE(target->HasField(SdfPath("/World{look=a}.sampled"), SdfFieldKeys->TimeSamples));
    // Outside the variant nothing is written.
    EXPECT_EQ(defaultAt(target, "/World.a"), VtValue(9.0f));
    for (const char* p : {"/World/New", "/World.added", "/World.sampled", "/World/Old"})
        EXPECT_FALSE(target->HasSpec(SdfPath(p))) << p;
    EXPECT_EQ(targetStage->GetPrimAtPath(SdfPath("/World/New")).GetTypeName(), TfToken("BasisCurves"));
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
