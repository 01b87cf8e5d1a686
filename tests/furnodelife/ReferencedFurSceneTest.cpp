// A fur node in a referenced file: the groom path it is given relative to the referencing scene when the
// reference comes in is not the scene's edit, so opening the scene again gives the same path once more.
#include <mavotest/TempDir.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FurLifeSupport.h"

namespace furlifetest {
namespace {

namespace fs = std::filesystem;

class ReferencedFurSceneTest : public FurOnMeshTest {
protected:
    void SetUp() override {
        FurOnMeshTest::SetUp();
        ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
    }
    void TearDown() override {
        YmMavoFurNode::removePluginCallbacks();
        FurOnMeshTest::TearDown();
    }
    static std::vector<std::string> groomPaths() {
        std::vector<std::string> out;
        for (const std::string& name : mayasim::nodeNames()) {
            const MObject node = mayasim::findNode(MString(name.c_str()));
            if (MFnDependencyNode(node).typeName() == YmMavoFurNode::typeName)
                out.push_back(
                    MFnDependencyNode(node).findPlug(MString("groomFilePath"), true).asString().asChar());
        }
        return out;
    }
};

TEST_F(ReferencedFurSceneTest, TheGroomPathMadeRelativeOnReferenceIsNoEditAndComesBackTheSame) {
    // The groom file itself is never written: only its path matters here.
    expectMissingGroomFile();
    fs::create_directories(sceneFile("assets"));
    fs::create_directories(sceneFile("shots"));
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    ASSERT_TRUE(plug("groomFilePath").setValue(MString("grooms/a.mv")));
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("assets/char.ma").c_str())));
    ASSERT_TRUE(MFileIO::newFile(true));
    const std::string shot = sceneFile("shots/shot.ma");
    ASSERT_TRUE(MFileIO::setCurrentFile(MString(shot.c_str())));
    ASSERT_TRUE(MFileIO::reference(MString(sceneFile("assets/char.ma").c_str()), false, false, "hero"));
    EXPECT_EQ(groomPaths(), std::vector<std::string>{"./../assets/grooms/a.mv"});

    ASSERT_TRUE(MFileIO::saveAs(MString(shot.c_str())));
    const std::string text = mavotest::readFile(shot);
    EXPECT_NE(text.find("file -r -ns \"hero\""), std::string::npos);
    EXPECT_EQ(text.find("grooms/a.mv"), std::string::npos)
        << "the path is the referenced file's, not an edit";
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(MString(shot.c_str()), nullptr, true));
    EXPECT_EQ(groomPaths(), std::vector<std::string>{"./../assets/grooms/a.mv"});
}

}  // namespace
}  // namespace furlifetest
