// The fur node's groom through its groom file: read back by any path a user takes (the scene opened
// again, the groom file named on the node, the scene imported or referenced), it is the groom the session
// had, down to the root frames the tools read their strands' normals from.
#include <maya/MFileIO.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CubeSphereSession.h"

namespace studio {

class FurFile : public CubeSphereSession {
protected:
    // Each strand's root frame (its three axes and its root), then its root extension's points.
    struct Roots {
        std::vector<YMavoAffineMatrix<float>> frames;
        std::vector<Yvec3<float>> extensions;
    };
    static Roots roots(const YMavoFur& fur) {
        Roots r;
        for (std::size_t s = 0; s < fur.numStrands(); ++s)
            r.frames.push_back(fur.strand(s)->rootSubdMatrix());
        const auto& points = fur.rootExtensionBuffer().positions;
        r.extensions.assign(points.begin(), points.end());
        return r;
    }
    template <class T>
    static std::size_t differing(const std::vector<T>& a, const std::vector<T>& b) {
        std::size_t count = a.size() == b.size() ? 0 : std::max(a.size(), b.size());
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            count += std::memcmp(&a[i], &b[i], sizeof(T)) != 0 ? 1 : 0;
        return count;
    }
    // The strands whose root frame is not the one their surface gives at their root now.
    static std::size_t offSurface(const YMavoFur& fur) {
        std::size_t count = 0;
        for (std::size_t s = 0; s < fur.numStrands(); ++s) {
            const YMavoAffineMatrix<float> surface = fur.strand(s)->calculateSurfaceMatrix();
            count += std::memcmp(&surface, &fur.strand(s)->rootSubdMatrix(), sizeof surface) != 0 ? 1 : 0;
        }
        return count;
    }
};

// The groom read back from its file lies on the surface the node builds from the head again, whichever
// way the file came in: its root frames and the root extensions along them are those the session had,
// bit for bit, not those of the surface the file keeps, whose hull is kept relative to its first vertex.
TEST_F(FurFile, TheRootFramesComeBackWithTheGroomBitForBitOnEveryLoad) {
    // Each load is one MEL line given the saved scene and a copy of the groom file the save wrote; the fur
    // node that shows the groom read.
    struct Load {
        const char* name;
        std::function<std::string(const std::string& scene, const std::string& copy)> run;
    };
    // The scene brought into this one by `file` with the flags; the fur node it brought.
    const auto bringIn = [](const std::string& flags) {
        return [flags](const std::string& scene, const std::string&) {
            const std::vector<std::string> before = nodesOfType("ymMavoFurNode");
            EXPECT_TRUE(mel("file " + flags + " \"" + scene + "\"", false))
                << messages(mayasim::MessageKind::Error);
            return newNode(before, "ymMavoFurNode");
        };
    };
    const Load loads[] = {
        {"the scene opened again",
         [this](const std::string& scene, const std::string&) {
             EXPECT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
             makeWideView();
             return m_furShape;
         }},
        {"the groom file named on the node",
         [this](const std::string&, const std::string& copy) {
             EXPECT_TRUE(mel("setAttr " + m_furShape + ".groomFilePath -type \"string\" \"" + copy + "\""))
                 << messages(mayasim::MessageKind::Error);
             return m_furShape;
         }},
        {"the groom file named on the node, and undone",
         [this](const std::string&, const std::string& copy) {
             EXPECT_TRUE(mel("setAttr " + m_furShape + ".groomFilePath -type \"string\" \"" + copy + "\""))
                 << messages(mayasim::MessageKind::Error);
             EXPECT_NE(mainjob::nodeGroom(furShape()), nullptr);
             EXPECT_TRUE(mayasim::undo());
             return m_furShape;
         }},
        {"play and back to grooming",
         [this](const std::string&, const std::string&) {
             EXPECT_TRUE(mel("setAttr " + m_furShape + ".phase 1", false));
             EXPECT_NE(mainjob::nodeGroom(furShape()), nullptr);
             EXPECT_TRUE(mel("setAttr " + m_furShape + ".phase 0", false));
             return m_furShape;
         }},
        {"the scene imported", bringIn("-i -ns \"imp\"")},
        {"the scene referenced", bringIn("-r -ns \"ref\"")},
    };
    // Strands clumped leave the head at a slant, so that their extensions bend along the root normals.
    ASSERT_FALSE(clumpEveryStrand().empty());
    ASSERT_TRUE(mel("setAttr " + m_furShape + ".rootExtensionLength 0.2; setAttr " + m_furShape +
                    ".rootExtensionNumSegments 4; setAttr " + m_furShape +
                    ".rootExtensionMinSurfaceAngle 80"))
        << messages(mayasim::MessageKind::Error);
    const Groom grown = groom();
    const YMavoFur* fur = mainjob::nodeGroom(furShape());
    ASSERT_NE(fur, nullptr);
    const Roots before = roots(*fur);
    ASSERT_EQ(before.frames.size(), grown.size());
    ASSERT_EQ(before.extensions.size(), 5 * grown.size()) << "every strand has its extension";
    const std::string scene = m_files.file("frames.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    MPlug path = MFnDependencyNode(furShape()).findPlug(MString("groomFilePath"), true);
    // A relative groom path is relative to the scene's folder.
    const std::string written =
        (std::filesystem::path(scene).parent_path() / path.asString().asChar()).lexically_normal().string();
    const std::string copy = m_files.file("copy.mv");
    ASSERT_TRUE(std::filesystem::copy_file(written, copy));
    for (const Load& load : loads) {
        SCOPED_TRACE(load.name);
        // The first load starts from the session that wrote the groom; each later one from the scene opened
        // again, which the first shows to hold the session's groom.
        if (&load != &loads[0]) {
            ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
            ASSERT_NO_FATAL_FAILURE(makeWideView());
        }
        const std::string node = load.run(scene, copy);
        ASSERT_FALSE(node.empty());
        const YMavoFur* read = mainjob::nodeGroom(shapePath(node).node());
        ASSERT_NE(read, nullptr);
        const Groom shown = copyOf(*read);
        EXPECT_TRUE(shown == grown) << "by up to " << largestDifference(shown, grown);
        const Roots after = roots(*read);
        EXPECT_EQ(differing(before.frames, after.frames), 0u) << "root frames of " << before.frames.size();
        EXPECT_EQ(differing(before.extensions, after.extensions), 0u)
            << "root extension points of " << before.extensions.size();
        EXPECT_EQ(offSurface(*read), 0u) << "frames that are not the surface's at their roots";
    }
}

}  // namespace studio
