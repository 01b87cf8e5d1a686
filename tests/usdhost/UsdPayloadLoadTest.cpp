// Loading payloads: a loaded payload composes its layer's default prim (or the named prim) under
// the prim, weaker than the stage's own opinions, with relationship targets and connections
// mapped into the prim's namespace; Load, Unload and the initial load set; a payload reaching
// back into a layer being composed; and the composition checked against TinyUSDZ's.
#include <mavotest/Process.h>
#include <mavotest/TempDir.h>
#include <pxr/base/tf/notice.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdf/payload.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/notice.h>
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>

#include <gtest/gtest.h>

#include <usdsim/DiagnosticCapture.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

// Builds small stages in temporary folders and checks what a payload adds to them, when it is
// loaded, and what happens when it cannot be composed. WriteDebris saves the layer that the
// payloads point at, and FurStage hangs it under two prims of a new shot.usda; the first two tests
// take that stage with opposite load sets. Contents reduces a layer to prim paths and property
// names, the form in which the last test compares the stage with the output of a node process.
// That process reads from disk, so both layers are saved before it runs.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// A debris layer as the payloads of the tests name it: the default prim with a child, a
// relationship and a connection inside it, and a second prim for payloads that name one.
void WriteDebris(const std::string &file) {
    // The ASSERT macros return from this helper only, which is why it returns void. A caller
    // carries on after a failure here, with the failure recorded.
    SdfLayerRefPtr layer = SdfLayer::CreateNew(file);
    ASSERT_TRUE(layer);
    ASSERT_TRUE(layer->ImportFromString(R"(#usda 1.0
(
    defaultPrim = "Debris"
)

def Xform "Debris"
{
    float scale = 1
    rel body = </Debris/Chunk>

    def Xform "Chunk"
    {
        float size = 2
        float radius.connect = </Debris/Chunk.size>
    }
}

def Scope "Other"
{
    int count = 7
}
)"));
    // Saving puts the text on disk, where another process or a later open by path can read it.
    ASSERT_TRUE(layer->Save());
}

// The payload on /World/Fur names no prim and so takes the default prim Debris, while the one on
// /World/Counter names /Other. The asset path is relative and resolves beside shot.usda, so both
// files have to share the folder. EXPECT is used because an ASSERT cannot return from a function
// that returns a value.
UsdStageRefPtr FurStage(const mavotest::TempDir &dir, UsdStage::InitialLoadSet load) {
    WriteDebris(dir.file("debris.usda"));
    UsdStageRefPtr stage = UsdStage::CreateNew(dir.file("shot.usda"), load);
    // Defining /World/Fur also creates its parent /World, which carries no payload of its own; the
    // load tests rely on that.
    UsdPrim fur = stage->DefinePrim(SdfPath("/World/Fur"), TfToken("Xform"));
    UsdPrim other = stage->DefinePrim(SdfPath("/World/Counter"));
    EXPECT_TRUE(fur.GetPayloads().AddPayload("debris.usda"));
    EXPECT_TRUE(other.GetPayloads().AddPayload("debris.usda", SdfPath("/Other")));
    return stage;
}

TEST(UsdPayloadLoadTest, LoadedPayloadComposesItsPrimUnderThePrimWithPathsMapped) {
    mavotest::TempDir dir;
    UsdStageRefPtr stage = FurStage(dir, UsdStage::LoadAll);
    const UsdPrim chunk = stage->GetPrimAtPath(SdfPath("/World/Fur/Chunk"));
    ASSERT_TRUE(chunk) << "the default prim's child is under the prim";
    EXPECT_EQ(chunk.GetTypeName(), TfToken("Xform"));
    float size = 0;
    ASSERT_TRUE(chunk.GetAttribute(TfToken("size")).Get(&size));
    EXPECT_EQ(size, 2.0f);
    SdfPathVector targets;
    ASSERT_TRUE(stage->GetPrimAtPath(SdfPath("/World/Fur")).GetRelationship(TfToken("body")).GetTargets(&targets));
    // The prefix /Debris is replaced by /World/Fur, so the authored </Debris/Chunk> reads as
    // /World/Fur/Chunk. Left unmapped, it would point at a prim this stage does not have.
    EXPECT_EQ(targets, SdfPathVector{SdfPath("/World/Fur/Chunk")}) << "targets map into the prim's namespace";
    SdfPathVector sources;
    ASSERT_TRUE(chunk.GetAttribute(TfToken("radius")).GetConnections(&sources));
    EXPECT_EQ(sources, SdfPathVector{SdfPath("/World/Fur/Chunk.size")});
    int count = 0;
    ASSERT_TRUE(stage->GetPrimAtPath(SdfPath("/World/Counter")).GetAttribute(TfToken("count")).Get(&count));
    EXPECT_EQ(count, 7) << "a payload naming its prim composes that one";
    // Other is a sibling of Debris in the layer, not a child, so nothing of it may show up below
    // the prim.
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/World/Fur/Other"))) << "only the default prim's namespace";
    EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/World/Fur")).GetTypeName(), TfToken("Xform"));

    // The stage's own opinions are stronger, and go to the stage's layer, not the payload's.
    ASSERT_TRUE(chunk.GetAttribute(TfToken("size")).Set(5.0f));
    ASSERT_TRUE(chunk.GetAttribute(TfToken("size")).Get(&size));
    EXPECT_EQ(size, 5.0f);
    // FindOrOpen hands back the layer already open in the process if there is one, so a Set that
    // had wrongly landed in the payload's layer would show here even without a save.
    EXPECT_EQ(SdfLayer::FindOrOpen(dir.file("debris.usda"))
                  ->GetField(SdfPath("/Debris/Chunk.size"), SdfFieldKeys->Default),
              VtValue(2.0f));
    std::vector<std::string> seen;
    for (const UsdPrim &p : UsdPrimRange(stage->GetPseudoRoot()))
        seen.push_back(p.GetPath().GetString());
    // The walk is depth first, so Chunk comes before Counter. The payload on Counter brings only
    // an attribute, hence no further prim.
    EXPECT_EQ(seen, (std::vector<std::string>{"/", "/World", "/World/Fur", "/World/Fur/Chunk", "/World/Counter"}));
    EXPECT_TRUE(stage->GetRootLayer()->Save());
}

// TfWeakBase is what allows a TfWeakPtr to this object, which the notice registration takes. Paths
// pile up over all notices and are not cleared between them, so an exact comparison is only
// meaningful after the first change.
struct ResyncListener : public TfWeakBase {
    std::vector<SdfPath> resynced;
    void Changed(const UsdNotice::ObjectsChanged &n) {
        for (const SdfPath &p : n.GetResyncedPaths())
            resynced.push_back(p);
    }
};

TEST(UsdPayloadLoadTest, LoadAndUnloadFollowTheLoadRulesAndResync) {
    mavotest::TempDir dir;
    UsdStageRefPtr stage = FurStage(dir, UsdStage::LoadNone);
    const SdfPath fur("/World/Fur"), counter("/World/Counter");
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/World/Fur/Chunk"))) << "LoadNone loads nothing";
    EXPECT_FALSE(stage->GetPrimAtPath(fur).IsLoaded());
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/World")).IsLoaded()) << "no payload above it";
    // Loadable means having a payload, whatever its load state: both prims are listed while the
    // load set is still empty.
    EXPECT_EQ(stage->FindLoadable(), (SdfPathSet{fur, counter}));
    EXPECT_TRUE(stage->GetLoadSet().empty());

    ResyncListener l;
    // No sender is given, so the listener hears changes from every stage until the key is revoked.
    TfNotice::Key key = TfNotice::Register(TfWeakPtr<ResyncListener>(&l), &ResyncListener::Changed);
    EXPECT_EQ(stage->Load(fur).GetPath(), fur);
    // One entry for the payload's prim is enough, because a resync covers everything below the
    // path.
    EXPECT_EQ(l.resynced, SdfPathVector{fur});
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/World/Fur/Chunk")));
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/World/Fur/Chunk")).IsLoaded());
    EXPECT_EQ(stage->GetLoadSet(), SdfPathSet{fur});
    // With no arguments the call starts at the root and includes descendants, so counter joins
    // fur.
    stage->Load();
    EXPECT_EQ(stage->GetLoadSet(), (SdfPathSet{fur, counter}));
    stage->GetPrimAtPath(counter).Unload();
    EXPECT_EQ(stage->GetLoadSet(), SdfPathSet{fur});
    stage->Unload();
    EXPECT_TRUE(stage->GetLoadSet().empty());
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/World/Fur/Chunk")));
    stage->LoadAndUnload({fur}, {counter}, UsdLoadWithDescendants);
    EXPECT_EQ(stage->GetLoadSet(), SdfPathSet{fur});
    stage->LoadAndUnload({SdfPath("/World")}, {counter}, UsdLoadWithDescendants);
    // The path /World covers counter as well, which is also in the unload set. Unloading first
    // leaves both loaded; the other order would have left only fur.
    EXPECT_EQ(stage->GetLoadSet(), (SdfPathSet{fur, counter})) << "unloads first, then loads what is below the path";
    stage->Unload();
    // /World has no payload itself, so loading it alone changes nothing in the load set.
    stage->Load(SdfPath("/World"), UsdLoadWithoutDescendants);
    EXPECT_TRUE(stage->GetLoadSet().empty()) << "without descendants the prims below keep their state";
    TfNotice::Revoke(key);

    // Loaded with LoadAll, a payload added later loads too.
    UsdStageRefPtr all = UsdStage::CreateInMemory(UsdStage::LoadAll);
    // The prim is composed without a payload first, so its child can only appear through the later
    // edit. The payload path is absolute because an in-memory layer has no folder to resolve
    // against.
    UsdPrim late = all->DefinePrim(SdfPath("/Late"));
    late.GetPayloads().AddPayload(dir.file("debris.usda"));
    EXPECT_TRUE(all->GetPrimAtPath(SdfPath("/Late/Chunk")));
    late.GetPayloads().ClearPayloads();
    EXPECT_FALSE(all->GetPrimAtPath(SdfPath("/Late/Chunk"))) << "the edit resyncs the composition";
}

TEST(UsdPayloadLoadTest, PayloadIntoALayerBeingComposedIsRefusedNamingTheLayers) {
    mavotest::TempDir dir;
    UsdStageRefPtr stage = UsdStage::CreateNew(dir.file("loop.usda"));
    UsdPrim prim = stage->DefinePrim(SdfPath("/Loop"));
    stage->GetRootLayer()->SetDefaultPrim(TfToken("Loop"));
    // Authoring the payload succeeds even though it points at its own prim: loop.usda's default
    // prim is /Loop. The refusal belongs to composition, not to the edit.
    ASSERT_TRUE(prim.GetPayloads().AddPayload("loop.usda"));
    ASSERT_TRUE(stage->GetRootLayer()->Save());
    // The capture begins only after the payload is authored, so the test depends on the error
    // being reported by the lookups below.
    usdsim::DiagnosticCapture capture;
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/Loop")));
    // Following the payload once would already give /Loop/Loop, and each further round one level
    // more.
    EXPECT_FALSE(stage->GetPrimAtPath(SdfPath("/Loop/Loop")));
    ASSERT_FALSE(capture.Errors().empty());
    EXPECT_NE(capture.Errors().front().find("reaches back into layer"), std::string::npos) << capture.Errors().front();
    EXPECT_NE(capture.Errors().front().find("loop.usda"), std::string::npos);

    // A payload naming a prim the layer does not have, or a layer that is not there, composes
    // nothing and says so.
    prim.GetPayloads().SetPayloads({SdfPayload(dir.file("missing.usda")), SdfPayload("loop.usda", SdfPath("/Nope"))});
    // The prim survives because the stage's own layer defines it. The capture from above is still
    // active and collects these warnings too; their exact number is left open.
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/Loop")));
    EXPECT_GE(capture.Warnings().size(), 1u);
}

// Prim paths and property names of a usda text, "/path" -> names.
std::map<std::string, std::set<std::string>> Contents(const SdfLayerHandle &layer) {
    std::map<std::string, std::set<std::string>> out;
    // Indexing the map with a prim path is enough to enter it, so a prim without properties still
    // appears with an empty set. The absolute root is neither kind of path and is skipped.
    layer->Traverse(SdfPath::AbsoluteRootPath(), [&](const SdfPath &p) {
        if (p.IsPrimPath())
            out[p.GetString()];
        else if (p.IsPrimPropertyPath())
            out[p.GetPrimPath().GetString()].insert(p.GetName());
    });
    return out;
}

TEST(UsdPayloadLoadTest, PayloadsOurWriterWritesAreTheOnesTinyUsdzComposes) {
    mavotest::TempDir dir;
    WriteDebris(dir.file("debris.usda"));
    UsdStageRefPtr stage = UsdStage::CreateNew(dir.file("shot.usda"));
    UsdPrim fur = stage->DefinePrim(SdfPath("/Fur"), TfToken("Xform"));
    ASSERT_TRUE(fur.GetPayloads().AddPayload("debris.usda"));
    // This gives the prim an opinion of the stage's own, so the comparison covers properties from
    // both layers on one path.
    fur.CreateAttribute(TfToken("density"), SdfValueTypeNames->Float, false).Set(3.0f);
    ASSERT_TRUE(stage->GetRootLayer()->Save());

    const char *source = std::getenv("MAVO_SOURCE_DIR");
    // Stopping here keeps the null pointer from reaching the std::string built from it below.
    ASSERT_TRUE(source) << "MAVO_SOURCE_DIR names the source tree";
    const mavotest::ProcessResult tiny = mavotest::runProcess(
        {"/usr/bin/node", std::string(source) + "/platform/usd/tools/tinyusdz/compose_usda.mjs", "payload",
         dir.file("shot.usda")});
    ASSERT_EQ(tiny.exitCode, 0) << tiny.out;
    std::istringstream lines(tiny.out);
    std::string line, text;
    std::vector<std::string> payloads;
    // The output mixes two things: lines that begin with the nine characters "payload: " name
    // asset paths, and the rest is usda text. For instance "payload: debris.usda" yields
    // "debris.usda", and the remaining lines are joined again for the parser.
    while (std::getline(lines, line)) {
        if (line.rfind("payload: ", 0) == 0)
            payloads.push_back(line.substr(9));
        else
            text += line + "\n";
    }
    EXPECT_EQ(payloads, std::vector<std::string>{"debris.usda"}) << tiny.out;
    SdfLayerRefPtr theirs = SdfLayer::CreateAnonymous();
    ASSERT_TRUE(theirs->ImportFromString(text)) << text;

    // Ours: every prim of the stage with its property names.
    std::map<std::string, std::set<std::string>> ours;
    for (const UsdPrim &p : UsdPrimRange(stage->GetPseudoRoot())) {
        if (p.IsPseudoRoot())
            continue;
        std::set<std::string> &names = ours[p.GetPath().GetString()];
        // Only authored names are taken, since built-in schema properties would not appear in the
        // other side's text.
        for (const TfToken &n : p.GetAuthoredPropertyNames())
            names.insert(n.GetString());
    }
    std::map<std::string, std::set<std::string>> tinyContents = Contents(theirs);
    // These are the debris layer's own root prims, which the stage does not have under those
    // paths. Only the exact keys are erased, so a leftover such as /Debris/Chunk would still make
    // the maps differ.
    tinyContents.erase("/Debris");
    tinyContents.erase("/Other");
    EXPECT_EQ(ours, tinyContents) << text;
    // Two maps that both missed the payload would compare equal; this rules that out, and at()
    // throws if the prim is absent.
    EXPECT_EQ(ours.at("/Fur/Chunk"), (std::set<std::string>{"radius", "size"})) << "the comparison saw the payload";
}

}  // namespace
