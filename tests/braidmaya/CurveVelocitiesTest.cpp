// Curve velocities on a node class of the test's own that carries the attribute set as the wind
// node does: the closed-form velocity of linearly moving control points, and the dirty plugs.
#include <maya/MAnimControl.h>
#include <maya/MDGModifier.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MMatrix.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>
#include <maya/MTime.h>
#include <maya/MVectorArray.h>

#include <memory>

#include "BraidSessionTest.h"
#include "CurveVelocities.h"

namespace {

using braidmayatest::BraidSessionTest;

class VelocityNode : public MPxNode {
public:
    static void* creator() { return new VelocityNode; }
    static MStatus initialize() {
        MFnUnitAttribute fn;
        s_time = fn.create("inMayaTime", "", MFnUnitAttribute::kTime, 0.0);
        addAttribute(s_time);
        s_set = std::make_unique<CurveVelocitiesNodeAttr>(s_time);
        return s_set->initialize();
    }
    static CurveVelocitiesNodeAttr& velocitiesAttr() { return *s_set; }
    CurveVelocitiesCache& cache() { return m_cache; }

    void postConstructor() override {
        MObject self = thisMObject();
        CurveVelocitiesNodeAttr::RegisterNodeDirtyPlugCallback(
            self, CurveVelocitiesNodeAttr::UpdateCachedPositionsCallback<VelocityNode>, m_cache);
        CurveVelocitiesNodeAttr::RegisterTimeChangedCallback(
            self, CurveVelocitiesNodeAttr::UpdateCachedPositionsTimeCallback<VelocityNode>, m_cache);
    }
    ~VelocityNode() override { CurveVelocitiesNodeAttr::DeregisterCallbacks(m_cache); }
    MStatus compute(const MPlug& plug, MDataBlock& data) override {
        if (s_set->compute(plug, data, m_cache)) return MS::kSuccess;
        return MS::kUnknownParameter;
    }
    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected) override {
        s_set->setDependentsDirty(plug, affected, thisMObject());
        return MPxNode::setDependentsDirty(plug, affected);
    }

    static MObject s_time;
    static std::unique_ptr<CurveVelocitiesNodeAttr> s_set;

private:
    CurveVelocitiesCache m_cache;
};
MObject VelocityNode::s_time;
std::unique_ptr<CurveVelocitiesNodeAttr> VelocityNode::s_set;

class CurveVelocities : public BraidSessionTest {
protected:
    void SetUp() override {
        BraidSessionTest::SetUp();
        ASSERT_TRUE(mayasim::registerNode("velocityTestNode", MTypeId(0x0007F0A1), VelocityNode::creator,
                                          VelocityNode::initialize));
        node = mayasim::createNode("velocityTestNode", "velocities");
        ASSERT_FALSE(node.isNull());
    }
    /// Moves every control point of the curve to p0 + (frame - 1) * step, in object space.
    static void Place(const MObject& curve, const MPointArray& start, const MVector& step, double frame) {
        MPointArray moved(start);
        for (unsigned k = 0; k < moved.length(); ++k) moved[k] += step * (frame - 1.0) * (1.0 + 0.1 * k);
        MFnNurbsCurve(curve).setCVs(moved, MSpace::kObject);
    }
    void setTime(double frame) {
        MAnimControl::setCurrentTime(MTime(frame, MTime::kFilm));
        Plug(node, "inMayaTime").setValue(MTime(frame, MTime::kFilm));
    }
    MVectorArray velocities(unsigned index) {
        return MFnVectorArrayData(Plug(node, "outVelocities").elementByLogicalIndex(index).asMObject()).array();
    }
    VelocityNode* user() { return static_cast<VelocityNode*>(MFnDependencyNode(node).userNode()); }

    MObject node;
};

TEST_F(CurveVelocities, LinearMotionGivesTheClosedFormVelocityInTheCurvesFrame) {
    MObject curve = makeCurve("wind0");
    // The curve's transform rotates and scales, so the velocity in its own frame differs from the world's.
    MFnTransform fnTransform(MFnDagNode(curve).parent(0));
    fnTransform.setRotation(MEulerRotation(0.3, 0.0, 1.1));
    const double scale[3] = {2.0, 1.0, 0.5};
    fnTransform.setScale(scale);
    MPointArray start;
    MFnNurbsCurve(curve).getCVs(start, MSpace::kObject);
    MDGModifier mod;
    ASSERT_TRUE(VelocityNode::velocitiesAttr().connectCurve(curve, node, mod));
    EXPECT_TRUE(Plug(curve, "CurveVelocities").isConnected());

    // The first evaluation has no previous positions: zeros.
    setTime(1.0);
    Place(curve, start, MVector(0.2, -0.1, 0.3), 1.0);
    MVectorArray v = velocities(0);
    ASSERT_EQ(v.length(), start.length());
    for (unsigned k = 0; k < v.length(); ++k) EXPECT_EQ(v[k], MVector::zero);

    const double seconds = 1.0 / 24.0;
    const MVector step(0.2, -0.1, 0.3);
    for (double frame : {2.0, 3.0, 4.0}) {
        SCOPED_TRACE(frame);
        setTime(frame);
        Place(curve, start, step, frame);
        v = velocities(0);
        ASSERT_EQ(v.length(), start.length());
        for (unsigned k = 0; k < v.length(); ++k) {
            // Object-space displacement over one frame, in units per second.
            const MVector want = step * (1.0 + 0.1 * k) / seconds;
            EXPECT_NEAR(v[k].x, want.x, 1e-9 * want.length());
            EXPECT_NEAR(v[k].y, want.y, 1e-9 * want.length());
            EXPECT_NEAR(v[k].z, want.z, 1e-9 * want.length());
        }
    }
    // A time that does not advance gives zeros, even when the points moved.
    Place(curve, start, step, 7.0);
    Plug(node, "inMayaTime").setValue(MTime(4.0, MTime::kFilm));
    v = velocities(0);
    for (unsigned k = 0; k < v.length(); ++k) EXPECT_EQ(v[k], MVector::zero);
}

// A jump of the current time, back or ahead: the velocity is taken against the curve as it stood one
// frame before the new time (read when the time changes), not against the frame last evaluated. The
// host plays no animation here, so the curve is put where it stood one frame before the new time
// when the time changes, as an animated curve would be read there.
TEST_F(CurveVelocities, AJumpToAnotherFrameTakesTheFrameBeforeIt) {
    MObject curve = makeCurve("wind0");
    MPointArray start;
    MFnNurbsCurve(curve).getCVs(start, MSpace::kObject);
    MDGModifier mod;
    ASSERT_TRUE(VelocityNode::velocitiesAttr().connectCurve(curve, node, mod));
    const MVector step(0.2, -0.1, 0.3);
    const double seconds = 1.0 / 24.0;
    for (double frame : {1.0, 2.0, 3.0, 4.0}) {
        setTime(frame);
        Place(curve, start, step, frame);
        velocities(0);
    }
    for (double target : {2.0, 9.0, 3.0}) {
        SCOPED_TRACE(target);
        Place(curve, start, step, target - 1.0);
        setTime(target);
        Place(curve, start, step, target);
        const MVectorArray v = velocities(0);
        ASSERT_EQ(v.length(), start.length());
        for (unsigned k = 0; k < v.length(); ++k) {
            const MVector want = step * (1.0 + 0.1 * k) / seconds;
            EXPECT_NEAR((v[k] - want).length(), 0.0, 1e-9 * want.length()) << k;
        }
    }
}

TEST_F(CurveVelocities, IndicesFollowTheLastConnectedElementAndDisconnectRemovesTheCurveAttributes) {
    MObject a = makeCurve("a"), b = makeCurve("b"), c = makeCurve("c");
    MDGModifier mod;
    ASSERT_TRUE(VelocityNode::velocitiesAttr().connectCurve(a, node, mod));
    ASSERT_TRUE(VelocityNode::velocitiesAttr().connectCurve(b, node, mod));
    MPlug inputs = Plug(node, "inSrcCurves");
    EXPECT_TRUE(inputs.elementByLogicalIndex(0).isConnected());
    EXPECT_TRUE(inputs.elementByLogicalIndex(1).isConnected());
    MDGModifier cut;
    ASSERT_TRUE(cut.disconnect(Plug(a, "worldSpace").elementByLogicalIndex(0), inputs.elementByLogicalIndex(0)));
    ASSERT_TRUE(cut.doIt());
    ASSERT_TRUE(VelocityNode::velocitiesAttr().connectCurve(c, node, mod));
    EXPECT_TRUE(inputs.elementByLogicalIndex(2).isConnected()) << "one above the highest connected";

    // Dirtying element 3 affects the whole output and its element 3; the whole input affects every element.
    MPlugArray affected;
    ASSERT_TRUE(VelocityNode::velocitiesAttr().setDependentsDirty(inputs.elementByLogicalIndex(3), affected, node));
    ASSERT_EQ(affected.length(), 2u);
    EXPECT_TRUE(affected[0] == Plug(node, "outVelocities"));
    EXPECT_EQ(affected[1].logicalIndex(), 3u);
    MPlugArray none;
    EXPECT_FALSE(VelocityNode::velocitiesAttr().setDependentsDirty(Plug(node, "inMayaTime"), none, node));
    EXPECT_EQ(none.length(), 0u);
    unsigned index = 0;
    EXPECT_TRUE(VelocityNode::velocitiesAttr().checkDirtyPlug(index, inputs.elementByLogicalIndex(5)));
    EXPECT_EQ(index, 5u);
    EXPECT_TRUE(VelocityNode::velocitiesAttr().checkDirtyPlug(index, inputs));
    EXPECT_EQ(index, 0xFFFFFFFFu);

    MDGModifier dis;
    ASSERT_TRUE(VelocityNode::velocitiesAttr().disconnectAllCurves(node, dis));
    for (const MObject& curve : {b, c}) EXPECT_FALSE(MFnDependencyNode(curve).hasAttribute("CurveVelocities"));
    EXPECT_EQ(inputs.numConnectedElements(), 0u);
    ASSERT_TRUE(dis.undoIt());
    EXPECT_TRUE(MFnDependencyNode(b).hasAttribute("CurveVelocities"));
    EXPECT_TRUE(Plug(b, "CurveVelocities").isConnected());
}

}  // namespace
