// The DAG: creation and naming rules, paths and instancing, hierarchy edits with undo, and the walks of
// MItDag.
#include <gtest/gtest.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPathArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPxLocatorNode.h>
#include <mayasim/Session.h>

#include <string>
#include <vector>

#include "DagFixtures.h"

using namespace mayahosttest;

namespace {

class PeltShape : public MPxLocatorNode {
public:
    static void* creator() { return new PeltShape; }
    static MStatus initialize() { return MStatus::kSuccess; }
    static MTypeId id;
};
MTypeId PeltShape::id(0x7F401);

class DagTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("simPelt", PeltShape::id, PeltShape::creator, PeltShape::initialize,
                                          MPxNode::kLocatorNode));
    }
    MObject transform(const char* name, MObject parent = MObject::kNullObj) {
        MFnDagNode fn;
        MObject t = fn.create("transform", name, parent);
        EXPECT_FALSE(t.isNull());
        return t;
    }
    mayasim::Session session;
};

std::vector<std::string> walk(MItDag::TraversalType type, MFn::Type filter,
                              const MObject& root = MObject::kNullObj) {
    MItDag it(type, filter);
    if (!root.isNull()) it.reset(root, type, filter);
    std::vector<std::string> out;
    for (; !it.isDone(); it.next()) out.push_back(it.fullPathName().asChar());
    return out;
}

}  // namespace

TEST_F(DagTest, ShapesGetATransformNamedAfterThemAndNamesCountUp) {
    struct Case {
        const char* type;
        const char* transform;
        const char* shape;
    };
    // Built-in shapes take their host names; a plug-in shape is named after its type under "transformN".
    const Case cases[] = {{"mesh", "polySurface1", "polySurfaceShape1"},
                          {"mesh", "polySurface2", "polySurfaceShape2"},
                          {"nurbsCurve", "curve1", "curveShape1"},
                          {"simPelt", "transform1", "simPelt1"},
                          {"simPelt", "transform2", "simPelt2"}};
    for (const Case& c : cases) {
        MDagModifier mod;
        MStatus s;
        MObject made = mod.createNode(c.type, MObject::kNullObj, &s);
        ASSERT_TRUE(s) << c.type;
        EXPECT_TRUE(made.hasFn(MFn::kTransform)) << "the host returns the transform it adds";
        ASSERT_TRUE(mod.doIt());
        EXPECT_EQ(nameOf(made), c.transform);
        MDagPath path = pathOf(made);
        ASSERT_TRUE(path.extendToShape());
        EXPECT_EQ(nameOf(path.node()), c.shape);
    }
    // A transform made directly goes under the world.
    MObject t = transform("");
    EXPECT_EQ(nameOf(t), "transform3");
    EXPECT_EQ(pathOf(t).fullPathName(), MString("|transform3"));
}

TEST_F(DagTest, DagModifierCreationAndReparentingAreUndone) {
    MObject group = transform("group");
    MDagModifier mod;
    MObject made = mod.createNode("simPelt", MObject::kNullObj);
    MObject under = mod.createNode("transform", group);
    EXPECT_TRUE(mayasim::findNode("transform1").isNull()) << "nodes enter the scene at doIt";
    ASSERT_TRUE(mod.doIt());
    ASSERT_TRUE(mod.reparentNode(made, group));
    ASSERT_TRUE(mod.doIt());
    EXPECT_EQ(pathOf(made).fullPathName(), MString("|group|transform1"));
    EXPECT_EQ(pathOf(under).fullPathName(), MString("|group|transform2"));
    MFnDagNode groupFn(group);
    EXPECT_EQ(groupFn.childCount(), 2u);
    EXPECT_TRUE(groupFn.isParentOf(made));
    EXPECT_TRUE(MFnDagNode(made).isChildOf(group));

    ASSERT_TRUE(mod.undoIt());
    EXPECT_EQ(groupFn.childCount(), 0u);
    EXPECT_TRUE(mayasim::findNode("simPelt1").isNull()) << "the shape left with its transform";
    // Redo brings the same nodes back where they were.
    ASSERT_TRUE(mod.doIt());
    EXPECT_EQ(pathOf(made).fullPathName(), MString("|group|transform1"));
    MDagPath shape = pathOf(made);
    ASSERT_TRUE(shape.extendToShape());
    EXPECT_EQ(shape.fullPathName(), MString("|group|transform1|simPelt1"));

    MDagModifier bad;
    EXPECT_FALSE(bad.reparentNode(shape.node(), MObject::kNullObj)) << "a shape cannot live under the world";
    EXPECT_FALSE(bad.createNode("time").hasFn(MFn::kTime)) << "not a DAG type";
    MDGModifier dg;
    MStatus s;
    EXPECT_TRUE(dg.createNode("transform", &s).isNull()) << "DAG nodes come from the DAG modifier";
    EXPECT_EQ(s, MStatus::kInvalidParameter);
}

TEST_F(DagTest, DeletingATransformTakesItsChildrenAndUndoBringsThemBackConnected) {
    MObject top = transform("outer");
    MObject mid = transform("mid", top);
    MObject cube = makeCube(mid);
    MObject other = makeCube();
    MDagPath otherShape = pathOf(other);
    otherShape.extendToShape();
    MDGModifier wire;
    ASSERT_TRUE(wire.connect(MFnDependencyNode(cube).findPlug("outMesh", true),
                             MFnDependencyNode(otherShape.node()).findPlug("inMesh", true)));
    ASSERT_TRUE(wire.doIt());

    MDGModifier del;
    ASSERT_TRUE(del.deleteNode(top));
    ASSERT_TRUE(del.doIt());
    EXPECT_TRUE(mayasim::findNode("mid").isNull());
    EXPECT_TRUE(mayasim::findNode("polySurfaceShape1").isNull());
    EXPECT_FALSE(pathOf(cube).isValid());
    EXPECT_FALSE(MFnDependencyNode(otherShape.node()).findPlug("inMesh", true).isConnected());

    ASSERT_TRUE(del.undoIt());
    EXPECT_EQ(pathOf(cube).fullPathName(), MString("|outer|mid|polySurfaceShape1"));
    EXPECT_TRUE(MFnDependencyNode(otherShape.node()).findPlug("inMesh", true).isConnected());
    MObject persp = mayasim::findNode("persp");
    EXPECT_FALSE(MGlobal::deleteNode(persp)) << "default cameras stay";
}

TEST_F(DagTest, PathsExtendToShapesPopAndName) {
    MObject xf = transform("pCube1");
    MObject shape = MFnDagNode().create("mesh", "pCubeShape1", xf);
    MDagPath p = pathOf(xf);
    unsigned int shapes = 0;
    ASSERT_TRUE(p.numberOfShapesDirectlyBelow(shapes));
    EXPECT_EQ(shapes, 1u);
    ASSERT_TRUE(p.extendToShape());
    EXPECT_TRUE(p.node() == shape);
    EXPECT_TRUE(p.transform() == xf);
    EXPECT_TRUE(p.hasFn(MFn::kMesh));
    EXPECT_TRUE(p.extendToShape()) << "a shape path stays as it is";
    EXPECT_EQ(p.length(), 2u);
    EXPECT_EQ(p.fullPathName(), MString("|pCube1|pCubeShape1"));
    EXPECT_EQ(p.partialPathName(), MString("pCubeShape1"));
    ASSERT_TRUE(p.pop());
    EXPECT_TRUE(p.node() == xf);

    // Two shapes: extendToShape refuses, extendToShapeDirectlyBelow picks one.
    MFnDagNode().create("mesh", "second", xf);
    MDagPath q = pathOf(xf);
    EXPECT_FALSE(q.extendToShape());
    ASSERT_TRUE(q.extendToShapeDirectlyBelow(1));
    EXPECT_EQ(q.partialPathName(), MString("second"));
    EXPECT_TRUE(q.pop(2));
    EXPECT_EQ(q.length(), 0u);
    EXPECT_FALSE(q.pop()) << "nothing above the world";

    MGlobal::deleteNode(xf);
    EXPECT_FALSE(p.isValid());
    EXPECT_TRUE(p.node().isNull());
}

TEST_F(DagTest, InstancesHaveOnePathEachWithTheirOwnWorldMatrix) {
    MObject a = transform("a");
    MObject b = transform("b");
    MFnTransform(b).setTranslation(MVector(10, 0, 0), MSpace::kTransform);
    MObject shape = MFnDagNode().create("simPelt", "pelt", a);
    MFnDagNode bFn(b);
    ASSERT_TRUE(bFn.addChild(shape, MFnDagNode::kNextPos, true));
    MDagPathArray paths;
    ASSERT_TRUE(MDagPath::getAllPathsTo(shape, paths));
    ASSERT_EQ(paths.length(), 2u);
    EXPECT_EQ(paths[0].fullPathName(), MString("|a|pelt"));
    EXPECT_EQ(paths[1].fullPathName(), MString("|b|pelt"));
    EXPECT_EQ(paths[0].instanceNumber(), 0u);
    EXPECT_EQ(paths[1].instanceNumber(), 1u);
    // An instanced node's short name is ambiguous: the partial name keeps its parent.
    EXPECT_EQ(paths[1].partialPathName(), MString("b|pelt"));
    EXPECT_TRUE(MFnDagNode(shape).isInstanced());
    EXPECT_DOUBLE_EQ(paths[1].inclusiveMatrix()(3, 0), 10.0);
    EXPECT_DOUBLE_EQ(paths[0].inclusiveMatrix()(3, 0), 0.0);
    MPlug wm = MFnDependencyNode(shape).findPlug("worldMatrix", true);
    MObject second;
    ASSERT_TRUE(wm.elementByLogicalIndex(1).getValue(second));
    EXPECT_DOUBLE_EQ(MFnMatrixData(second).matrix()(3, 0), 10.0);
    // Removing one parent leaves the other instance.
    ASSERT_TRUE(bFn.removeChild(shape));
    EXPECT_EQ(MFnDagNode(shape).instanceCount(true), 1u);
}

TEST_F(DagTest, DagNamesAreUniqueAmongSiblingsAndAgainstDependencyNodes) {
    MObject g1 = transform("g1");
    MObject g2 = transform("g2");
    MObject a = transform("leaf", g1);
    MObject b = transform("other", g2);
    MStatus s;
    // Renaming to a name used under another parent keeps it.
    EXPECT_EQ(MFnDependencyNode(b).setName("leaf", false, &s), MString("leaf"));
    EXPECT_TRUE(s);
    EXPECT_EQ(pathOf(b).partialPathName(), MString("g2|leaf"));
    // A sibling or a dependency node with the name forces a new number.
    MObject c = transform("third", g1);
    EXPECT_EQ(MFnDependencyNode(c).setName("leaf"), MString("leaf1"));
    EXPECT_EQ(MFnDependencyNode(c).setName("time1"), MString("time2"));
    (void)a;
}

TEST_F(DagTest, DagWalksDepthAndBreadthFirstWithFilterPruneAndReset) {
    MObject root = transform("root");
    MObject left = transform("left", root);
    transform("right", root);
    transform("deep", left);
    makeCube(left);
    const std::vector<std::string> depth = walk(MItDag::kDepthFirst, MFn::kTransform, root);
    EXPECT_EQ(depth, (std::vector<std::string>{"|root", "|root|left", "|root|left|deep", "|root|right"}));
    const std::vector<std::string> breadth = walk(MItDag::kBreadthFirst, MFn::kInvalid, root);
    EXPECT_EQ(breadth, (std::vector<std::string>{"|root", "|root|left", "|root|right", "|root|left|deep",
                                                 "|root|left|polySurfaceShape1"}));
    // The whole DAG starts at the world, then the default cameras.
    MItDag all;
    EXPECT_TRUE(all.currentItem().hasFn(MFn::kWorld));
    EXPECT_EQ(all.depth(), 0u);
    all.next();
    EXPECT_EQ(all.fullPathName(), MString("|persp"));
    EXPECT_EQ(all.depth(), 1u);
    // Pruning skips what lies below the current item.
    MItDag it(MItDag::kDepthFirst, MFn::kInvalid);
    it.reset(root, MItDag::kDepthFirst, MFn::kInvalid);
    std::vector<std::string> pruned;
    for (; !it.isDone(); it.next()) {
        pruned.push_back(it.partialPathName().asChar());
        if (pruned.back() == "left") it.prune();
    }
    EXPECT_EQ(pruned, (std::vector<std::string>{"root", "left", "right"}));
    // Meshes only, breadth first after a reset.
    it.reset(MObject(mayasim::findNode("root")), MItDag::kBreadthFirst, MFn::kMesh);
    ASSERT_FALSE(it.isDone());
    EXPECT_EQ(it.partialPathName(), MString("polySurfaceShape1"));
    it.next();
    EXPECT_TRUE(it.isDone());
}

TEST_F(DagTest, NewScenesHoldTheDefaultCamerasAndShadingNodes) {
    for (const char* name : {"persp", "top", "front", "side"}) {
        MObject t = mayasim::findNode(name);
        ASSERT_FALSE(t.isNull()) << name;
        MDagPath p = pathOf(t);
        EXPECT_TRUE(p.extendToShape());
        EXPECT_TRUE(p.hasFn(MFn::kCamera));
        EXPECT_EQ(nameOf(p.node()), std::string(name) + "Shape");
    }
    EXPECT_TRUE(mayasim::findNode("initialShadingGroup").hasFn(MFn::kSet));
    EXPECT_TRUE(mayasim::findNode("renderPartition").hasFn(MFn::kPartition));
    // A reset brings moved default nodes back.
    MFnTransform(mayasim::findNode("persp")).setTranslation(MVector(1, 2, 3), MSpace::kTransform);
    MFnDependencyNode(mayasim::findNode("side")).setName("renamed");
    session.resetScene();
    EXPECT_DOUBLE_EQ(MFnTransform(mayasim::findNode("persp")).getTranslation(MSpace::kTransform).x, 28.0);
    EXPECT_FALSE(mayasim::findNode("side").isNull());
}
