// Container manipulators: base manipulators dragged through the test driver in a view, their values
// reaching the node's plugs one to one or through the container's conversion callbacks.
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnCircleSweepManip.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDistanceManip.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnNurbsSurfaceData.h>
#include <maya/MFnPointOnSurfaceManip.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MDoubleArray.h>
#include <maya/MPointArray.h>
#include <maya/MFnToggleManip.h>
#include <maya/MFnTransform.h>
#include <maya/MPlug.h>
#include <maya/MPxContext.h>
#include <maya/MPxManipContainer.h>
#include <mayasim/Manipulators.h>
#include <mayasim/Session.h>

#include "ManipTestView.h"
#include "../mayauiplugin/TestManips.h"
#include <mayasim/Viewport.h>

#include <Eigen/Geometry>

#include <cmath>

namespace {

class ManipulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("lengthManip", MTypeId(0x7f123), &LengthManip::creator,
                                          &LengthManip::initialize, MPxNode::kManipContainer));
        lookDownTheZAxis();
        node = MFnDagNode(mayasim::createNode("transform")).object();
        target = MFnDependencyNode(node).findPlug("translateX", true);
        target.setDouble(3.0);
    }
    static mayasim::PointerEvent at(const MPoint& world) { return pointerAt(world); }
    LengthManip* make(MObject& object) {
        MStatus s;
        auto* manip = dynamic_cast<LengthManip*>(MPxManipContainer::newManipulator("lengthManip", object, &s));
        EXPECT_TRUE(s);
        EXPECT_NE(manip, nullptr);
        return manip;
    }
    mayasim::Session session;
    MObject node;
    MPlug target;
};

TEST_F(ManipulatorTest, DraggedDistanceHandleSetsThePlugThroughTheConversions) {
    MObject object;
    LengthManip* manip = make(object);
    ASSERT_NE(manip, nullptr);
    ASSERT_TRUE(manip->connectToDependNode(node));
    // The plug-to-manip conversion placed the handle at half of translateX.
    double distance = 0.0;
    MFnDistanceManip fn(manip->fDistance);
    ASSERT_TRUE(manip->getConverterManipValue(fn.distanceIndex(), distance));
    EXPECT_DOUBLE_EQ(distance, 1.5);

    ASSERT_TRUE(mayasim::dragManipulator(object, "lengthHandle",
                                         {at(MPoint(1.5, 0, 0)), at(MPoint(2.5, 0, 0)), at(MPoint(4.0, 0, 0))}));
    // The handle moved 2.5 units along its line (to within a pixel), and the plug got twice its distance.
    ASSERT_TRUE(manip->getConverterManipValue(fn.distanceIndex(), distance));
    EXPECT_NEAR(distance, 4.0, 0.05);
    EXPECT_NEAR(target.asDouble(), 2.0 * distance, 1e-12);
    EXPECT_EQ(manip->lastPlugIndex, manip->fPlugIndex);
    MPoint current;
    ASSERT_TRUE(manip->getConverterManipValue(fn.currentPointIndex(), current));
    EXPECT_NEAR(current.x, distance, 1e-12);

    // The plug changed elsewhere: the next press starts from the plug's value, not the handle's last.
    target.setDouble(-2.0);
    ASSERT_TRUE(mayasim::dragManipulator(object, "lengthHandle", {at(MPoint(-1.0, 0, 0)), at(MPoint(0.0, 0, 0))}));
    EXPECT_NEAR(target.asDouble(), 0.0, 0.1);

    // A scaling factor draws the handle farther out: one world unit of drag is half a unit of distance.
    ASSERT_TRUE(fn.setScalingFactor(2.0));
    target.setDouble(0.0);
    ASSERT_TRUE(mayasim::dragManipulator(object, "lengthHandle", {at(MPoint(0.0, 0, 0)), at(MPoint(3.0, 0, 0))}));
    EXPECT_NEAR(target.asDouble(), 3.0, 0.1);
}

TEST_F(ManipulatorTest, ToggleAndSweepReachTheirPlugsOneToOne) {
    MObject object;
    LengthManip* manip = make(object);
    ASSERT_NE(manip, nullptr);
    ASSERT_TRUE(manip->connectToDependNode(node));
    MPlug visibility = MFnDependencyNode(node).findPlug("visibility", true);
    MPlug rz = MFnDependencyNode(node).findPlug("rotateZ", true);
    ASSERT_TRUE(visibility.asBool());
    MFnToggleManip toggle(manip->fToggle);
    EXPECT_TRUE(toggle.toggle());
    ASSERT_TRUE(mayasim::dragManipulator(object, "showHandle", {at(MPoint(0, 0, 0)), at(MPoint(0, 1, 0))}));
    EXPECT_FALSE(visibility.asBool());
    EXPECT_FALSE(toggle.toggle());
    ASSERT_TRUE(mayasim::dragManipulator(object, "showHandle", {at(MPoint(0, 0, 0)), at(MPoint(0, 0, 0))}));
    EXPECT_TRUE(visibility.asBool());

    // Angles sweep from the start point about the normal, signed by its right-hand sense.
    const struct {
        MPoint end;
        double angle;
    } cases[] = {{MPoint(0, 2, 0), M_PI / 2}, {MPoint(1, -1, 0), -M_PI / 4}, {MPoint(-3, 0.001, 0), M_PI}};
    MFnCircleSweepManip sweep(manip->fSweep);
    for (const auto& c : cases) {
        ASSERT_TRUE(mayasim::dragManipulator(object, "spinHandle", {at(MPoint(1, 0, 0)), at(c.end)}));
        EXPECT_NEAR(rz.asDouble(), c.angle, 0.02);
        // The end point lies on the circle through the start point, in the dragged direction.
        const MPoint end = sweep.endPoint();
        EXPECT_NEAR(MVector(end.x, end.y, end.z).length(), 1.0, 1e-9);
        EXPECT_NEAR(std::atan2(end.y, end.x), c.angle, 0.02);
    }
}

TEST_F(ManipulatorTest, RefusesWhatCannotBeDragged) {
    MObject object;
    MStatus s;
    EXPECT_EQ(MPxManipContainer::newManipulator("transform", object, &s), nullptr);
    EXPECT_EQ(s.statusCode(), MStatus::kInvalidParameter);
    EXPECT_TRUE(object.isNull());

    LengthManip* manip = make(object);
    ASSERT_NE(manip, nullptr);
    // Before the container is connected its handles reach nothing and cannot be pressed.
    EXPECT_FALSE(mayasim::dragManipulator(object, "lengthHandle", {at(MPoint(0, 0, 0)), at(MPoint(1, 0, 0))}));
    ASSERT_TRUE(manip->connectToDependNode(node));
    EXPECT_EQ(mayasim::dragManipulator(object, "noSuchHandle", {at(MPoint(0, 0, 0)), at(MPoint(1, 0, 0))})
                  .statusCode(),
              MStatus::kInvalidParameter);
    EXPECT_FALSE(mayasim::dragManipulator(object, "lengthHandle", {at(MPoint(0, 0, 0))}));
    EXPECT_FALSE(mayasim::dragManipulator(node, "lengthHandle", {at(MPoint(0, 0, 0)), at(MPoint(1, 0, 0))}));
    EXPECT_DOUBLE_EQ(target.asDouble(), 3.0);
    // A conversion registered without a callback is skipped rather than called.
    MPlug ty = MFnDependencyNode(node).findPlug("translateY", true);
    manip->addManipToPlugConversionCallback(ty, nullptr);
    ASSERT_TRUE(mayasim::dragManipulator(object, "lengthHandle", {at(MPoint(1.5, 0, 0)), at(MPoint(2.0, 0, 0))}));
    EXPECT_NEAR(target.asDouble(), 4.0, 0.1);
    EXPECT_DOUBLE_EQ(ty.asDouble(), 0.0);

    // Indices of another kind of value are refused rather than read as something else.
    MFnDistanceManip fn(manip->fDistance);
    double d = 0.0;
    MPoint p;
    EXPECT_FALSE(manip->getConverterManipValue(fn.startPointIndex(), d));
    EXPECT_FALSE(manip->getConverterManipValue(fn.distanceIndex(), p));
    EXPECT_FALSE(manip->getConverterManipValue(1000u, d));
    EXPECT_FALSE(manip->getConverterPlugValue(5u, d));
    EXPECT_FALSE(fn.setDirection(MVector(0, 0, 0)));
    EXPECT_FALSE(fn.setScalingFactor(0.0));
    // A function set that is not a distance manipulator's does not attach.
    MFnToggleManip wrong(manip->fDistance, &s);
    EXPECT_FALSE(s);

    // The handle a function set holds outlives its container without reaching a freed converter.
    object = MObject();
    EXPECT_FALSE(fn.isDrawLineOn(&s));
    EXPECT_FALSE(s);
}

TEST_F(ManipulatorTest, PointOnSurfaceFollowsThePointerOverTheSurface) {
    ASSERT_TRUE(mayasim::registerNode("surfaceHolder", MTypeId(0x7f125), &SurfaceHolder::creator,
                                      &SurfaceHolder::initialize));
    ASSERT_TRUE(mayasim::registerNode("surfacePointManip", MTypeId(0x7f126), &SurfacePointManip::creator,
                                      &SurfacePointManip::initialize, MPxNode::kManipContainer));
    // A bump: quadratic across u (raised in the middle), linear along v, facing the camera.
    MPointArray cvs;
    const double x[3] = {-2.0, 0.0, 2.0}, z[3] = {0.0, 1.0, 0.0};
    for (int u = 0; u < 3; ++u)
        for (int v = 0; v < 2; ++v) cvs.append(MPoint(x[u], v == 0 ? -2.0 : 2.0, z[u]));
    MDoubleArray ku, kv;
    for (double k : {0.0, 0.0, 1.0, 1.0}) ku.append(k);
    for (double k : {0.0, 1.0}) kv.append(k);
    MObject data = MFnNurbsSurfaceData().create();
    MFnNurbsSurface surface;
    MStatus s;
    surface.create(cvs, ku, kv, 2, 1, MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen, false, data, &s);
    ASSERT_TRUE(s);
    const MObject holder = mayasim::createNode("surfaceHolder");
    MPlug surfacePlug = MFnDependencyNode(holder).findPlug("inSurface", true);
    ASSERT_TRUE(surfacePlug.setMObject(data));
    MPlug uv = MFnDependencyNode(holder).findPlug("uv", true);

    MObject object;
    auto* manip = dynamic_cast<SurfacePointManip*>(MPxManipContainer::newManipulator("surfacePointManip", object, &s));
    ASSERT_NE(manip, nullptr);
    ASSERT_TRUE(manip->connectToDependNode(holder));
    // Targets on the surface: the handle lands on the parameter of the point under the pointer.
    const double targets[][2] = {{0.3, 0.7}, {0.5, 0.5}, {0.85, 0.2}};
    MFnPointOnSurfaceManip fn(manip->fPoint);
    for (const auto& t : targets) {
        MPoint start, end;
        ASSERT_TRUE(surface.getPointAtParam(0.5, 0.5, start));
        ASSERT_TRUE(surface.getPointAtParam(t[0], t[1], end));
        ASSERT_TRUE(mayasim::dragManipulator(object, "uvHandle", {at(start), at(end)}));
        EXPECT_NEAR(uv.child(0).asDouble(), t[0], 0.02);
        EXPECT_NEAR(uv.child(1).asDouble(), t[1], 0.02);
        double u = 0.0, v = 0.0;
        ASSERT_TRUE(fn.getParameters(u, v));
        EXPECT_DOUBLE_EQ(u, uv.child(0).asDouble());
        ASSERT_TRUE(manip->getConverterManipValue(fn.paramIndex(), u, v));
        EXPECT_DOUBLE_EQ(v, uv.child(1).asDouble());
    }
    // A pointer off the surface's edge holds the handle at the nearest edge parameter.
    ASSERT_TRUE(mayasim::dragManipulator(object, "uvHandle", {at(MPoint(0, 0, 1)), at(MPoint(2.5, 0.0, 0.0))}));
    EXPECT_NEAR(uv.child(0).asDouble(), 1.0, 1e-6);

    // A handle with no surface plug cannot move, and nothing is written.
    const double before = uv.child(0).asDouble();
    MObject other;
    auto* loose = dynamic_cast<SurfacePointManip*>(MPxManipContainer::newManipulator("surfacePointManip", other, &s));
    ASSERT_NE(loose, nullptr);
    ASSERT_TRUE(loose->finishAddingManips());
    EXPECT_FALSE(mayasim::dragManipulator(other, "uvHandle", {at(MPoint(0, 0, 1)), at(MPoint(1, 0, 0))}));
    EXPECT_DOUBLE_EQ(uv.child(0).asDouble(), before);

    // The surface lies in the manipulator's own space: with the manipulator moved, the handle follows the
    // pointer over the moved surface.
    const MVector offset(3.0, 1.0, 0.0);
    ASSERT_TRUE(MFnTransform(manip->fPoint).setTranslation(offset, MSpace::kTransform));
    for (const auto& t : targets) {
        MPoint start, end;
        ASSERT_TRUE(surface.getPointAtParam(0.5, 0.5, start));
        ASSERT_TRUE(surface.getPointAtParam(t[0], t[1], end));
        ASSERT_TRUE(mayasim::dragManipulator(object, "uvHandle", {at(start + offset), at(end + offset)}));
        EXPECT_NEAR(uv.child(0).asDouble(), t[0], 0.02);
        EXPECT_NEAR(uv.child(1).asDouble(), t[1], 0.02);
    }
}

TEST_F(ManipulatorTest, BaseManipulatorsAreTransformsBelowTheirContainer) {
    MObject object;
    LengthManip* manip = make(object);
    ASSERT_NE(manip, nullptr);
    MStatus s;
    MFnDistanceManip distance(manip->fDistance, &s);
    ASSERT_TRUE(s);
    EXPECT_EQ(distance.typeName(), MString("distanceManip"));
    EXPECT_TRUE(distance.hasObj(MFn::kTransform));
    EXPECT_TRUE(distance.hasObj(MFn::kManipulator3D));
    EXPECT_TRUE(MFnDagNode(object).hasObj(MFn::kManipContainer));
    // Each base manipulator is a child of its container, in the order they were added.
    const double angle = 0.7;
    {
        MFnDagNode container(object);
        ASSERT_EQ(container.childCount(), 3u);
        EXPECT_TRUE(container.child(0) == distance.object());
        ASSERT_EQ(distance.parentCount(), 1u);
        EXPECT_TRUE(distance.parent(0) == object);
        MFnTransform containerTransform(object);
        ASSERT_TRUE(containerTransform.setTranslation(MVector(1.0, 2.0, 3.0), MSpace::kTransform));
        ASSERT_TRUE(containerTransform.setRotation(MEulerRotation(0.0, 0.0, angle)));
    }

    // The transform functions act on the manipulator, and its world placement composes the container's.
    ASSERT_TRUE(distance.setTranslation(MVector(0.5, -1.0, 2.0), MSpace::kTransform));
    EXPECT_NEAR((distance.getTranslation(MSpace::kTransform) - MVector(0.5, -1.0, 2.0)).length(), 0.0, 1e-12);
    const Eigen::Affine3d parent = Eigen::Translation3d(1.0, 2.0, 3.0) *
                                   Eigen::AngleAxisd(angle, Eigen::Vector3d::UnitZ());
    const Eigen::Vector3d expected = parent * Eigen::Vector3d(0.5, -1.0, 2.0);
    const MVector world = distance.getTranslation(MSpace::kWorld, &s);
    ASSERT_TRUE(s);
    EXPECT_NEAR(world.x, expected.x(), 1e-12);
    EXPECT_NEAR(world.y, expected.y(), 1e-12);
    EXPECT_NEAR(world.z, expected.z(), 1e-12);
    const MMatrix inclusive = manip->fDistance.inclusiveMatrix(&s);
    ASSERT_TRUE(s);
    EXPECT_NEAR(inclusive(3, 0), expected.x(), 1e-12);
    EXPECT_NEAR(inclusive(3, 1), expected.y(), 1e-12);

    // The manipulators' values stay the converter's: moving the transform does not move the start point.
    ASSERT_TRUE(manip->connectToDependNode(node));
    MPoint start;
    ASSERT_TRUE(manip->getConverterManipValue(distance.startPointIndex(), start));
    EXPECT_NEAR(start.distanceTo(MPoint(0.0, 0.0, 0.0)), 0.0, 1e-12);
    EXPECT_TRUE(distance.isVisible(&s));
    EXPECT_TRUE(s);

    // A base manipulator is no node of the scene, and its path dies with its container.
    EXPECT_FALSE(MFnDagNode(node).hasChild(distance.object()));
    const MDagPath path = manip->fDistance;
    object = MObject();
    EXPECT_FALSE(path.isValid());
    MFnDistanceManip late(path, &s);
    EXPECT_FALSE(s);
}

TEST_F(ManipulatorTest, ContextsHoldTheirManipulatorsUntilDeleted) {
    struct Tool : MPxContext {};
    const int before = LengthManip::destroyed;
    {
        Tool tool;
        MObject object;
        ASSERT_NE(make(object), nullptr);
        ASSERT_TRUE(tool.addManipulator(object));
        ASSERT_TRUE(tool.addManipulator(object));
        EXPECT_EQ(tool.addManipulator(node).statusCode(), MStatus::kInvalidParameter);
        EXPECT_EQ(tool.addManipulator(MObject()).statusCode(), MStatus::kInvalidParameter);
        object = MObject();
        // The context's hold keeps the manipulator alive.
        EXPECT_EQ(LengthManip::destroyed, before);
        ASSERT_TRUE(tool.deleteManipulators());
        EXPECT_EQ(LengthManip::destroyed, before + 1);

        // A context that ends deletes what it still holds.
        ASSERT_NE(make(object), nullptr);
        ASSERT_TRUE(tool.addManipulator(object));
        object = MObject();
    }
    EXPECT_EQ(LengthManip::destroyed, before + 2);
}

}  // namespace
