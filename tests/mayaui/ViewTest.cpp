// M3dView: the views test control sets up, their cameras and matrices (against GLM), port conversions,
// refresh counting and the GL bracket.
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include "GlmReference.h"

namespace {

MDagPath pathOf(const MObject& o) {
    MDagPath p;
    MDagPath::getAPathTo(o, p);
    return p;
}

class ViewTest : public ::testing::Test {
protected:
    // A camera at `t` rotated by `r` (radians).
    MDagPath makeCamera(const glm::dvec3& t, const glm::dvec3& r) {
        const MObject shape = mayasim::createNode("camera");
        MFnTransform xf(MFnDagNode(shape).parent(0));
        xf.setTranslation(MVector(t.x, t.y, t.z), MSpace::kTransform);
        xf.setRotation(MEulerRotation(r.x, r.y, r.z));
        return pathOf(shape);
    }
    mayasim::Session session;
};

TEST_F(ViewTest, ActiveViewLooksThroughPerspUntilGivenACamera) {
    EXPECT_EQ(M3dView::numberOf3dViews(), 1u);
    M3dView view = M3dView::active3dView();
    EXPECT_EQ(view.portWidth(), 640);
    EXPECT_EQ(view.portHeight(), 480);
    MDagPath cam;
    ASSERT_TRUE(view.getCamera(cam));
    EXPECT_STREQ(MFnDependencyNode(cam.node()).name().asChar(), "perspShape");

    MDagPath mine = makeCamera({1, 2, 3}, {0, 0, 0});
    ASSERT_TRUE(view.setCamera(mine));
    ASSERT_TRUE(view.getCamera(cam));
    EXPECT_TRUE(cam == mine);
    MDagPath notACamera = pathOf(MFnDagNode(mine.node()).parent(0));
    EXPECT_EQ(view.setCamera(notACamera).statusCode(), MStatus::kInvalidParameter);

    const unsigned int second = mayasim::addView(mine, 320, 200);
    EXPECT_EQ(M3dView::numberOf3dViews(), 2u);
    M3dView other;
    ASSERT_TRUE(M3dView::get3dView(second, other));
    EXPECT_EQ(other.portWidth(), 320);
    EXPECT_FALSE(M3dView::get3dView(5, other));
    ASSERT_TRUE(mayasim::setActiveView(second));
    EXPECT_EQ(M3dView::active3dView().portHeight(), 200);
}

TEST_F(ViewTest, MatricesAndPortConversionsFollowTheCamera) {
    struct Case {
        glm::dvec3 t, r;
        int w, h;
        MFnCamera::FilmFit fit;
    };
    const Case cases[] = {
        {{0, 0, 10}, {0, 0, 0}, 640, 480, MFnCamera::kHorizontalFilmFit},
        {{3, -2, 8}, {0.15, 0.3, -0.1}, 300, 400, MFnCamera::kFillFilmFit},
        {{-5, 4, 6}, {-0.4, -0.6, 0.0}, 500, 250, MFnCamera::kVerticalFilmFit},
    };
    for (const Case& c : cases) {
        MDagPath cam = makeCamera(c.t, c.r);
        ASSERT_TRUE(MFnCamera(cam).setFilmFit(c.fit));
        ASSERT_TRUE(mayasim::setView(0, cam, c.w, c.h));
        M3dView view = M3dView::active3dView();
        glm::dmat4 gv, gp;
        glmref::matrices(cam, c.t, c.r, c.w, c.h, gv, gp);
        MMatrix mv, proj;
        ASSERT_TRUE(view.modelViewMatrix(mv));
        ASSERT_TRUE(view.projectionMatrix(proj));
        EXPECT_LT(glmref::maxDifference(mv, gv), 1e-9);
        EXPECT_LT(glmref::maxDifference(proj, gp), 1e-9);

        // A point in front of the camera lands where GLM puts it, and the ray back through that pixel
        // passes within a pixel's width of it.
        const glm::dvec3 eye = c.t;
        const glm::dvec3 ahead = glm::dvec3(glm::inverse(gv) * glm::dvec4(0.3, -0.2, -7.0, 1.0));
        const glm::dvec2 expected = glmref::toPort(ahead, gv, gp, c.w, c.h);
        short x = 0, y = 0;
        EXPECT_TRUE(view.worldToView(MPoint(ahead.x, ahead.y, ahead.z), x, y));
        EXPECT_EQ(x, static_cast<short>(std::floor(expected.x)));
        EXPECT_EQ(y, static_cast<short>(std::floor(expected.y)));
        MPoint nearPt;
        MVector dir;
        ASSERT_TRUE(view.viewToWorld(x, y, nearPt, dir));
        EXPECT_NEAR(dir.length(), 1.0, 1e-12);
        const MVector toPoint = MPoint(ahead.x, ahead.y, ahead.z) - nearPt;
        const double offRay = (toPoint - dir * (toPoint * dir)).length();
        // One pixel at 7 units away spans about 7 * (2 tan(fov/2)) / height.
        const double pixel = 7.0 * 2.0 / gp[1][1] / c.h;
        EXPECT_LT(offRay, 1.5 * pixel);
        // The near point lies on the near plane, in front of the eye.
        MPoint nearClip, farClip;
        ASSERT_TRUE(view.viewToWorld(x, y, nearClip, farClip));
        EXPECT_LT(nearClip.distanceTo(MPoint(eye.x, eye.y, eye.z)), farClip.distanceTo(MPoint(eye.x, eye.y, eye.z)));
        // Behind the camera is not in the view.
        const glm::dvec3 behind = glm::dvec3(glm::inverse(gv) * glm::dvec4(0.0, 0.0, 5.0, 1.0));
        EXPECT_FALSE(view.worldToView(MPoint(behind.x, behind.y, behind.z), x, y));
    }
}

// The camera matrices behind worldToView and viewToWorld are made once and kept: every call
// gives what a fresh computation gives, and they are made again only after the camera moves, its
// parent moves, the port is resized or the view is given another camera.
TEST_F(ViewTest, PortConversionsKeepTheirMatricesUntilCameraOrPortChange) {
    const glm::dvec3 t(1, 2, 12), r(0.1, -0.2, 0.0);
    MDagPath cam = makeCamera(t, r);
    ASSERT_TRUE(mayasim::setView(0, cam, 400, 300));
    M3dView view = M3dView::active3dView();
    const MPoint target(0.5, 1.5, 2.0);
    // Where GLM puts the target for the camera's transform, its parent's and the port.
    const auto expectedAt = [&](const glm::dvec3& tt, const glm::dvec3& rr, int w, int h,
                                const MDagPath* through = nullptr) {
        glm::dmat4 gv, gp;
        glmref::matrices(through ? *through : cam, tt, rr, w, h, gv, gp);
        return glmref::toPort(glm::dvec3(target.x, target.y, target.z), gv, gp, w, h);
    };
    const auto check = [&](const glm::dvec2& e) {
        short x = 0, y = 0;
        ASSERT_TRUE(view.worldToView(target, x, y));
        EXPECT_EQ(x, static_cast<short>(std::floor(e.x)));
        EXPECT_EQ(y, static_cast<short>(std::floor(e.y)));
    };
    const unsigned int before = mayasim::cameraMatricesMade(0);
    for (int k = 0; k < 1000; ++k) {
        short x, y;
        view.worldToView(target, x, y);
        MPoint p;
        MVector d;
        view.viewToWorld(200, 150, p, d);
    }
    check(expectedAt(t, r, 400, 300));
    EXPECT_EQ(mayasim::cameraMatricesMade(0), before + 1) << "2,001 conversions, one set of matrices";

    // The camera moves.
    MFnTransform xf(cam.transform());
    const glm::dvec3 t2(-2, 1, 9);
    ASSERT_TRUE(xf.setTranslation(MVector(t2.x, t2.y, t2.z), MSpace::kTransform));
    check(expectedAt(t2, r, 400, 300));
    EXPECT_EQ(mayasim::cameraMatricesMade(0), before + 2);
    check(expectedAt(t2, r, 400, 300));
    EXPECT_EQ(mayasim::cameraMatricesMade(0), before + 2);

    // The port is resized.
    ASSERT_TRUE(mayasim::setView(0, cam, 320, 320));
    check(expectedAt(t2, r, 320, 320));
    EXPECT_EQ(mayasim::cameraMatricesMade(0), before + 3);

    // The camera is parented under a moved group: the view follows its new world position.
    const MObject group = mayasim::createNode("transform");
    MFnTransform(group).setTranslation(MVector(0, 0, 3), MSpace::kTransform);
    MObject cameraTransform = cam.transform();
    ASSERT_TRUE(MFnDagNode(group).addChild(cameraTransform));
    MDagPath moved;
    MDagPath::getAPathTo(MFnDagNode(group).child(0), moved);
    moved.extendToShape();
    ASSERT_TRUE(mayasim::setView(0, moved, 320, 320));
    short x = 0, y = 0;
    ASSERT_TRUE(view.worldToView(target, x, y));
    const glm::dvec2 e = expectedAt(t2 + glm::dvec3(0, 0, 3), r, 320, 320, &moved);
    EXPECT_EQ(x, static_cast<short>(std::floor(e.x)));
    EXPECT_EQ(y, static_cast<short>(std::floor(e.y)));

    // Another camera for the view.
    const glm::dvec3 t3(4, 0, 10), r3(0, 0.3, 0);
    MDagPath other = makeCamera(t3, r3);
    ASSERT_TRUE(mayasim::setView(0, other, 320, 320));
    glm::dmat4 gv, gp;
    glmref::matrices(other, t3, r3, 320, 320, gv, gp);
    const glm::dvec2 e3 = glmref::toPort(glm::dvec3(target.x, target.y, target.z), gv, gp, 320, 320);
    ASSERT_TRUE(view.worldToView(target, x, y));
    EXPECT_EQ(x, static_cast<short>(std::floor(e3.x)));
    EXPECT_EQ(y, static_cast<short>(std::floor(e3.y)));
}

TEST_F(ViewTest, RefreshesAreCountedPerViewAndTheGLBracketMustBalance) {
    mayasim::addView(MDagPath(), 100, 100);
    M3dView first = M3dView::active3dView();
    ASSERT_TRUE(first.refresh());
    EXPECT_EQ(mayasim::refreshCount(0), 1u);
    EXPECT_EQ(mayasim::refreshCount(1), 0u);
    ASSERT_TRUE(first.refresh(true, true));
    EXPECT_EQ(mayasim::refreshCount(0), 2u);
    EXPECT_EQ(mayasim::refreshCount(1), 1u);
    ASSERT_TRUE(M3dView::scheduleRefreshAllViews());
    ASSERT_TRUE(first.scheduleRefresh());
    EXPECT_EQ(mayasim::scheduledRefreshCount(0), 2u);
    EXPECT_EQ(mayasim::scheduledRefreshCount(1), 1u);

    EXPECT_FALSE(first.endGL()) << "no beginGL to end";
    ASSERT_TRUE(first.beginGL());
    ASSERT_TRUE(first.endGL());
    EXPECT_FALSE(first.endGL());

    ASSERT_TRUE(first.setDisplayStyle(M3dView::kWireFrame, true));
    EXPECT_EQ(first.displayStyle(), M3dView::kWireFrame);
    EXPECT_TRUE(first.isShadeActiveOnly());
    M3dView::LightingMode mode;
    ASSERT_TRUE(first.getLightingMode(mode));
    EXPECT_EQ(mode, M3dView::kLightDefault);
}

TEST_F(ViewTest, LightsOfTheSceneAreTheViewsLights) {
    M3dView view = M3dView::active3dView();
    unsigned int count = 99;
    ASSERT_TRUE(view.getLightCount(count));
    EXPECT_EQ(count, 0u);
    const MObject light = mayasim::createNode("pointLight");
    ASSERT_FALSE(light.isNull());
    ASSERT_TRUE(view.getLightCount(count));
    EXPECT_EQ(count, 1u);
    MDagPath path;
    ASSERT_TRUE(view.getLightPath(0, path));
    EXPECT_TRUE(path.node() == light);
    EXPECT_FALSE(view.getLightPath(1, path));
}

TEST_F(ViewTest, EnumeratorsHaveTheSdkValues) {
    EXPECT_EQ(M3dView::kPoints, 4);
    EXPECT_EQ(M3dView::kActiveColors, M3dView::kActive);
    EXPECT_EQ(M3dView::kTemplateColor, 5);
    EXPECT_EQ(M3dView::kBackgroundColor, 6);
    EXPECT_EQ(M3dView::kLightNone, 5);
    EXPECT_EQ(M3dView::kViewport2Renderer, 2);
}

// Views draw for display unless put in select mode; each view keeps its own mode.
TEST_F(ViewTest, ViewsAreInSelectModeOnlyWhenPutThere) {
    const unsigned int second = mayasim::addView(MDagPath(), 100, 80);
    M3dView first = M3dView::active3dView(), other;
    ASSERT_TRUE(M3dView::get3dView(second, other));
    EXPECT_FALSE(first.selectMode());
    ASSERT_TRUE(mayasim::setSelectMode(0, true));
    EXPECT_TRUE(first.selectMode());
    EXPECT_FALSE(other.selectMode());
    ASSERT_TRUE(mayasim::setSelectMode(0, false));
    EXPECT_FALSE(first.selectMode());
    EXPECT_FALSE(mayasim::setSelectMode(second + 1, true));
}

}  // namespace
