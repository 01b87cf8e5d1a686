// A fur node in a referenced file: the groom path it is given relative to the referencing scene when the
// reference comes in is not the scene's edit, so opening the scene again gives the same path once more.
#include <mavotest/TempDir.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <mayasim/Session.h>

#include <string>
#include <vector>

#include "FurLifeSupport.h"

namespace furlifetest {
namespace {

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
};

TEST_F(ReferencedFurSceneTest, TheGroomPathMadeRelativeOnReferenceIsNoEditAndComesBackTheSame) {
    // The groom file itself is never written: only its path matters here.
    expectMissingGroomFile();
    ASSERT_NO_FATAL_FAILURE(saveAssetScene());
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
