// Transform nodes: Maya's matrix composition checked against Eigen, world matrices through the
// hierarchy (inheritsTransform, offsetParentMatrix), dirty propagation of parent changes into world-space
// geometry, MTransformationMatrix decomposition and MFnTransform's spaces.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTransform.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPxNode.h>
#include <mayasim/Session.h>

#include <Eigen/Geometry>
#include <cmath>
#include <random>

#include "DagFixtures.h"

using namespace mayahosttest;

namespace {

using Mat4 = Eigen::Matrix4d;

// Row-vector matrices built with Eigen's own rotations (the transpose of its column-vector ones).
Mat4 translate(const Eigen::Vector3d& t) {
    Mat4 m = Mat4::Identity();
    m.block<1, 3>(3, 0) = t.transpose();
    return m;
}

Mat4 rotation(int axis, double angle) {
    Mat4 m = Mat4::Identity();
    m.block<3, 3>(0, 0) =
        Eigen::AngleAxisd(angle, Eigen::Vector3d::Unit(axis)).toRotationMatrix().transpose();
    return m;
}

// The rotate channel in one of the six orders: the first axis named is applied first.
Mat4 eulerRows(const Eigen::Vector3d& r, int order) {
    static const int axes[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    Mat4 m = Mat4::Identity();
    for (int k = 0; k < 3; ++k) m = m * rotation(axes[order][k], r[axes[order][k]]);
    return m;
}

struct Channels {
    Eigen::Vector3d t, r, s, sh, rp, rpt, sp, spt, ra;
    int order;
};

Mat4 expected(const Channels& c) {
    Mat4 S = Mat4::Identity(), Sh = Mat4::Identity();
    for (int i = 0; i < 3; ++i) S(i, i) = c.s[i];
    Sh(1, 0) = c.sh[0];
    Sh(2, 0) = c.sh[1];
    Sh(2, 1) = c.sh[2];
    const Mat4 ra = rotation(0, c.ra[0]) * rotation(1, c.ra[1]) * rotation(2, c.ra[2]);
    return translate(-c.sp) * S * Sh * translate(c.sp) * translate(c.spt) * translate(-c.rp) * ra *
           eulerRows(c.r, c.order) * translate(c.rp) * translate(c.rpt) * translate(c.t);
}

void setChannel(const MObject& node, const char* name, const Eigen::Vector3d& v) {
    MPlug p = MFnDependencyNode(node).findPlug(name, true);
    for (unsigned int i = 0; i < 3; ++i) ASSERT_TRUE(p.child(i).setValue(v[i])) << name;
}

MMatrix plugMatrix(const MObject& node, const char* name, int index = -1) {
    MPlug p = MFnDependencyNode(node).findPlug(name, true);
    if (index >= 0) p = p.elementByLogicalIndex(static_cast<unsigned int>(index));
    MObject data;
    p.getValue(data);
    return MFnMatrixData(data).matrix();
}

void expectNear(const MMatrix& m, const Mat4& e, double tol = 1e-9) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m(r, c), e(r, c), tol) << "(" << r << "," << c << ")";
}

// Counts its evaluations and reports the world matrix its input mesh carries.
class MeshProbe : public MPxNode {
public:
    static void* creator() { return new MeshProbe; }
    static MStatus initialize() {
        MFnTypedAttribute t;
        mesh = t.create("inputMesh", "im", MFnData::kMesh);
        MFnNumericAttribute n;
        tx = n.create("worldX", "wx", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        addAttribute(mesh);
        addAttribute(tx);
        attributeAffects(mesh, tx);
        return MStatus::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug != tx) return MStatus::kUnknownParameter;
        ++computed;
        MDataHandle in = block.inputValue(mesh);
        block.outputValue(tx).set(in.geometryTransformMatrix()(3, 0));
        block.setClean(plug);
        return MStatus::kSuccess;
    }
    static MTypeId id;
    static MObject mesh, tx;
    static int computed;
};
MTypeId MeshProbe::id(0x7F402);
MObject MeshProbe::mesh, MeshProbe::tx;
int MeshProbe::computed = 0;

class TransformTest : public ::testing::Test {
protected:
    MObject transform(const char* name, MObject parent = MObject::kNullObj) {
        return MFnDagNode().create("transform", name, parent);
    }
    // A probe node reading the mesh's first world mesh; its `tx` output, pulled, is the x translation the
    // world mesh carries.
    static MPlug probeWorldMesh(const MObject& mesh) {
        EXPECT_TRUE(
            mayasim::registerNode("simMeshProbe", MeshProbe::id, MeshProbe::creator, MeshProbe::initialize));
        MObject probe = mayasim::createNode("simMeshProbe");
        MDGModifier mod;
        EXPECT_TRUE(mod.connect(MFnDependencyNode(mesh).findPlug("worldMesh", true).elementByLogicalIndex(0),
                                MPlug(probe, MeshProbe::mesh)));
        EXPECT_TRUE(mod.doIt());
        return MPlug(probe, MeshProbe::tx);
    }
    mayasim::Session session;
};

}  // namespace

TEST_F(TransformTest, MatrixComposesChannelsInMayasOrderForEveryRotateOrder) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-2, 2);
    auto vec = [&] { return Eigen::Vector3d(u(rng), u(rng), u(rng)); };
    for (int order = 0; order < 6; ++order) {
        MObject node = transform("xf");
        Channels c{vec(), vec(), Eigen::Vector3d(1.5, 0.5, -2.0), vec() * 0.3, vec(), vec(), vec(), vec(),
                   vec(), order};
        setChannel(node, "translate", c.t);
        setChannel(node, "rotate", c.r);
        setChannel(node, "scale", c.s);
        setChannel(node, "shear", c.sh);
        setChannel(node, "rotatePivot", c.rp);
        setChannel(node, "rotatePivotTranslate", c.rpt);
        setChannel(node, "scalePivot", c.sp);
        setChannel(node, "scalePivotTranslate", c.spt);
        setChannel(node, "rotateAxis", c.ra);
        ASSERT_TRUE(MFnDependencyNode(node).findPlug("rotateOrder", true).setValue(order));
        SCOPED_TRACE(order);
        expectNear(plugMatrix(node, "matrix"), expected(c));
        expectNear(MFnDagNode(node).transformationMatrix(), expected(c));
        expectNear(plugMatrix(node, "inverseMatrix"), expected(c).inverse(), 1e-8);
        // The transformation's own decomposition composes back to the same matrix.
        expectNear(MFnTransform(node).transformation().asMatrix(), expected(c));
        MGlobal::deleteNode(node);
    }
}

TEST_F(TransformTest, WorldMatricesFollowTheHierarchyInheritanceAndOffset) {
    MObject parent = transform("parent");
    MObject child = transform("child", parent);
    setChannel(parent, "translate", {1, 2, 3});
    setChannel(parent, "rotate", {0, M_PI / 2, 0});
    setChannel(child, "translate", {0, 0, 5});
    const Mat4 local = translate({0, 0, 5});
    const Mat4 up = rotation(1, M_PI / 2) * translate({1, 2, 3});
    expectNear(plugMatrix(child, "worldMatrix", 0), local * up);
    expectNear(plugMatrix(child, "parentMatrix", 0), up);
    expectNear(pathOf(child).inclusiveMatrix(), local * up);
    expectNear(pathOf(child).exclusiveMatrix(), up);
    expectNear(plugMatrix(child, "worldInverseMatrix", 0), (local * up).inverse(), 1e-9);
    // A change above reaches the world matrix below.
    setChannel(parent, "translate", {0, 0, 0});
    expectNear(plugMatrix(child, "worldMatrix", 0), local * rotation(1, M_PI / 2));
    // Without inheritance the parent's transformation does not reach the child.
    ASSERT_TRUE(MFnDependencyNode(child).findPlug("inheritsTransform", true).setValue(false));
    expectNear(pathOf(child).inclusiveMatrix(), local);
    ASSERT_TRUE(MFnDependencyNode(child).findPlug("inheritsTransform", true).setValue(true));
    // The offset parent matrix comes between the node's own matrix and its parent's.
    MMatrix offset;
    offset(3, 1) = 7;
    MFnMatrixData md;
    ASSERT_TRUE(MFnDependencyNode(child).findPlug("offsetParentMatrix", true).setValue(md.create(offset)));
    expectNear(pathOf(child).inclusiveMatrix(), local * translate({0, 7, 0}) * rotation(1, M_PI / 2));
}

TEST_F(TransformTest, MovingAnAncestorDirtiesWorldSpaceGeometryDownstream) {
    MObject top = transform("top2");
    MObject cube = makeCube(top);
    MPlug out = probeWorldMesh(cube);
    MeshProbe::computed = 0;
    EXPECT_DOUBLE_EQ(out.asDouble(), 0.0);
    EXPECT_DOUBLE_EQ(out.asDouble(), 0.0);
    EXPECT_EQ(MeshProbe::computed, 1) << "clean outputs are not recomputed";
    setChannel(top, "translate", {4, 0, 0});
    EXPECT_DOUBLE_EQ(out.asDouble(), 4.0) << "the world mesh carries the instance's world matrix";
    EXPECT_EQ(MeshProbe::computed, 2);
    // An edit of the mesh itself dirties it too.
    MFnMesh fn(cube);
    ASSERT_TRUE(fn.setPoint(0, MPoint(-1, 0, 0)));
    out.asDouble();
    EXPECT_EQ(MeshProbe::computed, 3);
}

// A subtree deleted and brought back by undo is dirtied as a whole once all of it is back: a move of its
// top transform after the undo reaches the world matrices below and the world-space geometry they feed, at
// every level and for every move after it.
TEST_F(TransformTest, MovingATransformWhoseDeleteWasUndoneDirtiesWorldSpaceGeometryBelowIt) {
    MObject top = transform("top3");
    MObject mid = transform("mid3", top);
    MObject cube = makeCube(mid);
    MPlug out = probeWorldMesh(cube);
    EXPECT_DOUBLE_EQ(out.asDouble(), 0.0);
    MDGModifier del;
    ASSERT_TRUE(del.deleteNode(top));
    ASSERT_TRUE(del.doIt());
    ASSERT_TRUE(del.undoIt());
    ASSERT_TRUE(MPlug(out.node(), MeshProbe::mesh).isConnected()) << "the undo brings the connection back";
    EXPECT_DOUBLE_EQ(out.asDouble(), 0.0);
    // The top moved alone, twice, then the one below it.
    const double moves[][2] = {{4, 0}, {-2.5, 0}, {-2.5, 1}};
    for (const auto& move : moves) {
        if (move[1] == 0.0)
            setChannel(top, "translate", {move[0], 0, 0});
        else
            setChannel(mid, "translate", {move[1], 0, 0});
        EXPECT_DOUBLE_EQ(out.asDouble(), move[0] + move[1]) << "moved to " << move[0] << " and " << move[1];
        EXPECT_DOUBLE_EQ(MFnTransform(pathOf(mid)).getTranslation(MSpace::kWorld).x, move[0] + move[1]);
        EXPECT_DOUBLE_EQ(pathOf(cube).inclusiveMatrix()(3, 0), move[0] + move[1]);
    }
}

TEST_F(TransformTest, TransformationMatrixDecomposesShearScaleAndMirroring) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int k = 0; k < 20; ++k) {
        MMatrix m;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) m(r, c) = u(rng) + (r == c ? 1.5 : 0);
        MTransformationMatrix tm(m);
        EXPECT_TRUE(tm.asMatrix().isEquivalent(m, 1e-9)) << k;
        double scale[3];
        tm.getScale(scale, MSpace::kTransform);
        EXPECT_NEAR(scale[0] * scale[1] * scale[2], m.det3x3(), 1e-9) << "shear keeps the volume";
    }
    // Pivots move the translation row only, and balancing keeps the matrix.
    MTransformationMatrix tm;
    const double r[3] = {0.3, 0.2, 0.1};
    tm.setRotation(r, MTransformationMatrix::kZXY);
    const MMatrix before = tm.asMatrix();
    tm.setRotatePivot(MPoint(1, 2, 3), MSpace::kObject, true);
    tm.setScalePivot(MPoint(-1, 0, 2), MSpace::kObject, true);
    EXPECT_TRUE(tm.asMatrix().isEquivalent(before, 1e-12));
}

TEST_F(TransformTest, FunctionSetWorksInTransformAndWorldSpace) {
    MObject parent = transform("parentXf");
    MObject child = transform("childXf", parent);
    MFnTransform pf(parent);
    ASSERT_TRUE(pf.setRotation(MEulerRotation(0, M_PI / 2, 0)));
    ASSERT_TRUE(pf.setTranslation(MVector(0, 1, 0), MSpace::kTransform));
    MFnTransform cf(pathOf(child));
    ASSERT_TRUE(cf.setRotation(MEulerRotation(M_PI / 6, 0, 0)));
    // The world rotation is the child's followed by the parent's.
    MQuaternion world;
    ASSERT_TRUE(cf.getRotation(world, MSpace::kWorld));
    expectNear(world.asMatrix(), rotation(0, M_PI / 6) * rotation(1, M_PI / 2), 1e-9);
    // Setting a world translation puts the node's origin there.
    ASSERT_TRUE(cf.setTranslation(MVector(3, 4, 5), MSpace::kWorld));
    EXPECT_TRUE(cf.getTranslation(MSpace::kWorld).isEquivalent(MVector(3, 4, 5), 1e-9));
    // The rotate pivot in world space is the object-space pivot carried by the world matrix.
    ASSERT_TRUE(cf.setRotatePivot(MPoint(1, 0, 0), MSpace::kObject, false));
    const MPoint expectedPivot = MPoint(1, 0, 0) * pathOf(child).inclusiveMatrix();
    EXPECT_TRUE(cf.rotatePivot(MSpace::kWorld).isEquivalent(expectedPivot, 1e-9));
    // Balancing a pivot move keeps the world matrix.
    const MMatrix before = pathOf(child).inclusiveMatrix();
    ASSERT_TRUE(cf.setScalePivot(MPoint(0, 2, 0), MSpace::kWorld, true));
    EXPECT_TRUE(pathOf(child).inclusiveMatrix().isEquivalent(before, 1e-9));
    // Locked channels refuse edits.
    ASSERT_TRUE(MFnDependencyNode(child).findPlug("translate", true).setLocked(true));
    EXPECT_EQ(cf.setTranslation(MVector(0, 0, 0), MSpace::kTransform), MStatus::kFailure);
}
