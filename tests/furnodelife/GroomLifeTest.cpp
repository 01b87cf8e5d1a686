// A fur node's groom over its life: grown on a mesh, saved beside the scene, read by a new session,
// recorded into update files and played back.
#include <maya/MAnimControl.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MTime.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <filesystem>

#include "FurLifeSupport.h"

namespace furlifetest {
namespace {

namespace fs = std::filesystem;

class GroomLifeTest : public FurOnMeshTest {
protected:
    void growAndSave() {
        ASSERT_TRUE(plug("masterDensity").setValue(40.0));
        pull();
        ASSERT_GT(m_fur->fur(false)->numStrands(), 10u);
        ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
    }
};

TEST_F(GroomLifeTest, AGroomGrownAndSavedComesBackInANewSession) {
    growAndSave();
    const MString stored = plug("groomFilePath").asString();
    // The default path is relative to the scene's folder and names the scene, the transform and "_groom".
    EXPECT_FALSE(fs::path(stored.asChar()).has_root_directory()) << stored.asChar();
    EXPECT_EQ(std::string(stored.asChar()).rfind("scene_fur_", 0), 0u) << stored.asChar();
    EXPECT_TRUE(fs::exists(sceneFile(stored.asChar())));
    const std::vector<Yvec3<float>> grown = localPositions();
    const std::size_t strands = m_fur->fur(false)->numStrands();

    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(MString(sceneFile("scene.ma").c_str()), nullptr, true));
    m_node = mayasim::findNode("furShape");
    m_fur = userNode(m_node);
    ASSERT_NE(m_fur, nullptr);
    EXPECT_EQ(plug("groomFilePath").asString(), stored);
    pull();
    ASSERT_EQ(m_fur->fur(false)->numStrands(), strands);
    EXPECT_EQ(localPositions(), grown);
}

TEST_F(GroomLifeTest, SavingOutsideTheGroomPhaseWritesNoGroomFile) {
    for (short phase : {1, 2}) {
        ASSERT_TRUE(plug("phase").setValue(phase));
        ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
        EXPECT_EQ(plug("groomFilePath").asString(), MString()) << phase;
    }
    for (const auto& entry : fs::directory_iterator(m_dir.path()))
        EXPECT_EQ(entry.path().extension(), ".ma") << entry.path();
}

TEST_F(GroomLifeTest, UpdateFilesRecordedOverFramesReplayTheAnimation) {
    growAndSave();
    ASSERT_TRUE(plug("updateFilePath").setValue(MString(sceneFile("cache/fur.#.mvu").c_str())));
    fs::create_directories(sceneFile("cache"));
    ASSERT_TRUE(plug("phase").setValue(short(2)));
    // As the node's creation command does: the scene's time drives the node.
    ASSERT_TRUE(mayasim::executeMel("connectAttr time1.outTime furShape.time;"));
    std::vector<std::vector<Yvec3<float>>> recorded;
    for (int frame = 1; frame <= 3; ++frame) {
        ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(double(frame), MTime::uiUnit())));
        // The mesh stretches along x: the strands re-root on the deformed surface each frame.
        const double m[4][4] = {{1.0 + 0.25 * frame, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        setTransform(m_meshTransform, m);
        pull();
        recorded.push_back(localPositions());
    }
    EXPECT_NE(recorded[0], recorded[2]);
    for (int frame = 1; frame <= 3; ++frame)
        EXPECT_TRUE(fs::exists(sceneFile("cache/fur.000" + std::to_string(frame) + ".mvu"))) << frame;

    // Played back (strands from the files, not from the surface) with the mesh at rest, frame 2 shows the
    // strands recorded at frame 2.
    const double rest[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    setTransform(m_meshTransform, rest);
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    ASSERT_TRUE(plug("transformStrands").setValue(false));
    ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(2.0, MTime::uiUnit())));
    pull();
    EXPECT_TRUE(m_fur->mStrandsAreValid);
    const std::vector<Yvec3<float>> played = localPositions();
    ASSERT_EQ(played.size(), recorded[1].size());
    // The roots stay on the surface as it is now; every other vertex is the recorded one.
    const std::size_t n = m_fur->fur(false)->numVerticesPerStrand();
    for (std::size_t i = 0; i < played.size(); ++i) {
        if (i % n == 0) continue;
        ASSERT_NEAR(played[i].x, recorded[1][i].x, 1e-5f) << i;
        ASSERT_NEAR(played[i].y, recorded[1][i].y, 1e-5f) << i;
        ASSERT_NEAR(played[i].z, recorded[1][i].z, 1e-5f) << i;
    }
    // Frame 3 differs from frame 2: the files, not one of them, give the animation.
    ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(3.0, MTime::uiUnit())));
    pull();
    EXPECT_NEAR(localPositions()[n - 1].x, recorded[2][n - 1].x, 1e-5f);
    EXPECT_NE(recorded[2][n - 1].x, recorded[1][n - 1].x);
}

}  // namespace
}  // namespace furlifetest
