// Scenes saved as Maya ASCII, emptied and opened again: nodes, values, connections and the plug-in that
// their types need come back; the files pass an independent reading of the format.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <maya/MAngle.h>
#include <maya/MCommandResult.h>
#include <maya/MDistance.h>
#include <maya/MFileIO.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnPluginData.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPxData.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MTime.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <array>
#include <sstream>

#include "AsciiChecker.h"
#include "SceneTestSupport.h"

namespace {

using mayascenetest::AsciiScene;
using mayascenetest::checkAscii;

// Writes scenes to Maya ASCII files in a temporary folder, empties the session, reads the files
// back and compares what returned. buildScene() and expectSceneBack() are a pair: one sets the
// values and the other knows them by heart, so a change to one needs the same change to the other.
// The written text is also judged by checkAscii, a reader separate from the one under test, so an
// error made alike in writing and reading still shows. Other tests feed in texts of their own, to
// see how unknown types, bad lines, units and plug-in requirements are handled.
class SceneFileTest : public ::testing::Test {
protected:
    // Gives just the folder to search. The plug-in itself is not loaded here, so tests can see
    // whether a scene's requires line loads it.
    void SetUp() override { mayasim::setPluginPath({MAYASCENE_PLUGIN_DIR}); }

    // The assertion leaves this helper but not the test that called it; a failed script marks the
    // test as failed and the test goes on.
    void run(const std::string& text) {
        ASSERT_TRUE(mayasim::executeMel(text)) << text << "\n" << lastError();
    }
    static std::string lastError() { return mayascenetest::lastError(); }
    static MPlug plug(const std::string& name) { return mayascenetest::plugNamed(name); }
    static std::string payloadText(const std::string& name) {
        MObject data = plug(name).asMObject();
        if (data.isNull()) return "<none>";
        MFnPluginData fn(data);
        std::ostringstream text;
        fn.data()->writeASCII(text);
        return text.str();
    }

    // The scene the tests save: a mesh under a transform and two plug-in nodes with every kind of value.
    void buildScene() {
        // Must come first, as sceneTestNode and sceneTestData exist only while the plug-in is
        // loaded.
        ASSERT_TRUE(mayasim::loadPlugin("mayaSceneTestPlugin"));
        // Many of these values are chosen to be hard on a text format. 0.1 has no exact binary
        // form, 1e-9 needs an exponent and the label holds quotes to escape. The samples leave a
        // gap from 3 to 6, so they cannot be one range. The lock on count is set after its value,
        // since a locked plug refuses a new one. The attributes made with addAttr exist on this
        // node alone, so the file has to declare them before it sets them. The connections run
        // from body.translateX through fur to fur2.
        run("createNode transform -n \"body\";"
            "createNode mesh -n \"bodyShape\" -p \"body\";"
            "setAttr body.translate -type double3 1 2.5 -3;"
            "setAttr bodyShape.visibility 0;"
            "createNode transform -n \"empty\";"
            "createNode mesh -n \"emptyShape\" -p \"empty\";"
            "createNode sceneTestNode -n \"fur\";"
            "setAttr fur.number 0.1;"
            "setAttr fur.count 7;"
            "setAttr fur.flag 1;"
            "setAttr fur.position -type double3 1.25 -2 1e-9;"
            "setAttr fur.label -type \"string\" \"grooms/a \\\"quoted\\\" name.groom\";"
            "setAttr fur.weights -type doubleArray 3 0.25 0.5 1;"
            "setAttr fur.samples[0] 1; setAttr fur.samples[1] 2; setAttr fur.samples[2] 3; setAttr "
            "fur.samples[7] 9;"
            "setAttr fur.settings.radius 4.5;"
            "setAttr fur.settings.mode 2;"
            "setAttr fur.payload -type \"sceneTestData\" 3 0.5 1.5 -2.5;"
            "setAttr fur.secret 42;"
            "setAttr fur.skipped 5;"
            "setAttr -l on fur.count;"
            "addAttr -ln \"density\" -sn \"dens\" -at double -dv 1 fur;"
            "setAttr fur.density 6.5;"
            "addAttr -ln \"note\" -sn \"nt\" -dt \"string\" fur;"
            "setAttr fur.note -type \"string\" \"hello\";"
            "addAttr -ln \"ids\" -sn \"ids\" -at long -m fur;"
            "setAttr fur.ids[2] 5; setAttr fur.ids[3] 6;"
            "addAttr -ln \"extraData\" -sn \"exd\" -dt \"sceneTestData\" fur;"
            "setAttr fur.extraData -type \"sceneTestData\" 1 8;"
            "addAttr -ln \"tuft\" -sn \"tf\" -at compound -nc 2 -m fur;"
            "addAttr -ln \"tuftSize\" -sn \"tfs\" -at double -p tuft fur;"
            "addAttr -ln \"tuftName\" -sn \"tfn\" -dt \"string\" -p tuft fur;"
            "setAttr fur.tuft[1].tuftSize 2.5;"
            "setAttr fur.tuft[1].tuftName -type \"string\" \"crown\";"
            "createNode sceneTestNode -n \"fur2\";"
            "connectAttr fur.output fur2.input;"
            "connectAttr body.translateX fur.input;");
        // A square pyramid with one face wound against its neighbours' edges.
        MFloatPointArray points;
        // Four base corners at height 0, then the apex as vertex 4. Its 0.1f differs from the
        // double 0.1, which shows whether points keep their single-precision value.
        for (const auto& p : std::vector<std::array<float, 3>>{
                 {-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 1.5f, 0.1f}})
            points.append(MFloatPoint(p[0], p[1], p[2]));
        // The counts add up to 4 + 3 + 3 + 3 + 3 = 16, the length of connects. The base runs 0, 1,
        // 2, 3 and the second face begins 1, 0, so the two pass over their shared edge in opposite
        // directions.
        const std::vector<int> counts{4, 3, 3, 3, 3},
            connects{0, 1, 2, 3, 1, 0, 4, 2, 1, 4, 3, 2, 4, 0, 3, 4};
        // The mesh is created inside a data object, not as a new shape in the scene, so that it
        // can be set as a value on the shape that already exists.
        MObject data = MFnMeshData().create();
        MStatus s;
        MFnMesh().create(5, 5, points, MIntArray(counts.data(), 5), MIntArray(connects.data(), 16), data, &s);
        ASSERT_TRUE(s);
        // The shape takes its geometry from this plug; bodyShape was made empty by createNode.
        ASSERT_TRUE(plug("bodyShape.inMesh").setValue(data));
    }

    // Uses plain node names, so it fits a scene that was opened or one referenced without a
    // namespace. Its assertions leave just this function when they fail, and the calling test
    // carries on.
    void expectSceneBack() {
        for (const char* name : {"body", "bodyShape", "fur", "fur2"})
            EXPECT_FALSE(mayasim::findNode(name).isNull()) << name;
        MObject shape = mayasim::findNode("bodyShape");
        ASSERT_FALSE(shape.isNull());
        // The shape has to hang under its own transform again, not under one made for it on
        // reading.
        EXPECT_EQ(MFnDependencyNode(MFnDagNode(shape).parent(0)).name(), MString("body"));
        EXPECT_EQ(MFnDependencyNode(shape).typeName(), MString("mesh"));
        EXPECT_DOUBLE_EQ(plug("body.translateY").asDouble(), 2.5);
        EXPECT_DOUBLE_EQ(plug("body.translateZ").asDouble(), -3);
        EXPECT_FALSE(plug("bodyShape.visibility").asBool());
        MFnMesh mesh(shape);
        ASSERT_EQ(mesh.numPolygons(), 5);
        ASSERT_EQ(mesh.numVertices(), 5);
        // Four edges around the base and four up to the apex. A reader that failed to share edges
        // between faces would count up to 16.
        EXPECT_EQ(mesh.numEdges(), 8);
        // The same lists as in buildScene, cut by face. Comparing them in order also checks the
        // start vertex and the winding of each face, not just which vertices it has.
        const std::vector<std::vector<int>> faces{{0, 1, 2, 3}, {1, 0, 4}, {2, 1, 4}, {3, 2, 4}, {0, 3, 4}};
        for (int f = 0; f < 5; ++f) {
            MIntArray ids;
            mesh.getPolygonVertices(f, ids);
            EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), faces[f]) << "face " << f;
        }
        MPoint apex;
        mesh.getPoint(4, apex);
        // Compares with the float widened to double, about 0.1000000015, and not with 0.1. If the
        // text held too few digits the exact comparison would fail.
        EXPECT_EQ(apex.y, static_cast<double>(1.5f));
        EXPECT_EQ(apex.z, static_cast<double>(0.1f)) << "points keep their single-precision values";
        // A mesh without faces must come back as an empty mesh and not as an error.
        EXPECT_EQ(MFnMesh(mayasim::findNode("emptyShape")).numPolygons(), 0);
        EXPECT_EQ(MFnDependencyNode(mayasim::findNode("fur")).typeName(), MString("sceneTestNode"));
        EXPECT_EQ(plug("fur.number").asDouble(), 0.1) << "doubles come back exactly";
        EXPECT_EQ(plug("fur.count").asInt(), 7);
        EXPECT_TRUE(plug("fur.count").isLocked());
        // The lock belongs to count alone and must not spread to other plugs of the node.
        EXPECT_FALSE(plug("fur.number").isLocked());
        EXPECT_TRUE(plug("fur.flag").asBool());
        // The three children are read one by one, because a wrong order of the values would go
        // unnoticed if just the compound were looked at.
        EXPECT_EQ(plug("fur.position0").asDouble(), 1.25);
        EXPECT_EQ(plug("fur.position1").asDouble(), -2);
        EXPECT_EQ(plug("fur.position2").asDouble(), 1e-9);
        EXPECT_EQ(plug("fur.label").asString(), MString("grooms/a \"quoted\" name.groom"));
        MCommandResult r;
        // The array is fetched with getAttr, which returns it as a command result that converts to
        // a double array.
        ASSERT_TRUE(mayasim::executeMel("getAttr fur.weights", r));
        MDoubleArray weights;
        r.getResult(weights);
        ASSERT_EQ(weights.length(), 3u);
        EXPECT_EQ(weights[0], 0.25);
        EXPECT_EQ(weights[2], 1.0);
        MPlug samples = plug("fur.samples");
        MIntArray indices;
        samples.getExistingArrayAttributeIndices(indices);
        // The gap stays a gap: 3 to 6 were never set, and reading must not create them on the way
        // to 7.
        EXPECT_EQ(std::vector<int>(indices.begin(), indices.end()), (std::vector<int>{0, 1, 2, 7}));
        EXPECT_EQ(samples.elementByLogicalIndex(7).asDouble(), 9);
        EXPECT_EQ(samples.elementByLogicalIndex(1).asDouble(), 2);
        EXPECT_EQ(plug("fur.radius").asDouble(), 4.5);
        EXPECT_EQ(plug("fur.mode").asShort(), 2);
        EXPECT_EQ(payloadText("fur.payload"), "3 0.5 1.5 -2.5");
        EXPECT_EQ(plug("fur.secret").asInt(), 42) << "internal values go through the node both ways";
        // buildScene set 5, so 0 shows that the value was left out of the file and the new node
        // kept its default.
        EXPECT_EQ(plug("fur.skipped").asDouble(), 0) << "shouldSave said no";
        EXPECT_EQ(plug("fur.density").asDouble(), 6.5);
        EXPECT_EQ(plug("fur.note").asString(), MString("hello"));
        // An array attribute made with addAttr. Its plug is null if the file did not declare the
        // attribute again, hence the check before it is used.
        MPlug ids = plug("fur.ids");
        ASSERT_FALSE(ids.isNull());
        EXPECT_EQ(ids.elementByLogicalIndex(3).asInt(), 6);
        EXPECT_EQ(payloadText("fur.extraData"), "1 8");
        MPlug tuft = plug("fur.tuft");
        ASSERT_FALSE(tuft.isNull());
        ASSERT_TRUE(tuft.isArray());
        MIntArray tufts;
        tuft.getExistingArrayAttributeIndices(tufts);
        // Just element 1 was ever set, so element 0 must not appear.
        EXPECT_EQ(std::vector<int>(tufts.begin(), tufts.end()), std::vector<int>{1});
        // The children come in the order they were added: tuftSize is child 0 and tuftName is
        // child 1.
        EXPECT_EQ(tuft.elementByLogicalIndex(1).child(0).asDouble(), 2.5);
        EXPECT_EQ(tuft.elementByLogicalIndex(1).child(1).asString(), MString("crown"));
        EXPECT_TRUE(plug("fur2.input").isDestination());
        EXPECT_TRUE(plug("fur.input").isDestination());
        // body.translateX is 1, and the expected 9 is that value with a factor of 3 for each of
        // the two nodes it passes through.
        EXPECT_DOUBLE_EQ(plug("fur2.output").asDouble(), 3 * 3 * 1.0) << "the connection chain evaluates";
    }

    mayasim::Session session;
    mavotest::TempDir dir;
};

// The new scene and the unload come before the open, so neither nodes nor plug-in are left over;
// what expectSceneBack() finds has to come from the file and its requires line.
TEST_F(SceneFileTest, SavedSceneComesBackAfterANewSceneWithItsPluginLoadedByRequires) {
    buildScene();
    const std::string path = dir.file("fur.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    EXPECT_EQ(MFileIO::currentFile(), MString(path.c_str()));
    ASSERT_TRUE(MFileIO::newFile(true));
    EXPECT_TRUE(mayasim::findNode("fur").isNull());
    ASSERT_TRUE(mayasim::unloadPlugin("mayaSceneTestPlugin"));
    // The third argument forces the open, so unsaved changes in the session cannot hold it back.
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true)) << lastError();
    EXPECT_EQ(mayasim::loadedPlugins(), std::vector<std::string>{"mayaSceneTestPlugin"});
    expectSceneBack();
    EXPECT_EQ(MFileIO::currentFile(), MString(path.c_str()));
    MSelectionList selected;
    MGlobal::getActiveSelectionList(selected);
    EXPECT_EQ(selected.length(), 0u) << "an opened scene has nothing selected";

    // Saving what was opened writes the same text again.
    const std::string first = mavotest::readFile(path);
    const std::string again = dir.file("again.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(again.c_str())));
    std::string second = mavotest::readFile(again);
    // The //Name line holds the file's own name and is skipped in both texts by starting at its
    // line end. The rest names the file once more near the end, so the last "again.ma", 8
    // characters, is replaced by "fur.ma" before comparing. Everything else has to match to the
    // letter, including the order of nodes and attributes.
    EXPECT_EQ(
        first.substr(first.find('\n', first.find("//Name"))),
        second.substr(second.find('\n', second.find("//Name")))
            .replace(second.substr(second.find('\n', second.find("//Name"))).rfind("again.ma"), 8, "fur.ma"));
}

TEST_F(SceneFileTest, WrittenFilesPassAnIndependentReadingOfTheFormat) {
    buildScene();
    const std::string path = dir.file("checked.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    const AsciiScene scene = checkAscii(mavotest::readFile(path));
    // gtest evaluates the streamed message only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(scene.problems.empty()) << scene.problems.front();
    EXPECT_EQ(scene.requiredPlugins, std::vector<std::string>{"mayaSceneTestPlugin"});
    EXPECT_EQ(scene.types.at("fur"), "sceneTestNode");
    EXPECT_EQ(scene.types.at("bodyShape"), "mesh");
    EXPECT_EQ(scene.parents.at("bodyShape"), "body");
    // Five points of three coordinates each. The range in the key is inclusive, so 0:4 stands for
    // five elements.
    EXPECT_EQ(scene.values.at("bodyShape.vt[0:4]").size(), 15u);
    // Eight edges with three numbers each.
    EXPECT_EQ(scene.values.at("bodyShape.ed[0:7]").size(), 24u);
    // Each face is written as f, its number of edges and then its edges, so the first takes six
    // words and the second starts at index 6.
    const std::vector<std::string>& faces = scene.values.at("bodyShape.fc[0:4]");
    EXPECT_EQ(std::vector<std::string>(faces.begin(), faces.begin() + 8),
              (std::vector<std::string>{"f", "4", "0", "1", "2", "3", "f", "3"}));
    // An edge passed over backwards is written as minus its index minus one, since a plain minus
    // could not mark edge 0. The second face goes from 1 to 0 while edge 0 goes from 0 to 1, which
    // gives -0 - 1 = -1.
    EXPECT_EQ(faces[8], "-1") << "the second face runs against the first edge";
    // 0:-1 is the range that a count of zero would produce if the writer did not leave the line
    // out.
    EXPECT_EQ(scene.values.count("emptyShape.vt[0:-1]"), 0u) << "an empty mesh writes no geometry";
    // The file uses the short attribute names, so the keys here differ from the names in
    // buildScene: num is number, cnt is count.
    EXPECT_EQ(scene.values.at("fur.num"), std::vector<std::string>{"0.1"});
    EXPECT_EQ(scene.values.at("fur.cnt"), std::vector<std::string>{"7"});
    EXPECT_TRUE(scene.locked.at("fur.cnt"));
    EXPECT_EQ(scene.values.at("fur.fl"), std::vector<std::string>{"yes"});
    // Neighbouring indices share one setAttr line, and the gap starts another.
    EXPECT_EQ(scene.values.at("fur.smp[0:2]"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(scene.values.at("fur.smp[7]"), std::vector<std::string>{"9"});
    // A child of a compound is written with its parents in front. The short form fur.rad, which a
    // plug lookup accepts, must not be in the file, as checked below.
    EXPECT_EQ(scene.values.at("fur.set.rad"), std::vector<std::string>{"4.5"});
    EXPECT_EQ(scene.values.at("fur.lbl"), std::vector<std::string>{"grooms/a \"quoted\" name.groom"});
    EXPECT_EQ(scene.values.at("fur.pay"), (std::vector<std::string>{"3", "0.5", "1.5", "-2.5"}));
    EXPECT_EQ(scene.values.count("fur.skp"), 0u) << "shouldSave said no";
    EXPECT_EQ(scene.values.count("fur.rad"), 0u);
    EXPECT_EQ(scene.values.count("fur.out"), 0u) << "not storable";
    // A value written for a connected plug would be overwritten by its source anyway, so just the
    // connectAttr line is expected.
    EXPECT_EQ(scene.values.count("fur.in"), 0u) << "given by its connection";
    // Finds a connection wherever it stands, so the test does not fix the order of the connectAttr
    // lines.
    const auto has = [&](const std::string& src, const std::string& dst) {
        return std::find(scene.connections.begin(), scene.connections.end(), std::make_pair(src, dst)) !=
               scene.connections.end();
    };
    EXPECT_TRUE(has("fur.out", "fur2.in"));
    EXPECT_TRUE(has("body.tx", "fur.in"));
    // With the two found above this leaves no room for a further connection, such as one the
    // reader made for itself.
    EXPECT_EQ(scene.connections.size(), 2u);
}

// Tests the checker, not the writer: the empty problem lists expected elsewhere mean something
// only if the checker does complain about bad text.
TEST_F(SceneFileTest, CheckerFindsWhatTheFormatDoesNotAllow) {
    // Each text breaks one rule, and the second string is a part of the complaint expected for it.
    // In one case the range .a[0:3] covers four elements but two values follow; in another a mesh
    // names a parent that is created nowhere before it.
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"//Maya ASCII 2022 scene\ncreateNode transform;\n", "needs a type and -n"},
        {"//Maya ASCII 2022 scene\ncreateNode transform -n \"a\";\nsetAttr \".t\" -type \"double3\" 1 2;\n",
         "has 2 values, needs 3"},
        {"//Maya ASCII 2022 scene\ncreateNode transform -n \"a\";\nsetAttr -bogus 1 \".t\";\n",
         "not documented"},
        {"//Maya ASCII 2022 scene\nsetAttr \".a[0:3]\" 1 2;\n", "has 2 values, needs 4"},
        {"//Maya ASCII 2022 scene\nfrobnicate;\n", "not a command"},
        {"//Maya ASCII 2022 scene\ncreateNode mesh -n \"s\" -p \"later\";\n", "comes later"},
        {"//Maya ASCII 2022 scene\nfileInfo \"a\" \"b\"\n", "without ';'"},
        {"not a scene\n", "no Maya ASCII 2022 header"},
        {"//Maya ASCII 2022 scene\nsetAttr \".fc[0]\" -type \"polyFaces\" f 3 0 1 2 mu 0 2 0 1;\n",
         "bad polyFaces entry"},
        {"//Maya ASCII 2022 scene\nsetAttr \".cd\" -type \"dataPolyComponent\" Index_Data Edge 2 0 1;\n",
         "bad dataPolyComponent"},
        {"//Maya ASCII 2022 scene\nsetAttr \".cd\" -type \"dataPolyComponent\" Index_Data Side 0;\n",
         "bad dataPolyComponent"},
        {"//Maya ASCII 2022 scene\nrequires maya \"2022\";\nfile -r -ns \"a\" \"a.ma\";\n",
         "a reference after the requirements"},
        {"//Maya ASCII 2022 scene\nfile -ns \"a\" \"a.ma\";\n", "not a reference"},
        {"//Maya ASCII 2022 scene\nfile -r -dr 2 \"a.ma\";\n", "-dr takes 0 or 1"},
        {"//Maya ASCII 2022 scene\nfile -r -typ \"mayaBinary\" \"a.mb\";\n", "unknown file type"},
        {"//Maya ASCII 2022 scene\ncreateNode reference -n \"aRN\";\n"
         "setAttr \".ed\" -type \"dataReferenceEdits\" \"aRN\" \"aRN\" 2 2 \"a:x\" \"tx\" \" 1\";\n",
         "bad dataReferenceEdits"},
        {"//Maya ASCII 2022 scene\ncreateNode reference -n \"aRN\";\n"
         "setAttr \".ed\" -type \"dataReferenceEdits\" \"aRN\" \"aRN\" 1 9 \"a:x\" \"tx\" \" 1\";\n",
         "bad reference edit"},
    };
    for (const auto& c : cases) {
        const AsciiScene scene = checkAscii(c.text);
        // One matching complaint is enough; the checker may report more about the same text.
        const bool found =
            std::any_of(scene.problems.begin(), scene.problems.end(),
                        [&](const std::string& p) { return p.find(c.problem) != std::string::npos; });
        EXPECT_TRUE(found) << c.text;
    }
}

TEST_F(SceneFileTest, ANeverSavedSceneIsUntitledInTheWorkspaceScenesFolder) {
    const std::string file = MFileIO::currentFile().asChar();
    // Just the end of the path is compared, because the workspace folder in front of it depends on
    // where the tests run.
    EXPECT_EQ(file.substr(file.size() - std::string("/scenes/untitled").size()), "/scenes/untitled");
    EXPECT_EQ(file[0], '/');
    EXPECT_FALSE(MFileIO::save()) << "a scene without a name is saved with saveAs";
}

TEST_F(SceneFileTest, NewAndOpenFlushTheUndoQueue) {
    run("createNode transform -n \"a\";");
    // Shows that there is something to flush; without it the zero below would prove nothing.
    EXPECT_GT(mayasim::undoQueueLength(), 0u);
    ASSERT_TRUE(MFileIO::newFile(true));
    EXPECT_EQ(mayasim::undoQueueLength(), 0u);
    run("createNode transform -n \"b\";");
    const std::string path = dir.file("b.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    EXPECT_GT(mayasim::undoQueueLength(), 0u) << "saving leaves the queue alone";
    ASSERT_TRUE(MFileIO::open(MString(path.c_str())));
    // Reading runs the same kinds of commands as a user's script, so each could have left an undo
    // step. Undoing one would take a scene half apart.
    EXPECT_EQ(mayasim::undoQueueLength(), 0u) << "nothing read from the file is undoable";
    EXPECT_FALSE(mayasim::findNode("b").isNull());
}

// A lock keeps a node from a command's deletion, not from the scene going: new and open take locked
// nodes too, so the names they held are free for the file's own nodes.
TEST_F(SceneFileTest, NewAndOpenTakeLockedNodesAndFreeTheirNames) {
    run("createNode transform -n \"held\";");
    // Set through the API on the node itself, which is a different lock from that of a single
    // plug.
    ASSERT_TRUE(MFnDependencyNode(mayasim::findNode("held")).setLocked(true));
    ASSERT_TRUE(MFileIO::newFile(true));
    EXPECT_TRUE(mayasim::findNode("held").isNull());
    // The child makes sure that locked nodes are taken at both levels of the hierarchy.
    run("createNode transform -n \"a\"; createNode transform -n \"b\" -p \"a\";");
    const std::string path = dir.file("locked.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    // Locked after the save, so the file describes unlocked nodes. That is how the test below
    // tells the file's nodes from the old ones.
    for (const char* name : {"a", "b"})
        ASSERT_TRUE(MFnDependencyNode(mayasim::findNode(name)).setLocked(true));
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()))) << lastError();
    const MObject a = mayasim::findNode("a");
    ASSERT_FALSE(a.isNull());
    EXPECT_FALSE(MFnDependencyNode(a).isLocked()) << "the file's node, not the locked one";
    // Exactly one child: had the old b survived, there would be two, or one under a changed name.
    ASSERT_EQ(MFnDagNode(a).childCount(), 1u);
    EXPECT_EQ(MFnDependencyNode(MFnDagNode(a).child(0)).name(), MString("b"));
    // a1 is the name the file's node would have been given if the locked a still held its own.
    EXPECT_TRUE(mayasim::findNode("a1").isNull());
}

// Nodes under different parents may share a name; the file's connection lines name each by its shortest
// unique path, so that every connection reaches its own node again, whether the scene is opened or imported.
TEST_F(SceneFileTest, ConnectionsOfNodesSharingANameUnderOtherParentsComeBack) {
    buildScene();
    // The name curl alone fits two nodes, so a connectAttr line that used it could not tell them
    // apart. Each node gets a connection to a different attribute, which makes a mix-up visible.
    run("createNode transform -n \"groupA\"; createNode transform -n \"curl\" -p \"groupA\";"
        "createNode transform -n \"groupB\"; createNode transform -n \"curl\" -p \"groupB\";"
        "connectAttr fur.number groupA|curl.translateX; connectAttr fur.count groupB|curl.translateY;");
    // Looks the node up by its partial path and tells whether the attribute has an incoming
    // connection. A node that cannot be found also gives false, so the two expectations of true
    // prove that both nodes are there.
    const auto connected = [](const char* node, const char* attribute) {
        MSelectionList list;
        MObject found;
        if (!list.add(node) || !list.getDependNode(0, found)) return false;
        return MFnDependencyNode(found).findPlug(attribute, true).isDestination();
    };
    const std::string path = dir.file("shared.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    // Each pass starts from an empty scene. Import is tried too, since it reads the lines into a
    // scene by a different call.
    for (const bool import : {false, true}) {
        SCOPED_TRACE(import ? "imported" : "opened");
        ASSERT_TRUE(MFileIO::newFile(true));
        ASSERT_TRUE(import ? MFileIO::importFile(MString(path.c_str()))
                           : MFileIO::open(MString(path.c_str())))
            << lastError();
        EXPECT_TRUE(connected("groupA|curl", "translateX"));
        // The negative checks catch a connection that reached the other curl, which the positive
        // ones would miss if both ended on one node.
        EXPECT_FALSE(connected("groupA|curl", "translateY"));
        EXPECT_TRUE(connected("groupB|curl", "translateY"));
        EXPECT_FALSE(connected("groupB|curl", "translateX"));
    }
}

TEST_F(SceneFileTest, ImportLeavesTheNodesAlreadyInTheSceneAlone) {
    buildScene();
    const std::string path = dir.file("import.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    ASSERT_TRUE(MFileIO::newFile(true));
    // This fur clashes with the one in the file. Its values differ from the file's, so a line that
    // reached the wrong node would show. As the last node created, it is also the selected one,
    // which is tested further down.
    run("createNode sceneTestNode -n \"fur\";"
        "setAttr fur.label -type \"string\" \"mine.groom\";"
        "setAttr fur.number 11;");
    ASSERT_TRUE(MFileIO::importFile(MString(path.c_str()))) << lastError();
    EXPECT_EQ(plug("fur.label").asString(), MString("mine.groom"));
    EXPECT_EQ(plug("fur.number").asDouble(), 11);
    EXPECT_FALSE(plug("fur.input").isDestination()) << "the file's connections reach its own nodes";
    // The file's node was renamed to fur1, and the setAttr and connectAttr lines written for fur
    // have to follow it there.
    EXPECT_EQ(plug("fur1.label").asString(), MString("grooms/a \"quoted\" name.groom"));
    EXPECT_EQ(plug("fur1.number").asDouble(), 0.1);
    MSelectionList selected;
    MGlobal::getActiveSelectionList(selected);
    // The file's own createNode lines would each select their node if they were run as plain
    // commands.
    ASSERT_EQ(selected.length(), 1u) << "import leaves the selection as it was";
    MObject lead;
    selected.getDependNode(0, lead);
    EXPECT_EQ(MFnDependencyNode(lead).name(), MString("fur"));
    EXPECT_TRUE(plug("fur1.input").isDestination());
    EXPECT_NE(MFileIO::currentFile(), MString(path.c_str())) << "import does not rename the scene";
}

TEST_F(SceneFileTest, BadFilesAreRefusedWithAnError) {
    EXPECT_FALSE(MFileIO::open(MString(dir.file("missing.ma").c_str())));
    mavotest::writeFile(dir.file("text.ma"), "hello\n");
    EXPECT_FALSE(MFileIO::open(MString(dir.file("text.ma").c_str())));
    // This file has a good header and a good first line; it fails on a double3 with one value
    // instead of three.
    mavotest::writeFile(
        dir.file("broken.ma"),
        "//Maya ASCII 2022 scene\ncreateNode transform -n \"x\";\nsetAttr \".t\" -type \"double3\" 1;\n");
    EXPECT_FALSE(MFileIO::open(MString(dir.file("broken.ma").c_str())));
    EXPECT_FALSE(lastError().empty());

    // A failing line is reported with its place and the lines after it are still read; the open still fails.
    mavotest::writeFile(dir.file("partly.ma"),
                        "//Maya ASCII 2022 scene\n"
                        "createNode transform -n \"first\";\n"
                        "\tsetAttr \".noSuchAttr\" 1;\n"
                        "createNode transform -n \"second\";\n"
                        "\tsetAttr \".tx\" 2;\n");
    // Drops the errors of the files above, so the exact count below is that of this open.
    mayasim::clearMessages();
    EXPECT_FALSE(MFileIO::open(MString(dir.file("partly.ma").c_str())));
    const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "file: " + dir.file("partly.ma") + " line 3: No object matches name: first.noSuchAttr");
    // second comes after the failing line, so its value shows that reading went on.
    EXPECT_EQ(plug("second.translateX").asDouble(), 2);
    // A line naming an unknown node without an attribute fails like any other such line.
    mavotest::writeFile(dir.file("bare.ma"),
                        "//Maya ASCII 2022 scene\ncreateNode someonesNode -n \"c\";\n"
                        "\tsetAttr \"c\";\ncreateNode transform -n \"after\";\n");
    mayasim::clearMessages();
    EXPECT_FALSE(MFileIO::open(MString(dir.file("bare.ma").c_str()), nullptr, true));
    EXPECT_FALSE(lastError().empty());
    EXPECT_FALSE(mayasim::findNode("after").isNull());
    // The quote opened in the last line is never closed. The import has to find that out before it
    // runs the createNode line in front of it.
    mavotest::writeFile(dir.file("unparsable.ma"),
                        "//Maya ASCII 2022 scene\ncreateNode transform -n \"x\";\nsetAttr \"\n");
    EXPECT_FALSE(MFileIO::importFile(MString(dir.file("unparsable.ma").c_str())));
    EXPECT_TRUE(mayasim::findNode("x").isNull()) << "a text that does not parse runs no line";
}

}  // namespace

namespace {

TEST_F(SceneFileTest, NodesOfUnknownTypesKeepTheirLinesAndAreWrittenBack) {
    // The unknown node has three kinds of line to keep: an attribute of its own, a value for it
    // and a range of an array that is declared nowhere. It is also the source of a connection to a
    // known node, and a known node follows it.
    const std::string text =
        "//Maya ASCII 2022 scene\n"
        "requires maya \"2022\";\n"
        "createNode transform -n \"holder\";\n"
        "createNode someonesFurNode -n \"strange\";\n"
        "\taddAttr -ci true -sn \"gp\" -ln \"groomPath\" -dt \"string\";\n"
        "\tsetAttr \".gp\" -type \"string\" \"grooms/strange.groom\";\n"
        "\tsetAttr -s 2 \".w[0:1]\" 0.5 0.25;\n"
        "createNode transform -n \"after\";\n"
        "\tsetAttr \".tx\" 4;\n"
        "connectAttr \"strange.out\" \"holder.tx\";\n";
    mavotest::writeFile(dir.file("in.ma"), text);
    ASSERT_TRUE(MFileIO::open(MString(dir.file("in.ma").c_str()))) << lastError();
    const auto warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    // The message is compared as a whole, as scripts may look for this text.
    EXPECT_NE(
        std::find(
            warnings.begin(), warnings.end(),
            "Unrecognized node type for node 'strange'; preserving node information during this session."),
        warnings.end());
    MObject strange = mayasim::findNode("strange");
    ASSERT_FALSE(strange.isNull());
    EXPECT_EQ(MFnDependencyNode(strange).typeName(), MString("unknown"));
    EXPECT_TRUE(strange.hasFn(MFn::kUnknown));
    EXPECT_EQ(plug("after.translateX").asDouble(), 4) << "reading goes on after the unknown node";

    ASSERT_TRUE(MFileIO::saveAs(MString(dir.file("out.ma").c_str())));
    const AsciiScene scene = checkAscii(mavotest::readFile(dir.file("out.ma")));
    EXPECT_TRUE(scene.problems.empty()) << scene.problems.front();
    EXPECT_EQ(scene.types.at("strange"), "someonesFurNode");
    EXPECT_EQ(scene.values.at("strange.gp"), std::vector<std::string>{"grooms/strange.groom"});
    EXPECT_EQ(scene.values.at("strange.w[0:1]"), (std::vector<std::string>{"0.5", "0.25"}));
    // The connection is kept although the node has no out attribute in this session.
    EXPECT_EQ(scene.connections,
              (std::vector<std::pair<std::string, std::string>>{{"strange.out", "holder.tx"}}));
}

TEST_F(SceneFileTest, PluginNodesOfAReferenceComeBackWithTheScenesEditsToThem) {
    buildScene();
    const std::string asset = dir.file("asset.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(asset.c_str())));
    ASSERT_TRUE(MFileIO::newFile(true));
    // The reference has to load the plug-in through the requires line of asset.ma; it is not there
    // otherwise.
    ASSERT_TRUE(mayasim::unloadPlugin("mayaSceneTestPlugin"));
    // Without a namespace the referenced nodes keep their names: the scene is the saved one.
    ASSERT_TRUE(MFileIO::reference(MString(asset.c_str()))) << lastError();
    EXPECT_EQ(mayasim::loadedPlugins(), std::vector<std::string>{"mayaSceneTestPlugin"});
    expectSceneBack();
    // Edits of four kinds: custom data, a string in an added attribute, a child in an array of
    // compounds and one array element.
    run("setAttr fur.payload -type \"sceneTestData\" 2 7 8;"
        "setAttr fur.note -type \"string\" \"changed\";"
        "setAttr fur.tuft[1].tuftSize 9;"
        "setAttr fur.samples[7] 4;");
    // The referenced mesh's own geometry changes too.
    {
        // The block ends the function set's life before the scene is saved and replaced.
        MFnMesh mesh(mayasim::findNode("bodyShape"));
        ASSERT_TRUE(mesh.setPoint(4, MPoint(0, 3, 0.25)));
    }
    const std::string shot = dir.file("shot.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(shot.c_str())));
    const AsciiScene scene = checkAscii(mavotest::readFile(shot));
    EXPECT_TRUE(scene.problems.empty()) << scene.problems.front();
    EXPECT_EQ(scene.types.count("fur"), 0u) << "the plug-in nodes stay in the referenced file";
    // The reference node is called assetRN after its file, as no namespace was given. Five is the
    // four setAttr lines plus at least one edit for the moved point.
    EXPECT_GE(scene.referenceEdits.at("assetRN").size(), 5u);
    ASSERT_TRUE(MFileIO::newFile(true));
    // Unloaded again, so this time the plug-in has to come by way of the scene's reference, before
    // the edits that need its data type are applied.
    ASSERT_TRUE(mayasim::unloadPlugin("mayaSceneTestPlugin"));
    ASSERT_TRUE(MFileIO::open(MString(shot.c_str()), nullptr, true)) << lastError();
    EXPECT_EQ(payloadText("fur.payload"), "2 7 8");
    EXPECT_EQ(std::string(plug("fur.note").asString().asChar()), "changed");
    EXPECT_EQ(plug("fur.tuft").elementByLogicalIndex(1).child(0).asDouble(), 9);
    EXPECT_EQ(plug("fur.samples").elementByLogicalIndex(7).asDouble(), 4);
    // The edits lie on top of the file's values: a plug the scene did not touch still gives the
    // value from asset.ma.
    EXPECT_EQ(payloadText("fur.extraData"), "1 8") << "what the scene did not change is the file's";
    MPoint apex;
    ASSERT_TRUE(MFnMesh(mayasim::findNode("bodyShape")).getPoint(4, apex));
    EXPECT_EQ(apex, MPoint(0, 3, 0.25));
    // Moving a point must not cost the mesh its faces.
    EXPECT_EQ(MFnMesh(mayasim::findNode("bodyShape")).numPolygons(), 5);
    EXPECT_DOUBLE_EQ(plug("body.translateY").asDouble(), 2.5);
}

TEST_F(SceneFileTest, UnknownNodesInTheHierarchyKeepTheirPlace) {
    // A shape of an unknown type under a transform, and an unknown type that a later node is parented
    // under, with lines of their own.
    const std::string text =
        "//Maya ASCII 2022 scene\n"
        "createNode transform -n \"holder\";\n"
        "createNode someonesShape -n \"strangeShape\" -p \"holder\";\n"
        "\tsetAttr \".gp\" -type \"string\" \"grooms/strange.groom\";\n"
        "createNode someonesTransform -n \"rig\";\n"
        "\tsetAttr \".foo\" 3;\n"
        "createNode transform -n \"child\" -p \"rig\";\n"
        "\tsetAttr \".tx\" 2;\n"
        "createNode transform -n \"grandchild\" -p \"child\";\n";
    mavotest::writeFile(dir.file("in.ma"), text);
    // The first pass reads the given text and writes out.ma from it; the second opens out.ma and
    // expects the same nodes. What was written is thus proved by reading it as well as by the
    // checker.
    for (const std::string& file : {dir.file("in.ma"), dir.file("out.ma")}) {
        ASSERT_TRUE(MFileIO::open(MString(file.c_str()), nullptr, true)) << lastError();
        const MObject shape = mayasim::findNode("strangeShape"), rig = mayasim::findNode("rig");
        ASSERT_FALSE(shape.isNull()) << file;
        ASSERT_FALSE(rig.isNull()) << file;
        EXPECT_EQ(MFnDependencyNode(shape).typeName(), MString("unknownDag"));
        EXPECT_TRUE(shape.hasFn(MFn::kUnknownDag));
        EXPECT_EQ(MFnDependencyNode(MFnDagNode(shape).parent(0)).name(), MString("holder"));
        // rig is a parent of a later node and becomes unknownTransform, which also counts as a
        // transform, so that child can hang under it.
        EXPECT_EQ(MFnDependencyNode(rig).typeName(), MString("unknownTransform"));
        EXPECT_TRUE(rig.hasFn(MFn::kUnknownTransform));
        EXPECT_TRUE(rig.hasFn(MFn::kTransform));
        const MObject child = mayasim::findNode("child");
        ASSERT_FALSE(child.isNull());
        EXPECT_EQ(MFnDependencyNode(MFnDagNode(child).parent(0)).name(), MString("rig"));
        EXPECT_EQ(plug("child.translateX").asDouble(), 2);
        EXPECT_EQ(MFnDependencyNode(MFnDagNode(mayasim::findNode("grandchild")).parent(0)).name(),
                  MString("child"));
        // The second pass ends here: out.ma must not be saved over itself, and the text checks
        // below were done in the first pass.
        if (file == dir.file("out.ma")) break;
        ASSERT_TRUE(MFileIO::saveAs(MString(dir.file("out.ma").c_str())));
        const AsciiScene scene = checkAscii(mavotest::readFile(dir.file("out.ma")));
        EXPECT_TRUE(scene.problems.empty()) << scene.problems.front();
        EXPECT_EQ(scene.types.at("strangeShape"), "someonesShape");
        EXPECT_EQ(scene.parents.at("strangeShape"), "holder");
        EXPECT_EQ(scene.values.at("strangeShape.gp"), std::vector<std::string>{"grooms/strange.groom"});
        EXPECT_EQ(scene.types.at("rig"), "someonesTransform");
        // rig stands at the top level, so its line must be written without a parent.
        EXPECT_EQ(scene.parents.count("rig"), 0u);
        EXPECT_EQ(scene.values.at("rig.foo"), std::vector<std::string>{"3"});
        EXPECT_EQ(scene.parents.at("child"), "rig");
    }
}

}  // namespace

namespace {

TEST_F(SceneFileTest, CurrentUnitSetsTheUnitsTheFileIsWrittenIn) {
    // The units belong to the session as a whole and the opened file changes them, so they are
    // kept here and set back at the end.
    const MDistance::Unit linear = MDistance::uiUnit();
    const MAngle::Unit angle = MAngle::uiUnit();
    mavotest::writeFile(dir.file("mm.ma"),
                        "//Maya ASCII 2022 scene\ncurrentUnit -l mm -a rad -t film;\n"
                        "createNode transform -n \"a\";\n\tsetAttr \".t\" -type \"double3\" 10 0 0;\n"
                        "\tsetAttr \".r\" -type \"double3\" 0 1.5 0;\n");
    ASSERT_TRUE(MFileIO::open(MString(dir.file("mm.ma").c_str()))) << lastError();
    // The file says 10 and its unit is mm, which makes 1 cm. Asking for a unit by name keeps the
    // test independent of the current one.
    EXPECT_DOUBLE_EQ(plug("a.translateX").asMDistance().as(MDistance::kCentimeters), 1.0);
    EXPECT_DOUBLE_EQ(plug("a.rotateY").asMAngle().as(MAngle::kRadians), 1.5);
    ASSERT_TRUE(MFileIO::saveAs(MString(dir.file("again.ma").c_str())));
    const AsciiScene scene = checkAscii(mavotest::readFile(dir.file("again.ma")));
    // The millimetres read from the first file are still the current unit, so the distance is
    // written as 10 and not as 1.
    EXPECT_EQ(scene.values.at("a.t"), (std::vector<std::string>{"10", "0", "0"}))
        << "written in the file's units";
    // -l cm is valid by itself and the angle unit is not. The command has to check both before it
    // sets either.
    mavotest::writeFile(dir.file("bad.ma"), "//Maya ASCII 2022 scene\ncurrentUnit -l cm -a parsecs;\n");
    EXPECT_FALSE(MFileIO::open(MString(dir.file("bad.ma").c_str())));
    EXPECT_EQ(MDistance::uiUnit(), MDistance::kMillimeters) << "a refused currentUnit changes no unit";
    MDistance::setUIUnit(linear);
    MAngle::setUIUnit(angle);
}

}  // namespace

namespace {

TEST_F(SceneFileTest, RequiresLoadsPluginsByNameOnlyAndMissingOnesLeaveUnknownNodes) {
    // A full path to a library that does exist, so a refusal cannot be mistaken for a file that
    // was not found.
    const std::string library = std::string(MAYASCENE_PLUGIN_DIR) + "/mayaSceneTestPlugin.so";
    mavotest::writeFile(dir.file("req.ma"),
                        "//Maya ASCII 2022 scene\n"
                        "requires -nodeType \"sceneTestNode\" \"" +
                            library +
                            "\" \"1.0\";\n"
                            "requires -nodeType \"ghostNode\" \"noSuchPlugin\" \"2.0\";\n"
                            "createNode ghostNode -n \"ghost\";\n"
                            "\tsetAttr \".g\" 3;\n");
    // Empties the search path. The plug-in could now be loaded only by following the path given in
    // the file.
    mayasim::setPluginPath({});
    // Neither requirement is met, and still the open succeeds: a missing plug-in gives a warning,
    // not an error.
    ASSERT_TRUE(MFileIO::open(MString(dir.file("req.ma").c_str()))) << lastError();
    EXPECT_TRUE(mayasim::loadedPlugins().empty()) << "a path in requires is not loaded";
    const auto warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                        "The scene requires the plug-in \"noSuchPlugin\", which could not be loaded."),
              warnings.end());
    EXPECT_EQ(MFnDependencyNode(mayasim::findNode("ghost")).typeName(), MString("unknown"));
    // What the unknown node was, and which plug-in the file wanted for it.
    const struct {
        const char* query;
        // A std::string, so that the answers can be compared by their text.
        std::string answer;
    } queries[] = {{"unknownNode -q -realClassName ghost", "ghostNode"},
                   {"unknownNode -q -rcn ghost", "ghostNode"},
                   {"unknownNode -q -plugin ghost", "noSuchPlugin"}};
    // The long and the short flag must give the same answer. The plug-in's name is found through
    // the -nodeType of the file's requires line, as the node's own lines do not mention it.
    for (const auto& q : queries) {
        MCommandResult result;
        ASSERT_TRUE(mayasim::executeMel(q.query, result)) << q.query << "\n" << lastError();
        MString answer;
        result.getResult(answer);
        EXPECT_EQ(std::string(answer.asChar()), q.answer) << q.query;
    }
    MCommandResult tag;
    ASSERT_TRUE(mayasim::executeMel("unknownNode -q -rct ghost", tag));
    // Starts at -1, a value that differs from the expected 0, so a result that was never filled in
    // would show.
    int tagValue = -1;
    tag.getResult(tagValue);
    EXPECT_EQ(tagValue, 0) << "a text file carries no class tag";
    // In turn: a node whose type is known, a call without the query flag and a query without a
    // node.
    for (const char* bad : {"unknownNode -q -rcn persp", "unknownNode -rcn ghost", "unknownNode -q -rcn"})
        EXPECT_FALSE(mayasim::executeMel(bad)) << bad;
}

}  // namespace

namespace {

TEST_F(SceneFileTest, DeprecatedAttributesStillLoadAndFileInfoRoundTrips) {
    // Loaded up front, since this test is about an old attribute and not about the requires line,
    // which here names an older version.
    ASSERT_TRUE(mayasim::loadPlugin("mayaSceneTestPlugin"));
    mavotest::writeFile(dir.file("old.ma"),
                        "//Maya ASCII 2022 scene\n"
                        "requires -nodeType \"sceneTestNode\" \"mayaSceneTestPlugin\" \"0.9\";\n"
                        "fileInfo \"mavoVersion\" \"0.9 \\\"beta\\\"\";\n"
                        "createNode sceneTestNode -n \"old\";\n"
                        "\tsetAttr \".ldn\" 3.5;\n");
    ASSERT_TRUE(MFileIO::open(MString(dir.file("old.ma").c_str()))) << lastError();
    // The file uses the short name ldn, the lookup the long one; both have to lead to the same
    // hidden attribute.
    EXPECT_EQ(plug("old.legacyDensity").asDouble(), 3.5) << "a hidden attribute kept for old scenes loads";
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("fileInfo -q \"mavoVersion\"", r));
    MStringArray info;
    r.getResult(info);
    EXPECT_EQ(info.length(), 1u);
    // The length is tested first, as the expectation above does not stop the test when the list is
    // empty.
    EXPECT_EQ(info.length() ? std::string(info[0].asChar()) : std::string(), "0.9 \"beta\"");
    ASSERT_TRUE(MFileIO::saveAs(MString(dir.file("new.ma").c_str())));
    const AsciiScene scene = checkAscii(mavotest::readFile(dir.file("new.ma")));
    EXPECT_TRUE(scene.problems.empty()) << scene.problems.front();
    EXPECT_EQ(scene.values.count("old.ldn"), 0u) << "not storable, so not written again";
    // The quotes inside the value must be escaped again in the text; the query above returned them
    // without backslashes.
    EXPECT_NE(mavotest::readFile(dir.file("new.ma")).find("fileInfo \"mavoVersion\" \"0.9 \\\"beta\\\"\";"),
              std::string::npos);
    ASSERT_TRUE(MFileIO::newFile(true));
    // The same result and array are used again, so this also needs the empty answer to replace the
    // earlier one.
    ASSERT_TRUE(mayasim::executeMel("fileInfo -q \"mavoVersion\"", r));
    r.getResult(info);
    EXPECT_EQ(info.length(), 0u) << "a new scene has no file info of its own";
}

}  // namespace

namespace {

TEST_F(SceneFileTest, TimeValuesAreWrittenInTheTimeUnitTheFileNames) {
    const MTime::Unit before = MTime::uiUnit();
    // The frames are 1.5 seconds times the unit's rate: 24 gives 36, 30 gives 45, 48 gives 72 and
    // 15 gives 22.5. In the last row the session runs at 100 frames a second but the file names
    // film, so the value must be converted to 36; written as 150 it would be read back as 6.25
    // seconds.
    const struct {
        MTime::Unit unit;
        const char* name;
        const char* frames;  // 1.5 seconds in that unit
    } cases[] = {{MTime::kFilm, "film", "36"},
                 {MTime::kNTSCFrame, "ntsc", "45"},
                 {MTime::kShowScan, "show", "72"},
                 {MTime::kGames, "game", "22.5"},
                 {MTime::k100FPS, "film", "36"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(MFileIO::newFile(true));
        // Set after the new scene, so that the new scene cannot change it again before the save.
        MTime::setUIUnit(c.unit);
        ASSERT_TRUE(
            mayasim::executeMel("createNode transform -n \"clock\";"
                                "addAttr -ln \"when\" -sn \"wh\" -at time clock;"));
        // Given in seconds, so the stored time is the same in each row whatever the current unit
        // is.
        ASSERT_TRUE(plug("clock.when").setValue(MTime(1.5, MTime::kSeconds)));
        const std::string path = dir.file(std::string(c.name) + ".ma");
        ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
        const std::string text = mavotest::readFile(path);
        EXPECT_NE(text.find(std::string(" -t ") + c.name + ";"), std::string::npos) << c.name;
        const AsciiScene scene = checkAscii(text);
        EXPECT_EQ(scene.values.at("clock.wh"), std::vector<std::string>{c.frames}) << c.name;
        // Moves the session to film, so that for the other units the time comes back right only if
        // the open follows the unit named in the file.
        MTime::setUIUnit(MTime::kFilm);
        ASSERT_TRUE(MFileIO::open(MString(path.c_str()))) << lastError();
        EXPECT_DOUBLE_EQ(plug("clock.when").asMTime().as(MTime::kSeconds), 1.5) << c.name;
    }
    MTime::setUIUnit(before);
}

}  // namespace

namespace {

// The words of the file's setAttr line for a plug of a node, or none.
std::vector<std::string> setAttrWords(const AsciiScene& scene, const std::string& node,
                                      const std::string& plug) {
    // The setAttr lines give just the attribute, so the node they belong to is that of the last
    // createNode line before them.
    std::string current;
    for (const auto& c : scene.commands) {
        if (c.name == "createNode") {
            // Stops one word early, as the name is the word after -n.
            for (size_t k = 0; k + 1 < c.words.size(); ++k)
                if (c.words[k] == "-n") current = c.words[k + 1];
        } else if (c.name == "setAttr" && current == "\"" + node + "\"" && !c.words.empty() &&
                   c.words.back() == "\"." + plug + "\"") {
            // The words keep their quotes from the file, which is why both names are compared with
            // quotes around them. The plug has to be the last word, so this finds lines that set
            // flags without a value.
            return c.words;
        }
    }
    return {};
}

TEST_F(SceneFileTest, KeyableAndChannelBoxStatesAreThePlugsOwnAndComeBack) {
    run("createNode transform -n \"one\"; createNode transform -n \"two\";");
    // The states are read from the second node and not written down as fixed values. The test then
    // flips whatever the default is, and the expected words follow from it.
    const bool keyable = plug("two.visibility").isKeyable();
    const bool inChannelBox = plug("two.scaleX").isChannelBoxFlagSet();
    ASSERT_TRUE(plug("one.visibility").setKeyable(!keyable));
    ASSERT_TRUE(plug("one.scaleX").setChannelBox(!inChannelBox));
    // tx is a child of the compound t, so its lock needs a line of its own.
    run("setAttr -l on one.tx;");
    // The flags were set on a plug of one; had they gone to the attribute that both transforms
    // share, two would have changed as well.
    EXPECT_EQ(plug("two.visibility").isKeyable(), keyable)
        << "another node's plug keeps its attribute's state";
    EXPECT_EQ(plug("two.scaleX").isChannelBoxFlagSet(), inChannelBox);

    const std::string path = dir.file("flags.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    const AsciiScene scene = checkAscii(mavotest::readFile(path));
    EXPECT_TRUE(scene.problems.empty()) << scene.problems.front();
    // The value of v was not changed, so the line holds the flag and the plug alone. If visibility
    // is keyable by default, the words are -k, off and ".v".
    EXPECT_EQ(setAttrWords(scene, "one", "v"),
              (std::vector<std::string>{"-k", keyable ? "off" : "on", "\".v\""}));
    EXPECT_EQ(setAttrWords(scene, "one", "sx"),
              (std::vector<std::string>{"-cb", inChannelBox ? "off" : "on", "\".sx\""}));
    EXPECT_EQ(setAttrWords(scene, "one", "tx"), (std::vector<std::string>{"-l", "on", "\".tx\""}));
    EXPECT_TRUE(setAttrWords(scene, "two", "v").empty()) << "a plug with its attribute's states says nothing";

    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()))) << lastError();
    EXPECT_EQ(plug("one.visibility").isKeyable(), !keyable);
    EXPECT_EQ(plug("one.scaleX").isChannelBoxFlagSet(), !inChannelBox);
    // After reading, two must still have the default states, so the flags in the file were again
    // applied to single plugs.
    EXPECT_EQ(plug("two.visibility").isKeyable(), keyable);
    EXPECT_EQ(plug("two.scaleX").isChannelBoxFlagSet(), inChannelBox);
    EXPECT_TRUE(plug("one.translateX").isLocked()) << "a lock on a child of a number compound comes back";
    // The neighbour ty stays free: the lock came back on the child and not on the whole compound.
    EXPECT_FALSE(plug("one.translateY").isLocked());
}

}  // namespace
