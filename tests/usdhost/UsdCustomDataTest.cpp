// Custom data on prims and attributes: dictionaries composed over the layer stack key by key,
// nested key paths, edits at the edit target, and custom data written to usda and read back.
#include <mavotest/TempDir.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/vt/dictionary.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>
#include <usdsim/DiagnosticCapture.h>

// Authors custom data on prims and attributes, then reads it both composed through the stage and
// raw from single layers. The first test puts values in the root layer and stronger ones in the
// session layer, and removes them step by step to see what shows through. The second saves nested
// values to a file and reads them back. Edits go to the current edit target, so the order of the
// target switches matters.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

TEST(UsdCustomDataTest, LayersComposeKeyByKeyWithNestedDictionariesMerged) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdPrim prim = stage->DefinePrim(SdfPath("/Fur"));
    EXPECT_FALSE(prim.HasCustomData());
    prim.SetCustomData(VtDictionary{{"a", VtValue(2)}, {"b", VtValue(3)},
                                    {"n", VtValue(VtDictionary{{"y", VtValue(2)}, {"x", VtValue(9)}})}});
    stage->SetEditTarget(UsdEditTarget(stage->GetSessionLayer()));
    // The prim was defined in the root layer. This gives the session layer a spec of its own at
    // the same path to hold the data.
    SdfJustCreatePrimInLayer(stage->GetSessionLayer(), prim.GetPath());
    prim.SetCustomData(VtDictionary{{"a", VtValue(1)}, {"n", VtValue(VtDictionary{{"x", VtValue(1)}})}});

    // The session layer gives a = 1 and n:x = 1, while b = 3 and n:y = 2 come from the root layer.
    // The nested dictionary is merged, not replaced whole, or y would be lost.
    const VtDictionary expected{{"a", VtValue(1)}, {"b", VtValue(3)},
                                {"n", VtValue(VtDictionary{{"x", VtValue(1)}, {"y", VtValue(2)}})}};
    EXPECT_EQ(prim.GetCustomData(), expected);
    EXPECT_EQ(prim.GetCustomDataByKey(TfToken("n:y")), VtValue(2)) << "from the weaker layer";
    EXPECT_EQ(prim.GetCustomDataByKey(TfToken("n:x")), VtValue(1)) << "the stronger layer wins";
    EXPECT_TRUE(prim.GetCustomDataByKey(TfToken("n:q")).IsEmpty());
    EXPECT_TRUE(prim.HasCustomDataKey(TfToken("b")));
    EXPECT_FALSE(prim.HasCustomDataKey(TfToken("c")));

    // Edits touch only the edit target (the session layer now).
    prim.SetCustomDataByKey(TfToken("n:z"), VtValue(std::string("deep")));
    // The layer is read directly, without composition. The nested y is missing here because
    // setting n:z must not copy the root layer's values into the session layer.
    EXPECT_EQ(stage->GetSessionLayer()->GetFieldAs<VtDictionary>(prim.GetPath(), SdfFieldKeys->CustomData),
              (VtDictionary{{"a", VtValue(1)},
                            {"n", VtValue(VtDictionary{{"x", VtValue(1)}, {"z", VtValue(std::string("deep"))}})}}));
    prim.ClearCustomDataByKey(TfToken("n:x"));
    EXPECT_EQ(prim.GetCustomDataByKey(TfToken("n:x")), VtValue(9)) << "the root layer's shows through";
    prim.ClearCustomData();
    EXPECT_FALSE(stage->GetSessionLayer()->HasField(prim.GetPath(), SdfFieldKeys->CustomData));
    EXPECT_EQ(prim.GetCustomDataByKey(TfToken("a")), VtValue(2));
    // The session layer's data is gone by now, so removing the root layer's three keys one at a
    // time leaves nothing authored in either layer.
    stage->SetEditTarget(UsdEditTarget(stage->GetRootLayer()));
    prim.ClearCustomDataByKey(TfToken("a"));
    prim.ClearCustomDataByKey(TfToken("b"));
    prim.ClearCustomDataByKey(TfToken("n"));
    EXPECT_FALSE(prim.HasAuthoredCustomData());
    EXPECT_FALSE(stage->GetRootLayer()->HasField(prim.GetPath(), SdfFieldKeys->CustomData))
        << "an emptied dictionary leaves no field";

    // The mark has to be open before the call with the empty key, so that it holds the error this
    // raises.
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    prim.SetCustomDataByKey(TfToken(), VtValue(1));
    EXPECT_FALSE(mark.IsClean());
    mark.Clear();
}

TEST(UsdCustomDataTest, AttributeCustomDataRoundTripsThroughUsda) {
    mavotest::TempDir dir;
    const std::string file = dir.file("customdata.usda");
    {
        UsdStageRefPtr stage = UsdStage::CreateNew(file);
        const UsdPrim prim = stage->DefinePrim(SdfPath("/Fur"));
        const UsdAttribute width = prim.CreateAttribute(TfToken("width"), SdfValueTypeNames->Float);
        // The colon in the key makes a nested dictionary: both calls write into one dictionary
        // named units, with the entries length and scale.
        width.SetCustomDataByKey(TfToken("units:length"), VtValue(TfToken("cm")));
        width.SetCustomDataByKey(TfToken("units:scale"), VtValue(0.5));
        prim.SetCustomDataByKey(TfToken("version"), VtValue(3));
        stage->Save();
    }
    UsdStageRefPtr stage = UsdStage::Open(file);
    ASSERT_TRUE(stage);
    const UsdPrim prim = stage->GetPrimAtPath(SdfPath("/Fur"));
    EXPECT_EQ(prim.GetCustomDataByKey(TfToken("version")), VtValue(3));
    // The token and the double must return with their types intact, since a VtValue holding a
    // string would not equal one holding a token.
    EXPECT_EQ(prim.GetAttribute(TfToken("width")).GetCustomData(),
              (VtDictionary{{"units", VtValue(VtDictionary{{"length", VtValue(TfToken("cm"))}, {"scale", VtValue(0.5)}})}}));
}

}  // namespace
