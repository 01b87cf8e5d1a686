// The node's bounding box, its edit-batch reports to the drawer and Maya, and the view matrices the groom
// relates strands to the screen with (checked against GLM's frustum, ortho and lookAt).
#include <mavotest/MessageCapture.h>
#include <maya/M3dView.h>
#include <maya/MBoundingBox.h>
#include <maya/MDGModifier.h>
#include <maya/MFileIO.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <bitset>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "FurLifeSupport.h"
#include "YGLMavoFur.h"
#include "YGLMavoStrandsVBO.h"

namespace furlifetest {
namespace {

class BoundsTest : public FurOnMeshTest {
protected:
    MObject furTransform() const { return MFnDagNode(m_node).parent(0); }
};

void expectBox(const MBoundingBox& box, const MPoint& lo, const MPoint& hi, double tolerance = 1e-5) {
    EXPECT_NEAR(box.min().x, lo.x, tolerance);
    EXPECT_NEAR(box.min().y, lo.y, tolerance);
    EXPECT_NEAR(box.min().z, lo.z, tolerance);
    EXPECT_NEAR(box.max().x, hi.x, tolerance);
    EXPECT_NEAR(box.max().y, hi.y, tolerance);
    EXPECT_NEAR(box.max().z, hi.z, tolerance);
}

TEST_F(BoundsTest, WithoutAnUpdateDueTheBoxIsTheMeshInTheNodesObjectSpace) {
    EXPECT_TRUE(m_fur->isBounded());
    m_fur->computationContext() = 0;
    const double mesh[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}};
    setTransform(m_meshTransform, mesh);
    expectBox(m_fur->boundingBox(), MPoint(0, 0, 0), MPoint(2, 2, 0));
    // A scale of 2 above the fur node halves the box in the node's own space.
    setTransform(furTransform(), mesh);
    expectBox(m_fur->boundingBox(), MPoint(0, 0, 0), MPoint(1, 1, 0));
    // A node without a mesh: the origin box.
    YmMavoFurNode* bare = userNode(createFurNode("bareShape"));
    bare->computationContext() = 0;
    expectBox(bare->boundingBox(), MPoint(0, 0, 0), MPoint(0, 0, 0));
    EXPECT_TRUE(bare->isBounded());
    EXPECT_TRUE(m_fur->isBounded());
}

TEST_F(BoundsTest, TheStageEnclosesAllEightCornersOfTheGroomUnderItsSurfaceTransformation) {
    ASSERT_TRUE(plug("masterDensity").setValue(20.0));
    pull();
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    const double c = std::cos(0.6), s = std::sin(0.6);
    const double turn[4][4] = {{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}};
    setTransform(m_meshTransform, turn);
    const MBoundingBox answered = m_fur->boundingBox();
    const YMavoFur& fur = *m_fur->fur(false);
    const Ybbox3<float> local = fur.boundingBox();
    const Yhmat3<double>& m = fur.surfaceMatrix();
    ASSERT_FALSE(m.isidentity());
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (int i = 0; i < 8; ++i) {
        const double p[3] = {(i & 1) ? local.min.x : local.max.x, (i & 2) ? local.min.y : local.max.y,
                             (i & 4) ? local.min.z : local.max.z};
        for (int k = 0; k < 3; ++k) {
            const double w = p[0] * m(0, k) + p[1] * m(1, k) + p[2] * m(2, k) + m(3, k);
            lo[k] = std::min(lo[k], w);
            hi[k] = std::max(hi[k], w);
        }
    }
    const Ybbox3<float>& cached = m_fur->cachedBoundingBox();
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(cached.min[k], lo[k], 1e-5);
        EXPECT_NEAR(cached.max[k], hi[k], 1e-5);
    }
    // The fur node's transform is the identity: the answer is the cached world box.
    expectBox(answered, MPoint(lo[0], lo[1], lo[2]), MPoint(hi[0], hi[1], hi[2]));
}

TEST_F(BoundsTest, PlayWithoutStrandsToShowAnswersTheOriginBox) {
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    ASSERT_TRUE(plug("transformStrands").setValue(false));
    mavotest::MessageCapture capture;
    expectBox(m_fur->boundingBox(), MPoint(0, 0, 0), MPoint(0, 0, 0));
    EXPECT_FALSE(m_fur->mStrandsAreValid);
    EXPECT_NE(
        capture.errors().find("Play.. want to read strands from a Mavo Update file ... but none were given."),
        std::string::npos);
}

class OwnerTest : public FurOnMeshTest {
protected:
    void SetUp() override {
        FurOnMeshTest::SetUp();
        std::string error;
        if (!mayasim::makeGLContextCurrent(16, 16, &error)) GTEST_FAIL() << error;
        ASSERT_TRUE(plug("masterDensity").setValue(20.0));
        pull();
        ASSERT_GT(m_fur->fur(false)->numStrands(), 2u);
    }
    // The node's strand buffers, brought up to date so that only later marks show.
    YGLMavoStrandsVBO& syncedBuffers() {
        YGLMavoStrandsVBO& buffers = m_fur->glFur().strandsVBO();
        // Marked strands wait for a position or colour change to go up; one makes sure they do.
        buffers.setDirtyPositions();
        bool changed = false;
        buffers.syncVBOs(changed);
        EXPECT_EQ(markedStrands(buffers), 0u);
        return buffers;
    }
    static std::size_t markedStrands(const YGLMavoStrandsVBO& buffers) {
        std::size_t n = 0;
        for (unsigned long long word : buffers.dirtyStrands()) n += std::bitset<64>(word).count();
        return n;
    }
};

TEST_F(OwnerTest, EditBatchFlagsDirtyTheirBuffersAndOutsideTheUpdateAskForOne) {
    struct Case {
        unsigned int flags;
        bool index, positions, colours, uvs, rootExtensions;
    };
    const Case cases[] = {
        {0x1, true, true, true, true, true},       {0x2, false, true, false, false, false},
        {0x4, false, false, true, false, false},   {0x8, false, false, false, true, false},
        {0x20, false, false, false, false, true},  {0x10, false, false, false, false, false},
        {0x40, false, false, false, false, false},
    };
    YMavoFur& fur = *m_fur->fur(false);
    for (const Case& c : cases) {
        const YGLMavoStrandsVBO& d = syncedBuffers();
        fur.rootExtensionsDirty() = false;
        ASSERT_TRUE(plug("internalFurDataHasChanged").setValue(false));
        m_fur->ownerActivateUpdate(nullptr, 0, c.flags);
        EXPECT_EQ(d.indexListsDirty(), c.index) << c.flags;
        EXPECT_EQ(d.positionsDirty(), c.positions) << c.flags;
        EXPECT_EQ(d.coloursDirty(), c.colours) << c.flags;
        EXPECT_EQ(d.strandUVsDirty(), c.uvs) << c.flags;
        EXPECT_EQ(d.rootExtensionsDirty(), c.rootExtensions) << c.flags;
        EXPECT_EQ(markedStrands(d), fur.numStrands()) << c.flags;
        EXPECT_TRUE(plug("internalFurDataHasChanged").asBool()) << c.flags;
        // Only a position change made outside the update marks the root extensions stale.
        EXPECT_EQ(fur.rootExtensionsDirty(), (c.flags & 0x2) != 0) << c.flags;
    }
    // A short list of strands is kept as a list; a list as long as the groom means all of them.
    const YMavoStrand* some[2] = {fur.strand(0), fur.strand(1)};
    const YGLMavoStrandsVBO& d = syncedBuffers();
    m_fur->ownerActivateUpdate(some, 2, 0x2);
    EXPECT_EQ(markedStrands(d), 2u);
    EXPECT_EQ(d.dirtyStrands()[0] & 3ull, 3ull);
    std::vector<const YMavoStrand*> all(fur.strands().begin(), fur.strands().end());
    syncedBuffers();
    m_fur->ownerActivateUpdate(all.data(), all.size(), 0x2);
    EXPECT_EQ(markedStrands(d), fur.numStrands());
    // The groom's own batches reach the node the same way.
    syncedBuffers();
    ASSERT_TRUE(plug("internalFurDataHasChanged").setValue(false));
    fur.startUpdatingStrands();
    fur.stopUpdatingStrands(0x4);
    EXPECT_TRUE(d.coloursDirty());
    EXPECT_TRUE(plug("internalFurDataHasChanged").asBool());
}

// The active view's camera and the frustum it reports, as the node reads them.
struct CameraValues {
    MDagPath path;
    double l = 0, r = 0, b = 0, t = 0, n = 0, f = 0;
};

CameraValues activeCamera() {
    CameraValues v;
    M3dView view = M3dView::active3dView();
    EXPECT_TRUE(view.getCamera(v.path));
    MFnCamera camera(v.path);
    const double aspect = double(view.portWidth()) / double(view.portHeight());
    EXPECT_TRUE(camera.getViewingFrustum(aspect, v.l, v.r, v.b, v.t, true, false, false));
    v.n = camera.nearClippingPlane();
    v.f = camera.farClippingPlane();
    return v;
}

void expectMatrix(const Yhmat3<float>* actual, const glm::mat4& expected, const char* what) {
    ASSERT_NE(actual, nullptr) << what;
    const float* e = glm::value_ptr(expected);
    for (int i = 0; i < 16; ++i) {
        const float scale = std::max(1.0f, std::abs(e[i]));
        EXPECT_NEAR(actual->data()[i], e[i], 2e-5f * scale) << what << " element " << i;
    }
}

TEST_F(OwnerTest, ProjectionMatricesEqualGlmsForPerspectiveAndOrthographicCameras) {
    CameraValues v = activeCamera();
    MFnCamera camera(v.path);
    ASSERT_FALSE(camera.isOrtho());
    expectMatrix(m_fur->projectionMatrix(),
                 glm::frustum(float(v.l), float(v.r), float(v.b), float(v.t), float(v.n), float(v.f)),
                 "perspective");
    EXPECT_EQ(m_fur->projectionMatrix()->data()[11], -1.0f);
    EXPECT_EQ(m_fur->projectionMatrix()->data()[15], 0.0f);
    ASSERT_TRUE(camera.setIsOrtho(true, 12.0));
    v = activeCamera();
    expectMatrix(m_fur->projectionMatrix(),
                 glm::ortho(float(v.l), float(v.r), float(v.b), float(v.t), float(v.n), float(v.f)),
                 "orthographic");
    EXPECT_EQ(m_fur->projectionMatrix()->data()[11], 0.0f);
    EXPECT_EQ(m_fur->projectionMatrix()->data()[15], 1.0f);

    const std::uint32_t* port = m_fur->viewport();
    M3dView view = M3dView::active3dView();
    EXPECT_EQ(port[2], std::uint32_t(view.portWidth()));
    EXPECT_EQ(port[3], std::uint32_t(view.portHeight()));
}

TEST_F(OwnerTest, ModelViewIsTheGroomsSurfaceTransformThenGlmsLookAt) {
    // A play-phase groom on a turned mesh has a surface transformation that is not the identity.
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    const double c = std::cos(0.4), s = std::sin(0.4);
    const double turn[4][4] = {{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {-1, 2, 0.5, 1}};
    setTransform(m_meshTransform, turn);
    pull();
    const Yhmat3<double>& fm = m_fur->fur(false)->surfaceMatrix();
    ASSERT_FALSE(fm.isidentity());

    const CameraValues v = activeCamera();
    MFnCamera camera(v.path);
    const MPoint e = camera.eyePoint(MSpace::kWorld);
    MVector d = camera.viewDirection(MSpace::kWorld);
    MVector u = camera.upDirection(MSpace::kWorld);
    d.normalize();
    u.normalize();
    const glm::dvec3 eye(e.x, e.y, e.z);
    const glm::dmat4 look = glm::lookAt(eye, eye + glm::dvec3(d.x, d.y, d.z), glm::dvec3(u.x, u.y, u.z));
    // Row-vector F stored rows first is GLM's column-major F^T: the product applies F first, then the view.
    glm::dmat4 f;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) f[r][k] = fm(r, k);
    expectMatrix(m_fur->modelViewMatrix(), glm::mat4(look * f), "model-view");
}

}  // namespace
}  // namespace furlifetest
