// Playing a groom with its strands following the mesh: a pose of the mesh decides the strands alone, so a
// translated mesh carries every strand vertex by the same offset, and going back to the rest pose, after any
// pose, gives the rest strands back.
#include <maya/MFileIO.h>
#include <maya/MPointArray.h>

#include <algorithm>
#include <cmath>

#include "FurLifeSupport.h"

#include <mavotest/MessageCapture.h>

#include "YMavoStrand.h"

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
        m_groomed = worldPositions();
        if (m_save) {
            ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
        }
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

    // Back to the groom phase; no error may come of it.
    void backToGrooming() {
        mavotest::MessageCapture capture;
        ASSERT_TRUE(plug("phase").setValue(short(0)));
        pull();
        EXPECT_EQ(capture.errors(), "");
    }
    // The groom lives in world space: its surface transformation is the identity.
    void expectWorldSpace() {
        const Yhmat3<double>& m = m_fur->fur(false)->surfaceMatrix();
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_EQ(m(r, c), r == c ? 1.0 : 0.0) << r << "," << c;
    }
    // Every vertex is the groomed one plus offset.
    void expectGroomedMovedBy(const std::vector<Yvec3<double>>& now, const Yvec3<double>& offset, double within,
                              const char* what) {
        ASSERT_EQ(now.size(), m_groomed.size()) << what;
        double worst = 0.0;
        for (std::size_t i = 0; i < now.size(); ++i)
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(now[i][c] - (m_groomed[i][c] + offset[c])));
        EXPECT_LE(worst, within) << what;
    }
    // The root of each strand as the surface places it, and the groomed root moved by offset.
    void expectRootsOnTheMeshMovedBy(const Yvec3<double>& offset) {
        const YMavoFur& fur = *m_fur->fur(false);
        const std::size_t n = fur.numVerticesPerStrand();
        double worst = 0.0;
        for (std::size_t s = 0; s < fur.numStrands(); ++s) {
            const Yvec3<float> root = fur.strand(s)->calculateSurfacePosition();
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(double(root[c]) - (m_groomed[s * n][c] + offset[c])));
        }
        EXPECT_LT(worst, 1e-5);
    }

    bool m_save = true;
    std::vector<Yvec3<double>> m_groomed;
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

// Back in the groom phase the groom is the saved one in world space, on the mesh as it now stands, the
// same whatever poses were played before.
TEST_F(PlayPoseTest, BackToGroomingGivesTheSavedGroomWhateverWasPlayed) {
    growSaveAndPlay();
    const Yvec3<double> lift(0.0, 0.15, 0.0);
    const auto lifted = [&lift](MPoint& p) { p += MVector(lift.x, lift.y, lift.z); };
    const auto bent = [](MPoint& p) {
        p.z += 0.4 * p.x * p.y + 0.1;
        p.y += 0.2 * p.x * p.x;
    };

    // At rest after a bend: the groom as saved, in world space.
    pose(bent);
    pose([](MPoint&) {});
    backToGrooming();
    expectWorldSpace();
    expectGroomedMovedBy(worldPositions(), Yvec3<double>(0, 0, 0), 0.0, "back at rest after a bend");
    expectRootsOnTheMeshMovedBy(Yvec3<double>(0, 0, 0));

    // Left in a lifted pose, after a bend or after nothing else: the same saved strands, and a surface on
    // the lifted mesh in world space.
    std::vector<std::vector<Yvec3<double>>> results;
    for (bool bendFirst : {true, false}) {
        SCOPED_TRACE(bendFirst);
        ASSERT_TRUE(plug("phase").setValue(short(1)));
        pull();
        if (bendFirst) pose(bent);
        pose(lifted);
        backToGrooming();
        expectWorldSpace();
        expectRootsOnTheMeshMovedBy(lift);
        results.push_back(worldPositions());
        expectGroomedMovedBy(results.back(), Yvec3<double>(0, 0, 0), 0.0, "the saved strands");
    }
    EXPECT_EQ(results[0], results[1]);
}

// Leaving the record phase for the groom phase reloads the groom file, as leaving play does: strands
// reshaped while recording come back as they were saved.
TEST_F(PlayPoseTest, BackToGroomingFromRecordingGivesTheSavedGroom) {
    growSaveAndPlay();
    ASSERT_TRUE(plug("updateFilePath").setValue(MString(sceneFile("rec.#.mvu").c_str())));
    {
        mavotest::MessageCapture capture;
        ASSERT_TRUE(plug("phase").setValue(short(2)));
        pull();
        EXPECT_EQ(capture.errors(), "");
    }
    // Reshaped by hand while recording: every strand's tip lifted.
    YMavoFur& fur = *m_fur->fur(false);
    const std::size_t n = fur.numVerticesPerStrand();
    fur.startUpdatingStrands();
    for (std::size_t s = 0; s < fur.numStrands(); ++s) fur.strand(s)->vertices()[n - 1].y += 0.5f;
    fur.stopUpdatingStrands(YMavoFur::PositionsChanged);
    double moved = 0.0;
    const std::vector<Yvec3<double>> edited = worldPositions();
    ASSERT_EQ(edited.size(), m_groomed.size());
    for (std::size_t i = 0; i < edited.size(); ++i) moved = std::max(moved, std::abs(edited[i].y - m_groomed[i].y));
    ASSERT_GT(moved, 0.25) << "the recorded strands differ from the saved ones";
    backToGrooming();
    expectWorldSpace();
    expectGroomedMovedBy(worldPositions(), Yvec3<double>(0, 0, 0), 0.0, "back from recording");
}

// A groom that was never saved has no file to come back from: it returns to world space on the mesh as
// it stands, its strands carried with their roots, and grooming goes on without the groom being locked.
TEST_F(PlayPoseTest, BackToGroomingWithoutAGroomFileCarriesTheStrandsToWorldSpace) {
    m_save = false;
    {
        mavotest::MessageCapture capture;  // playing a groom that has no file says so
        growSaveAndPlay();
        const Yvec3<double> lift(0.0, 0.15, 0.0);
        pose([&lift](MPoint& p) { p += MVector(lift.x, lift.y, lift.z); });
        EXPECT_NE(capture.errors().find("Groom Load.. there is no groom file to load."), std::string::npos);
    }
    const Yvec3<double> lift(0.0, 0.15, 0.0);
    backToGrooming();
    expectWorldSpace();
    expectRootsOnTheMeshMovedBy(lift);
    expectGroomedMovedBy(worldPositions(), lift, 1e-5, "carried with the lifted mesh");
    // Pulling again changes nothing: the surface stands where the mesh is.
    const auto settled = worldPositions();
    mavotest::MessageCapture capture;
    pull();
    EXPECT_EQ(worldPositions(), settled);
    EXPECT_EQ(capture.errors(), "");
}

}  // namespace
}  // namespace furlifetest
