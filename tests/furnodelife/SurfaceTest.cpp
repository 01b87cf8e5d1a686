// The growth surface: world space while grooming, a rigid frame that follows the mesh while playing, and
// strands re-rooted on the limit surface when the mesh deforms. The rigid frame is checked against
// Eigen's singular value decomposition.
#include <mavotest/MessageCapture.h>
#include <maya/MDGModifier.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <mayasim/Session.h>

#include <Eigen/Dense>
#include <orvo/Ymat3.h>
#include <cmath>
#include <random>

#include "FurLifeSupport.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"
#include "YmMavoFurNodeHelpers.h"

namespace furlifetest {
namespace {

using Frame = YmMavoFurNodeHelpers::RigidFrame;

// Indices are copied straight across, so the result is still a row-vector matrix: the tests apply
// it as `local * r`, never `r * local`.
Eigen::Matrix3d rotationOf(const Frame& f) {
    Eigen::Matrix3d r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r(i, j) = f.rotation[i][j];
    return r;
}

// A rotation about an axis followed by a translation, as a row-vector matrix.
void rigidMotion(double out[4][4], const Eigen::Vector3d& axis, double angle, const Eigen::Vector3d& t) {
    // Row vectors: p' = p·M, so M's linear block is the transpose of the column-vector rotation.
    const Eigen::Matrix3d r = Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix().transpose();
    // Every element of `out` is written here or just below, so callers may pass an uninitialised
    // array. Rows 0 to 2 get the linear block with a zero in column 3, and the translation goes
    // into row 3.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out[i][j] = r(i, j);
        out[i][3] = 0.0;
        out[3][i] = t(i);
    }
    out[3][3] = 1.0;
}

TEST(RigidFrameTest, RotationIsThePolarRotationOfTheTransformAndCarriesTheMeshBack) {
    // The fixed seed draws the same transforms on each run, so a trial number printed by a failure
    // can be looked at again.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-2.0, 2.0);
    const float p0[3] = {0.3f, -0.7f, 1.1f};
    for (int trial = 0; trial < 50; ++trial) {
        double m[4][4] = {};
        Eigen::Matrix3d a;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) a(i, j) = m[i][j] = value(random);
        // A nearly singular linear block squashes space almost flat and leaves its rotation poorly
        // determined, so such a trial is dropped. Mirrored blocks, with a clearly negative
        // determinant, stay in.
        if (std::abs(a.determinant()) < 0.05) continue;
        for (int j = 0; j < 3; ++j) m[3][j] = value(random);
        m[3][3] = 1.0;
        const Frame f = YmMavoFurNodeHelpers::rigidFrame(m, p0);
        const Eigen::Matrix3d r = rotationOf(f);
        EXPECT_LT((r * r.transpose() - Eigen::Matrix3d::Identity()).norm(), 1e-5) << trial;
        EXPECT_NEAR(r.determinant(), 1.0, 1e-5) << trial;
        // With row vectors A = U·S·V^T; the frame's rotation is U·V^T for a proper A. A mirrored A keeps its
        // mirroring in the vertex transform and the rotation stays proper.
        const Eigen::JacobiSVD<Eigen::Matrix3d> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
        const Eigen::Vector3d sigma = svd.singularValues();
        // Eigen's answer is compared only when each singular value exceeds the next by more than a
        // fifth: 3, 2, 1 qualifies, while 2, 1.9, 1 does not. Trials left out here still go
        // through the orthogonality, determinant and point checks.
        const bool separated = sigma(0) > 1.2 * sigma(1) && sigma(1) > 1.2 * sigma(2);
        if (a.determinant() > 0 && separated) {
            EXPECT_LT((r - svd.matrixU() * svd.matrixV().transpose()).norm(), 1e-4) << trial;
        }
        // (p·B + d)·T = p·A + t for every point, and the first point lands at the frame's origin.
        for (const Eigen::RowVector3d& p :
             {Eigen::RowVector3d(p0[0], p0[1], p0[2]), Eigen::RowVector3d(1, 2, 3)}) {
            // The frame is applied in its two steps: first the vertex transform into the surface's
            // local space, then the rotation and origin out to the world. The sum must match the
            // plain transform of `p` by `m`.
            Eigen::RowVector3d local;
            for (int j = 0; j < 3; ++j) {
                local(j) = f.vertexOffset[j];
                for (int k = 0; k < 3; ++k) local(j) += p(k) * f.vertexMatrix[k][j];
            }
            Eigen::RowVector3d world = local * r;
            for (int j = 0; j < 3; ++j) world(j) += f.origin[j];
            Eigen::RowVector3d expected = p * a;
            for (int j = 0; j < 3; ++j) expected(j) += m[3][j];
            EXPECT_LT((world - expected).norm(), 1e-4) << trial;
            // Exact comparison is sound because both sides are the same float widened to double.
            // It picks out the first point, as the second has x = 1.
            if (p(0) == double(p0[0])) {
                EXPECT_LT(local.norm(), 1e-5) << trial;
            }
        }
    }
}

// The linear block is A = 2R. With the rotation R taken out, the vertex transform must be A times
// R transposed, which is 2 on the diagonal and 0 elsewhere.
TEST(RigidFrameTest, UniformScaleStaysInTheVertexTransformAndZeroRowsGiveTheIdentity) {
    const float p0[3] = {0.0f, 0.0f, 0.0f};
    double m[4][4];
    rigidMotion(m, Eigen::Vector3d(1, 2, 3), 0.7, Eigen::Vector3d(4, 5, 6));
    Eigen::Matrix3d rotation;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The unscaled rotation is kept before the element is doubled, as it is what the frame
            // has to return.
            rotation(i, j) = m[i][j];
            m[i][j] *= 2.0;
        }
    const Frame f = YmMavoFurNodeHelpers::rigidFrame(m, p0);
    EXPECT_LT((rotationOf(f) - rotation).norm(), 1e-5);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(f.vertexMatrix[i][j], i == j ? 2.0 : 0.0, 1e-5);

    // A zero linear block holds no direction to take a rotation from. The tight tolerance below
    // asks for the identity itself, with no NaN from dividing by a zero length.
    double zero[4][4] = {};
    zero[3][3] = 1.0;
    const Frame z = YmMavoFurNodeHelpers::rigidFrame(zero, p0);
    EXPECT_LT((rotationOf(z) - Eigen::Matrix3d::Identity()).norm(), 1e-12);
}

class SurfaceTest : public FurOnMeshTest {
protected:
    // The density has to be set before the pull that grows the strands. Asking for more than five
    // keeps the loops over strands and positions in the tests from passing on an empty groom.
    void growInGroomPhase() {
        ASSERT_TRUE(plug("masterDensity").setValue(30.0));
        pull();
        ASSERT_GT(m_fur->fur(false)->numStrands(), 5u);
    }
};

TEST_F(SurfaceTest, GroomPhaseSurfaceIsTheMeshInWorldSpace) {
    const double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 3, 4, 1}};
    setTransform(m_meshTransform, m);
    growInGroomPhase();
    const YMavoFur& fur = *m_fur->fur(false);
    EXPECT_TRUE(fur.surfaceMatrix().isidentity());
    const YMavoSubd& subd = fur.subd();
    // Sixteen vertices are a 4 x 4 lattice, so vertex 5 is one step in along both directions, at x
    // = 1/3. Hull vertices are stored relative to `localOrigin`, which must be added back: 1/3 + 2
    // in x and 0 + 4 in z.
    ASSERT_EQ(subd.numHullVertices(), 16u);
    EXPECT_FLOAT_EQ(subd.vertices[5].x + subd.localOrigin.x, 1.0f / 3.0f + 2.0f);
    EXPECT_FLOAT_EQ(subd.vertices[5].z + subd.localOrigin.z, 4.0f);
}

TEST_F(SurfaceTest, MovingTheMeshRigidlyMovesTheGroomRigidly) {
    growInGroomPhase();
    // The groom has to be saved before the phase changes, because playing loads it from the groom
    // file beside the scene.
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    pull();
    const std::vector<Yvec3<double>> before = worldPositions();
    // This is a copy, since the next pull may rewrite the surface's own vertices.
    const std::vector<Yvec3<float>> hullBefore = m_fur->fur(false)->subd().vertices;
    double q[4][4];
    rigidMotion(q, Eigen::Vector3d(0.2, 1.0, -0.4), 1.1, Eigen::Vector3d(3.0, -1.0, 2.0));
    setTransform(m_meshTransform, q);
    pull();
    const std::vector<Yvec3<double>> after = worldPositions();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            // The point is multiplied as a row vector: each output component takes a column of
            // `q`, and the translation comes from row 3.
            const double expected =
                before[i].x * q[0][c] + before[i].y * q[1][c] + before[i].z * q[2][c] + q[3][c];
            ASSERT_NEAR(after[i][c], expected, 1e-4) << i;
        }
    }
    // Only the surface transformation changed: the hull (and the strands on it) stayed put.
    const std::vector<Yvec3<float>>& hullAfter = m_fur->fur(false)->subd().vertices;
    // For a rigid motion the vertex transform is the rotation times its own transpose, the
    // identity, so the local vertices are the same before and after. The small tolerance covers
    // rounding in that product.
    for (std::size_t i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(hullAfter[i][c], hullBefore[i][c], 1e-5) << i;
}

TEST_F(SurfaceTest, PlaySurfaceIsTheSurfacesOwnTransformOfTheMeshPointsBitForBit) {
    growInGroomPhase();
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    pull();
    // Turned, sheared and moved: the vertex transform is far from the identity.
    double q[4][4];
    rigidMotion(q, Eigen::Vector3d(0.3, -1.0, 0.5), 0.8, Eigen::Vector3d(-2.0, 1.5, 0.25));
    // The shear stops the linear block from being a pure rotation. Without it the vertex transform
    // would be close to the identity and the exact comparison below would prove little.
    q[0][1] += 0.4;
    q[2][0] -= 0.3;
    setTransform(m_meshTransform, q);
    // Points off the grid's round values, so that every term of the transform counts in the rounding.
    MFnMesh mesh(m_meshShape);
    // Each vertex gets its own offset. Vertex 0 gets none in x and z = 0, and it is the point that
    // the frame is built around.
    for (int v = 0; v < 16; ++v) {
        MPoint p;
        ASSERT_TRUE(mesh.getPoint(v, p));
        p.x += 0.0137 * v;
        p.z = 0.3183 * std::sin(1.7 * v);
        ASSERT_TRUE(mesh.setPoint(v, p));
    }
    pull();
    MStatus status;
    // The raw array starts with the x, y and z of vertex 0, so passing its start to `rigidFrame`
    // also hands over the frame's first point.
    const float* points = MFnMesh(m_meshShape).getRawPoints(&status);
    ASSERT_TRUE(status);
    const Frame f = YmMavoFurNodeHelpers::rigidFrame(q, points);
    const auto& b = f.vertexMatrix;
    const YMavoFur& fur = *m_fur->fur(false);
    // Working on a copy keeps the node's surface untouched while giving the expected one the same
    // topology.
    YMavoSubd expected = fur.subd();
    const Ymat3<float> vertexMatrix(b[0][0], b[0][1], b[0][2], b[1][0], b[1][1], b[1][2], b[2][0], b[2][1],
                                   b[2][2]);
    expected.updateVertices(points, 3, vertexMatrix,
                            Yvec3<float>(f.vertexOffset[0], f.vertexOffset[1], f.vertexOffset[2]));
    const std::vector<Yvec3<float>>& actual = fur.subd().vertices;
    ASSERT_EQ(actual.size(), expected.vertices.size());
    // Equality is exact on purpose: a change in the order or precision of the arithmetic that
    // alters even one rounding fails here.
    for (std::size_t i = 0; i < actual.size(); ++i) ASSERT_TRUE(actual[i] == expected.vertices[i]) << i;
    EXPECT_TRUE(fur.subd().localOrigin == expected.localOrigin);
}

TEST_F(SurfaceTest, DeformingTheMeshReRootsStrandsOnTheLimitSurface) {
    growInGroomPhase();
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    pull();
    // Bend the grid: lift two inner vertices.
    MFnMesh mesh(m_meshShape);
    MPoint p;
    // Vertices 5 and 10 lie at (1, 1) and (2, 2) of the 4 x 4 lattice, so neither is on the
    // border.
    for (int v : {5, 10}) {
        ASSERT_TRUE(mesh.getPoint(v, p));
        p.z = 0.6;
        ASSERT_TRUE(mesh.setPoint(v, p));
    }
    pull();
    const YMavoFur& fur = *m_fur->fur(false);
    bool someMoved = false;
    for (std::size_t s = 0; s < fur.numStrands(); ++s) {
        const YMavoStrand& strand = *fur.strand(s);
        // Root and limit point are both in the surface's local space, so the surface matrix plays
        // no part. The limit point is evaluated at the strand's stored face index and parameters,
        // which tie the root to one place on the surface as it bends.
        const Yvec3<float> root = strand.vertices()[0];
        const Yvec3<float> limit = fur.surfacePositionAtIndexedPoint(
            strand.rootSubdF1Index(), Yvec2<double>(strand.rootSubdF1Params()));
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(root[c], limit[c], 1e-5) << s;
        // The flat grid has its roots at z = 0. This flag shows that the bend reached the strands,
        // since roots on an unchanged flat surface would also match their limit points.
        someMoved = someMoved || std::abs(root.z) > 1e-3f;
    }
    EXPECT_TRUE(someMoved);
}

TEST_F(SurfaceTest, MeshWithoutUVsWarnsAndAShorterMeshLeavesTheSurfaceAlone) {
    // This test enters the play phase without ever saving the scene, so there is no groom file and
    // the error about it is expected.
    expectError(mavotest::kNoGroomFileToLoad);
    // A mesh without texture coordinates: every face-vertex points at the appended (0, 0).
    MDGModifier mod;
    const MObject bare = makeGrid(2, false);
    MDagPath barePath;
    ASSERT_TRUE(MDagPath::getAPathTo(bare, barePath));
    barePath.extendToShape();
    mayasim::clearMessages();
    const MPlug world =
        MFnDependencyNode(barePath.node()).findPlug(MString("worldMesh"), true).elementByLogicalIndex(0);
    // The old mesh is disconnected first because an input plug takes one incoming connection at a
    // time. Both steps are queued and run in this order by `doIt`.
    ASSERT_TRUE(mod.disconnect(
        MFnDependencyNode(m_meshShape.node()).findPlug(MString("worldMesh"), true).elementByLogicalIndex(0),
        plug("inputMesh")));
    ASSERT_TRUE(mod.connect(world, plug("inputMesh")));
    ASSERT_TRUE(mod.doIt());
    pull();
    const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), "Some faces of the FurGeo are missing UVs - defaulting to zero.\n");
    const YMavoSubd& subd = m_fur->fur(false)->subd();
    // A 2 x 2 grid has 3 x 3 = 9 points. The single UV is the appended zero that all its
    // face-vertices share.
    ASSERT_EQ(subd.numHullVertices(), 9u);
    ASSERT_EQ(subd.uvs.size(), 1u);
    EXPECT_EQ(subd.uvs[0].x, 0.0f);

    // A 1 x 1 grid has fewer points than the surface's hull: nothing is read past its end. (While grooming
    // the surface is locked; playing, it follows the mesh.)
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    // Away from the origin, so that the frame the surface lives in is not the small grid's identity.
    const double moved[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 3, 4, 1}};
    setTransform(bare, moved);
    pull();
    // Hull, frame and strand positions are copied now, as the state that the pull with the smaller
    // mesh must leave in place.
    const std::vector<Yvec3<float>> hull = subd.vertices;
    const Yhmat3<double> frame = m_fur->fur(false)->surfaceMatrix();
    ASSERT_FALSE(frame.isidentity());
    const std::vector<Yvec3<double>> strandsBefore = worldPositions();
    const MObject small = makeGrid(1, true);
    MDagPath smallPath;
    ASSERT_TRUE(MDagPath::getAPathTo(small, smallPath));
    smallPath.extendToShape();
    MDGModifier swap;
    // The plug to disconnect is the bare grid's, which took over the input earlier in this test.
    ASSERT_TRUE(swap.disconnect(world, plug("inputMesh")));
    ASSERT_TRUE(swap.connect(
        MFnDependencyNode(smallPath.node()).findPlug(MString("worldMesh"), true).elementByLogicalIndex(0),
        plug("inputMesh")));
    ASSERT_TRUE(swap.doIt());
    // Capturing starts just before the pull, so the error looked for is the one raised when the
    // 4-point mesh meets the 9-vertex hull.
    mavotest::MessageCapture capture;
    pull();
    EXPECT_NE(capture.errors().find("has 4 vertices, the surface 9"), std::string::npos) << capture.errors();
    EXPECT_EQ(m_fur->fur(false)->subd().vertices, hull);
    // The transformation that places those vertices stays too: the groom does not jump.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m_fur->fur(false)->surfaceMatrix()(r, c), frame(r, c)) << r << c;
    const std::vector<Yvec3<double>> strandsAfter = worldPositions();
    ASSERT_EQ(strandsAfter.size(), strandsBefore.size());
    for (std::size_t i = 0; i < strandsAfter.size(); ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(strandsAfter[i][c], strandsBefore[i][c], 1e-5) << i;
}

TEST_F(SurfaceTest, MeshShapeAndUDimRowWidthComeFromTheConnectedMesh) {
    expectError(mavotest::kNoSurfaceToGrowOn);
    EXPECT_EQ(m_fur->surfaceMeshShape(), m_meshShape.node());
    {
        mavotest::MessageCapture capture;
        // With no `rmanF__mapUDim` attribute on the mesh shape, the width falls back to 10 and a
        // warning is given.
        EXPECT_EQ(m_fur->updateMapUDim(), 10);
        EXPECT_NE(capture.warnings().find("This is not an err0r"), std::string::npos);
    }
    MFnNumericAttribute numeric;
    // The value is never set on the shape, so the attribute's default is what gets read. The
    // fraction is dropped, not rounded: 4.7 gives 4, where rounding would give 5.
    MObject attribute = numeric.create("rmanF__mapUDim", "rmu", MFnNumericData::kDouble, 4.7);
    ASSERT_TRUE(MFnDependencyNode(m_meshShape.node()).addAttribute(attribute));
    EXPECT_EQ(m_fur->updateMapUDim(), 4);

    MDGModifier mod;
    ASSERT_TRUE(mod.disconnect(
        MFnDependencyNode(m_meshShape.node()).findPlug(MString("worldMesh"), true).elementByLogicalIndex(0),
        plug("inputMesh")));
    ASSERT_TRUE(mod.doIt());
    // With the input disconnected there is no shape to find, and the forced UV update reports
    // false.
    EXPECT_TRUE(m_fur->surfaceMeshShape().isNull());
    EXPECT_FALSE(YmMavoFurNode::ForceUpdateSubdUVs(*m_fur, nullptr));
}

}  // namespace
}  // namespace furlifetest
