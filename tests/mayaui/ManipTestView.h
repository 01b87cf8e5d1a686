#pragma once
// The view the manipulator tests drag in: the active view looking down the z axis from ten units up it,
// so the xy plane faces the view, and the port position of a world point in it.
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>
#include <maya/MPoint.h>
#include <mayasim/Session.h>
#include <mayasim/Tools.h>

inline void lookDownTheZAxis() {
    const MObject camera = mayasim::createNode("camera");
    MFnTransform(MFnDagNode(camera).parent(0)).setTranslation(MVector(0.0, 0.0, 10.0), MSpace::kTransform);
    MDagPath path;
    ASSERT_TRUE(MDagPath::getAPathTo(camera, path));
    M3dView view = M3dView::active3dView();
    ASSERT_TRUE(view.setCamera(path));
}

inline mayasim::PointerEvent pointerAt(const MPoint& world) {
    mayasim::PointerEvent e;
    EXPECT_TRUE(M3dView::active3dView().worldToView(world, e.x, e.y));
    return e;
}
