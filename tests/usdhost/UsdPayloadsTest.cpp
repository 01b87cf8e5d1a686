// Payload list editing through UsdPrim::GetPayloads(): placement in the list op at the edit
// target, removal, explicit lists, clearing, and the edits written to usda and read back.
#include <mavotest/TempDir.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>
#include <usdsim/DiagnosticCapture.h>

// Edits a prim's payload list through UsdPayloads and reads the result straight from the root
// layer with payloadOp, so the checks concern what was authored rather than what the payloads
// bring in. The assets named need not exist for that. Two tests work on in-memory stages and move
// from single additions to removal, explicit lists and a change of edit target. The last one saves
// the edits, drops the stage and opens the file again.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

SdfPayloadListOp payloadOp(const UsdStageRefPtr &stage, const SdfPath &path) {
    // A missing field yields an empty list op, so callers cannot tell it from an authored empty
    // one; where that matters the tests ask HasField.
    return stage->GetRootLayer()->GetFieldAs<SdfPayloadListOp>(path, SdfFieldKeys->Payload);
}

// Each row starts from prepended [a] and appended [b], adds c at one position, and names the
// lists worked out by hand.
TEST(UsdPayloadsTest, AddPayloadPlacesThePayloadAsThePositionSays) {
    // The payload c has an empty asset path, which makes it internal, and a layer offset of 2 with
    // scale 0.5. Comparing whole payloads therefore checks that the offset is stored as well.
    const SdfPayload a("a.usda"), b("b.usda", SdfPath("/B")), c("", SdfPath("/C"), SdfLayerOffset(2, 0.5));
    struct Row {
        UsdListPosition position;
        SdfPayloadVector prepended, appended;
    };
    const Row rows[] = {
        {UsdListPositionFrontOfPrependList, {c, a}, {b}},
        {UsdListPositionBackOfPrependList, {a, c}, {b}},
        {UsdListPositionFrontOfAppendList, {a}, {c, b}},
        {UsdListPositionBackOfAppendList, {a}, {b, c}},
    };
    for (const Row &r : rows) {
        // Each row needs a new stage, otherwise the lists of the row before would still be there.
        UsdStageRefPtr stage = UsdStage::CreateInMemory();
        UsdPrim prim = stage->DefinePrim(SdfPath("/Groom"));
        UsdPayloads payloads = prim.GetPayloads();
        ASSERT_TRUE(static_cast<bool>(payloads));
        EXPECT_FALSE(prim.HasAuthoredPayloads());
        // With no position given, the payload goes to the prepended list, where all four rows
        // expect a.
        ASSERT_TRUE(payloads.AddPayload(a.GetAssetPath()));
        ASSERT_TRUE(payloads.AddPayload(b.GetAssetPath(), b.GetPrimPath(), SdfLayerOffset(), UsdListPositionBackOfAppendList));
        ASSERT_TRUE(payloads.AddInternalPayload(c.GetPrimPath(), c.GetLayerOffset(), r.position));
        const SdfPayloadListOp op = payloadOp(stage, prim.GetPath());
        EXPECT_EQ(op.GetPrependedItems(), r.prepended) << r.position;
        EXPECT_EQ(op.GetAppendedItems(), r.appended) << r.position;
        EXPECT_TRUE(prim.HasAuthoredPayloads());
    }
}

TEST(UsdPayloadsTest, RemoveSetAndClearEditTheEditTargetsOpinion) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    UsdPrim prim = stage->DefinePrim(SdfPath("/Groom"));
    UsdPayloads payloads = prim.GetPayloads();
    const SdfPayload fur("fur.usda"), braids("braids.usda");
    ASSERT_TRUE(payloads.AddPayload(fur));
    ASSERT_TRUE(payloads.RemovePayload(fur));
    SdfPayloadListOp op = payloadOp(stage, prim.GetPath());
    EXPECT_TRUE(op.GetPrependedItems().empty());
    // A removal in a list that is not explicit does more than drop the item: it records a deletion
    // that also acts on weaker layers.
    EXPECT_EQ(op.GetDeletedItems(), SdfPayloadVector{fur}) << "a weaker layer's fur is deleted too";
    ASSERT_TRUE(payloads.AddPayload(fur));
    EXPECT_TRUE(payloadOp(stage, prim.GetPath()).GetDeletedItems().empty()) << "adding undoes the deletion";

    ASSERT_TRUE(payloads.SetPayloads({braids, fur}));
    op = payloadOp(stage, prim.GetPath());
    // An explicit list replaces the prepended, appended and deleted ones. Later edits then work
    // inside it: removing braids records no deletion, and adding it at the front turns [fur] into
    // [braids, fur].
    EXPECT_TRUE(op.IsExplicit());
    EXPECT_EQ(op.GetExplicitItems(), (SdfPayloadVector{braids, fur}));
    ASSERT_TRUE(payloads.RemovePayload(braids));
    EXPECT_EQ(payloadOp(stage, prim.GetPath()).GetExplicitItems(), SdfPayloadVector{fur}) << "still explicit";
    ASSERT_TRUE(payloads.AddPayload(braids, UsdListPositionFrontOfPrependList));
    EXPECT_EQ(payloadOp(stage, prim.GetPath()).GetExplicitItems(), (SdfPayloadVector{braids, fur}));

    ASSERT_TRUE(payloads.ClearPayloads());
    // Clearing erases the field itself. An empty explicit list would still be an opinion and would
    // hide weaker layers.
    EXPECT_FALSE(stage->GetRootLayer()->HasField(prim.GetPath(), SdfFieldKeys->Payload));
    EXPECT_FALSE(prim.HasAuthoredPayloads());

    // Edits go to the edit target only, creating an over there.
    stage->SetEditTarget(UsdEditTarget(stage->GetSessionLayer()));
    // The payloads object was made before the switch, yet it writes to the edit target in force at
    // the time of the call.
    ASSERT_TRUE(payloads.AddPayload(fur));
    EXPECT_EQ(stage->GetSessionLayer()->GetFieldAs<SdfSpecifier>(prim.GetPath(), SdfFieldKeys->Specifier),
              SdfSpecifierOver);
    EXPECT_FALSE(stage->GetRootLayer()->HasField(prim.GetPath(), SdfFieldKeys->Payload));
    // The answer takes in all layers of the stage, so the session layer's opinion counts although
    // the root layer has none.
    EXPECT_TRUE(prim.HasAuthoredPayloads());

    // The calls below are meant to raise errors. The mark shows that they did, and clearing it
    // stops them from being reported when it goes out of scope.
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    // A default-constructed payload names neither an asset nor a prim, and it is refused both
    // alone and inside a list. An invalid prim likewise gives a failed edit.
    EXPECT_FALSE(payloads.AddPayload(SdfPayload()));
    EXPECT_FALSE(payloads.SetPayloads({SdfPayload()}));
    EXPECT_FALSE(UsdPrim().GetPayloads().AddPayload(fur));
    EXPECT_FALSE(mark.IsClean());
    mark.Clear();
}

TEST(UsdPayloadsTest, PayloadEditsRoundTripThroughUsda) {
    mavotest::TempDir dir;
    const std::string file = dir.file("payloads.usda");
    const SdfPayload fur("./fur.usda", SdfPath("/Fur"), SdfLayerOffset(10, 2));
    {
        // The inner scope releases the stage and its layer before the file is opened again, so the
        // checks read the saved text and not the layer still in memory.
        UsdStageRefPtr stage = UsdStage::CreateNew(file);
        UsdPayloads payloads = stage->DefinePrim(SdfPath("/Groom")).GetPayloads();
        ASSERT_TRUE(payloads.AddPayload(fur));
        ASSERT_TRUE(payloads.AddPayload("braids.usda", SdfLayerOffset(), UsdListPositionBackOfAppendList));
        // Nothing was added under this name, so the removal leaves just a deletion, which gives
        // the third list something to write.
        ASSERT_TRUE(payloads.RemovePayload(SdfPayload("old.usda")));
        stage->Save();
    }
    UsdStageRefPtr stage = UsdStage::Open(file);
    ASSERT_TRUE(stage);
    const SdfPayloadListOp op = payloadOp(stage, SdfPath("/Groom"));
    // Equality here covers the asset path with its leading "./", the prim path, and the offset 10
    // with scale 2.
    EXPECT_EQ(op.GetPrependedItems(), SdfPayloadVector{fur});
    EXPECT_EQ(op.GetAppendedItems(), SdfPayloadVector{SdfPayload("braids.usda")});
    EXPECT_EQ(op.GetDeletedItems(), SdfPayloadVector{SdfPayload("old.usda")});
}

}  // namespace
