// Relationships: targets composed from list ops over the stage's layers, edits at the edit
// target, forwarding through relationships, usda text both ways; prim and property removal.
#include <mavotest/TempDir.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/listOp.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>
#include <usdsim/DiagnosticCapture.h>
#include <usdsim/TestValues.h>

// Authors relationship targets and reads them back in two ways: as the list op stored in one
// layer, and as the list composed over all layers, which Targets returns. Fixture supplies a new
// in-memory stage with the prim /Fur. A relationship object stays in use while the edit target
// moves between the root layer and the stronger session layer, so writes go to one layer and reads
// see both. One test stays at layer level with usda text, and the last saves and reopens a stage
// to check the removal of prims and properties.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using usdsim::Paths;

// A failed read is recorded, and the list is returned all the same, because an ASSERT cannot be
// used in a function with a return value. A relationship without authored targets has to succeed
// with an empty list.
SdfPathVector Targets(const UsdRelationship &rel) {
    SdfPathVector out;
    EXPECT_TRUE(rel.GetTargets(&out));
    return out;
}

// The stage has to be declared before the prim, since members are initialised in that order and
// the prim is defined on the stage. Holding the stage here also keeps the prim valid for the
// length of a test.
struct Fixture {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    UsdPrim prim = stage->DefinePrim(SdfPath("/Fur"));  // typeless: no built-in properties
};

// Each row starts from an authored list op in the root layer, adds one target at one position
// and names the list op and the composed targets worked out by hand.
TEST(UsdRelationshipTest, AddTargetPlacesTheTargetAsThePositionSays) {
    // explicitStart chooses both the starting state and the columns that are checked:
    // explicitItems when it is true, the three edit lists when it is false. The composed list is
    // checked either way.
    struct Row {
        bool explicitStart;
        UsdListPosition position;
        const char *target;
        std::vector<const char *> prepended, appended, deleted, explicitItems, composed;
    };
    // With no weaker layer, the composed list is the prepended items followed by the appended
    // ones. The first row prepends [A, C] and appends [B], which gives [A, C, B]. In an explicit
    // list only front or back matters: in the last row B, already in [A, B], moves to the front
    // and gives [B, A].
    const Row rows[] = {
        {false, UsdListPositionBackOfPrependList, "/C", {"/A", "/C"}, {"/B"}, {"/D"}, {}, {"/A", "/C", "/B"}},
        {false, UsdListPositionFrontOfPrependList, "/C", {"/C", "/A"}, {"/B"}, {"/D"}, {}, {"/C", "/A", "/B"}},
        {false, UsdListPositionBackOfAppendList, "/C", {"/A"}, {"/B", "/C"}, {"/D"}, {}, {"/A", "/B", "/C"}},
        {false, UsdListPositionFrontOfAppendList, "/C", {"/A"}, {"/C", "/B"}, {"/D"}, {}, {"/A", "/C", "/B"}},
        // A target moves between the lists rather than being listed twice; a deletion of it goes.
        {false, UsdListPositionBackOfAppendList, "/A", {}, {"/B", "/A"}, {"/D"}, {}, {"/B", "/A"}},
        {false, UsdListPositionFrontOfPrependList, "/D", {"/D", "/A"}, {"/B"}, {}, {}, {"/D", "/A", "/B"}},
        {true, UsdListPositionBackOfPrependList, "/C", {}, {}, {}, {"/A", "/B", "/C"}, {"/A", "/B", "/C"}},
        {true, UsdListPositionFrontOfAppendList, "/B", {}, {}, {}, {"/B", "/A"}, {"/B", "/A"}},
    };
    for (const Row &row : rows) {
        // The trace names the row in any failure below, which a loop over a table would otherwise
        // hide.
        SCOPED_TRACE(std::string(row.target) + " at position " + std::to_string(int(row.position)));
        Fixture f;
        const UsdRelationship rel = f.prim.CreateRelationship(TfToken("mavoFur:furGeo"), false);
        ASSERT_TRUE(rel);
        if (row.explicitStart) {
            ASSERT_TRUE(rel.SetTargets(Paths({"/A", "/B"})));
        } else {
            // The starting list op is written straight into the layer, so the start does not
            // depend on the editing calls under test.
            SdfPathListOp op;
            op.SetPrependedItems(Paths({"/A"}));
            op.SetAppendedItems(Paths({"/B"}));
            op.SetDeletedItems(Paths({"/D"}));
            f.stage->GetRootLayer()->SetField(rel.GetPath(), SdfFieldKeys->TargetPaths, VtValue(op));
        }
        ASSERT_TRUE(rel.AddTarget(SdfPath(row.target), row.position));
        const SdfPathListOp op =
            f.stage->GetRootLayer()->GetFieldAs<SdfPathListOp>(rel.GetPath(), SdfFieldKeys->TargetPaths);
        // Adding a target keeps the kind of list: an explicit one stays explicit, and edit lists
        // are not turned into one.
        EXPECT_EQ(op.IsExplicit(), row.explicitStart);
        auto paths = [](const std::vector<const char *> &v) {
            SdfPathVector out;
            for (const char *t : v)
                out.emplace_back(t);
            return out;
        };
        if (row.explicitStart) {
            EXPECT_EQ(op.GetExplicitItems(), paths(row.explicitItems));
        } else {
            EXPECT_EQ(op.GetPrependedItems(), paths(row.prepended));
            EXPECT_EQ(op.GetAppendedItems(), paths(row.appended));
            EXPECT_EQ(op.GetDeletedItems(), paths(row.deleted));
        }
        EXPECT_EQ(Targets(rel), paths(row.composed));
    }
}

TEST(UsdRelationshipTest, TargetsComposeOverLayersAndEditsStayInTheEditTarget) {
    Fixture f;
    const UsdRelationship rel = f.prim.CreateRelationship(TfToken("mavoFur:debrisNodes"), false);
    ASSERT_TRUE(rel);
    EXPECT_FALSE(rel.IsCustom());
    // The relationship has a spec but no opinion on targets, and the two are reported separately.
    EXPECT_FALSE(rel.HasAuthoredTargets());
    EXPECT_TRUE(Targets(rel).empty());
    ASSERT_TRUE(rel.AddTarget(SdfPath("/Debris/A")));
    ASSERT_TRUE(rel.AddTarget(SdfPath("Debris/B")));  // relative to the prim
    // The relative path Debris/B is anchored at /Fur and kept in absolute form, as the check on
    // the root layer's prepended items below also shows.
    EXPECT_EQ(Targets(rel), Paths({"/Debris/A", "/Fur/Debris/B"}));

    f.stage->SetEditTarget(UsdEditTarget(f.stage->GetSessionLayer()));
    ASSERT_TRUE(rel.RemoveTarget(SdfPath("/Debris/A")));
    ASSERT_TRUE(rel.AddTarget(SdfPath("/Debris/C"), UsdListPositionBackOfAppendList));
    // The session layer's edits apply on top of the root layer's [/Debris/A, /Fur/Debris/B]: the
    // deletion drops the first, and the append puts /Debris/C at the end.
    EXPECT_EQ(Targets(rel), Paths({"/Fur/Debris/B", "/Debris/C"}));
    const SdfPathListOp sessionOp =
        f.stage->GetSessionLayer()->GetFieldAs<SdfPathListOp>(rel.GetPath(), SdfFieldKeys->TargetPaths);
    // The target to be removed lives in the weaker layer, so the removal can only be expressed as
    // a deletion in the session layer.
    EXPECT_EQ(sessionOp.GetDeletedItems(), Paths({"/Debris/A"}));
    EXPECT_EQ(f.stage->GetRootLayer()->GetFieldAs<SdfPathListOp>(rel.GetPath(), SdfFieldKeys->TargetPaths)
                  .GetPrependedItems(),
              Paths({"/Debris/A", "/Fur/Debris/B"}))
        << "the root layer's opinion is untouched";
    // The first edit in this layer has to create the spec there, and with the type of a
    // relationship.
    EXPECT_EQ(f.stage->GetSessionLayer()->GetSpecType(rel.GetPath()), SdfSpecTypeRelationship);

    // An explicit list in the stronger layer replaces the weaker layer's edits entirely.
    ASSERT_TRUE(rel.SetTargets(Paths({"/X", "/Y"})));
    EXPECT_EQ(Targets(rel), Paths({"/X", "/Y"}));
    // Passing false drops the targets and keeps the spec, so the root layer's list shows through
    // again. Passing true below removes the spec as well.
    ASSERT_TRUE(rel.ClearTargets(false));
    EXPECT_EQ(Targets(rel), Paths({"/Debris/A", "/Fur/Debris/B"}));
    EXPECT_TRUE(rel.HasAuthoredTargets());
    ASSERT_TRUE(rel.ClearTargets(true));
    EXPECT_FALSE(f.stage->GetSessionLayer()->HasSpec(rel.GetPath()));
    EXPECT_TRUE(rel) << "the root layer still holds the relationship";

    f.stage->SetEditTarget(UsdEditTarget(f.stage->GetRootLayer()));
    // Here the empty list is authored, unlike the cleared state: it would also hide targets from
    // any weaker layer.
    ASSERT_TRUE(rel.SetTargets({}));
    EXPECT_TRUE(Targets(rel).empty());
    EXPECT_TRUE(rel.HasAuthoredTargets()) << "an explicit empty list is an opinion";
    ASSERT_TRUE(rel.ClearTargets(true));
    // The session layer's spec is already gone, so clearing the root layer's removes the last one
    // and the object turns invalid.
    EXPECT_FALSE(rel);
}

TEST(UsdRelationshipTest, RelationshipsAndAttributesAreTellApartAndListed) {
    Fixture f;
    ASSERT_TRUE(f.prim.CreateAttribute(TfToken("width"), SdfValueTypeNames->Float));
    const UsdRelationship rel = f.prim.CreateRelationship(TfToken("proxyPrim"));
    ASSERT_TRUE(rel);
    // Without the second argument a relationship is created as custom; the tests above pass false
    // to avoid that.
    EXPECT_TRUE(rel.IsCustom());
    // Starting from the opposite value shows that the metadata call really wrote the result.
    SdfVariability variability = SdfVariabilityVarying;
    ASSERT_TRUE(rel.GetMetadata(SdfFieldKeys->Variability, &variability));
    EXPECT_EQ(variability, SdfVariabilityUniform) << "relationships are uniform";
    EXPECT_TRUE(f.prim.HasRelationship(TfToken("proxyPrim")));
    EXPECT_FALSE(f.prim.HasRelationship(TfToken("width")));
    EXPECT_FALSE(f.prim.HasAttribute(TfToken("proxyPrim")));
    EXPECT_FALSE(f.prim.GetAttribute(TfToken("proxyPrim")));
    // The path exists but leads to an attribute, so the lookup gives an invalid relationship and
    // not one of the wrong type.
    EXPECT_FALSE(f.stage->GetRelationshipAtPath(SdfPath("/Fur.width")));
    EXPECT_EQ(f.stage->GetRelationshipAtPath(SdfPath("/Fur.proxyPrim")), rel);
    ASSERT_EQ(f.prim.GetRelationships().size(), 1u);
    EXPECT_EQ(f.prim.GetRelationships()[0].GetName(), TfToken("proxyPrim"));
    EXPECT_EQ(f.prim.GetAttributes().size(), 1u);

    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    // Attributes and relationships share one set of names on a prim, so creating one over the
    // other fails in both directions.
    EXPECT_FALSE(f.prim.CreateRelationship(TfToken("width"))) << "an attribute of that name";
    EXPECT_FALSE(f.prim.CreateAttribute(TfToken("proxyPrim"), SdfValueTypeNames->Float)) << "a relationship";
    // The name begins with a digit and is not a valid identifier.
    EXPECT_FALSE(f.prim.CreateRelationship(TfToken("1bad")));
    EXPECT_FALSE(rel.AddTarget(SdfPath()));
    EXPECT_FALSE(UsdRelationship().SetTargets(Paths({"/A"})));
    // The list starts with a stale entry to show that a failed call empties it and does not leave
    // old targets with the caller.
    SdfPathVector out = Paths({"/Stale"});
    EXPECT_FALSE(UsdRelationship().GetTargets(&out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(mark.IsClean());
    mark.Clear();
}

TEST(UsdRelationshipTest, ForwardedTargetsFollowRelationshipsOnceAndKeepFirstPlaces) {
    Fixture f;
    f.stage->DefinePrim(SdfPath("/Other"));
    const UsdRelationship a = f.prim.CreateRelationship(TfToken("a"));
    const UsdRelationship b = f.stage->GetPrimAtPath(SdfPath("/Other")).CreateRelationship(TfToken("b"));
    const UsdRelationship c = f.prim.CreateRelationship(TfToken("c"));
    ASSERT_TRUE(f.prim.CreateAttribute(TfToken("width"), SdfValueTypeNames->Float));
    // The list holds each kind of target: relationships that are followed, a plain prim path, and
    // an attribute, which is kept as a target because only relationships forward.
    ASSERT_TRUE(a.SetTargets(Paths({"/Other.b", "/X", "/Fur.width", "/Fur.c"})));
    ASSERT_TRUE(b.SetTargets(Paths({"/Y", "/Fur.a", "/X", "/Fur.missing"})));  // /Fur.a closes a cycle
    ASSERT_TRUE(c.SetTargets(Paths({"/Other.b", "/Z"})));
    SdfPathVector got;
    ASSERT_TRUE(a.GetForwardedTargets(&got));
    // Following b yields /Y, skips /Fur.a as already visited, then yields /X and /Fur.missing,
    // which stays because no relationship exists there. Back in a, /X is already listed and
    // /Fur.width is new. Last, c finds b already followed and adds /Z.
    EXPECT_EQ(got, Paths({"/Y", "/X", "/Fur.missing", "/Fur.width", "/Z"}));
    ASSERT_TRUE(c.GetForwardedTargets(&got));
    EXPECT_EQ(got, Paths({"/Y", "/X", "/Fur.width", "/Fur.missing", "/Z"}))
        << "c -> b -> a (whose /Other.b and /Fur.c are already followed), then the rest of b";
    EXPECT_EQ(Targets(a), Paths({"/Other.b", "/X", "/Fur.width", "/Fur.c"})) << "GetTargets does not forward";
}

TEST(UsdRelationshipTest, UsdaTextHoldsEveryKindOfTargetOpinion) {
    // The text covers each way of writing targets, including None, relative paths, list edits and
    // a bare declaration. The child's property is itself named rel, so the parser has to accept
    // the keyword as a name.
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(layer->ImportFromString(R"(#usda 1.0

def Xform "Fur"
{
    rel mavoFur:furGeo = </Geo>
    custom rel empty = None
    varying rel many = [<../Geo.points>, <Child>, </Fur/Child.rel>] (
        doc = "targets"
        customData = {
            int n = 2
        }
    )
    prepend rel edits = [</A>, </B>]
    delete rel edits = </C>
    append rel edits = </D>
    rel declared

    def "Child"
    {
        rel rel
    }
}
)"));
    const SdfPath fur("/Fur");
    auto op = [&](const char *name) {
        return layer->GetFieldAs<SdfPathListOp>(fur.AppendProperty(TfToken(name)), SdfFieldKeys->TargetPaths);
    };
    EXPECT_EQ(op("mavoFur:furGeo").GetExplicitItems(), Paths({"/Geo"}));
    // None is stored as an explicit empty list, whereas the bare declaration further down stores
    // no targets field at all.
    EXPECT_TRUE(op("empty").IsExplicit());
    EXPECT_TRUE(op("empty").GetExplicitItems().empty());
    // Relative paths are resolved against the prim that holds the relationship: from /Fur,
    // ../Geo.points becomes /Geo.points and Child becomes /Fur/Child.
    EXPECT_EQ(op("many").GetExplicitItems(), Paths({"/Geo.points", "/Fur/Child", "/Fur/Child.rel"}));
    // Three separate statements for the same relationship end up in one list op, each filling its
    // own list.
    EXPECT_EQ(op("edits").GetPrependedItems(), Paths({"/A", "/B"}));
    EXPECT_EQ(op("edits").GetDeletedItems(), Paths({"/C"}));
    EXPECT_EQ(op("edits").GetAppendedItems(), Paths({"/D"}));
    EXPECT_FALSE(layer->HasField(SdfPath("/Fur.declared"), SdfFieldKeys->TargetPaths));
    EXPECT_EQ(layer->GetSpecType(SdfPath("/Fur.declared")), SdfSpecTypeRelationship);
    EXPECT_TRUE(layer->GetFieldAs<bool>(SdfPath("/Fur.empty"), SdfFieldKeys->Custom));
    EXPECT_EQ(layer->GetFieldAs<SdfVariability>(SdfPath("/Fur.many"), SdfFieldKeys->Variability),
              SdfVariabilityVarying);
    // With no keyword in the text the variability is uniform; the relationship many above spells
    // out varying.
    EXPECT_EQ(layer->GetFieldAs<SdfVariability>(SdfPath("/Fur.edits"), SdfFieldKeys->Variability),
              SdfVariabilityUniform);
    EXPECT_EQ(layer->GetFieldAs<std::string>(SdfPath("/Fur.many"), SdfFieldKeys->Documentation), "targets");

    // Written and read again, every field of every spec comes back equal.
    std::string text;
    ASSERT_TRUE(layer->ExportToString(&text));
    EXPECT_NE(text.find("    rel mavoFur:furGeo = </Geo>\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    custom rel empty = None\n"), std::string::npos) << text;
    EXPECT_NE(text.find("    prepend rel edits = [</A>, </B>]\n"), std::string::npos) << text;
    // List edits are written with brackets even for a single item, although this one was read
    // without them. A single explicit target, as in furGeo above, is written without.
    EXPECT_NE(text.find("    delete rel edits = [</C>]\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("    rel edits\n"), std::string::npos) << "list edits alone declare the relationship";
    SdfLayerRefPtr again = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(again->ImportFromString(text)) << text;
    size_t specs = 0;
    layer->Traverse(SdfPath::AbsoluteRootPath(), [&](const SdfPath &p) {
        ++specs;
        // Inside the lambda an ASSERT returns from the current visit only, and the traversal goes
        // on with the next path.
        ASSERT_TRUE(again->HasSpec(p)) << p;
        EXPECT_EQ(again->GetSpecType(p), layer->GetSpecType(p)) << p;
        // The field lists are compared before the values, so a field that exists only in the
        // second layer is noticed too.
        EXPECT_EQ(again->ListFields(p), layer->ListFields(p)) << p;
        for (const TfToken &field : layer->ListFields(p))
            EXPECT_EQ(again->GetField(p, field), layer->GetField(p, field)) << p << " " << field;
    });
    // The nine are the root, /Fur with its five relationships, and Child with its one. Without the
    // count, a traversal that visited nothing would pass.
    EXPECT_EQ(specs, 9u);
    std::string text2;
    ASSERT_TRUE(again->ExportToString(&text2));
    // Writing the reread layer gives the same text, so repeated saving does not alter the file.
    EXPECT_EQ(text2, text);
}

TEST(UsdStageTest, RemovePrimTakesTheEditTargetsSubtreeOnly) {
    mavotest::TempDir dir;
    const std::string file = dir.file("rel.usda");
    {
        // The scope ends before the file is opened again, so the second stage starts from what was
        // saved.
        UsdStageRefPtr stage = UsdStage::CreateNew(file);
        UsdPrim fur = stage->DefinePrim(SdfPath("/Groom/Fur"), TfToken("Xform"));
        stage->DefinePrim(SdfPath("/Groom/Fur/Child"));
        stage->DefinePrim(SdfPath("/Groom/Geo"), TfToken("Mesh"));
        fur.CreateRelationship(TfToken("mavoFur:furGeo"), false).AddTarget(SdfPath("/Groom/Geo"));
        fur.CreateAttribute(TfToken("width"), SdfValueTypeNames->Float).Set(0.5f);
        stage->Save();
    }
    UsdStageRefPtr stage = UsdStage::Open(file);
    ASSERT_TRUE(stage);
    UsdPrim fur = stage->GetPrimAtPath(SdfPath("/Groom/Fur"));
    const UsdRelationship rel = fur.GetRelationship(TfToken("mavoFur:furGeo"));
    ASSERT_TRUE(rel);
    EXPECT_FALSE(rel.IsCustom());
    EXPECT_EQ(Targets(rel), Paths({"/Groom/Geo"}));

    // The session layer's over keeps the prim alive after the root layer's spec goes.
    stage->SetEditTarget(UsdEditTarget(stage->GetSessionLayer()));
    // An over on the child brings overs for its ancestors too, and the one on /Groom/Fur is what
    // the later checks find.
    ASSERT_TRUE(stage->OverridePrim(SdfPath("/Groom/Fur/Child")));
    ASSERT_TRUE(stage->GetPrimAtPath(SdfPath("/Groom/Fur/Child")).CreateAttribute(TfToken("x"),
                                                                                  SdfValueTypeNames->Int));
    stage->SetEditTarget(UsdEditTarget(stage->GetRootLayer()));
    // Removal acts on the edit target, which is why it was set back to the root layer, where width
    // was authored.
    ASSERT_TRUE(fur.RemoveProperty(TfToken("width")));
    EXPECT_FALSE(fur.HasAttribute(TfToken("width")));
    EXPECT_FALSE(fur.RemoveProperty(TfToken("width"))) << "nothing left to remove";
    ASSERT_TRUE(stage->RemovePrim(SdfPath("/Groom/Fur")));
    EXPECT_FALSE(stage->GetRootLayer()->HasSpec(SdfPath("/Groom/Fur")));
    EXPECT_FALSE(stage->GetRootLayer()->HasSpec(SdfPath("/Groom/Fur/Child")));
    EXPECT_FALSE(stage->GetRootLayer()->HasSpec(SdfPath("/Groom/Fur.mavoFur:furGeo")));
    // The parent's list of children is updated with the removal, so it holds no name without a
    // spec behind it.
    EXPECT_EQ(stage->GetRootLayer()->GetFieldAs<TfTokenVector>(SdfPath("/Groom"), SdfChildrenKeys->PrimChildren),
              TfTokenVector{TfToken("Geo")});
    const UsdPrim left = stage->GetPrimAtPath(SdfPath("/Groom/Fur"));
    ASSERT_TRUE(left) << "the session layer still holds an over there";
    // A def in some layer is what makes a prim defined, and only the session layer's over is left.
    EXPECT_FALSE(left.IsDefined());
    // The relationship had its only spec in the removed subtree, so the object obtained earlier is
    // now invalid.
    EXPECT_FALSE(rel);
    EXPECT_FALSE(stage->RemovePrim(SdfPath("/Groom/Fur"))) << "the edit target holds no spec any more";
    stage->SetEditTarget(UsdEditTarget(stage->GetSessionLayer()));
    // With the session layer as edit target, the same call removes the remaining overs, and the
    // prim and its child leave the stage.
    ASSERT_TRUE(stage->RemovePrim(SdfPath("/Groom/Fur")));
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/Groom/Fur")));
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/Groom/Fur/Child")));
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/Groom/Geo")));

    TfErrorMark mark;
    usdsim::DiagnosticCapture quiet;
    // Only a prim path can be removed: a property path and the root are both refused. The mark is
    // cleared afterwards so that errors from these calls do not outlive the test.
    EXPECT_FALSE(stage->RemovePrim(SdfPath("/Groom.attr")));
    EXPECT_FALSE(stage->RemovePrim(SdfPath::AbsoluteRootPath()));
    mark.Clear();
}

}  // namespace
