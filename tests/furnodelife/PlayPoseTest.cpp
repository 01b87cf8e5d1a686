// Playing a groom with its strands following the mesh: a pose of the mesh decides the strands alone, so a
// translated mesh carries every strand vertex by the same offset, and going back to the rest pose, after any
// pose, gives the rest strands back.
#include <maya/MFileIO.h>
#include <maya/MPointArray.h>

#include <algorithm>
#include <cmath>

#include "FurLifeSupport.h"

namespace furlifetest {
namespace {

class PlayPoseTest : public FurOnMeshTest {
protected:
    // Grows, saves and switches to playing with strands following the mesh; the mesh's rest points and the
    // strands at rest are kept.
    void growSaveAndPlay() {
        // Off the origin, so that the mesh's first point is not where its frame starts.
        MFnMesh mesh(m_meshShape);
        MPointArray points;
        ASSERT_TRUE(mesh.getPoints(points));
        for (unsigned i = 0; i < points.length(); ++i) points[i] += MVector(-1.0, 0.3, -1.0);
        ASSERT_TRUE(mesh.setPoints(points));
        ASSERT_TRUE(plug("masterDensity").setValue(30.0));
        pull();
        ASSERT_GT(m_fur->fur(false)->numStrands(), 5u);
        ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
        ASSERT_TRUE(plug("phase").setValue(short(1)));
        ASSERT_TRUE(plug("transformStrands").setValue(true));
        pull();
        ASSERT_TRUE(MFnMesh(m_meshShape).getPoints(m_rest));
        m_restStrands = worldPositions();
        m_restLocal = localPositions();
    }

    // Sets the mesh's points to the rest points carried by move(point) and pulls the node.
    template <class Move>
    void pose(const Move& move) {
        MPointArray points(m_rest);
        for (unsigned i = 0; i < points.length(); ++i) move(points[i]);
        ASSERT_TRUE(MFnMesh(m_meshShape).setPoints(points));
        pull();
    }

    // Every strand vertex is its rest position plus offset, within float rounding of the coordinates.
    void expectRestStrandsMovedBy(const Yvec3<double>& offset, const char* what) {
        const std::vector<Yvec3<double>> now = worldPositions();
        ASSERT_EQ(now.size(), m_restStrands.size()) << what;
        double worst = 0.0;
        for (std::size_t i = 0; i < now.size(); ++i)
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(now[i][c] - (m_restStrands[i][c] + offset[c])));
        EXPECT_LT(worst, 1e-5) << what;
    }

    // The strands in the groom's own space are those of the rest pose: the node's state at a pose does not
    // depend on the poses before it, and a rigid motion of the mesh changes only the surface transformation.
    void expectRestStrandsInGroomSpace(const char* what) {
        const std::vector<Yvec3<float>> now = localPositions();
        ASSERT_EQ(now.size(), m_restLocal.size()) << what;
        float worst = 0.0f;
        for (std::size_t i = 0; i < now.size(); ++i)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(now[i][c] - m_restLocal[i][c]));
        EXPECT_LT(worst, 1e-5f) << what;
    }

    MPointArray m_rest;
    std::vector<Yvec3<double>> m_restStrands;
    std::vector<Yvec3<float>> m_restLocal;
};

TEST_F(PlayPoseTest, TranslatedMeshCarriesTheStrandsAndTheRestPoseGivesThemBack) {
    growSaveAndPlay();
    const Yvec3<double> lift(0.0, 0.15, 0.0);
    pose([&lift](MPoint& p) { p += MVector(lift.x, lift.y, lift.z); });
    expectRestStrandsMovedBy(lift, "lifted by 0.15 in y");
    expectRestStrandsInGroomSpace("lifted by 0.15 in y");
    pose([](MPoint&) {});
    expectRestStrandsMovedBy(Yvec3<double>(0.0, 0.0, 0.0), "back at rest after the lift");
    expectRestStrandsInGroomSpace("back at rest after the lift");
    // Twice over: the strands do not remember the lift.
    pose([&lift](MPoint& p) { p += MVector(lift.x, lift.y, lift.z); });
    expectRestStrandsMovedBy(lift, "lifted again");
    expectRestStrandsInGroomSpace("lifted again");
}

TEST_F(PlayPoseTest, RestPoseAfterANonUniformDeformGivesTheRestStrandsBack) {
    growSaveAndPlay();
    pose([](MPoint& p) {
        p.z += 0.4 * p.x * p.y + 0.1;
        p.y += 0.2 * p.x * p.x;
    });
    const std::vector<Yvec3<double>> bent = worldPositions();
    double moved = 0.0;
    for (std::size_t i = 0; i < bent.size(); ++i)
        moved = std::max(moved, std::abs(bent[i].z - m_restStrands[i].z));
    EXPECT_GT(moved, 0.05);
    pose([](MPoint&) {});
    expectRestStrandsMovedBy(Yvec3<double>(0.0, 0.0, 0.0), "back at rest after the deform");
    expectRestStrandsInGroomSpace("back at rest after the deform");
}

}  // namespace
}  // namespace furlifetest
