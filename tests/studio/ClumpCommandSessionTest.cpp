// ymMavoClump from MEL in a saved scene, and the scene opened again afterwards: the clump network the
// command made, and the curves it locked in its set, go with the scene that is replaced.
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>

#include <string>

#include "GrownHeadSession.h"

namespace studio {
namespace {

class ClumpCommandSession : public GrownHeadSession {
protected:
    // A linear guide curve of four points rising from the head's point (x, y, z) along its normal there,
    // named `name` with its shape `name`Shape.
    void addGuide(const std::string& name, double x, double y, double z) {
        std::string points;
        for (int i = 0; i < 4; ++i) {
            const double s = 1.0 + 0.1 * i;
            points +=
                " -p " + std::to_string(x * s) + " " + std::to_string(y * s) + " " + std::to_string(z * s);
        }
        ASSERT_TRUE(mel("curve -d 1" + points + " -n " + name, false))
            << messages(mayasim::MessageKind::Error);
        const MDagPath shape = shapePath(name);
        ASSERT_TRUE(shape.isValid());
        ASSERT_TRUE(
            mel("rename " + std::string(shape.partialPathName().asChar()) + " " + name + "Shape", false));
    }
    // The guide's transform sits at the top of the scene with its curve shape below it.
    static void expectGuide(const std::string& name) {
        SCOPED_TRACE(name);
        const MObject transform = nodeNamed("|" + name);
        ASSERT_FALSE(transform.isNull());
        MFnDagNode fn(transform);
        ASSERT_EQ(fn.childCount(), 1u);
        EXPECT_EQ(std::string(MFnDependencyNode(fn.child(0)).name().asChar()), name + "Shape");
        EXPECT_TRUE(fn.child(0).hasFn(MFn::kNurbsCurve));
    }
};

// The clump command locks the curves it takes in the new set's group; opening the saved scene again
// replaces the whole scene, locked nodes with it, so the file's guide curves come back under their own
// names (the leftover locked transforms held those names, and the file's parenting lines found no guide).
TEST_F(ClumpCommandSession, TheSavedSceneOpensAgainAfterAWireClumpLockedItsGuides) {
    ASSERT_NO_FATAL_FAILURE(addGuide("guide1", 0.0, 1.0, 0.0));
    ASSERT_NO_FATAL_FAILURE(addGuide("guide2", 0.0, 0.0, 1.0));
    ASSERT_NO_FATAL_FAILURE(addGuide("guide3", 1.0, 0.0, 0.0));
    ASSERT_TRUE(mel("select -cl", false));
    const MString scene = MFileIO::currentFile();
    ASSERT_TRUE(MFileIO::save(true)) << messages(mayasim::MessageKind::Error);

    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoClump -cfw -an \"\" " + m_furTransform + " guide1 guide2"))
        << messages(mayasim::MessageKind::Error);
    ASSERT_EQ(nodesOfType("ymMavoClumpToolNode").size(), 1u);
    ASSERT_TRUE(MFnDependencyNode(nodeNamed("guide1")).isLocked()) << "the command locks the curves it takes";

    mayasim::clearMessages();
    ASSERT_TRUE(mel("file -f -o \"" + std::string(scene.asChar()) + "\"", false))
        << messages(mayasim::MessageKind::Error);
    EXPECT_EQ(messages(mayasim::MessageKind::Error), "");
    for (const char* guide : {"guide1", "guide2", "guide3"}) expectGuide(guide);
    EXPECT_EQ(nodesOfType("nurbsCurve").size(), 3u);
    EXPECT_TRUE(nodesOfType("ymMavoClumpToolNode").empty()) << "the saved scene has no clump network";
    EXPECT_FALSE(shapePath(m_furTransform).node().isNull()) << "the fur node comes back";
}

}  // namespace
}  // namespace studio
