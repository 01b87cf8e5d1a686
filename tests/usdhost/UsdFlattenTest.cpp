// Layer stacks of a root and a session layer with their sublayers (PcpCache::ComputeLayerStack,
// with the composition errors), UsdFlattenLayerStack composing them into one layer, and a stage
// flattened whole (UsdStage::Flatten and Export).
#include <mavotest/Process.h>
#include <mavotest/TempDir.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/base/vt/dictionary.h>
#include <pxr/usd/pcp/cache.h>
#include <pxr/usd/pcp/errors.h>
#include <pxr/usd/pcp/layerStack.h>
#include <pxr/usd/sdf/attributeSpec.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/sdf/payload.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/flattenUtils.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <usdsim/DiagnosticCapture.h>
#include <usdsim/TestValues.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

PXR_NAMESPACE_USING_DIRECTIVE
using usdsim::Tokens;

namespace {

PcpLayerStackRefPtr StackOf(const SdfLayerRefPtr &root, const SdfLayerRefPtr &session, PcpErrorVector *errors) {
    PcpCache cache(PcpLayerStackIdentifier(root, session), std::string(), true);
    return cache.ComputeLayerStack(PcpLayerStackIdentifier(root, session), errors);
}

SdfLayerRefPtr Flatten(const SdfLayerRefPtr &root, const SdfLayerRefPtr &session) {
    PcpErrorVector errors;
    SdfLayerRefPtr flat = UsdFlattenLayerStack(StackOf(root, session, &errors));
    EXPECT_TRUE(errors.empty());
    return flat;
}

SdfTokenListOp Op(SdfListOpType type, const TfTokenVector &items) {
    SdfTokenListOp op;
    if (type == SdfListOpTypeExplicit)
        return SdfTokenListOp::CreateExplicit(items);
    op.SetItems(items, type);
    return op;
}

// Each row: the root layer's op, the session layer's op over it, and the list the flattened op
// gives, following the list-op rules of USD's SdfListOp documentation.
TEST(UsdFlattenTest, ListEditedFieldsComposeInEveryForm) {
    struct Row {
        SdfListOpType weakType;
        TfTokenVector weak;
        SdfListOpType strongType;
        TfTokenVector strong;
        TfTokenVector applied;
        bool explicitResult;
    };
    const Row rows[] = {
        {SdfListOpTypeExplicit, Tokens({"a", "b"}), SdfListOpTypePrepended, Tokens({"c"}), Tokens({"c", "a", "b"}), true},
        {SdfListOpTypeExplicit, Tokens({"a", "b", "c"}), SdfListOpTypeDeleted, Tokens({"b"}), Tokens({"a", "c"}), true},
        {SdfListOpTypeExplicit, Tokens({"a"}), SdfListOpTypeAppended, Tokens({"a", "z"}), Tokens({"a", "z"}), true},
        {SdfListOpTypeExplicit, Tokens({"a", "b"}), SdfListOpTypeAdded, Tokens({"b", "c"}), Tokens({"a", "b", "c"}), true},
        {SdfListOpTypePrepended, Tokens({"a"}), SdfListOpTypeAppended, Tokens({"b"}), Tokens({"a", "b"}), false},
        {SdfListOpTypeAppended, Tokens({"a", "b"}), SdfListOpTypePrepended, Tokens({"b"}), Tokens({"b", "a"}), false},
        {SdfListOpTypePrepended, Tokens({"a", "b"}), SdfListOpTypeDeleted, Tokens({"a"}), Tokens({"b"}), false},
        {SdfListOpTypeDeleted, Tokens({"a"}), SdfListOpTypePrepended, Tokens({"a"}), Tokens({"a"}), false},
        {SdfListOpTypeAppended, Tokens({"a"}), SdfListOpTypeExplicit, Tokens({"x", "y"}), Tokens({"x", "y"}), true},
        {SdfListOpTypeExplicit, Tokens({"a", "b", "c"}), SdfListOpTypeOrdered, Tokens({"c", "a"}), TfTokenVector(), true},
        // Added items meet a prepend: no single op says both, so the result is their explicit list.
        {SdfListOpTypeAdded, Tokens({"a"}), SdfListOpTypePrepended, Tokens({"b"}), Tokens({"b", "a"}), true},
    };
    for (const Row &r : rows) {
        const SdfTokenListOp weak = Op(r.weakType, r.weak), strong = Op(r.strongType, r.strong);
        std::ostringstream trace;
        trace << strong << " over " << weak;
        SCOPED_TRACE(trace.str());
        SdfLayerRefPtr root = SdfLayer::CreateAnonymous("root.usda");
        SdfLayerRefPtr session = SdfLayer::CreateAnonymous("session.usda");
        SdfJustCreatePrimInLayer(root, SdfPath("/P"));
        SdfJustCreatePrimInLayer(session, SdfPath("/P"));
        root->SetField(SdfPath("/P"), TfToken("apiSchemas"), weak);
        session->SetField(SdfPath("/P"), TfToken("apiSchemas"), strong);
        SdfJustCreatePrimAttributeInLayer(root, SdfPath("/P.x"), SdfValueTypeNames->Float);
        root->SetField(SdfPath("/P.x"), SdfFieldKeys->ConnectionPaths, SdfPathListOp::CreateExplicit({SdfPath("/Q.y")}));

        SdfLayerRefPtr flat = Flatten(root, session);
        const SdfTokenListOp got = flat->GetFieldAs<SdfTokenListOp>(SdfPath("/P"), TfToken("apiSchemas"));
        // Applying the flattened op equals applying the weaker op and then the stronger one.
        TfTokenVector expected = weak.GetAppliedItems();
        strong.ApplyOperations(&expected);
        EXPECT_EQ(got.GetAppliedItems(), expected);
        if (r.strongType != SdfListOpTypeOrdered) {
            EXPECT_EQ(got.GetAppliedItems(), r.applied);
        }
        EXPECT_EQ(got.IsExplicit(), r.explicitResult) << got;
        EXPECT_EQ(flat->GetField(SdfPath("/P.x"), SdfFieldKeys->ConnectionPaths),
                  VtValue(SdfPathListOp::CreateExplicit({SdfPath("/Q.y")})))
            << "an opinion of one layer passes through";
    }
}

TEST(UsdFlattenTest, ChildrenMergeAndStrongerValuesWin) {
    mavotest::TempDir dir;
    SdfLayerRefPtr root = SdfLayer::CreateNew(dir.file("root.usda"));
    SdfLayerRefPtr session = SdfLayer::CreateNew(dir.file("session.usda"));
    ASSERT_TRUE(root && session);
    for (const char *p : {"/World/A", "/World/B"})
        SdfJustCreatePrimInLayer(root, SdfPath(p));
    for (const char *p : {"/World/C", "/World/B"})
        SdfJustCreatePrimInLayer(session, SdfPath(p));
    root->SetField(SdfPath("/World"), SdfFieldKeys->Specifier, SdfSpecifierDef);
    root->SetField(SdfPath("/World"), SdfFieldKeys->TypeName, TfToken("Xform"));
    session->SetField(SdfPath("/World"), SdfFieldKeys->Kind, TfToken("component"));
    SdfJustCreatePrimAttributeInLayer(root, SdfPath("/World/B.w"), SdfValueTypeNames->Float);
    SdfJustCreatePrimAttributeInLayer(root, SdfPath("/World/B.tex"), SdfValueTypeNames->Asset);
    SdfJustCreatePrimAttributeInLayer(session, SdfPath("/World/B.v"), SdfValueTypeNames->Float);
    SdfJustCreatePrimAttributeInLayer(session, SdfPath("/World/B.w"), SdfValueTypeNames->Float);
    root->SetField(SdfPath("/World/B.w"), SdfFieldKeys->Default, 1.0f);
    root->SetField(SdfPath("/World/B.tex"), SdfFieldKeys->Default, SdfAssetPath("maps/fur.tx"));
    session->SetField(SdfPath("/World/B.w"), SdfFieldKeys->Default, 2.0f);
    root->SetTimeSample(SdfPath("/World/B.w"), 1.0, 10.0f);
    root->SetTimeSample(SdfPath("/World/B.w"), 2.0, 20.0f);
    session->SetTimeSample(SdfPath("/World/B.w"), 5.0, 50.0f);
    VtDictionary weakData{{"a", VtValue(1)}, {"nested", VtValue(VtDictionary{{"x", VtValue(1)}, {"y", VtValue(2)}})}};
    VtDictionary strongData{{"b", VtValue(2)}, {"nested", VtValue(VtDictionary{{"y", VtValue(3)}})}};
    root->SetField(SdfPath("/World"), SdfFieldKeys->CustomData, weakData);
    session->SetField(SdfPath("/World"), SdfFieldKeys->CustomData, strongData);
    session->SetDefaultPrim(TfToken("World"));

    SdfLayerRefPtr flat = Flatten(root, session);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->GetFieldAs<TfTokenVector>(SdfPath("/World"), SdfChildrenKeys->PrimChildren), Tokens({"A", "B", "C"}))
        << "the weaker layer's order, then the names the stronger adds";
    EXPECT_EQ(flat->GetFieldAs<TfTokenVector>(SdfPath("/World/B"), SdfChildrenKeys->PropertyChildren),
              Tokens({"w", "tex", "v"}));
    EXPECT_EQ(flat->GetFieldAs<SdfSpecifier>(SdfPath("/World"), SdfFieldKeys->Specifier), SdfSpecifierDef)
        << "the weaker def stands under the stronger over";
    EXPECT_EQ(flat->GetFieldAs<TfToken>(SdfPath("/World"), SdfFieldKeys->TypeName), TfToken("Xform"));
    EXPECT_EQ(flat->GetFieldAs<TfToken>(SdfPath("/World"), SdfFieldKeys->Kind), TfToken("component"));
    EXPECT_EQ(flat->GetField(SdfPath("/World/B.w"), SdfFieldKeys->Default), VtValue(2.0f));
    EXPECT_EQ(flat->ListTimeSamplesForPath(SdfPath("/World/B.w")), (std::set<double>{5.0}))
        << "time samples come whole from the strongest layer that has them";
    EXPECT_EQ(flat->GetField(SdfPath("/World/B.tex"), SdfFieldKeys->Default),
              VtValue(SdfAssetPath(dir.file("maps/fur.tx"))))
        << "asset paths are anchored to the layer that wrote them";
    const VtDictionary data = flat->GetFieldAs<VtDictionary>(SdfPath("/World"), SdfFieldKeys->CustomData);
    EXPECT_EQ(data, (VtDictionary{{"a", VtValue(1)},
                                  {"b", VtValue(2)},
                                  {"nested", VtValue(VtDictionary{{"x", VtValue(1)}, {"y", VtValue(3)}})}}));
    EXPECT_EQ(flat->GetDefaultPrim(), TfToken("World"));
    ASSERT_TRUE(flat->Export(dir.file("flattened.usda")));
}

TEST(UsdFlattenTest, LayerStacksHoldSublayersInOrderAndReportWhatCannotCompose) {
    mavotest::TempDir dir;
    std::filesystem::create_directories(dir.file("sub"));
    SdfLayerRefPtr root = SdfLayer::CreateNew(dir.file("root.usda"));
    SdfLayerRefPtr session = SdfLayer::CreateNew(dir.file("session.usda"));
    SdfLayerRefPtr rootSub = SdfLayer::CreateNew(dir.file("sub/rootSub.usda"));
    SdfLayerRefPtr deep = SdfLayer::CreateNew(dir.file("sub/deep.usda"));
    SdfLayerRefPtr sessionSub = SdfLayer::CreateNew(dir.file("sessionSub.usda"));
    ASSERT_TRUE(root && session && rootSub && deep && sessionSub);
    root->SetSubLayerPaths({"sub/rootSub.usda", "missing.usda"});
    rootSub->SetSubLayerPaths({"deep.usda"});
    deep->SetSubLayerPaths({"../root.usda"});  // back into the stack: a cycle
    session->SetSubLayerPaths({dir.file("sessionSub.usda")});
    SdfJustCreatePrimInLayer(deep, SdfPath("/FromDeep"));
    SdfJustCreatePrimInLayer(sessionSub, SdfPath("/FromSession"));

    TfErrorMark mark;
    PcpErrorVector errors;
    PcpLayerStackRefPtr stack = StackOf(root, session, &errors);
    EXPECT_TRUE(mark.IsClean()) << "composition errors are returned, not posted";
    ASSERT_TRUE(stack);
    const SdfLayerRefPtrVector expected{session, sessionSub, root, rootSub, deep};
    EXPECT_EQ(stack->GetLayers(), expected);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(stack->GetLocalErrors().size(), 2u);
    // In the order met: the cycle below rootSub.usda, then the missing layer after it.
    auto invalid = std::dynamic_pointer_cast<PcpErrorInvalidSublayerPath>(errors[1]);
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->sublayerPath, "missing.usda");
    EXPECT_EQ(invalid->layer, SdfLayerHandle(root));
    EXPECT_NE(invalid->ToString().find("Could not load sublayer @missing.usda@ of layer @" + root->GetIdentifier()),
              std::string::npos)
        << invalid->ToString();
    auto cycle = std::dynamic_pointer_cast<PcpErrorSublayerCycle>(errors[0]);
    ASSERT_TRUE(cycle);
    EXPECT_EQ(cycle->sublayer, SdfLayerHandle(root));
    EXPECT_NE(cycle->ToString().find("has cycles"), std::string::npos);

    PcpCache cache(PcpLayerStackIdentifier(root, session));
    PcpErrorVector again;
    EXPECT_EQ(cache.ComputeLayerStack(PcpLayerStackIdentifier(root, session), &again),
              cache.ComputeLayerStack(PcpLayerStackIdentifier(root, session), &again))
        << "one stack per identifier";

    SdfLayerRefPtr flat = UsdFlattenLayerStack(stack);
    EXPECT_TRUE(flat->HasSpec(SdfPath("/FromDeep")));
    EXPECT_TRUE(flat->HasSpec(SdfPath("/FromSession")));
    EXPECT_FALSE(flat->HasField(SdfPath::AbsoluteRootPath(), SdfFieldKeys->SubLayers)) << "the stack is flattened away";
    ASSERT_TRUE(flat->Export(dir.file("flattenedStack.usda")));

    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(UsdFlattenLayerStack(PcpLayerStackRefPtr()));
    EXPECT_FALSE(mark.IsClean());
    mark.Clear();
}

// The prims of a layer with their property names and attribute defaults, for comparing two
// compositions of one stack.
std::map<SdfPath, std::map<TfToken, VtValue>> Contents(const SdfLayerRefPtr &layer) {
    std::map<SdfPath, std::map<TfToken, VtValue>> out;
    layer->Traverse(SdfPath::AbsoluteRootPath(), [&](const SdfPath &p) {
        if (p.IsPrimPath())
            out[p];
        else if (p.IsPropertyPath())
            out[p.GetPrimPath()][p.GetNameToken()] = layer->GetField(p, SdfFieldKeys->Default);
    });
    return out;
}

// TinyUSDZ composes a layer whose subLayers are the session and the root layer; our flattening of
// the same stack must give the same prims, property names and values. TinyUSDZ keeps the
// strongest specifier (an over hides a weaker def) and drops the prim type under such an over,
// so specifiers and types are not compared.
TEST(UsdFlattenTest, FlatteningAgreesWithTinyUsdzsSublayerComposition) {
    mavotest::TempDir dir;
    SdfLayerRefPtr root = SdfLayer::CreateNew(dir.file("root.usda"));
    SdfLayerRefPtr session = SdfLayer::CreateNew(dir.file("session.usda"));
    ASSERT_TRUE(root && session);
    for (const char *p : {"/World/A", "/World/B/Deep"})
        SdfJustCreatePrimInLayer(root, SdfPath(p));
    for (const char *p : {"/World/C", "/World/B"})
        SdfJustCreatePrimInLayer(session, SdfPath(p));
    for (const char *p : {"/World", "/World/A", "/World/B", "/World/B/Deep"})
        root->SetField(SdfPath(p), SdfFieldKeys->Specifier, SdfSpecifierDef);
    session->SetField(SdfPath("/World/C"), SdfFieldKeys->Specifier, SdfSpecifierDef);
    struct Value {
        SdfLayerRefPtr layer;
        const char *path;
        SdfValueTypeName type;
        VtValue value;
    };
    const Value values[] = {
        {root, "/World.w", SdfValueTypeNames->Float, VtValue(1.0f)},
        {session, "/World.w", SdfValueTypeNames->Float, VtValue(2.0f)},
        {root, "/World/B.name", SdfValueTypeNames->String, VtValue(std::string("weak"))},
        {session, "/World/B.count", SdfValueTypeNames->Int, VtValue(3)},
        {root, "/World/B/Deep.points", SdfValueTypeNames->Point3fArray, VtValue(VtVec3fArray{GfVec3f(1, 2, 3)})},
        {session, "/World/B/Deep.points", SdfValueTypeNames->Point3fArray, VtValue(VtVec3fArray{GfVec3f(4, 5, 6)})},
        {session, "/World/C.t", SdfValueTypeNames->Token, VtValue(TfToken("strong"))},
        {root, "/World/A.d", SdfValueTypeNames->Double, VtValue(0.25)},
    };
    for (const Value &v : values) {
        SdfJustCreatePrimAttributeInLayer(v.layer, SdfPath(v.path), v.type);
        v.layer->SetField(SdfPath(v.path), SdfFieldKeys->Default, v.value);
    }
    ASSERT_TRUE(root->Save() && session->Save());
    SdfLayerRefPtr stackLayer = SdfLayer::CreateNew(dir.file("stack.usda"));
    stackLayer->SetSubLayerPaths({"session.usda", "root.usda"});
    ASSERT_TRUE(stackLayer->Save());

    const char *source = std::getenv("MAVO_SOURCE_DIR");
    ASSERT_TRUE(source) << "MAVO_SOURCE_DIR names the source tree";
    const mavotest::ProcessResult tiny = mavotest::runProcess(
        {"/usr/bin/node", std::string(source) + "/platform/usd/tools/tinyusdz/compose_usda.mjs", "sublayers",
         dir.file("stack.usda")});
    ASSERT_EQ(tiny.exitCode, 0) << tiny.out;
    SdfLayerRefPtr tinyLayer = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(tinyLayer->ImportFromString(tiny.out)) << tiny.out;

    PcpErrorVector errors;
    SdfLayerRefPtr flat = UsdFlattenLayerStack(StackOf(root, session, &errors));
    EXPECT_TRUE(errors.empty());
    const auto ours = Contents(flat), theirs = Contents(tinyLayer);
    EXPECT_EQ(ours, theirs) << tiny.out;
    EXPECT_EQ(ours.at(SdfPath("/World")).at(TfToken("w")), VtValue(2.0f)) << "the comparison saw the values";
    EXPECT_EQ(ours.size(), 5u) << "World, A, B, Deep and C";
}

}  // namespace

// A layer's times reach the stack's through its sublayer offsets and the ratio of the time-code
// rates (the authoring layer's over the sublayer's; the stack's is the session layer's
// timeCodesPerSecond, else the root's, else their framesPerSecond, else 24): time samples and
// payload offsets are flattened at the stack's times, as 21.08's UsdFlattenLayerStack writes them.
TEST(UsdFlattenTest, ALayersTimesAreFlattenedAtTheStacksTimesThroughItsOffsetsAndRates) {
    const std::string sampled = "def \"%s\"\n{\n    float v.timeSamples = {\n        1: 1,\n    }\n}\n";
    auto prim = [&](const char* name) { return TfStringPrintf(sampled.c_str(), name); };
    struct Row {
        std::map<std::string, std::string> files;  // name -> text after "#usda 1.0\n"
        const char* session;                       // the session layer's file, or null
        std::map<std::string, double> sampleAt;    // attribute -> its sample's flattened time
        SdfLayerOffset payload;                    // /x's payload offset flattened, if /x has one
    };
    const std::vector<Row> rows = {
        // A sublayer at 48 under offset 3 in a root at 24, with a payload at offset 2; another at
        // (1, 2) whose own sublayer is at offset 5.
        {{{"root.usda",
           "(\n    subLayers = [@sub.usda@ (offset = 3), @mid.usda@ (offset = 1; scale = 2)]\n)\n"},
          {"sub.usda",
           "(\n    timeCodesPerSecond = 48\n)\ndef \"x\" (\n    prepend payload = @a.usda@ (offset = 2)\n"
           ")\n{\n    float v.timeSamples = {\n        1: 1,\n    }\n}\n"},
          {"mid.usda", "(\n    subLayers = [@deep.usda@ (offset = 5)]\n)\n"},
          {"deep.usda", prim("y")}},
         nullptr,
         {{"/x.v", 3.5}, {"/y.v", 13}},
         SdfLayerOffset(4, 0.5)},
        // The session layer's rate is the stack's: the root at 24 under a session at 48.
        {{{"root.usda", "(\n    timeCodesPerSecond = 24\n)\n" + prim("x")},
          {"session.usda", "(\n    timeCodesPerSecond = 48\n)\n" + prim("y")}},
         "session.usda",
         {{"/x.v", 2}, {"/y.v", 1}},
         SdfLayerOffset()},
        // A root whose framesPerSecond is 12 under a session of no rate: both at 12, the session's
        // 24 halved.
        {{{"root.usda", "(\n    framesPerSecond = 12\n)\n" + prim("x")}, {"session.usda", prim("y")}},
         "session.usda",
         {{"/x.v", 1}, {"/y.v", 0.5}},
         SdfLayerOffset()},
    };
    for (size_t n = 0; n < rows.size(); ++n) {
        const Row& row = rows[n];
        mavotest::TempDir dir;
        for (const auto& [name, text] : row.files) mavotest::writeFile(dir.file(name), "#usda 1.0\n" + text);
        SdfLayerRefPtr root = SdfLayer::FindOrOpen(dir.file("root.usda"));
        SdfLayerRefPtr session = row.session ? SdfLayer::FindOrOpen(dir.file(row.session)) : SdfLayerRefPtr();
        ASSERT_TRUE(root) << n;
        PcpErrorVector errors;
        const PcpLayerStackRefPtr stack = StackOf(root, session, &errors);
        EXPECT_TRUE(errors.empty()) << n;
        SdfLayerRefPtr flat = UsdFlattenLayerStack(stack);
        ASSERT_TRUE(flat) << n;
        for (const auto& [path, time] : row.sampleAt) {
            const std::set<double> times = flat->ListTimeSamplesForPath(SdfPath(path));
            EXPECT_EQ(times, std::set<double>{time}) << n << " " << path;
        }
        const SdfPayloadListOp payloads =
            flat->GetFieldAs<SdfPayloadListOp>(SdfPath("/x"), SdfFieldKeys->Payload);
        if (!payloads.GetPrependedItems().empty())
            EXPECT_EQ(payloads.GetPrependedItems()[0].GetLayerOffset(), row.payload) << n;
        // The first layer's mapping: the identity is null, as is a layer past the stack.
        EXPECT_EQ(stack->GetLayerOffsetForLayer(stack->GetLayers().size()), nullptr) << n;
    }
}

// A stage holding composition the layer does not compose (an instance, whose prototype a flattened
// layer would have to write; variant sets inside a payload or a variant whose variants hold
// opinions; an inherit arc) is
// refused with a runtime error naming the prim, and Export writes no file, rather than writing a
// layer that lacks what those arcs bring. The same stage without the arc flattens.
TEST(UsdFlattenTest, AStageWithCompositionItDoesNotComposeIsRefusedWhole) {
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("asset.usda"), "#usda 1.0\n\ndef \"m\"\n{\n    float v = 1\n}\n");
    mavotest::writeFile(dir.file("looks.usda"),
                        "#usda 1.0\n\ndef \"m\" (\n    variants = {\n        string look = \"a\"\n    }\n"
                        "    prepend variantSets = \"look\"\n)\n{\n    variantSet \"look\" = {\n        \"a\" {\n"
                        "            float v = 2\n\n        }\n    }\n}\n");
    struct Row {
        const char *name;
        std::string root;
        std::function<void(const UsdStageRefPtr &)> edit;
        const char *message;
    };
    const auto withPayload = [](const char *asset, const char *metadata) {
        return std::string("#usda 1.0\n\ndef \"p\" (\n") + metadata + "    prepend payload = @" + asset +
               "@</m>\n)\n{\n}\n";
    };
    const Row rows[] = {
        {"an instance", withPayload("asset.usda", "    instanceable = true\n"), nullptr,
         "</p> is an instance"},
        {"a variant set in a payload", withPayload("looks.usda", ""), nullptr, "</p> has variant sets in @"},
        {"a variant set in a variant",
         "#usda 1.0\n\ndef \"x\" (\n    variants = {\n        string outer = \"o\"\n    }\n"
         "    prepend variantSets = \"outer\"\n)\n{\n    variantSet \"outer\" = {\n        \"o\" (\n"
         "            prepend variantSets = \"inner\"\n        ) {\n            float v = 1\n\n"
         "            variantSet \"inner\" = {\n                \"i\" {\n                    float w = 3\n\n"
         "                }\n            }\n        }\n    }\n}\n",
         nullptr, "</x> has variant sets in @"},
        {"an inherit arc", "#usda 1.0\n\ndef \"c\"\n{\n}\n\nclass \"b\"\n{\n}\n",
         [](const UsdStageRefPtr &stage) {
             stage->GetRootLayer()->SetField(SdfPath("/c"), TfToken("inheritPaths"),
                                             VtValue(SdfPathListOp::CreateExplicit({SdfPath("/b")})));
         },
         "</c> has inheritPaths in @"},
    };
    int n = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const std::string rootPath = dir.file("root" + std::to_string(n) + ".usda");
        const std::string out = dir.file("flat" + std::to_string(n++) + ".usda");
        mavotest::writeFile(rootPath, r.root);
        UsdStageRefPtr stage = UsdStage::Open(rootPath);
        ASSERT_TRUE(stage);
        if (r.edit)
            r.edit(stage);
        TfErrorMark mark;
        EXPECT_FALSE(stage->Flatten());
        EXPECT_FALSE(stage->Export(out));
        EXPECT_FALSE(std::filesystem::exists(out)) << "no partial file";
        std::vector<std::string> errors;
        for (const TfError &e : mark)
            errors.push_back(e.GetCommentary());
        mark.Clear();
        EXPECT_EQ(errors.size(), 2u) << "one error from Flatten, one from Export";
        if (errors.size() != 2)
            continue;
        EXPECT_NE(errors[0].find(r.message), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0], errors[1]);
    }
    // The stage of the first row without its instanceable flag flattens, the payload taken in.
    mavotest::writeFile(dir.file("plain.usda"), withPayload("asset.usda", ""));
    UsdStageRefPtr plain = UsdStage::Open(dir.file("plain.usda"));
    ASSERT_TRUE(plain);
    SdfLayerRefPtr flat = plain->Flatten(false);
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->GetField(SdfPath("/p.v"), SdfFieldKeys->Default), VtValue(1.0f));
    EXPECT_FALSE(flat->HasField(SdfPath("/p"), SdfFieldKeys->Payload));
    EXPECT_FALSE(flat->HasField(SdfPath::AbsoluteRootPath(), SdfFieldKeys->Documentation));
    EXPECT_TRUE(plain->Export(dir.file("plain-flat.usda"), false, SdfLayer::FileFormatArguments()));
    // Unloaded, the payload brings nothing, and its arc is not written either.
    UsdStageRefPtr unloaded = UsdStage::Open(dir.file("plain.usda"), UsdStage::LoadNone);
    ASSERT_TRUE(unloaded);
    SdfLayerRefPtr bare = unloaded->Flatten();
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->HasSpec(SdfPath("/p")));
    EXPECT_FALSE(bare->HasSpec(SdfPath("/p.v")));
    EXPECT_FALSE(bare->HasField(SdfPath("/p"), SdfFieldKeys->Payload));
}
