// Native instancing: instanceable prims with payloads share prototypes "/__Prototype_N" composed
// from the payload alone; an instance has no children of its own, its descendants are reached as
// instance proxies; prims without arcs or not instanceable are ordinary prims.
#include <mavotest/TempDir.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Builds a small stage on disk in which prims pay in a tree or a rock asset, some of them marked
// instanceable, then checks how the stage groups and exposes them. Each test makes its own Scene,
// so edits in one test cannot reach another. The first test looks at the prototypes, the second at
// what is visible below an instance, and the third at how prototypes are rebuilt after an edit and
// an unload. Prototype names depend on sibling order under /World, so the order in which Scene
// defines its prims is part of what the tests expect.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Two assets: a tree with a child, a relationship and a value, and a rock.
void WriteAssets(const std::string &file) {
    // The gtest ASSERT macros return from the enclosing function, which therefore has to be void.
    SdfLayerRefPtr layer = SdfLayer::CreateNew(file);
    ASSERT_TRUE(layer);
    ASSERT_TRUE(layer->ImportFromString(R"(#usda 1.0

def Xform "Tree"
{
    rel leaves = </Tree/Leaves>
    rel ground = </Ground>

    def Xform "Leaves"
    {
        float size = 2
    }
}

def Xform "Rock"
{
    def Xform "Moss"
    {
    }
}
)"));
    ASSERT_TRUE(layer->Save());
}

// The members are destroyed in reverse order, so the stage lets go of its layers before the
// directory that holds their files goes away. Keep dir declared first; the constructor also needs
// it before it can name either file.
struct Scene {
    mavotest::TempDir dir;
    UsdStageRefPtr stage;

    Scene() {
        WriteAssets(dir.file("assets.usda"));
        stage = UsdStage::CreateNew(dir.file("shot.usda"));
        stage->DefinePrim(SdfPath("/World"), TfToken("Xform"));
        stage->DefinePrim(SdfPath("/Ground"), TfToken("Xform"));
        // The order decides the prototype numbers: TreeA comes first and gives 1, RockA gives 2,
        // and TreeB reuses 1. With TreeA out of the way RockA is met first, which the rebuild test
        // relies on. TreeC has TreeB's payload without the flag, as the control case.
        const struct {
            const char *path, *asset;
            bool instanceable;
        } prims[] = {{"/World/TreeA", "/Tree", true},
                     {"/World/RockA", "/Rock", true},
                     {"/World/TreeB", "/Tree", true},
                     {"/World/TreeC", "/Tree", false}};
        // A local opinion below an instance, which the instance's descendants ignore. It is written
        // before TreeA becomes an instance: USD refuses authoring below an instance proxy.
        stage->OverridePrim(SdfPath("/World/TreeA/Leaves"))
            .CreateAttribute(TfToken("size"), SdfValueTypeNames->Float)
            .Set(9.0f);
        for (const auto &p : prims) {
            UsdPrim prim = stage->DefinePrim(SdfPath(p.path), TfToken("Xform"));
            // The asset path is relative and is found because assets.usda lies beside shot.usda.
            // EXPECT is used here since gtest's ASSERT macros do not compile in a constructor.
            EXPECT_TRUE(prim.GetPayloads().AddPayload("assets.usda", SdfPath(p.asset)));
            if (p.instanceable) {
                EXPECT_TRUE(prim.SetInstanceable(true));
            }
        }
        // Instanceable without any arc: an ordinary prim.
        stage->DefinePrim(SdfPath("/World/Bare"), TfToken("Xform")).SetInstanceable(true);
    }
};

TEST(UsdInstancingTest, InstancesOfTheSameArcsShareOnePrototypeComposedFromTheArcAlone) {
    Scene s;
    const UsdPrim a = s.stage->GetPrimAtPath(SdfPath("/World/TreeA"));
    const UsdPrim b = s.stage->GetPrimAtPath(SdfPath("/World/TreeB"));
    const UsdPrim rock = s.stage->GetPrimAtPath(SdfPath("/World/RockA"));
    const UsdPrim c = s.stage->GetPrimAtPath(SdfPath("/World/TreeC"));
    const UsdPrim bare = s.stage->GetPrimAtPath(SdfPath("/World/Bare"));
    ASSERT_TRUE(a && b && rock && c && bare);

    // IsInstanceable reports only the authored flag, while IsInstance also needs a composition
    // arc. Bare separates the two: it has the flag but no payload, so it expects true and false.
    const struct {
        UsdPrim prim;
        bool instanceable, instance;
    } rows[] = {{a, true, true}, {b, true, true}, {rock, true, true}, {c, false, false}, {bare, true, false}};
    for (const auto &r : rows) {
        EXPECT_EQ(r.prim.IsInstanceable(), r.instanceable) << r.prim.GetPath();
        EXPECT_EQ(r.prim.IsInstance(), r.instance) << r.prim.GetPath();
        // GetPrototype gives an invalid prim for anything that is no instance, so its validity
        // must match the instance column.
        EXPECT_EQ(bool(r.prim.GetPrototype()), r.instance) << r.prim.GetPath();
        // The instances themselves sit in ordinary namespace; only what lies beneath them is a
        // proxy.
        EXPECT_FALSE(r.prim.IsInstanceProxy());
        EXPECT_FALSE(r.prim.IsInPrototype());
    }

    // Numbered in the order the namespace walk meets a prototype's first instance.
    EXPECT_EQ(a.GetPrototype().GetPath(), SdfPath("/__Prototype_1"));
    // TreeB has the same payload as TreeA, so it adds no number of its own and RockA gets 2.
    EXPECT_EQ(b.GetPrototype().GetPath(), SdfPath("/__Prototype_1"));
    EXPECT_EQ(rock.GetPrototype().GetPath(), SdfPath("/__Prototype_2"));
    std::vector<SdfPath> prototypes;
    for (const UsdPrim &p : s.stage->GetPrototypes()) prototypes.push_back(p.GetPath());
    // Comparing vectors checks the order as well as the absence of a third prototype for TreeC or
    // Bare.
    EXPECT_EQ(prototypes, (std::vector<SdfPath>{SdfPath("/__Prototype_1"), SdfPath("/__Prototype_2")}));

    const UsdPrim proto = a.GetPrototype();
    EXPECT_TRUE(proto.IsPrototype());
    EXPECT_TRUE(proto.IsInPrototype());
    EXPECT_FALSE(proto.IsInstance());
    const UsdPrim leaves = proto.GetChild(TfToken("Leaves"));
    ASSERT_TRUE(leaves);
    EXPECT_FALSE(leaves.IsPrototype());
    EXPECT_TRUE(leaves.IsInPrototype());
    // Starts at a value that neither the asset (2) nor the local opinion (9) uses, so a read that
    // leaves it alone cannot pass.
    float size = 0;
    ASSERT_TRUE(leaves.GetAttribute(TfToken("size")).Get(&size));
    EXPECT_EQ(size, 2.0f) << "the prototype takes the asset's value, not TreeA's local one";

    // Targets inside the asset map under the prototype; those outside it stay.
    SdfPathVector targets;
    // The asset's </Tree/Leaves> becomes /__Prototype_1/Leaves because /Tree is the payload's root
    // and maps to the prototype's root. </Ground> lies outside /Tree and keeps its path.
    ASSERT_TRUE(proto.GetRelationship(TfToken("leaves")).GetTargets(&targets));
    EXPECT_EQ(targets, SdfPathVector{SdfPath("/__Prototype_1/Leaves")});
    ASSERT_TRUE(proto.GetRelationship(TfToken("ground")).GetTargets(&targets));
    EXPECT_EQ(targets, SdfPathVector{SdfPath("/Ground")});
    // The prototypes are not children of the pseudo-root.
    const std::vector<TfToken> roots = s.stage->GetPseudoRoot().GetAllChildrenNames();
    // GetAllChildrenNames applies no filter, so a prototype listed under the root would show up
    // here.
    EXPECT_EQ(std::count(roots.begin(), roots.end(), TfToken("__Prototype_1")), 0);
}

TEST(UsdInstancingTest, AnInstanceHasNoChildrenAndItsDescendantsAreProxiesOfThePrototypes) {
    Scene s;
    const UsdPrim a = s.stage->GetPrimAtPath(SdfPath("/World/TreeA"));
    EXPECT_TRUE(a.GetAllChildrenNames().empty());
    // TreeC pays in the same asset, so the empty list for TreeA comes from instancing and not from
    // a payload that failed to load.
    EXPECT_EQ(s.stage->GetPrimAtPath(SdfPath("/World/TreeC")).GetAllChildrenNames(),
              std::vector<TfToken>{TfToken("Leaves")})
        << "a prim that is no instance keeps its children";

    // The path lookup succeeds although TreeA reports no children: the returned prim keeps the
    // path under TreeA but reads its data from the prototype.
    const UsdPrim proxy = s.stage->GetPrimAtPath(SdfPath("/World/TreeA/Leaves"));
    ASSERT_TRUE(proxy);
    EXPECT_TRUE(proxy.IsInstanceProxy());
    EXPECT_FALSE(proxy.IsInstance());
    EXPECT_FALSE(proxy.IsInPrototype());
    EXPECT_EQ(proxy.GetPrimInPrototype().GetPath(), SdfPath("/__Prototype_1/Leaves"));
    float size = 0;
    ASSERT_TRUE(proxy.GetAttribute(TfToken("size")).Get(&size));
    EXPECT_EQ(size, 2.0f) << "local opinions below an instance are ignored";
    EXPECT_FALSE(s.stage->GetPrimAtPath(SdfPath("/World/TreeC/Leaves")).IsInstanceProxy());
    // Only proxies have a counterpart inside a prototype. For the instance itself the way there is
    // GetPrototype.
    EXPECT_FALSE(a.GetPrimInPrototype());

    // Traversal does not enter instances.
    std::vector<SdfPath> visited;
    // The default traversal yields an instance but stops there, unless a predicate asks for
    // instance proxies. TreeC/Leaves is looked for as well, to show that the walk does descend
    // elsewhere.
    for (const UsdPrim &p : s.stage->Traverse()) visited.push_back(p.GetPath());
    EXPECT_NE(std::find(visited.begin(), visited.end(), SdfPath("/World/TreeA")), visited.end());
    EXPECT_EQ(std::find(visited.begin(), visited.end(), SdfPath("/World/TreeA/Leaves")), visited.end());
    EXPECT_NE(std::find(visited.begin(), visited.end(), SdfPath("/World/TreeC/Leaves")), visited.end());
}

TEST(UsdInstancingTest, InstanceableEditsAndUnloadsRebuildThePrototypes) {
    Scene s;
    UsdPrim a = s.stage->GetPrimAtPath(SdfPath("/World/TreeA"));
    ASSERT_EQ(s.stage->GetPrototypes().size(), 2u);
    // From here TreeA composes like TreeC, with its local opinions over the payload. RockA and
    // TreeB are the instances left.
    ASSERT_TRUE(a.SetInstanceable(false));
    EXPECT_FALSE(a.IsInstance());
    EXPECT_EQ(a.GetAllChildrenNames(), std::vector<TfToken>{TfToken("Leaves")});
    float size = 0;
    // The prim is looked up again by path, as what stood at this path before the edit was an
    // instance proxy.
    ASSERT_TRUE(s.stage->GetPrimAtPath(SdfPath("/World/TreeA/Leaves")).GetAttribute(TfToken("size")).Get(&size));
    EXPECT_EQ(size, 9.0f) << "no longer an instance: the local opinion is stronger again";
    // Numbers are handed out afresh: RockA now takes 1 and TreeB, formerly 1, takes 2. A prototype
    // path is therefore not a lasting name for an asset.
    EXPECT_EQ(s.stage->GetPrimAtPath(SdfPath("/World/TreeB")).GetPrototype().GetPath(), SdfPath("/__Prototype_2"))
        << "TreeB is now met after RockA";
    // An unloaded payload is no arc: the prim is no instance.
    s.stage->Unload(SdfPath("/World/RockA"));
    EXPECT_FALSE(s.stage->GetPrimAtPath(SdfPath("/World/RockA")).IsInstance());
    // Only TreeB is still an instance. With RockA out of the walk its prototype is the first one
    // met, so nothing is left at number 2.
    ASSERT_EQ(s.stage->GetPrototypes().size(), 1u);
    EXPECT_FALSE(s.stage->GetPrimAtPath(SdfPath("/__Prototype_2")));
}

}  // namespace
