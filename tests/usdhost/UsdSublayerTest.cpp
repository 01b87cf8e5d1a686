// The stage's layer stack: the root and session layers' sublayers composed in their strength
// order, edit targets on any layer of the stack, variants authored and selected in sublayers,
// sublayer list edits recomposed, the prim index kept in step with every edit, and DefinePrim's
// refusal of a path that does not compose.
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/sdf/types.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/editTarget.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usd/variantSets.h>

#include <gtest/gtest.h>
#include <usdsim/DiagnosticCapture.h>

#include <functional>
#include <string>
#include <vector>

// Builds small anonymous layers from usda text, stacks them by writing one layer's identifier into
// another's subLayers, and asks a stage opened on the root for its layer stack, prims and child
// order. The two fixtures construct sublayers before the layers that name them and hold references
// to them for the length of a test. Edits go either straight to a layer or through the stage's
// edit target, and the stage is then asked again. Errors a test provokes are read from a
// TfErrorMark and cleared.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The usda header is added here, so body starts at the layer metadata or the first prim, and an
// empty body gives an empty layer. A failed import is a nonfatal failure and the layer is still
// returned. The tag ends up as the tail of the anonymous identifier, which Tags reads back.
SdfLayerRefPtr Layer(const std::string &tag, const std::string &body) {
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous(tag);
    EXPECT_TRUE(layer->ImportFromString("#usda 1.0\n" + body)) << body;
    return layer;
}

// An anonymous identifier carries an address that differs from run to run, so just the part after
// the last colon is kept: "anon:0x1234:root.usda" gives "root.usda". Without a colon, rfind gives
// npos, npos + 1 wraps to 0, and the whole identifier is kept.
std::vector<std::string> Tags(const SdfLayerHandleVector &layers) {
    std::vector<std::string> out;
    for (const SdfLayerHandle &l : layers) {
        const std::string &id = l->GetIdentifier();
        out.push_back(id.substr(id.rfind(':') + 1));
    }
    return out;
}

TfTokenVector Tokens(std::initializer_list<const char *> names) {
    TfTokenVector out;
    for (const char *n : names)
        out.emplace_back(n);
    return out;
}

// root over strong, then mid, which holds weak; each layer holds /a with children of its own.
struct FourLayers {
    // Members are initialized in declaration order, so weak must stand above mid, whose text
    // embeds its identifier. The references also matter: an anonymous layer can be found by its
    // identifier only while something keeps it alive.
    SdfLayerRefPtr weak = Layer("weak.usda", "def \"a\" {\n def \"p\" {\n float v = 1\n }\n def \"q\" {\n }\n}\n");
    SdfLayerRefPtr mid = Layer("mid.usda", "(\n subLayers = [@" + weak->GetIdentifier() + "@]\n)\n");
    // "r" stands before "q" here, the reverse of what sorting would give, and "q" repeats a name
    // of the weak layer; the child order checks rely on both. "p" is an over, so this layer gives
    // it a value without defining it.
    SdfLayerRefPtr strong =
        Layer("strong.usda", "def \"a\" {\n def \"r\" {\n }\n def \"q\" {\n }\n over \"p\" {\n float v = 3\n }\n}\n");
    SdfLayerRefPtr root = Layer("root.usda", "(\n subLayers = [@" + strong->GetIdentifier() + "@, @" +
                                                 mid->GetIdentifier() + "@]\n)\ndef \"a\" {\n def \"z\" {\n }\n}\n");
};

TEST(UsdSublayerTest, TheStackHoldsEachLayerBeforeItsSublayersAndStrongerOpinionsWin) {
    FourLayers f;
    SdfLayerRefPtr sessionSub = Layer("sessionSub.usda", "");
    SdfLayerRefPtr session = Layer("session.usda", "(\n subLayers = [@" + sessionSub->GetIdentifier() + "@]\n)\n");
    UsdStageRefPtr stage = UsdStage::Open(f.root, session);
    // The walk is depth first: a layer, then its sublayers in list order, each followed by its
    // own. So weak comes after mid, which names it, and the session layer with its sublayer
    // precedes the root.
    EXPECT_EQ(Tags(stage->GetLayerStack(true)),
              (std::vector<std::string>{"session.usda", "sessionSub.usda", "root.usda", "strong.usda", "mid.usda",
                                        "weak.usda"}));
    EXPECT_EQ(Tags(stage->GetLayerStack(false)),
              (std::vector<std::string>{"root.usda", "strong.usda", "mid.usda", "weak.usda"}));
    for (const SdfLayerRefPtr &l : {f.root, f.strong, f.mid, f.weak, sessionSub})
        EXPECT_TRUE(stage->HasLocalLayer(l)) << l->GetIdentifier();
    // A prim only the weakest layer defines, its value overridden in a stronger one.
    const UsdPrim p = stage->GetPrimAtPath(SdfPath("/a/p"));
    ASSERT_TRUE(p);
    float v = 0;
    EXPECT_TRUE(p.GetAttribute(TfToken("v")).Get(&v));
    // Traced: weak gives p, q; mid has no prims; strong lists r, q, of which only r is new; root
    // adds z.
    EXPECT_EQ(v, 3.0f);
    // As USD 21.08 lists them: the weakest layer's order, then each stronger layer's new names.
    EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/a")).GetAllChildrenNames(), Tokens({"p", "q", "r", "z"}));
    std::vector<std::string> traversed;
    // Traverse skips prims that are not defined. /a/p is visited although the strong layer merely
    // has an over for it, because the weak layer's def counts.
    for (const UsdPrim &prim : stage->Traverse())
        traversed.push_back(prim.GetPath().GetString());
    EXPECT_EQ(traversed, (std::vector<std::string>{"/a", "/a/p", "/a/q", "/a/r", "/a/z"}));
}

TEST(UsdSublayerTest, AnEditTargetOnASublayerAuthorsThereAndALayerOutsideTheStackIsRefused) {
    FourLayers f;
    UsdStageRefPtr stage = UsdStage::Open(f.root);
    // A target made from a layer alone leaves paths as they are, so /a/w on the stage is /a/w in
    // the weak layer.
    stage->SetEditTarget(UsdEditTarget(f.weak));
    EXPECT_EQ(stage->GetEditTarget().GetLayer(), SdfLayerHandle(f.weak));
    ASSERT_TRUE(stage->DefinePrim(SdfPath("/a/w"), TfToken("Xform")));
    EXPECT_EQ(f.weak->GetSpecType(SdfPath("/a/w")), SdfSpecTypePrim);
    // SdfSpecTypeUnknown is the answer for a path that has no spec.
    EXPECT_EQ(f.root->GetSpecType(SdfPath("/a/w")), SdfSpecTypeUnknown);
    // The weakest layer's new child comes first.
    EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/a")).GetAllChildrenNames(), Tokens({"p", "q", "w", "r", "z"}));

    SdfLayerRefPtr outside = Layer("outside.usda", "");
    // The mark is set after the accepted edits, so it counts just what the refused call posts.
    TfErrorMark mark;
    stage->SetEditTarget(UsdEditTarget(outside));
    size_t n = 0;
    // The assertion has to come before GetBegin is dereferenced, as a clean mark has no first
    // error. GetBegin also writes the number of errors to n, and the text is copied because Clear
    // removes the error.
    ASSERT_FALSE(mark.IsClean());
    const std::string text = mark.GetBegin(&n)->GetCommentary();
    mark.Clear();
    EXPECT_EQ(n, 1u);
    EXPECT_NE(text.find("is not in the local LayerStack rooted at @" + f.root->GetIdentifier() + "@"),
              std::string::npos)
        << text;
    EXPECT_EQ(stage->GetEditTarget().GetLayer(), SdfLayerHandle(f.weak)) << "the edit target stays";
}

TEST(UsdSublayerTest, ASublayerThatDoesNotOpenOrThatCyclesIsSaidAndLeftOut) {
    // The layer is created first and given its sublayers afterwards, because one of them is the
    // layer itself and its identifier does not exist before.
    SdfLayerRefPtr root = SdfLayer::CreateAnonymous("root.usda");
    // The capture must be in place before the paths are set and the stage is opened, or warnings
    // posted at either step would be missed.
    usdsim::DiagnosticCapture capture;
    root->SetSubLayerPaths({"/nonexistent/missing.usda", root->GetIdentifier()});
    UsdStageRefPtr stage = UsdStage::Open(root);
    EXPECT_EQ(Tags(stage->GetLayerStack(false)), (std::vector<std::string>{"root.usda"}));
    bool missing = false, cycle = false;
    // The flags gather over the whole list, so neither the order of the warnings nor extra ones
    // among them matter.
    for (const std::string &w : capture.Warnings()) {
        missing = missing || w.find("Could not load sublayer @/nonexistent/missing.usda@ of layer @" +
                                    root->GetIdentifier() + "@; skipping.") != std::string::npos;
        cycle = cycle || w.find("has cycles") != std::string::npos;
    }
    EXPECT_TRUE(missing && cycle) << ::testing::PrintToString(capture.Warnings());
}

// "/x" with the variant set "look" (variants a, holding "fur", and b) in base; sel selects in the
// layer given, the root over base.
struct VariantInSublayer {
    SdfLayerRefPtr base =
        Layer("base.usda", "def \"x\" (\n prepend variantSets = \"look\"\n)\n{\n def \"keep\" {\n }\n"
                           " variantSet \"look\" = {\n \"a\" {\n def \"fur\" {\n }\n }\n \"b\" {\n }\n }\n}\n");
    // An over that carries nothing but the selection: the set is defined in one layer and selected
    // in another, which works only if both are composed across the stack.
    SdfLayerRefPtr sel = Layer("sel.usda", "over \"x\" (\n variants = {\n string look = \"a\"\n }\n)\n{\n}\n");
    SdfLayerRefPtr root = Layer("root.usda", "(\n subLayers = [@" + sel->GetIdentifier() + "@, @" +
                                                 base->GetIdentifier() + "@]\n)\n");
};

TEST(UsdSublayerTest, VariantsAuthoredAndSelectedInSublayersComposeAndTheStrongestSelectionWins) {
    VariantInSublayer f;
    UsdStageRefPtr stage = UsdStage::Open(f.root);
    const UsdPrim x = stage->GetPrimAtPath(SdfPath("/x"));
    ASSERT_TRUE(x);
    EXPECT_EQ(x.GetVariantSets().GetVariantSet("look").GetVariantSelection(), "a");
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/x/fur")));
    // A selected variant is weaker than the prim's direct opinions, and names are listed from the
    // weakest up, so the variant's "fur" precedes "keep".
    EXPECT_EQ(x.GetAllChildrenNames(), Tokens({"fur", "keep"}));
    // The root's own selection is stronger than the sublayer's.
    f.root->ImportFromString("#usda 1.0\n(\n subLayers = [@" + f.sel->GetIdentifier() + "@, @" +
                             f.base->GetIdentifier() + "@]\n)\nover \"x\" (\n variants = {\n string look = \"b\"\n "
                                                       "}\n)\n{\n}\n");
    // The import replaced the root's whole content, which is why its text names both sublayers
    // again. The prim is fetched anew instead of asking x, which was obtained before the import.
    EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/x")).GetVariantSets().GetVariantSet("look").GetVariantSelection(), "b");
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/x/fur")));
}

TEST(UsdSublayerTest, AVariantEditTargetOnASublayerAuthorsInsideItsVariant) {
    VariantInSublayer f;
    UsdStageRefPtr stage = UsdStage::Open(f.root);
    // The target maps /x to /x{look=a}, so /x/mane is written as /x{look=a}mane. DefinePrim can
    // return a valid prim because sel selects "a"; otherwise the new spec would not compose.
    stage->SetEditTarget(UsdEditTarget::ForLocalDirectVariant(f.base, SdfPath("/x{look=a}")));
    EXPECT_EQ(stage->GetEditTarget().GetLayer(), SdfLayerHandle(f.base));
    const UsdPrim mane = stage->DefinePrim(SdfPath("/x/mane"), TfToken("Xform"));
    ASSERT_TRUE(mane);
    EXPECT_EQ(f.base->GetSpecType(SdfPath("/x{look=a}mane")), SdfSpecTypePrim);
    EXPECT_EQ(f.base->GetSpecType(SdfPath("/x/mane")), SdfSpecTypeUnknown);
    EXPECT_EQ(f.root->GetSpecType(SdfPath("/x{look=a}mane")), SdfSpecTypeUnknown);
    EXPECT_EQ(mane.GetTypeName(), TfToken("Xform"));
    // Inside the variant the new "mane" follows "fur"; the direct child "keep" is stronger and
    // comes last.
    EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/x")).GetAllChildrenNames(), Tokens({"fur", "mane", "keep"}));
}

// Every kind of edit that changes what a prim composes, made after the stage composed it: the
// stage must then answer as a stage opened afresh on the same layers.
TEST(UsdSublayerTest, EveryEditIsSeenByAStageThatComposedBeforeIt) {
    VariantInSublayer f;
    UsdStageRefPtr stage = UsdStage::Open(f.root);
    // Flattens the traversal to one string that shows paths, order and type names but no attribute
    // values. At the start it reads "/x() /x/fur() /x/keep() ", the parentheses being empty for
    // prims without a type.
    auto composed = [](const UsdStageRefPtr &s) {
        std::string out;
        for (const UsdPrim &prim : s->Traverse())
            out += prim.GetPath().GetString() + "(" + prim.GetTypeName().GetString() + ") ";
        return out;
    };
    const SdfPath x("/x");
    struct Edit {
        const char *what;
        std::function<void()> make;
    };
    // The edits run in this order and build on one another: a prim made by one is removed by a
    // later one, and each "back" entry restores what the entry before it took away. Moving one can
    // leave another without effect, which the loop reports as a failure.
    const std::vector<Edit> edits = {
        {"a selection in the sublayer",
         [&] { f.sel->SetField(x, SdfFieldKeys->VariantSelection, VtValue(SdfVariantSelectionMap{{"look", "b"}})); }},
        {"the selection back",
         [&] { f.sel->SetField(x, SdfFieldKeys->VariantSelection, VtValue(SdfVariantSelectionMap{{"look", "a"}})); }},
        {"a prim inside the variant",
         [&] {
             // SdfJustCreatePrimInLayer makes an over, which Traverse would skip; the def
             // specifier is what makes the new prim show up.
             SdfJustCreatePrimInLayer(f.base, SdfPath("/x{look=a}fur/deep"));
             f.base->SetField(SdfPath("/x{look=a}fur/deep"), SdfFieldKeys->Specifier, VtValue(SdfSpecifierDef));
         }},
        {"a type inside the variant",
         [&] { f.base->SetField(SdfPath("/x{look=a}fur"), SdfFieldKeys->TypeName, VtValue(TfToken("Xform"))); }},
        {"the variant set names", [&] { f.base->EraseField(x, SdfFieldKeys->VariantSetNames); }},
        {"the set names back",
         [&] {
             SdfStringListOp op;
             op.SetPrependedItems({"look"});
             f.base->SetField(x, SdfFieldKeys->VariantSetNames, VtValue(op));
         }},
        {"the prim inside the variant removed",
         [&] {
             // RemovePrim works at the edit target, so the target has to map into the variant for
             // /x/fur/deep to reach /x{look=a}fur/deep. The target stays set afterwards, but the
             // later edits write to the layers directly.
             stage->SetEditTarget(UsdEditTarget::ForLocalDirectVariant(f.base, SdfPath("/x{look=a}")));
             stage->RemovePrim(SdfPath("/x/fur/deep"));
         }},
        {"the selecting sublayer dropped", [&] { f.root->SetSubLayerPaths({f.base->GetIdentifier()}); }},
        {"it back", [&] { f.root->SetSubLayerPaths({f.sel->GetIdentifier(), f.base->GetIdentifier()}); }},
        {"the sublayer's content replaced", [&] { f.sel->ImportFromString("#usda 1.0\ndef \"y\" {\n}\n"); }},
        {"the variant layer dropped", [&] { f.root->SetSubLayerPaths({f.sel->GetIdentifier()}); }},
    };
    std::string before = composed(stage);
    // Two checks per edit. Equality with a newly opened stage catches a stale index; inequality
    // with the previous state proves that the edit had something to change, since a stale stage
    // would pass the first check after an edit without effect.
    for (const Edit &edit : edits) {
        edit.make();
        const std::string now = composed(stage);
        EXPECT_EQ(now, composed(UsdStage::Open(f.root))) << edit.what;
        EXPECT_NE(now, before) << edit.what << " changes what composes";
        // The next edit is measured against this state, not the first one: after "look" goes to
        // "b" and back to "a", the string equals the initial one and still differs from before.
        before = now;
    }
}

TEST(UsdSublayerTest, DefiningAPrimThatDoesNotComposePostsUsdsErrorAndAnOverPostsNone) {
    VariantInSublayer f;
    // The selection is "b" while the edit target below writes into "a", so whatever is authored
    // there stays out of the composed stage.
    f.sel->SetField(SdfPath("/x"), SdfFieldKeys->VariantSelection, VtValue(SdfVariantSelectionMap{{"look", "b"}}));
    UsdStageRefPtr stage = UsdStage::Open(f.root);
    stage->SetEditTarget(UsdEditTarget::ForLocalDirectVariant(f.base, SdfPath("/x{look=a}")));
    {
        TfErrorMark mark;
        EXPECT_FALSE(stage->DefinePrim(SdfPath("/x/fur2"), TfToken("Xform")));
        size_t n = 0;
        ASSERT_FALSE(mark.IsClean());
        // The reference points into the posted errors, so it must be read before the mark is
        // cleared.
        const TfError &error = *mark.GetBegin(&n);
        EXPECT_EQ(n, 1u);
        EXPECT_EQ(error.GetCommentary(), "Failed to define UsdPrim </x/fur2>");
        EXPECT_EQ(error.GetErrorCodeAsString(), "TF_DIAGNOSTIC_RUNTIME_ERROR_TYPE");
        mark.Clear();
    }
    // As in USD the spec is written all the same: it composes once the variant is selected.
    EXPECT_EQ(f.base->GetSpecType(SdfPath("/x{look=a}fur2")), SdfSpecTypePrim);
    {
        // OverridePrim gives back an invalid prim here as well; the difference is that no error
        // comes with it.
        TfErrorMark mark;
        EXPECT_FALSE(stage->OverridePrim(SdfPath("/x/fur3")));
        EXPECT_TRUE(mark.IsClean());
    }
    // The stronger layer's selection has to go first, as its "b" would hide the "a" set in base on
    // the next line. With "a" selected, defining /x/fur2 again succeeds on the spec that is
    // already there.
    f.sel->EraseField(SdfPath("/x"), SdfFieldKeys->VariantSelection);
    f.base->SetField(SdfPath("/x"), SdfFieldKeys->VariantSelection, VtValue(SdfVariantSelectionMap{{"look", "a"}}));
    TfErrorMark mark;
    EXPECT_TRUE(stage->DefinePrim(SdfPath("/x/fur2"), TfToken("Xform")));
    EXPECT_TRUE(mark.IsClean());
}

}  // namespace
