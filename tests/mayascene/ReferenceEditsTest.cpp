// Referenced files as references: the scene keeps a `file -r` line and its edits to the referenced nodes,
// so a change to the referenced file shows in every scene that references it; deferred references stay
// unloaded until loaded and keep their edits across unload and load; locked ones refuse changes.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <maya/MCallbackIdArray.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MMessage.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MSceneMessage.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AsciiChecker.h"
#include "SceneTestSupport.h"

namespace {

using mayascenetest::AsciiScene;
using mayascenetest::checkAscii;
using mayascenetest::lastError;

// Builds a small asset file in a temporary directory, references it into an empty scene and checks
// what becomes of changes made to the referenced nodes. Tests typically go from live scene to disk
// and back: edits through MEL, a save whose text is parsed into an AsciiScene, then a reopen and
// reads of the live plugs. SetUp writes the asset and leaves an empty scene, so `asset` names a
// finished file before a test body starts. The asset and the saved scenes share `dir`, and
// writeAsset replaces whatever scene is open, so a test saves its scene before calling it again.
class ReferenceEditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(MFileIO::newFile(true));
        writeAsset(1);
        // writeAsset leaves the asset's own scene open. Without this second newFile a test would
        // start with plain body, arm and driver nodes beside the referenced ones.
        ASSERT_TRUE(MFileIO::newFile(true));
    }
    // The referenced file: body with arm under it, driver feeding arm.ty; arm.sx as given.
    void writeAsset(double armScale) {
        // The asset is built in the one live scene, so unsaved work there is lost and the asset
        // scene stays open on return. A caller must open or start another scene before it goes on.
        ASSERT_TRUE(MFileIO::newFile(true));
        // std::to_string writes a double with six decimals, so 3 becomes "setAttr arm.sx
        // 3.000000;". driver.tx is 4 and feeds arm.ty, which gives the tests a value and a
        // connection that belong to the file.
        run("createNode transform -n \"body\"; createNode transform -n \"arm\" -p body;"
            "createNode transform -n \"driver\"; setAttr driver.tx 4; connectAttr driver.tx arm.ty;"
            "setAttr arm.sx " +
            std::to_string(armScale) + ";");
        // The path is the same on each call, so a second call overwrites the file that saved
        // scenes already refer to. That is how a test changes the asset under an existing scene.
        asset = dir.file("asset.ma");
        ASSERT_TRUE(MFileIO::saveAs(MString(asset.c_str())));
    }
    // The function returns void because ASSERT macros need that. A failed ASSERT leaves run alone,
    // not the calling test, which carries on with its next line.
    void run(const std::string& text) {
        ASSERT_TRUE(mayasim::executeMel(text)) << text << "\n" << lastError();
    }
    static MPlug plug(const std::string& name) { return mayascenetest::plugNamed(name); }
    // A missing plug reads as -999, so a lost node shows up as a failed comparison instead of a
    // read through a null plug. No test should therefore expect -999 as a real value.
    static double number(const std::string& name) {
        const MPlug p = plug(name);
        return p.isNull() ? -999 : p.asDouble();
    }
    static std::string sourceOf(const std::string& name) {
        const MPlug p = plug(name);
        if (p.isNull()) return "<no plug>";
        MPlugArray sources;
        p.connectedTo(sources, true, false);
        return sources.length() ? std::string(sources[0].name().asChar()) : std::string("<none>");
    }
    static bool exists(const char* name) { return !mayasim::findNode(name).isNull(); }
    // EXPECT is used here because a function that returns a value cannot hold an ASSERT. The
    // streamed front() is evaluated only when the expectation fails, so it is not reached for an
    // empty problem list. The AsciiScene returned describes the text on disk, not the live scene.
    AsciiScene saveAndCheck(const std::string& name) {
        const std::string file = dir.file(name);
        EXPECT_TRUE(MFileIO::saveAs(MString(file.c_str())));
        AsciiScene scene = checkAscii(mavotest::readFile(file));
        EXPECT_TRUE(scene.problems.empty()) << scene.problems.front();
        return scene;
    }
    // Joins the first three fields of an edit and drops the rest, so a translate value stored for
    // hero:body gives "2 hero:body t" without its numbers. In these tests kind 1 adds an
    // attribute, 2 sets a value, 3 connects and 4 disconnects. A node without an entry gives an
    // empty list, the same as a node with no edits.
    static std::vector<std::string> editKinds(const AsciiScene& scene, const std::string& node) {
        std::vector<std::string> kinds;
        const auto it = scene.referenceEdits.find(node);
        if (it != scene.referenceEdits.end())
            for (const auto& e : it->second) kinds.push_back(e[0] + " " + e[1] + " " + e[2]);
        return kinds;
    }
    mavotest::TempDir dir;
    std::string asset;
};

TEST_F(ReferenceEditsTest, EditsToReferencedNodesAreSavedInTheReferenceNodeAndComeBack) {
    // The two flags are deferred and locked, in that order; both false loads the nodes at once and
    // leaves them editable.
    ASSERT_TRUE(MFileIO::reference(MString(asset.c_str()), false, false, "hero"));
    // Setting driver.tx to 0 matters because the file says 4: a save that skipped values at their
    // default would lose this edit, and reopening would bring the 4 back.
    run("setAttr hero:body.tx 7;"    // a changed value
        "setAttr hero:driver.tx 0;"  // back at its default
        "addAttr -ln \"note\" -dt \"string\" hero:body; setAttr -type \"string\" hero:body.note \"hi\";"
        "connectAttr hero:body.tx hero:arm.tz;"       // a new connection inside the file
        "disconnectAttr hero:driver.tx hero:arm.ty;"  // one of the file's broken
        "createNode transform -n \"prop\"; connectAttr hero:arm.tx prop.ty;");  // one from the scene
    const AsciiScene scene = saveAndCheck("shot.ma");
    // A createNode line for a referenced node would make it a second time on open, next to the one
    // the file brings.
    EXPECT_EQ(scene.types.count("hero:body"), 0u);
    EXPECT_EQ(scene.types.at("prop"), "transform");
    // For the arm, tx is 0, ty is the 4 left by the broken connection, and tz is fed by
    // hero:body.tx. Two child values are therefore expected, t.tx and t.ty, and tz appears as a
    // connection instead of a value.
    const std::vector<std::string> kinds = editKinds(scene, "heroRN");
    // Values are kept as the file writes them (translate whole), child by child where the file connects
    // some children; the arm keeps the value its broken input gave.
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"1 hero:body note", "4 hero:driver.tx hero:arm.ty", "2 hero:body t",
                                        "2 hero:body note", "2 hero:arm t.tx", "2 hero:arm t.ty",
                                        "2 hero:driver t", "3 hero:body.tx hero:arm.tz"}))
        << "new attributes first, broken connections before values, new connections last";
    // The scene's connection to a referenced node is an ordinary line, after the reference is read.
    EXPECT_NE(std::find(scene.connections.begin(), scene.connections.end(),
                        std::make_pair(std::string("hero:arm.tx"), std::string("prop.ty"))),
              scene.connections.end());

    // The file's nodes are not the scene's to delete.
    EXPECT_FALSE(mayasim::executeMel("delete hero:arm;"));
    EXPECT_NE(lastError().find("Cannot delete node 'hero:arm' because it is from a referenced file."),
              std::string::npos)
        << lastError();
    EXPECT_TRUE(exists("hero:arm"));
    // prop belongs to the scene, so it can be deleted where hero:arm could not. shot.ma was saved
    // before this, so prop is back after the open below.
    run("delete prop;");

    // The referenced file changes; the scene picks the change up and its own edits still hold.
    writeAsset(3);
    // The open has to follow writeAsset, which left the asset's scene current. shot.ma holds no
    // edit for arm.sx, so the 3 read next can come only from the rewritten file.
    ASSERT_TRUE(MFileIO::open(MString(dir.file("shot.ma").c_str()), nullptr, true)) << lastError();
    EXPECT_EQ(number("hero:arm.sx"), 3);
    EXPECT_EQ(number("hero:body.tx"), 7);
    // The rewritten asset again sets driver.tx to 4 and connects it to arm.ty. Reading 0 here, and
    // no source for arm.ty below, shows that the edits are applied over the file's content.
    EXPECT_EQ(number("hero:driver.tx"), 0);
    EXPECT_EQ(std::string(plug("hero:body.note").asString().asChar()), "hi");
    EXPECT_EQ(sourceOf("hero:arm.tz"), "hero:body.translateX");
    EXPECT_EQ(sourceOf("hero:arm.ty"), "<none>");
    EXPECT_EQ(sourceOf("prop.ty"), "hero:arm.translateX");
    EXPECT_TRUE(MFnDependencyNode(mayasim::findNode("hero:body")).isFromReferencedFile());
    EXPECT_FALSE(MFnDependencyNode(mayasim::findNode("prop")).isFromReferencedFile());

    // Saved again unchanged, the scene holds the same edits.
    const AsciiScene again = saveAndCheck("shot2.ma");
    // Both lists are sorted because this comparison is about which edits survive a round trip;
    // their order was checked on the first save.
    std::vector<std::string> before = kinds, after = editKinds(again, "heroRN");
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

TEST_F(ReferenceEditsTest, DeferredReferencesStayUnloadedAndKeepTheirEditsAcrossUnloadAndLoad) {
    // The first flag defers the load: the reference node laterRN is made, but none of the file's
    // nodes.
    ASSERT_TRUE(MFileIO::reference(MString(asset.c_str()), true, false, "later"));
    EXPECT_TRUE(exists("laterRN"));
    EXPECT_FALSE(exists("later:body")) << "a deferred reference reads nothing";
    AsciiScene scene = saveAndCheck("deferred.ma");
    ASSERT_EQ(scene.references.size(), 1u);
    EXPECT_TRUE(scene.references[0].deferred);
    ASSERT_TRUE(MFileIO::open(MString(dir.file("deferred.ma").c_str()), nullptr, true)) << lastError();
    EXPECT_TRUE(exists("laterRN"));
    EXPECT_FALSE(exists("later:body"));

    std::vector<std::string> messages;
    MCallbackIdArray ids;
    const std::pair<MSceneMessage::Message, const char*> watched[] = {
        {MSceneMessage::kBeforeLoadReference, "BeforeLoad"},
        {MSceneMessage::kAfterLoadReference, "AfterLoad"},
        {MSceneMessage::kBeforeUnloadReference, "BeforeUnload"},
        {MSceneMessage::kAfterUnloadReference, "AfterUnload"}};
    // The callback's client data. The lambda captures nothing, so that it converts to a plain
    // function pointer, and it reaches the shared message list and its own label through this
    // pointer.
    struct Seen {
        std::vector<std::string>* messages;
        const char* name;
    };
    std::vector<Seen> seen;
    // The callbacks hold addresses of elements of this vector, so it must not reallocate while
    // they are registered. The reserve has to cover every row of `watched`; with four rows, four
    // is just enough.
    seen.reserve(4);
    for (const auto& w : watched) {
        seen.push_back(Seen{&messages, w.second});
        ids.append(MSceneMessage::addCallback(
            w.first,
            [](void* data) { static_cast<Seen*>(data)->messages->push_back(static_cast<Seen*>(data)->name); },
            &seen.back()));
    }
    // Loading names the reference node, not the file. arm.sx then reads 1, the scale SetUp gave
    // the asset, which shows that the nodes really came in.
    run("file -lr \"laterRN\";");
    EXPECT_EQ(number("later:arm.sx"), 1);
    run("setAttr later:body.tx 2; createNode transform -n \"prop\"; connectAttr later:arm.tx prop.ty;");
    run("file -ur \"laterRN\";");
    EXPECT_FALSE(exists("later:body"));
    EXPECT_TRUE(exists("prop"));
    // Unloaded, the reference keeps its edits, the scene's connection among them; saving writes them.
    scene = saveAndCheck("unloaded.ma");
    ASSERT_EQ(scene.references.size(), 1u);
    // The reference is written as deferred because it is unloaded at the time of the save, so
    // opening the scene leaves it unloaded too.
    EXPECT_TRUE(scene.references[0].deferred);
    const std::vector<std::string> kinds = editKinds(scene, "laterRN");
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "2 later:body t"), kinds.end());
    // While a reference is loaded, such a connection is written as an ordinary connectAttr line.
    // Here later:arm does not exist, so the connection is kept as a kind 3 edit and made when the
    // reference loads.
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "3 later:arm.tx prop.ty"), kinds.end());
    run("file -lr \"laterRN\";");
    EXPECT_EQ(number("later:body.tx"), 2);
    EXPECT_EQ(sourceOf("prop.ty"), "later:arm.translateX");
    // Load, unload, load gives three before/after pairs in this order. The registrations came
    // after the open above, so nothing from that open is in the list.
    EXPECT_EQ(messages, (std::vector<std::string>{"BeforeLoad", "AfterLoad", "BeforeUnload", "AfterUnload",
                                                  "BeforeLoad", "AfterLoad"}));
    // The callbacks point into `seen` and `messages`, which are local, so they must be gone before
    // the test returns. Removing them here also keeps the later open and load out of the list.
    MMessage::removeCallbacks(ids);

    // The unloaded scene file opens with the reference unloaded and its edits waiting for the load.
    ASSERT_TRUE(MFileIO::open(MString(dir.file("unloaded.ma").c_str()), nullptr, true)) << lastError();
    EXPECT_FALSE(exists("later:body"));
    run("file -lr \"laterRN\";");
    EXPECT_EQ(number("later:body.tx"), 2);
    EXPECT_EQ(sourceOf("prop.ty"), "later:arm.translateX");
}

TEST_F(ReferenceEditsTest, LockedReferencesRefuseChangesAndStayLocked) {
    ASSERT_TRUE(MFileIO::reference(MString(asset.c_str()), false, true, "fixed"));
    // The lock shows on the plugs of the referenced nodes themselves, so setAttr fails and the
    // value stays at the file's 0.
    EXPECT_TRUE(plug("fixed:body.tx").isLocked());
    EXPECT_FALSE(mayasim::executeMel("setAttr fixed:body.tx 3;"));
    EXPECT_EQ(number("fixed:body.tx"), 0);
    run("createNode transform -n \"prop\";");
    // The locked plug is the destination here, so connecting would change the reference. Further
    // down fixed:arm.tx is the source and the change lands on the scene's own prop.
    EXPECT_FALSE(mayasim::executeMel("connectAttr prop.tx fixed:arm.tz;"));
    // Reading from a locked reference is still fine.
    run("connectAttr fixed:arm.tx prop.ty;");
    AsciiScene scene = saveAndCheck("locked.ma");
    ASSERT_EQ(scene.references.size(), 1u);
    EXPECT_TRUE(scene.references[0].locked);
    EXPECT_TRUE(editKinds(scene, "fixedRN").empty()) << "locks are no edits";
    ASSERT_TRUE(MFileIO::open(MString(dir.file("locked.ma").c_str()), nullptr, true)) << lastError();
    EXPECT_FALSE(mayasim::executeMel("setAttr fixed:body.tx 3;"));
    EXPECT_EQ(sourceOf("prop.ty"), "fixed:arm.translateX");
    // The lock covers the reference's nodes and must not spread to nodes of the scene around it.
    EXPECT_FALSE(plug("prop.tx").isLocked());
}

TEST_F(ReferenceEditsTest, ReferenceLinesAndEditsThatDoNotAddUpAreRefused) {
    // Everything up to the edits is well formed and hero loads normally, so a refusal in the loop
    // can come only from the edit data appended to it.
    const std::string head =
        "//Maya ASCII 2022 scene\nfile -r -ns \"hero\" -rfn \"heroRN\" -typ \"mayaAscii\" \"" + asset +
        "\";\nrequires maya \"2022\";\ncreateNode reference -n \"heroRN\";\n";
    // A row holds the text after the dataReferenceEdits type and a piece of the error it must
    // raise. The first promises 2 edits and gives 1, the second uses the unknown kind 9, and the
    // third has a second command behind the 5. The fifth is a kind 5 edit with "x" where its
    // number belongs; compare the well-formed "5 4" in the layout test.
    const struct {
        const char* edits;
        const char* message;
    } cases[] = {
        {"\"heroRN\" \"heroRN\" 2 2 \"hero:body\" \"tx\" \" 5\"", "give 2 edits but hold fewer"},
        {"\"heroRN\" \"heroRN\" 1 9 \"hero:body\" \"tx\" \" 5\"", "not an edit this host knows"},
        {"\"heroRN\" \"heroRN\" 1 2 \"hero:body\" \"tx\" \" 5; file -new\"", "more than flags and values"},
        {"\"heroRN\" \"heroRN\" -1", "give no count of edits"},
        {"\"heroRN\" \"heroRN\" 1 5 \"x\" \"heroRN\" \"hero:body.tx\" \"heroRN.phl[1]\" \"\"",
         "lacks its number"},
        {"\"heroRN\"", "need the reference node's name"},
    };
    for (const auto& c : cases) {
        const std::string file = dir.file("bad.ma");
        mavotest::writeFile(file, head + "\tsetAttr \".ed\" -type \"dataReferenceEdits\" " + c.edits + ";\n");
        // lastError must come from this row; a message left from the row before could satisfy the
        // check by mistake.
        mayasim::clearMessages();
        EXPECT_FALSE(MFileIO::open(MString(file.c_str()), nullptr, true)) << c.edits;
        EXPECT_NE(lastError().find(c.message), std::string::npos) << c.edits << "\n" << lastError();
        // The rest of the scene is read: the reference is there, its values the file's.
        EXPECT_EQ(number("hero:body.tx"), 0) << c.edits;
    }
    // Edits go on a reference node's edits only.
    run("createNode transform -n \"plain\";");
    // The heroRN used below is still there from the last row's open. One call aims at a node that
    // is no reference, the other at a different attribute of a real reference node, and both must
    // fail.
    EXPECT_FALSE(mayasim::executeMel("setAttr plain.ed -type \"dataReferenceEdits\" \"x\" \"x\" 0;"));
    EXPECT_FALSE(mayasim::executeMel("setAttr heroRN.fn -type \"dataReferenceEdits\" \"x\" \"x\" 0;"));

    // A scene whose referenced file is gone still opens, the reference unloaded, and saves it back with
    // the edits it could not apply.
    const std::string gone = dir.file("gone.ma");
    mavotest::writeFile(
        gone, "//Maya ASCII 2022 scene\nfile -r -ns \"lost\" -rfn \"lostRN\" -typ \"mayaAscii\" \"" +
                  dir.file("nowhere.ma") +
                  "\";\ncreateNode reference -n \"lostRN\";\n\tsetAttr \".ed\" -type "
                  "\"dataReferenceEdits\" \"lostRN\" \"lostRN\" 1 2 \"lost:body\" \"tx\" \" 5\";\n");
    mayasim::clearMessages();
    EXPECT_TRUE(MFileIO::open(MString(gone.c_str()), nullptr, true)) << lastError();
    EXPECT_TRUE(exists("lostRN"));
    // A missing file is reported as a warning, in keeping with an open that succeeds.
    EXPECT_FALSE(mayasim::messageTexts(mayasim::MessageKind::Warning).empty());
    const AsciiScene scene = saveAndCheck("gone_again.ma");
    ASSERT_EQ(scene.references.size(), 1u);
    EXPECT_EQ(scene.references[0].file, dir.file("nowhere.ma"));
    // The scene read had no deferred flag. It is saved as deferred because the reference could not
    // be loaded.
    EXPECT_TRUE(scene.references[0].deferred);
    // The edit keeps the "tx" it was read with. Applied edits are written from the live node and
    // come out whole, as "t"; with no node to read, the stored text is passed on.
    EXPECT_EQ(editKinds(scene, "lostRN"), (std::vector<std::string>{"2 lost:body tx"}));

    // Only plain files are read: a device named by a scene leaves its reference unloaded.
    const std::string device = dir.file("device.ma");
    // Reading /dev/zero never reaches an end, so a load that did not check for a plain file first
    // would hang here instead of failing.
    mavotest::writeFile(device,
                        "//Maya ASCII 2022 scene\nfile -r -ns \"dev\" -rfn \"devRN\" \"/dev/zero\";\n");
    EXPECT_TRUE(MFileIO::open(MString(device.c_str()), nullptr, true)) << lastError();
    EXPECT_TRUE(exists("devRN"));
    mayasim::clearMessages();
    EXPECT_FALSE(mayasim::executeMel("file -lr \"devRN\";"));
    // All errors are searched, not just the last, since a failed command may report more than one.
    const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Not a scene file: /dev/zero"), errors.end())
        << lastError();
    EXPECT_EQ(MFileIO::reference("/dev/zero", false, false, "zero"), MStatus::kNotFound);
    EXPECT_FALSE(MFileIO::open("/dev/zero", nullptr, true));

    // A referenced file's own references are not followed (nor can a file reference itself for ever).
    const std::string loop = dir.file("loop.ma");
    mavotest::writeFile(loop, "//Maya ASCII 2022 scene\nfile -r -ns \"again\" -rfn \"againRN\" \"" + loop +
                                  "\";\ncreateNode transform -n \"thing\";\n");
    ASSERT_TRUE(MFileIO::newFile(true));
    mayasim::clearMessages();
    EXPECT_FALSE(MFileIO::reference(MString(loop.c_str()), false, false, "outer"));
    EXPECT_NE(lastError().find("references inside a referenced file are not read"), std::string::npos)
        << lastError();
    // The call reports failure, yet the file's own nodes do arrive; only the nested reference is
    // left out. Code that gets a failure from reference cannot assume the scene is unchanged.
    EXPECT_TRUE(exists("outer:thing"));
    EXPECT_FALSE(exists("againRN"));
}

}  // namespace

namespace {

TEST_F(ReferenceEditsTest, TheApiLoadsAndUnloadsReferencesByNodeOrFile) {
    // Two references share one file, one deferred and one loaded, so that lookups by node and by
    // file name can give different answers.
    ASSERT_TRUE(MFileIO::reference(MString(asset.c_str()), true, false, "a"));
    ASSERT_TRUE(MFileIO::reference(MString(asset.c_str()), false, false, "b"));
    MStringArray files;
    ASSERT_TRUE(MFileIO::getReferences(files));
    // The list has an entry per reference, not per file: the same path is there twice, and the
    // unloaded one counts.
    ASSERT_EQ(files.length(), 2u);
    EXPECT_EQ(std::string(files[0].asChar()), asset);
    MObject aNode = mayasim::findNode("aRN"), body = mayasim::findNode("b:body");
    MStatus s;
    EXPECT_EQ(std::string(MFileIO::getReferenceFileByNode(aNode, &s).asChar()), asset);
    EXPECT_TRUE(s);
    // b:body came from a reference but is not a reference node, so asking for its file gives an
    // empty string and kInvalidParameter.
    EXPECT_EQ(std::string(MFileIO::getReferenceFileByNode(body, &s).asChar()), "");
    EXPECT_EQ(s, MStatus::kInvalidParameter);

    EXPECT_EQ(std::string(MFileIO::loadReferenceByNode(aNode, &s).asChar()), asset);
    EXPECT_TRUE(s);
    EXPECT_TRUE(exists("a:body"));
    EXPECT_EQ(std::string(MFileIO::unloadReferenceByNode("bRN", &s).asChar()), asset);
    EXPECT_TRUE(s);
    EXPECT_FALSE(exists("b:body"));
    EXPECT_TRUE(exists("bRN")) << "an unloaded reference keeps its node";
    // bRN is already unloaded and aRN was loaded just above, so this call takes out a:body. The
    // file name fits both references.
    EXPECT_EQ(std::string(MFileIO::unloadReference(MString(asset.c_str()), &s).asChar()), asset);
    EXPECT_FALSE(exists("a:body")) << "by file name, the first reference to the file";
    EXPECT_EQ(std::string(MFileIO::loadReferenceByNode("noSuchRN", &s).asChar()), "");
    EXPECT_EQ(s, MStatus::kInvalidParameter);
    EXPECT_EQ(std::string(MFileIO::loadReference("/no/such/file.ma", &s).asChar()), "");
    EXPECT_EQ(s, MStatus::kInvalidParameter);
}

}  // namespace

namespace {

TEST_F(ReferenceEditsTest, ScenesInMayasOwnReferenceLayoutOpen) {
    // Preload lines say which references load; every `file -r` line has -dr 1; the edits come in groups,
    // with parenting and placeholder edits this host keeps without applying them.
    const std::string text =
        "//Maya ASCII 2022 scene\n"
        "file -rdi 1 -ns \"hero\" -rfn \"heroRN\" -op \"v=0;\" -typ \"mayaAscii\" \"" +
        asset +
        "\";\n"
        "file -rdi 1 -ns \"later\" -dr 1 -rfn \"laterRN\" -op \"v=0;\" -typ \"mayaAscii\" \"" +
        asset +
        "\";\n"
        "file -r -ns \"hero\" -dr 1 -rfn \"heroRN\" -op \"v=0;\" -typ \"mayaAscii\" \"" +
        asset +
        "\";\n"
        "file -r -ns \"later\" -dr 1 -rfn \"laterRN\" -op \"v=0;\" -typ \"mayaAscii\" \"" +
        asset +
        "\";\n"
        "requires maya \"2022\";\n"
        "createNode reference -n \"heroRN\";\n"
        "\tsetAttr \".ed\" -type \"dataReferenceEdits\" \n"
        "\t\t\"heroRN\"\n"
        "\t\t\"heroRN\" 0\n"
        "\t\t\"heroRN\" 4\n"
        "\t\t0 \"|heroRNfosterParent1|thing\" \"|hero:body\" \"-s -r \"\n"
        "\t\t1 \"|hero:body\" \"blend\" \"bl\" \" -ci 1 -k 1 -dv 1 -at \\\"double\\\"\"\n"
        "\t\t2 \"|hero:body\" \"translate\" \" -type \\\"double3\\\" 5 6 7\"\n"
        "\t\t5 4 \"heroRN\" \"|hero:body.translateX\" \"heroRN.placeHolderList[1]\" \"\";\n"
        "createNode reference -n \"laterRN\";\n";
    // The handwritten text goes through the checker first, so that a typo in it is not mistaken
    // for a failure to open. The four edits are those of the second heroRN group; the first group
    // announces 0.
    const AsciiScene read = checkAscii(text);
    ASSERT_TRUE(read.problems.empty()) << read.problems.front();
    ASSERT_EQ(read.referenceEdits.at("heroRN").size(), 4u);
    const std::string file = dir.file("maya.ma");
    mavotest::writeFile(file, text);
    ASSERT_TRUE(MFileIO::open(MString(file.c_str()), nullptr, true)) << lastError();
    // hero's preload line has no -dr while its `file -r` line says -dr 1. Were the latter obeyed,
    // hero:body would be missing here.
    EXPECT_TRUE(exists("hero:body")) << "loaded, as its preload line says";
    EXPECT_FALSE(exists("later:body")) << "unloaded, as its preload line says";
    EXPECT_TRUE(exists("laterRN"));
    // The edit sets the whole translate to 5 6 7 by its long name and with a leading "|" on the
    // node, so tx is 5 and tz is 7. blend reads 1 from the -dv 1 of its addAttr edit; no value
    // edit sets it.
    EXPECT_EQ(number("hero:body.tx"), 5);
    EXPECT_EQ(number("hero:body.tz"), 7);
    EXPECT_EQ(number("hero:body.blend"), 1);
    const AsciiScene saved = saveAndCheck("resaved.ma");
    // Edits that were applied are written anew in short form: "|hero:body" "translate" comes back
    // as "hero:body t". The parenting and placeholder edits were never applied, so they must come
    // back as they were read, "|" included.
    const std::vector<std::string> kinds = editKinds(saved, "heroRN");
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "0 |heroRNfosterParent1|thing |hero:body"), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "5 4 heroRN"), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "1 hero:body blend"), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "2 hero:body t"), kinds.end());
    ASSERT_EQ(saved.references.size(), 2u);
    // The saved flag follows the load state, so hero is no longer deferred even though its `file
    // -r` line had -dr 1.
    EXPECT_FALSE(saved.references[0].deferred);
    EXPECT_TRUE(saved.references[1].deferred);
}

}  // namespace

namespace {

TEST_F(ReferenceEditsTest, ExportKeepsReferencesOnlyWhenAskedTo) {
    ASSERT_TRUE(MFileIO::reference(MString(asset.c_str()), false, false, "hero"));
    run("setAttr hero:body.tx 7;");
    const std::string flat = dir.file("flat.ma"), kept = dir.file("kept.ma");
    // The last argument decides whether references are preserved. With false the referenced nodes
    // are written as the scene's own, with their edited values and the file's internal
    // connections; with true they stay behind a reference line.
    ASSERT_TRUE(MFileIO::exportAll(MString(flat.c_str()), nullptr, false));
    ASSERT_TRUE(MFileIO::exportAll(MString(kept.c_str()), nullptr, true));
    const AsciiScene flatScene = checkAscii(mavotest::readFile(flat));
    ASSERT_TRUE(flatScene.problems.empty()) << flatScene.problems.front();
    EXPECT_TRUE(flatScene.references.empty());
    EXPECT_EQ(flatScene.types.count("heroRN"), 0u);
    EXPECT_EQ(flatScene.types.at("hero:body"), "transform");
    EXPECT_EQ(flatScene.parents.at("hero:arm"), "hero:body");
    // The edited 7 is written into the node itself, since a flat file has no reference node to
    // carry edits.
    EXPECT_EQ(flatScene.values.at("hero:body.t"), (std::vector<std::string>{"7", "0", "0"}));
    EXPECT_NE(std::find(flatScene.connections.begin(), flatScene.connections.end(),
                        std::make_pair(std::string("hero:driver.tx"), std::string("hero:arm.ty"))),
              flatScene.connections.end());
    const AsciiScene keptScene = checkAscii(mavotest::readFile(kept));
    ASSERT_TRUE(keptScene.problems.empty()) << keptScene.problems.front();
    EXPECT_EQ(keptScene.references.size(), 1u);
    EXPECT_EQ(keptScene.types.count("hero:body"), 0u);

    ASSERT_TRUE(MFileIO::open(MString(flat.c_str()), nullptr, true)) << lastError();
    EXPECT_EQ(number("hero:body.tx"), 7);
    EXPECT_FALSE(MFnDependencyNode(mayasim::findNode("hero:body")).isFromReferencedFile());
    EXPECT_EQ(sourceOf("hero:arm.ty"), "hero:driver.translateX");
}

}  // namespace

namespace {

// A callback that hides the referenced body as its reference comes in, as plug-ins adjust their nodes.
void hideHeroBody(void*) {
    const MObject body = mayasim::findNode("hero:body");
    // The node may be absent when the callback fires, so null is checked first. The name is fixed,
    // so tests using this callback must reference under "hero".
    if (!body.isNull()) MFnDependencyNode(body).findPlug("visibility", true).setValue(false);
}

// The edits are measured against the state after the kAfterCreateReference callbacks have run. The
// hidden body is part of that state, so the save holds nothing for hero:body.
TEST_F(ReferenceEditsTest, WhatTheAfterReferenceCallbacksChangeIsNoEdit) {
    MStatus s;
    const MCallbackId id = MSceneMessage::addCallback(
        MSceneMessage::kAfterCreateReference,
        hideHeroBody,
        nullptr, &s);
    ASSERT_TRUE(s);
    ASSERT_TRUE(MFileIO::reference(MString(asset.c_str()), false, false, "hero"));
    EXPECT_FALSE(plug("hero:body.visibility").asBool());
    run("setAttr hero:arm.tx 5;");
    const AsciiScene scene = saveAndCheck("shot.ma");
    // arm.ty is fed by the file's driver: the other two children are the edits.
    EXPECT_EQ(editKinds(scene, "heroRN"), (std::vector<std::string>{"2 hero:arm t.tx", "2 hero:arm t.tz"}));
    // With the callback gone before the reopen, the visibility read afterwards can come only from
    // the asset and the saved edits.
    EXPECT_TRUE(MMessage::removeCallback(id));
    // Without the callback the reference comes back as its file and the scene's edits have it.
    ASSERT_TRUE(MFileIO::open(MString(dir.file("shot.ma").c_str()), nullptr, true)) << lastError();
    EXPECT_TRUE(plug("hero:body.visibility").asBool());
    EXPECT_EQ(number("hero:arm.tx"), 5);
}

}  // namespace

namespace {

TEST_F(ReferenceEditsTest, WhatTheRecordingCallbacksChangeIsAnEdit) {
    // The same change made where edits are recorded is the scene's, and comes back from the scene.
    MStatus s;
    const MCallbackId id = MSceneMessage::addCallback(
        MSceneMessage::kAfterCreateReferenceAndRecordEdits,
        hideHeroBody,
        nullptr, &s);
    ASSERT_TRUE(s);
    ASSERT_TRUE(MFileIO::reference(MString(asset.c_str()), false, false, "hero"));
    // Removed before the save and reopen, so the false read at the end must come from the stored
    // "2 hero:body v" edit and not from a second run of the callback.
    EXPECT_TRUE(MMessage::removeCallback(id));
    EXPECT_FALSE(plug("hero:body.visibility").asBool());
    const AsciiScene scene = saveAndCheck("shot.ma");
    EXPECT_EQ(editKinds(scene, "heroRN"), (std::vector<std::string>{"2 hero:body v"}));
    ASSERT_TRUE(MFileIO::open(MString(dir.file("shot.ma").c_str()), nullptr, true)) << lastError();
    EXPECT_FALSE(plug("hero:body.visibility").asBool());
}

TEST_F(ReferenceEditsTest, OpenLoadsAllReferencesOrNoneWhenAsked) {
    ASSERT_TRUE(MFileIO::reference(MString(asset.c_str()), false, false, "now"));
    ASSERT_TRUE(MFileIO::reference(MString(asset.c_str()), true, false, "later"));
    run("setAttr now:body.tx 3;");
    const std::string shot = dir.file("modes.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(shot.c_str())));
    // The default mode follows the saved state of each reference; the other two override it for
    // both. The row that loads nothing has to stay last, because the check after the loop loads
    // nowRN itself and expects to find it unloaded.
    const struct {
        MFileIO::ReferenceMode mode;
        bool now, later;
    } cases[] = {{MFileIO::kLoadDefault, true, false},
                 {MFileIO::kLoadAllReferences, true, true},
                 {MFileIO::kLoadNoReferences, false, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(MFileIO::open(MString(shot.c_str()), nullptr, true, c.mode)) << lastError();
        EXPECT_EQ(exists("now:body"), c.now) << c.mode;
        EXPECT_EQ(exists("later:body"), c.later) << c.mode;
        // The mode decides about the file's nodes alone; the reference nodes must be there in any
        // case, or nothing could be loaded later.
        EXPECT_TRUE(exists("nowRN") && exists("laterRN")) << c.mode;
    }
    // Loaded afterwards, a reference the open left out gets the scene's edits.
    run("file -lr \"nowRN\";");
    EXPECT_EQ(number("now:body.tx"), 3);
}

}  // namespace
