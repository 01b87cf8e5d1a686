// Scene callbacks of the fur node: saving, exporting, editing the groom path, importing scenes with fur
// nodes and deleting a node together with its groom file.
#include <mavotest/MessageCapture.h>
#include <maya/MCommandResult.h>
#include <maya/MDGModifier.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <filesystem>

#include "FurLifeSupport.h"
#include "YMavoGroomFileIO.h"

namespace furlifetest {
namespace {

namespace fs = std::filesystem;

class CallbacksTest : public FurOnMeshTest {
protected:
    void SetUp() override {
        FurOnMeshTest::SetUp();
        ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
        ASSERT_TRUE(plug("masterDensity").setValue(20.0));
        pull();
    }
    void TearDown() override {
        YmMavoFurNode::removePluginCallbacks();
        FurOnMeshTest::TearDown();
    }
    // Whether the groom file was read since the last call: with positions kept in memory, a read from the
    // file is what captures the snapshot.
    void watchReads() {
        ASSERT_TRUE(plug("storeGroomPositionsInMemory").setValue(true));
        m_fur->mSnapshotIsSet = false;
    }
    bool wasRead() const { return m_fur->mSnapshotIsSet; }
};

TEST_F(CallbacksTest, SavingWritesTheDefaultGroomFileAndDoesNotReadItBack) {
    // The groom paths are only names to rewrite: no file is behind them.
    expectMissingGroomFile();
    watchReads();
    ASSERT_TRUE(plug("groomFilePath").setValue(MString("old/name.mv")));
    m_fur->mSnapshotIsSet = false;
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
    const std::string stored = plug("groomFilePath").asString().asChar();
    EXPECT_NE(stored, "old/name.mv");
    EXPECT_TRUE(fs::exists(sceneFile(stored)));
    EXPECT_FALSE(wasRead());
    // The next edit of the path is the user's and is read.
    ASSERT_TRUE(plug("groomFilePath").setValue(MString(stored.c_str())));
    EXPECT_TRUE(wasRead());
}

TEST_F(CallbacksTest, ADeletedNodeKeptForUndoNeverWritesOverTheGroomOfTheNodeThatTookItsName) {
    // Another node, older than the one deleted below, later takes the deleted node's names.
    MObject other = createFurNode("otherShape");
    YmMavoFurNode* otherFur = userNode(other);
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(
        MFnDependencyNode(m_meshShape.node()).findPlug(MString("worldMesh"), true).elementByLogicalIndex(0),
        MFnDependencyNode(other).findPlug(MString("inputMesh"), true)));
    ASSERT_TRUE(mod.doIt());
    ASSERT_TRUE(MFnDependencyNode(other).findPlug(MString("masterDensity"), true).setValue(60.0));
    otherFur->fur(true);
    const std::size_t strands = otherFur->fur(false)->numStrands();
    ASSERT_NE(strands, m_fur->fur(false)->numStrands());
    const std::string otherParent = MFnDependencyNode(MFnDagNode(other).parent(0)).name().asChar();

    ASSERT_TRUE(mayasim::executeMel("delete fur;"));
    ASSERT_TRUE(mayasim::executeMel("rename " + otherParent + " fur; rename otherShape furShape;"));
    ASSERT_EQ(mayasim::findNode("furShape"), other);
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
    const std::string path =
        MFnDependencyNode(other).findPlug(MString("groomFilePath"), true).asString().asChar();
    YMavoFur written(nullptr, 12);
    ASSERT_EQ(YMavoGroomFileIO::read(written, sceneFile(path), 1.0f), 0);
    EXPECT_EQ(written.numStrands(), strands);
    // The deleted node wrote nothing at all: the only groom file is the live node's.
    std::vector<std::string> grooms;
    for (const auto& entry : fs::directory_iterator(m_dir.path()))
        if (entry.path().extension() == ".mv") grooms.push_back(entry.path().filename().string());
    EXPECT_EQ(grooms, std::vector<std::string>{fs::path(path).filename().string()});
}

TEST_F(CallbacksTest, ExportingWritesTheGroomsOfSelectedOrAllNodesWithoutReadingThemBack) {
    watchReads();
    const MObject other = mayasim::createNode("transform", "unrelated");
    ASSERT_FALSE(other.isNull());
    ASSERT_TRUE(mayasim::executeMel("select -r unrelated;"));
    ASSERT_TRUE(MFileIO::exportAll(MString(sceneFile("export1.ma").c_str())));
    EXPECT_EQ(plug("groomFilePath").asString(), MString());

    ASSERT_TRUE(mayasim::executeMel("select -r fur;"));
    ASSERT_TRUE(MFileIO::exportAll(MString(sceneFile("export2.ma").c_str())));
    const std::string stored = plug("groomFilePath").asString().asChar();
    EXPECT_FALSE(stored.empty());
    EXPECT_TRUE(fs::exists(sceneFile(stored)));
    EXPECT_FALSE(wasRead());

    fs::remove(sceneFile(stored));
    ASSERT_TRUE(mayasim::executeMel("select -cl;"));
    ASSERT_TRUE(MFileIO::exportAll(MString(sceneFile("export3.ma").c_str())));
    EXPECT_TRUE(fs::exists(sceneFile(stored)));
}

TEST_F(CallbacksTest, SettingTheGroomPathReadsItExceptWhileASceneIsRead) {
    MString path("g.mv");
    ASSERT_TRUE(m_fur->writeGroomFile(YmMavoFurNode::kPhaseGroom, path, 1));
    watchReads();
    ASSERT_TRUE(plug("groomFilePath").setValue(path));
    EXPECT_TRUE(wasRead());
    {
        // Without a snapshot to restore, the new path goes to the file.
        ASSERT_TRUE(plug("storeGroomPositionsInMemory").setValue(false));
        mavotest::MessageCapture capture;
        ASSERT_TRUE(plug("groomFilePath").setValue(MString("absent.mv")));
        EXPECT_NE(capture.errors().find("could not read groom file 'absent.mv'"), std::string::npos);
    }
    // Settings of the density run the Attribute Editor's refresh, once its scripts are there.
    ASSERT_TRUE(
        mayasim::executeMel("global proc AEymMavoFurNodeUpdateValues(string $n) { "
                            "optionVar -sv furTestRefreshed $n; }"));
    ASSERT_TRUE(plug("seed").setValue(3));
    MCommandResult result;
    ASSERT_TRUE(mayasim::executeMel("optionVar -q furTestRefreshed;", result));
    MString refreshed;
    result.getResult(refreshed);
    EXPECT_EQ(refreshed, MString("furShape"));
    {
        // The node's name is handed over as a string, whatever characters a scene put in it.
        const MString odd("fur\"); optionVar -iv furTestInjected 1; print(\"");
        MFnDependencyNode(m_node).setName(odd);
        ASSERT_EQ(m_fur->name(), odd);
        ASSERT_TRUE(plug("masterDensity").setValue(12.0));
        ASSERT_TRUE(mayasim::executeMel("optionVar -q furTestRefreshed;", result));
        result.getResult(refreshed);
        EXPECT_EQ(refreshed, odd);
        EXPECT_FALSE(MGlobal::optionVarExists("furTestInjected"));
        MFnDependencyNode(m_node).setName(MString("furShape"));
        ASSERT_EQ(m_fur->name(), MString("furShape"));
    }

    // A scene that sets the path while it is read leaves the reading to the groom-load stage.
    ASSERT_TRUE(plug("groomFilePath").setValue(path));
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
    ASSERT_TRUE(MFileIO::open(MString(sceneFile("scene.ma").c_str()), nullptr, true));
    m_node = mayasim::findNode("furShape");
    m_fur = userNode(m_node);
    ASSERT_NE(m_fur, nullptr);
    EXPECT_FALSE(m_fur->mSnapshotIsSet);
    EXPECT_EQ(m_fur->fur(false)->numStrands(), 0u);
}

TEST_F(CallbacksTest, ImportedNodesGetPathsRelativeToTheReceivingSceneAndOthersKeepTheirs) {
    // The groom paths are only names to rewrite: no file is behind them.
    expectMissingGroomFile();
    ASSERT_NO_FATAL_FAILURE(saveAssetScene());
    fs::create_directories(sceneFile("shots/s1"));

    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::setCurrentFile(MString(sceneFile("shots/s1/shot.ma").c_str())));
    MObject resident = createFurNode("residentShape");
    MFnDependencyNode residentFn(resident);
    ASSERT_TRUE(residentFn.findPlug(MString("phase"), true).setValue(short(1)));
    ASSERT_TRUE(residentFn.findPlug(MString("groomFilePath"), true).setValue(MString("keep/b.mv")));
    ASSERT_TRUE(MFileIO::importFile(MString(sceneFile("assets/char.ma").c_str())));

    EXPECT_EQ(residentFn.findPlug(MString("groomFilePath"), true).asString(), MString("keep/b.mv"));
    const MObject imported = mayasim::findNode("furShape");
    ASSERT_FALSE(imported.isNull());
    EXPECT_EQ(MFnDependencyNode(imported).findPlug(MString("groomFilePath"), true).asString(),
              MString("./../../assets/grooms/a.mv"));
}

TEST_F(CallbacksTest, ReferencedNodesGetPathsRelativeToTheReferencingScene) {
    // The groom paths are only names to rewrite: no file is behind them.
    expectMissingGroomFile();
    ASSERT_NO_FATAL_FAILURE(saveAssetScene());
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::setCurrentFile(MString(sceneFile("shots/shot.ma").c_str())));
    ASSERT_TRUE(MFileIO::reference(MString(sceneFile("assets/char.ma").c_str())));
    const std::vector<std::string> paths = groomPaths();
    for (const std::string& path : paths) EXPECT_EQ(path, "./../assets/grooms/a.mv");
    EXPECT_FALSE(paths.empty());
}

class DeleteWithNodeTest : public CallbacksTest {
protected:
    std::string writeGroom() {
        MString path("g.mv");
        EXPECT_TRUE(m_fur->writeGroomFile(YmMavoFurNode::kPhaseGroom, path, 1));
        EXPECT_TRUE(plug("phase").setValue(short(1)));
        EXPECT_TRUE(plug("groomFilePath").setValue(path));
        return sceneFile("g.mv");
    }
};

TEST_F(DeleteWithNodeTest, TheGroomFileGoesOnlyWhenTheDeletionCanNoLongerBeUndone) {
    const std::string file = writeGroom();
    ASSERT_TRUE(mayasim::executeMel("optionVar -iv ymMavoDeleteGroomWithNode 1;"));
    ASSERT_TRUE(mayasim::executeMel("delete fur;"));
    EXPECT_TRUE(fs::exists(file)) << "the deletion can still be undone";
    ASSERT_TRUE(mayasim::undo());
    mayasim::flushUndo();
    EXPECT_TRUE(fs::exists(file)) << "the node came back";

    ASSERT_TRUE(mayasim::executeMel("delete fur;"));
    EXPECT_TRUE(fs::exists(file));
    mayasim::flushUndo();
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(DeleteWithNodeTest, AFileOtherNodesUseOrAnUnsetOptionKeepsTheFile) {
    const std::string file = writeGroom();
    // The option unset: the file stays.
    ASSERT_TRUE(mayasim::executeMel("delete fur;"));
    mayasim::flushUndo();
    EXPECT_TRUE(fs::exists(file));

    // Another node uses the same file: it stays.
    MObject a = createFurNode("aShape");
    MObject b = createFurNode("bShape");
    for (const MObject& n : {a, b}) {
        MFnDependencyNode fn(n);
        ASSERT_TRUE(fn.findPlug(MString("phase"), true).setValue(short(1)));
        ASSERT_TRUE(fn.findPlug(MString("groomFilePath"), true).setValue(MString("g.mv")));
    }
    ASSERT_TRUE(mayasim::executeMel("optionVar -iv ymMavoDeleteGroomWithNode 1;"));
    const std::string aParent = MFnDependencyNode(MFnDagNode(a).parent(0)).name().asChar();
    ASSERT_TRUE(mayasim::executeMel("delete " + aParent + ";"));
    mayasim::flushUndo();
    EXPECT_TRUE(fs::exists(file));
    // The last user goes: so does the file; a file already gone gives a warning.
    const std::string bParent = MFnDependencyNode(MFnDagNode(b).parent(0)).name().asChar();
    ASSERT_TRUE(mayasim::executeMel("delete " + bParent + ";"));
    mayasim::flushUndo();
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(DeleteWithNodeTest, ANodeTheSavedSceneKeepsHoldsTheFileWhenANewSceneFlushesADeletion) {
    const std::string file = writeGroom();
    MObject other = createFurNode("otherShape");
    MFnDependencyNode fn(other);
    ASSERT_TRUE(fn.findPlug(MString("phase"), true).setValue(short(1)));
    ASSERT_TRUE(fn.findPlug(MString("groomFilePath"), true).setValue(MString("g.mv")));
    ASSERT_TRUE(mayasim::executeMel("optionVar -iv ymMavoDeleteGroomWithNode 1;"));
    ASSERT_TRUE(mayasim::executeMel("delete fur;"));
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("kept.ma").c_str())));
    // The new scene ends the deletion's undo, and takes the other node away with the saved scene, which
    // still names the file.
    ASSERT_TRUE(MFileIO::newFile(true));
    EXPECT_TRUE(fs::exists(file));
    ASSERT_TRUE(MFileIO::open(MString(sceneFile("kept.ma").c_str()), nullptr, true));
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(DeleteWithNodeTest, AMissingFileGivesAWarning) {
    const std::string file = writeGroom();
    ASSERT_TRUE(mayasim::executeMel("optionVar -iv ymMavoDeleteGroomWithNode 1;"));
    ASSERT_TRUE(mayasim::executeMel("delete fur;"));
    fs::remove(file);
    mavotest::MessageCapture capture;
    mayasim::flushUndo();
    EXPECT_NE(capture.warnings().find("Failed to remove groom file for deleted fur node."),
              std::string::npos);
}

}  // namespace
}  // namespace furlifetest
