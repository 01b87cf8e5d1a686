// Clump nodes read back from a scene: a node whose set was hidden when the scene was saved, a groom whose
// density changed under its clump nodes before the save, and stored lists a damaged file gives wrong. Each
// node read takes its place in the stack whatever it evaluated, and keeps of its records what still fits.
#include <maya/MFileIO.h>

#include <fstream>
#include <string>
#include <vector>

#include "ClumpStackSupport.h"

namespace studio {

class ClumpNodeScene : public CubeSphereSession {
protected:
    static std::string transformOf(const std::string& shape) {
        return MFnDagNode(MFnDagNode(nodeNamed(shape)).parent(0)).name().asChar();
    }
    // The scene at `scene` brought back: opened, or imported into an empty scene (where the nodes keep
    // their names).
    void readBack(const std::string& scene, bool import) {
        if (import) {
            ASSERT_TRUE(mel("file -f -new", false));
            ASSERT_TRUE(mel("file -i \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
        } else {
            ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
        }
        ASSERT_NO_FATAL_FAILURE(makeWideView());
    }
};

class ClumpNodeSceneRead : public ClumpNodeScene, public ::testing::WithParamInterface<bool> {};

// B's set hidden when the scene is saved: after the scene is read back, an edit of the earlier node A
// re-applies B's clump as the same edit did before saving, and showing the set again changes nothing.
TEST_P(ClumpNodeSceneRead, ALaterNodeWithItsSetHiddenStaysInTheStack) {
    const std::string a = clumpEveryStrand();
    const Groom overA = groom();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const std::vector<std::size_t> members = differing(overA, groom());
    ASSERT_GT(members.size(), 40u);
    const MPointArray curve = curveOf(b);
    const std::string hidden = transformOf(setOf(b));
    ASSERT_TRUE(mel("setAttr " + hidden + ".visibility 0")) << messages(mayasim::MessageKind::Error);
    const Groom saved = groom();
    const double tips = meanTipDistance(saved, members, curve);
    const std::string scene = m_files.file("hidden.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    const std::string edit = "setAttr " + setOf(a) + ".twist 90";
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    const Groom twisted = groom();
    ASSERT_GT(largestDifference(twisted, saved), 0.01f);
    ASSERT_LT(meanTipDistance(twisted, members, curve), 1.1 * tips) << "B's members stay on B's curve";

    ASSERT_NO_FATAL_FAILURE(readBack(scene, GetParam()));
    EXPECT_TRUE(groom() == saved) << "by up to " << largestDifference(groom(), saved);
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    EXPECT_LT(meanTipDistance(groom(), members, curve), 1.1 * tips) << "before saving " << tips;
    EXPECT_TRUE(groom() == twisted) << "by up to " << largestDifference(groom(), twisted) << " on "
                                    << differing(groom(), twisted).size() << " strands";
    ASSERT_TRUE(mel("setAttr " + hidden + ".visibility 1")) << messages(mayasim::MessageKind::Error);
    EXPECT_TRUE(groom() == twisted) << "shown again, by up to " << largestDifference(groom(), twisted);
}

INSTANTIATE_TEST_SUITE_P(OpenAndImport, ClumpNodeSceneRead, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Imported") : std::string("Opened");
                         });

}  // namespace studio
