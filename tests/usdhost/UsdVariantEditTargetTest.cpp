// Local variants: variant set and variant specs in a layer (created, traversed, copied, read and
// written as usda), a variant's edit target and its path mapping, stage authoring through it, and
// the selected variant's opinions in what the stage composes.
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/attributeSpec.h>
#include <pxr/usd/sdf/copyUtils.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/sdf/types.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/editTarget.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usd/variantSets.h>

#include <gtest/gtest.h>
#include <usdsim/DiagnosticCapture.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// Follows local variants from raw layer specs up to the stage: specs are created, exported and
// copied by path, an edit target's mapping is checked path by path, and a stage then authors
// through such a target and composes the result. Looks supplies a fresh layer with two empty
// variants to the tests that start from existing ones, and it needs MAVO_SOURCE_DIR to find its
// seed. In paths, "/x{look=}" is the set, "/x{look=a}" a variant and "/x{look=a}fur" a prim inside
// it. Refused calls are observed through a TfErrorMark, which is cleared afterwards.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// "/x" with the variant set "look" of two empty variants, "a" selected; "/x/keep" beside them.
SdfLayerRefPtr Looks() {
    // The expectation is nonfatal, so the code below still runs when the variable is unset. The
    // fallback to "." keeps std::string from being built from a null pointer.
    const char *src = std::getenv("MAVO_SOURCE_DIR");
    EXPECT_NE(src, nullptr) << "MAVO_SOURCE_DIR names the source tree";
    std::ifstream in(std::string(src ? src : ".") + "/fuzz/usdareader/seeds/looks.usda");
    std::stringstream text;
    text << in.rdbuf();
    // Each call imports into a new anonymous layer, so a test can edit its copy without touching
    // the seed file or another test's layer.
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    EXPECT_TRUE(layer->ImportFromString(text.str()));
    return layer;
}

std::string Text(const SdfLayerHandle &layer) {
    std::string text;
    EXPECT_TRUE(layer->ExportToString(&text));
    return text;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(SdfVariantSpecTest, PrimsInsideAVariantCreateTheSetAndTheVariantOnTheWay) {
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    // One call makes four specs, checked in turn below: the prim /x, the set, the variant and the
    // prim inside it.
    ASSERT_TRUE(SdfJustCreatePrimInLayer(layer, SdfPath("/x{look=a}fur")));
    EXPECT_EQ(layer->GetSpecType(SdfPath("/x")), SdfSpecTypePrim);
    EXPECT_EQ(layer->GetSpecType(SdfPath("/x{look=}")), SdfSpecTypeVariantSet);
    EXPECT_EQ(layer->GetSpecType(SdfPath("/x{look=a}")), SdfSpecTypeVariant);
    EXPECT_EQ(layer->GetSpecType(SdfPath("/x{look=a}fur")), SdfSpecTypePrim);
    // A prim inside a variant lives at a path of its own; nothing appears at the path without the
    // selection.
    EXPECT_FALSE(layer->HasSpec(SdfPath("/x/fur")));
    // As in USD, the set's name is added to the prim's variant set names.
    EXPECT_EQ(layer->GetFieldAs<SdfStringListOp>(SdfPath("/x"), SdfFieldKeys->VariantSetNames).GetAddedItems(),
              std::vector<std::string>{"look"});
    // The path may also end at the variant itself. The set exists by now, so just "b" is added,
    // after "a".
    ASSERT_TRUE(SdfJustCreatePrimInLayer(layer, SdfPath("/x{look=b}")));
    EXPECT_EQ(layer->GetFieldAs<TfTokenVector>(SdfPath("/x{look=}"), SdfChildrenKeys->VariantChildren),
              (TfTokenVector{TfToken("a"), TfToken("b")}));
    ASSERT_TRUE(SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/x{look=a}fur.w"), SdfValueTypeNames->Float));

    SdfPathVector seen;
    // The search ignores the order of the visit; what counts is that the walk descends from prims
    // into sets, variants, their prims and their attributes.
    layer->Traverse(SdfPath::AbsoluteRootPath(), [&](const SdfPath &p) { seen.push_back(p); });
    for (const char *p : {"/x{look=}", "/x{look=a}", "/x{look=b}", "/x{look=a}fur", "/x{look=a}fur.w"})
        EXPECT_NE(std::find(seen.begin(), seen.end(), SdfPath(p)), seen.end()) << p;

    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    // Refused in turn: a set without a variant name, a prim below such a set, a property path and
    // a relative path. The mark is checked once after the loop, so it shows that an error was
    // posted, not that each path posted one.
    for (const char *bad : {"/x{look=}", "/x{look=}fur", "/x.a", "x{look=a}"})
        EXPECT_FALSE(SdfJustCreatePrimInLayer(layer, SdfPath(bad))) << bad;
    EXPECT_FALSE(mark.IsClean());
    // Errors still held when the outermost mark goes away would be reported, so the expected ones
    // are dropped here.
    mark.Clear();
}

TEST(SdfVariantSpecTest, VariantBlocksRoundTripThroughUsdaText) {
    SdfLayerRefPtr layer = Looks();
    // The seed's variants are empty, so a prim with a valued attribute is added to give the "a"
    // block content that has to survive. The prim is created as an over and made a def two lines
    // below.
    ASSERT_TRUE(SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/x{look=a}fur.w"), SdfValueTypeNames->Float));
    layer->SetField(SdfPath("/x{look=a}fur.w"), SdfFieldKeys->Default, VtValue(2.0f));
    layer->SetField(SdfPath("/x{look=a}fur"), SdfFieldKeys->Specifier, VtValue(SdfSpecifierDef));
    const std::string text = Text(layer);
    EXPECT_NE(text.find("variants = {\n        string look = \"a\"\n    }"), std::string::npos) << text;
    EXPECT_NE(text.find("prepend variantSets = \"look\""), std::string::npos) << text;
    // Both variants must share one block for their set, not get one each.
    EXPECT_EQ(Count(text, "variantSet \"look\" = {"), 1u) << text;

    SdfLayerRefPtr again = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(again->ImportFromString(text)) << text;
    // Exporting what was read must give the same text again, so neither the writer nor the reader
    // adds, drops or reorders anything the text can show.
    EXPECT_EQ(Text(again), text);
    EXPECT_EQ(again->GetField(SdfPath("/x{look=a}fur.w"), SdfFieldKeys->Default), VtValue(2.0f));
    EXPECT_EQ(again->GetFieldAs<SdfVariantSelectionMap>(SdfPath("/x"), SdfFieldKeys->VariantSelection),
              (SdfVariantSelectionMap{{"look", "a"}}));
    EXPECT_EQ(again->GetFieldAs<SdfStringListOp>(SdfPath("/x"), SdfFieldKeys->VariantSetNames).GetPrependedItems(),
              std::vector<std::string>{"look"})
        << "reading the variants leaves the names the text gives";
    // Creating a variant spec by path puts the set's name among the added items, as the creation
    // test shows. Reading text must not do that, or the list op would hold more than the file
    // said.
    EXPECT_TRUE(again->GetFieldAs<SdfStringListOp>(SdfPath("/x"), SdfFieldKeys->VariantSetNames)
                    .GetAddedItems()
                    .empty());
}

TEST(SdfVariantSpecTest, APrimCopiesOntoAVariantWithoutItsSpecifierAndType) {
    SdfLayerRefPtr src = SdfLayer::CreateAnonymous();
    // The source has a type, a specifier, a doc string and a child, so the copy shows which of
    // them a variant takes over.
    ASSERT_TRUE(src->ImportFromString("#usda 1.0\ndef Xform \"x\" (\n    doc = \"c\"\n)\n{\n    def \"fur\"\n    {\n    }\n}\n"));
    SdfLayerRefPtr dst = Looks();
    // The destination path decides the kind of spec: the prim's fields and children land on a
    // variant, which has neither specifier nor type of its own.
    ASSERT_TRUE(SdfCopySpec(src, SdfPath("/x"), dst, SdfPath("/x{look=a}")));
    EXPECT_EQ(dst->GetSpecType(SdfPath("/x{look=a}")), SdfSpecTypeVariant);
    EXPECT_EQ(dst->GetFieldAs<std::string>(SdfPath("/x{look=a}"), SdfFieldKeys->Documentation), "c");
    EXPECT_FALSE(dst->HasField(SdfPath("/x{look=a}"), SdfFieldKeys->Specifier));
    EXPECT_FALSE(dst->HasField(SdfPath("/x{look=a}"), SdfFieldKeys->TypeName));
    EXPECT_EQ(dst->GetSpecType(SdfPath("/x{look=a}fur")), SdfSpecTypePrim);
    // Here the destination is a prim inside the other variant. Its parent's child list has to be
    // updated as well, or the prim would exist without being reachable from "b".
    ASSERT_TRUE(SdfCopySpec(src, SdfPath("/x/fur"), dst, SdfPath("/x{look=b}fur")));
    EXPECT_EQ(dst->GetSpecType(SdfPath("/x{look=b}fur")), SdfSpecTypePrim);
    EXPECT_EQ(dst->GetFieldAs<TfTokenVector>(SdfPath("/x{look=b}"), SdfChildrenKeys->PrimChildren),
              TfTokenVector{TfToken("fur")});

    // Copying a prim spec that has variants keeps them; a variant without its set is refused.
    SdfLayerRefPtr whole = SdfLayer::CreateAnonymous();
    // The copy also renames: what was below /x{look=a} is found below /y{look=a}.
    ASSERT_TRUE(SdfCopySpec(dst, SdfPath("/x"), whole, SdfPath("/y")));
    EXPECT_EQ(whole->GetSpecType(SdfPath("/y{look=a}fur")), SdfSpecTypePrim);
    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    // In an empty layer the destination has no parent to hang the copy on.
    EXPECT_FALSE(SdfCopySpec(src, SdfPath("/x/fur"), SdfLayer::CreateAnonymous(), SdfPath("/x{look=a}fur")));
    // /y exists in this layer and has variants, but no set named "other".
    EXPECT_FALSE(SdfCopySpec(src, SdfPath("/x"), whole, SdfPath("/y{other=a}")));
    EXPECT_FALSE(mark.IsClean());
    mark.Clear();
}

TEST(UsdEditTargetTest, AVariantsEditTargetMapsItsPrimsNamespaceOnly) {
    SdfLayerRefPtr layer = Looks();
    const UsdEditTarget target = UsdEditTarget::ForLocalDirectVariant(layer, SdfPath("/x{look=a}"));
    ASSERT_TRUE(target.IsValid());
    EXPECT_EQ(target.GetLayer(), SdfLayerHandle(layer));
    // Both targets name the same layer, so the comparison has to take the path mapping into
    // account.
    EXPECT_NE(target, UsdEditTarget(layer));
    // As the real USD 21.08 maps them.
    const std::pair<const char *, const char *> cases[] = {
        {"/x", "/x{look=a}"},
        {"/x/fur", "/x{look=a}fur"},
        {"/x/fur.a", "/x{look=a}fur.a"},
        {"/x/fur.r[/x/t]", "/x{look=a}fur.r[/x/t]"},
        {"/y", "/y"},
        {"/xy", "/xy"},
        {"/", "/"},
        {"/x{look=a}", "/x{look=a}{look=a}"},
    };
    // The mapping replaces the prefix /x by whole path elements, so /xy is left alone although its
    // text starts the same. A target path in brackets is not mapped, and a path that already holds
    // the selection gets it a second time, since /x is replaced there like anywhere else.
    for (const auto &c : cases)
        EXPECT_EQ(target.MapToSpecPath(SdfPath(c.first)), SdfPath(c.second)) << c.first;
    EXPECT_EQ(UsdEditTarget(layer).MapToSpecPath(SdfPath("/x/fur")), SdfPath("/x/fur"));
    EXPECT_TRUE(UsdEditTarget().MapToSpecPath(SdfPath("/x/fur")).IsEmpty()) << "a null edit target maps nothing";

    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    EXPECT_TRUE(UsdEditTarget::ForLocalDirectVariant(layer, SdfPath("/x")).IsNull());
    EXPECT_FALSE(mark.IsClean()) << "a path that is no variant selection is refused";
    mark.Clear();
}

TEST(UsdEditTargetTest, TheStageAuthorsInsideTheVariantAndComposesTheSelectedOne) {
    SdfLayerRefPtr layer = Looks();
    UsdStageRefPtr stage = UsdStage::Open(layer);
    stage->SetEditTarget(UsdEditTarget::ForLocalDirectVariant(layer, SdfPath("/x{look=a}")));
    // Each path given to the stage from here on is a plain one such as /x/fur; the edit target
    // turns it into a path inside "a" when the spec is written.
    const UsdPrim fur = stage->DefinePrim(SdfPath("/x/fur"), TfToken("Xform"));
    ASSERT_TRUE(fur);
    ASSERT_TRUE(fur.CreateAttribute(TfToken("w"), SdfValueTypeNames->Float).Set(2.0f));
    ASSERT_TRUE(fur.CreateRelationship(TfToken("r")).AddTarget(SdfPath("/x/keep")));
    ASSERT_TRUE(fur.SetMetadata(SdfFieldKeys->Documentation, VtValue(std::string("inside"))));
    // /x/keep is defined outside the variant, yet its new attribute goes inside: the target maps
    // by path, wherever the prim itself was defined.
    ASSERT_TRUE(stage->GetPrimAtPath(SdfPath("/x/keep")).CreateAttribute(TfToken("k"), SdfValueTypeNames->Int).Set(1));

    for (const char *p : {"/x/fur", "/x/fur.w", "/x/fur.r", "/x/keep.k"})
        EXPECT_FALSE(layer->HasSpec(SdfPath(p))) << p << " is authored outside the variant";
    EXPECT_EQ(layer->GetFieldAs<TfToken>(SdfPath("/x{look=a}fur"), SdfFieldKeys->TypeName), TfToken("Xform"));
    EXPECT_EQ(layer->GetFieldAs<SdfSpecifier>(SdfPath("/x{look=a}fur"), SdfFieldKeys->Specifier), SdfSpecifierDef);
    EXPECT_EQ(layer->GetField(SdfPath("/x{look=a}fur.w"), SdfFieldKeys->Default), VtValue(2.0f));
    EXPECT_EQ(layer->GetFieldAs<std::string>(SdfPath("/x{look=a}fur"), SdfFieldKeys->Documentation), "inside");
    // The owner of the relationship is mapped, the target is not: /x/keep is stored without a
    // variant selection.
    EXPECT_EQ(layer->GetFieldAs<SdfPathListOp>(SdfPath("/x{look=a}fur.r"), SdfFieldKeys->TargetPaths).GetPrependedItems(),
              SdfPathVector{SdfPath("/x/keep")})
        << "targets stay in the stage's namespace";
    EXPECT_EQ(layer->GetField(SdfPath("/x{look=a}keep.k"), SdfFieldKeys->Default), VtValue(1));

    // The selected variant composes under the prim's own opinions; the other one does not.
    const UsdPrim composed = stage->GetPrimAtPath(SdfPath("/x/fur"));
    ASSERT_TRUE(composed);
    EXPECT_EQ(composed.GetTypeName(), TfToken("Xform"));
    float w = 0;
    EXPECT_TRUE(composed.GetAttribute(TfToken("w")).Get(&w));
    EXPECT_EQ(w, 2.0f);
    SdfPathVector targets;
    EXPECT_TRUE(composed.GetRelationship(TfToken("r")).GetTargets(&targets));
    EXPECT_EQ(targets, SdfPathVector{SdfPath("/x/keep")});
    const TfTokenVector children = stage->GetPrimAtPath(SdfPath("/x")).GetAllChildrenNames();
    EXPECT_EQ(children, (TfTokenVector{TfToken("fur"), TfToken("keep")}));
    // Written straight to the layer, because the stage's edit target still points into the
    // variant. Now "k" is 5 directly on /x/keep and 1 inside "a", and the direct opinion wins.
    SdfJustCreatePrimAttributeInLayer(layer, SdfPath("/x/keep.k"), SdfValueTypeNames->Int);
    layer->SetField(SdfPath("/x/keep.k"), SdfFieldKeys->Default, VtValue(5));
    int k = 0;
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/x/keep")).GetAttribute(TfToken("k")).Get(&k));
    EXPECT_EQ(k, 5) << "the layer's direct opinion beats the variant's";

    // "fur" was authored in "a" alone, so selecting "b" makes it vanish from the stage while its
    // spec stays in the layer.
    layer->SetField(SdfPath("/x"), SdfFieldKeys->VariantSelection, VtValue(SdfVariantSelectionMap{{"look", "b"}}));
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/x/fur")));
    layer->EraseField(SdfPath("/x"), SdfFieldKeys->VariantSelection);
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/x/fur"))) << "no selection, no variant";
}

TEST(UsdVariantSetsTest, SetsAndVariantsAreAuthoredAtTheEditTargetAndReadComposed) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const SdfLayerHandle layer = stage->GetRootLayer();
    const UsdPrim x = stage->DefinePrim(SdfPath("/x"));
    EXPECT_FALSE(x.HasVariantSets());
    UsdVariantSet look = x.GetVariantSets().AddVariantSet("look");
    ASSERT_TRUE(look);
    x.GetVariantSets().AddVariantSet("alpha");
    // Added out of sorted order, with "b" twice: the second call succeeds and leaves a single
    // variant.
    ASSERT_TRUE(look.AddVariant("zed"));
    ASSERT_TRUE(look.AddVariant("b"));
    ASSERT_TRUE(look.AddVariant("b"));
    // As 21.08 answers: adding a variant places its set's name at the position again (the back),
    // variants are sorted, nothing is selected yet.
    EXPECT_EQ(x.GetVariantSets().GetNames(), (std::vector<std::string>{"alpha", "look"}));
    EXPECT_EQ(layer->GetFieldAs<SdfStringListOp>(SdfPath("/x"), SdfFieldKeys->VariantSetNames).GetPrependedItems(),
              (std::vector<std::string>{"alpha", "look"}));
    EXPECT_EQ(look.GetVariantNames(), (std::vector<std::string>{"b", "zed"}));
    EXPECT_TRUE(look.HasAuthoredVariant("b"));
    EXPECT_FALSE(look.HasAuthoredVariant("q"));
    EXPECT_FALSE(look.HasAuthoredVariantSelection());
    EXPECT_TRUE(look.GetVariantEditTarget().IsNull()) << "nothing selected";

    ASSERT_TRUE(look.SetVariantSelection("b"));
    std::string selected;
    EXPECT_TRUE(look.HasAuthoredVariantSelection(&selected));
    EXPECT_EQ(selected, "b");
    // "alpha" has no selection and therefore no entry in the map.
    EXPECT_EQ(x.GetVariantSets().GetAllVariantSelections(), (SdfVariantSelectionMap{{"look", "b"}}));
    const UsdEditTarget inB = look.GetVariantEditTarget();
    EXPECT_EQ(inB, UsdEditTarget::ForLocalDirectVariant(layer, SdfPath("/x{look=b}")));
    stage->SetEditTarget(inB);
    ASSERT_TRUE(stage->DefinePrim(SdfPath("/x/fur")));
    EXPECT_EQ(layer->GetSpecType(SdfPath("/x{look=b}fur")), SdfSpecTypePrim);
    // The target must go back to the plain layer before the next selection is made. Through the
    // target for "b" it would be written to the variant's spec instead of /x.
    stage->SetEditTarget(UsdEditTarget(layer));
    ASSERT_TRUE(x.GetVariantSets().SetSelection("look", "zed"));
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/x/fur")));
    ASSERT_TRUE(look.ClearVariantSelection());
    EXPECT_FALSE(look.HasAuthoredVariantSelection());
    // Clearing the last selection removes the whole field and does not leave an empty map behind.
    EXPECT_FALSE(layer->HasField(SdfPath("/x"), SdfFieldKeys->VariantSelection));

    std::string text;
    ASSERT_TRUE(layer->ExportToString(&text));
    EXPECT_EQ(text.find("variantSet \"alpha\""), std::string::npos) << "a set without variants is not written";
    // The selection was cleared before the export. Prim metadata is written ahead of the variant
    // blocks, so a selection of "zed" would put that name before "b" and upset this comparison.
    EXPECT_LT(text.find("\"b\""), text.find("\"zed\"")) << text;
}

}  // namespace
