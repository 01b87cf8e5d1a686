// The fur node's groom through its scene file: saved with the scene and opened again, it is the groom
// the session had, down to the root frames the tools read their strands' normals from.
#include <maya/MFileIO.h>

#include <cstring>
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
    Roots roots() const {
        Roots r;
        const YMavoFur* fur = mainjob::nodeGroom(furShape());
        EXPECT_NE(fur, nullptr);
        if (!fur) return r;
        for (std::size_t s = 0; s < fur->numStrands(); ++s)
            r.frames.push_back(fur->strand(s)->rootSubdMatrix());
        const auto& points = fur->rootExtensionBuffer().positions;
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
};

// The groom read back from its file lies on the surface the node builds from the head again; its root
// frames and the root extensions along them are those the session had, bit for bit, not those of the
// surface the file keeps.
TEST_F(FurFile, TheRootFramesComeBackWithTheSceneBitForBit) {
    // Strands clumped leave the head at a slant, so that their extensions bend along the root normals.
    ASSERT_FALSE(clumpEveryStrand().empty());
    ASSERT_TRUE(mel("setAttr " + m_furShape + ".rootExtensionLength 0.2; setAttr " + m_furShape +
                    ".rootExtensionNumSegments 4; setAttr " + m_furShape +
                    ".rootExtensionMinSurfaceAngle 80"))
        << messages(mayasim::MessageKind::Error);
    const Groom grown = groom();
    const Roots before = roots();
    ASSERT_EQ(before.frames.size(), grown.size());
    ASSERT_EQ(before.extensions.size(), 5 * grown.size()) << "every strand has its extension";
    const std::string scene = m_files.file("frames.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
    ASSERT_NO_FATAL_FAILURE(makeWideView());
    EXPECT_TRUE(groom() == grown) << "by up to " << largestDifference(groom(), grown);
    const Roots after = roots();
    EXPECT_EQ(differing(before.frames, after.frames), 0u) << "root frames of " << before.frames.size();
    EXPECT_EQ(differing(before.extensions, after.extensions), 0u)
        << "root extension points of " << before.extensions.size();
    const YMavoFur* fur = mainjob::nodeGroom(furShape());
    ASSERT_NE(fur, nullptr);
    std::size_t offSurface = 0;
    for (std::size_t s = 0; s < fur->numStrands(); ++s) {
        const YMavoAffineMatrix<float> surface = fur->strand(s)->calculateSurfaceMatrix();
        offSurface += std::memcmp(&surface, &fur->strand(s)->rootSubdMatrix(), sizeof surface) != 0 ? 1 : 0;
    }
    EXPECT_EQ(offSurface, 0u) << "frames that are not the surface's at their roots";
}

}  // namespace studio
