// The helper library's scene helpers on the host layer: DAG node creation and naming, the default
// shader, quiet plug lookup, visibility, connections and set membership.
#include <gtest/gtest.h>
#include <maya/MDagModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MPxLocatorNode.h>
#include <mayasim/Arrays.h>
#include <mayasim/Session.h>
#include <ymaya/Ymaya.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

class PeltLocator : public MPxLocatorNode {
public:
    static void* creator() { return new PeltLocator; }
    static MStatus initialize() { return MStatus::kSuccess; }
    static MTypeId id;
};
MTypeId PeltLocator::id(0x7F501);

std::string nameOf(const MObject& o) {
    return MFnDependencyNode(o).name().asChar();
}

MDagPath pathOf(const MObject& o) {
    MDagPath p;
    MDagPath::getAPathTo(o, p);
    return p;
}

MObject triangle(MObject parent = MObject::kNullObj) {
    MPointArray pts;
    pts.append(MPoint(0, 0, 0));
    pts.append(MPoint(1, 0, 0));
    pts.append(MPoint(0, 1, 0));
    MFnMesh fn;
    fn.create(3, 1, pts, MIntArray(1, 3), mayasim::array<MIntArray>(std::vector<int>{0, 1, 2}), parent);
    return fn.object();
}

class SceneHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("ymPelt", PeltLocator::id, PeltLocator::creator,
                                          PeltLocator::initialize, MPxNode::kLocatorNode));
    }
    Texts errors() { return mayasim::messageTexts(mayasim::MessageKind::Error); }
    mayasim::Session session;
};

}  // namespace

TEST_F(SceneHelpersTest, CreateDagNodeNamesTheTransformAndPutsShapeBeforeTheDigits) {
    struct Case {
        const char* name;
        const char* transform;
        const char* shape;
    };
    // With the name of the type, the transform takes the name the host gave the shape.
    const Case cases[] = {{"pelt12", "pelt12", "peltShape12"},
                          {"pelt", "pelt", "peltShape"},
                          {"ymPelt", "ymPelt1", "ymPeltShape1"}};
    for (const Case& c : cases) {
        MObject xf, shape;
        ASSERT_TRUE(Ymaya::CreateDagNode(c.name, "ymPelt", MObject::kNullObj, &xf, &shape, nullptr))
            << c.name;
        EXPECT_EQ(nameOf(xf), c.transform);
        EXPECT_EQ(nameOf(shape), c.shape);
        EXPECT_EQ(pathOf(xf).length(), 1u) << "left under the world";
        EXPECT_TRUE(MFnDagNode(xf).hasChild(shape));
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(SceneHelpersTest, CreateDagNodeReparentsAndTheCallersModifierUndoesEverything) {
    MObject group = MFnDagNode().create("transform", "group");
    MDagModifier mod;
    MObject xf, shape;
    ASSERT_TRUE(ym_createDagNode("fur7", "ymPelt", group, &xf, &shape, &mod));
    EXPECT_EQ(pathOf(shape).fullPathName(), MString("|group|fur7|furShape7"));
    ASSERT_TRUE(mod.undoIt());
    EXPECT_TRUE(mayasim::findNode("fur7").isNull());
    EXPECT_TRUE(mayasim::findNode("furShape7").isNull());
    EXPECT_EQ(MFnDagNode(group).childCount(), 0u);
    // A transform type has no shape to name.
    MObject plain;
    shape = group;
    ASSERT_TRUE(Ymaya::CreateDagNode("solo", "transform", MObject::kNullObj, &plain, &shape, nullptr));
    EXPECT_TRUE(shape.isNull());
    EXPECT_EQ(nameOf(plain), "solo");
}

TEST_F(SceneHelpersTest, CreateDagNodeReportsWhatFails) {
    MObject xf;
    EXPECT_FALSE(Ymaya::CreateDagNode("x", "noSuchType", MObject::kNullObj, &xf, nullptr, nullptr));
    EXPECT_EQ(errors(), (Texts{"Couldn't Create Transform Node \"x\""}));
    mayasim::clearMessages();
    MObject badParent = triangle();
    EXPECT_FALSE(Ymaya::CreateDagNode("y", "ymPelt", badParent, &xf, nullptr, nullptr));
    EXPECT_EQ(errors(), (Texts{"Couldn't Reparent Node"})) << "a shape cannot be a parent";
    EXPECT_EQ(nameOf(xf), "y");
    mayasim::clearMessages();
    MSelectionList list;
    EXPECT_EQ(Ymaya::AttachRibGen(list, "a", "b", nullptr), MStatus::kFailure);
    EXPECT_EQ(errors(), (Texts{"Ymaya::AttachRibGen Is Obsolete - Use Tarvo"}));
}

TEST_F(SceneHelpersTest, ApplyDefaultShaderConnectsToTheInitialShadingGroup) {
    MObject null;
    EXPECT_EQ(ym_applyDefaultShader(null, nullptr), MStatus::kFailure);
    MObject shape = triangle();
    ASSERT_TRUE(Ymaya::ApplyDefaultShader(shape, nullptr));
    MPlugArray dests;
    // The shape's instance element joins the set as its next member, as the shading commands do.
    ASSERT_TRUE(MFnDependencyNode(shape)
                    .findPlug("instObjGroups", true)
                    .elementByLogicalIndex(0)
                    .connectedTo(dests, false, true));
    ASSERT_EQ(dests.length(), 1u);
    EXPECT_EQ(dests[0].name(), MString("initialShadingGroup.dagSetMembers[0]"));
}

TEST_F(SceneHelpersTest, QuietFindPlugLooksOnlyFromIndex161Up) {
    MFnDependencyNode fn(triangle());
    MFnNumericAttribute n;
    ASSERT_TRUE(fn.addAttribute(n.create("rmanF__mapUDim", "ruDim", MFnNumericData::kInt, 0)));
    EXPECT_EQ(Ymaya::QuietFindPlug(fn, "rmanF__mapUDim", true).name(),
              MString("polySurfaceShape1.rmanF__mapUDim"));
    EXPECT_FALSE(Ymaya::QuietFindPlug(fn, "RMANF__MAPUDIM", true).isNull() == false)
        << "case matters when asked";
    EXPECT_FALSE(Ymaya::QuietFindPlug(fn, "RUDIM", false).isNull()) << "short names, ignoring case";
    // Index 161 is examined; 160 and below never are.
    const MString at161 = MFnAttribute(fn.attribute(161)).name();
    const MString at160 = MFnAttribute(fn.attribute(160)).name();
    EXPECT_FALSE(Ymaya::QuietFindPlug(fn, at161.asChar(), true).isNull());
    EXPECT_TRUE(Ymaya::QuietFindPlug(fn, at160.asChar(), true).isNull());
    EXPECT_TRUE(Ymaya::QuietFindPlug(fn, "visibility", true).isNull());
    EXPECT_TRUE(mayasim::messages().empty()) << "nothing is reported";
}

TEST_F(SceneHelpersTest, VisibilityLooksAtTheFlagsOfEveryAncestor) {
    MObject shape = triangle();
    MDagPath path = pathOf(shape);
    MFnDependencyNode xf(path.transform());
    MFnDependencyNode sh(shape);
    EXPECT_TRUE(Ymaya::PathVisible(path, true, false));
    xf.findPlug("visibility", true).setValue(false);
    EXPECT_TRUE(Ymaya::NodeVisible(path, true, false));
    EXPECT_FALSE(Ymaya::PathVisible(path, true, false)) << "a visible shape under a hidden transform";
    // A driven visibility counts as visible when asked.
    MObject driver = MFnDagNode().create("transform", "driver");
    MDGModifier mod;
    MFnDependencyNode(driver).findPlug("visibility", true).setValue(false);
    mod.connect(MFnDependencyNode(driver).findPlug("visibility", true), xf.findPlug("visibility", true));
    mod.doIt();
    EXPECT_FALSE(Ymaya::PathVisible(path, true, false));
    EXPECT_TRUE(Ymaya::PathVisible(path, true, true));
    mod.undoIt();
    xf.findPlug("visibility", true).setValue(true);
    sh.findPlug("template", true).setValue(true);
    EXPECT_FALSE(Ymaya::NodeVisible(path, true, false));
    EXPECT_TRUE(Ymaya::NodeVisible(path, false, false));
    sh.findPlug("template", true).setValue(false);
    sh.findPlug("overrideEnabled", true).setValue(true);
    sh.findPlug("overrideDisplayType", true).setValue(1);
    EXPECT_FALSE(Ymaya::NodeVisible(path, true, false)) << "override display type template";
    EXPECT_TRUE(Ymaya::NodeVisible(path, false, false));
    sh.findPlug("overrideVisibility", true).setValue(false);
    EXPECT_FALSE(Ymaya::NodeVisible(path, false, false));
    sh.findPlug("overrideVisibility", true).setValue(true);
    sh.findPlug("intermediateObject", true).setValue(true);
    EXPECT_FALSE(Ymaya::NodeVisible(path, false, true));
}

TEST_F(SceneHelpersTest, ConnectNextTakesTheFirstFreeElementAndDisconnectBreaksAll) {
    MObject set = mayasim::findNode("initialShadingGroup");
    MPlug members = MFnDependencyNode(set).findPlug("dsm", true);
    std::vector<MObject> shapes;
    for (int i = 0; i < 3; ++i) shapes.push_back(triangle());
    int index = -1;
    for (int i = 0; i < 2; ++i) {
        index = -1;
        ASSERT_TRUE(Ymaya::ConnectNext(MFnDependencyNode(shapes[i]).findPlug("message", true), members, index,
                                       nullptr));
        EXPECT_EQ(index, i);
    }
    index = -1;
    ASSERT_TRUE(
        Ymaya::ConnectNext(MFnDependencyNode(shapes[2]).findPlug("message", true), members, index, nullptr));
    EXPECT_EQ(index, 2) << "elements 0 and 1 are connected";
    index = 5;
    ASSERT_TRUE(
        Ymaya::ConnectNext(MFnDependencyNode(shapes[0]).findPlug("message", true), members, index, nullptr));
    EXPECT_EQ(index, 6);
    MPlug first = MFnDependencyNode(shapes[0]).findPlug("message", true);
    ASSERT_TRUE(Ymaya::Disconnect(first, nullptr));
    EXPECT_FALSE(first.isConnected());
    // The next free index: the run from 0 ends at the first gap.
    MPlug after = Ymaya::nextAvailable(members);
    EXPECT_EQ(after.logicalIndex(), 3u) << "elements 0 to 2 still exist, connected or not";
}

TEST_F(SceneHelpersTest, NextAvailableGivesTheLowestFreeIndex) {
    MObject node = triangle();
    MPlug pnts = MFnDependencyNode(node).findPlug("pnts", true);
    EXPECT_EQ(Ymaya::nextAvailable(pnts).logicalIndex(), 0u);
    for (unsigned int i : {0u, 1u, 3u}) pnts.elementByLogicalIndex(i).child(0).setValue(1.0);
    EXPECT_EQ(Ymaya::nextAvailable(pnts).logicalIndex(), 2u);
    MPlug colors = MFnDependencyNode(triangle()).findPlug("pnts", true);
    colors.elementByLogicalIndex(2).child(0).setValue(1.0);
    EXPECT_EQ(Ymaya::nextAvailable(colors).logicalIndex(), 0u) << "a free index below the used ones";
}

TEST_F(SceneHelpersTest, ConnectSetMovesAnObjectBetweenSetsOfOnePartition) {
    MObject partition = mayasim::findNode("renderPartition");
    MObject red = mayasim::createNode("shadingEngine", "redSG");
    MObject blue = mayasim::createNode("shadingEngine", "blueSG");
    MObject loose = mayasim::createNode("objectSet", "looseSet");
    MDGModifier mod;
    MPlug sets = MFnDependencyNode(partition).findPlug("sets", true);
    mod.connect(MFnDependencyNode(red).findPlug("pa", true), sets.elementByLogicalIndex(1));
    mod.connect(MFnDependencyNode(blue).findPlug("pa", true), sets.elementByLogicalIndex(2));
    ASSERT_TRUE(mod.doIt());
    MObject shape = triangle();
    MDagPath path = pathOf(shape);
    MPlug iog = MFnDependencyNode(path.transform()).findPlug("iog", true).elementByLogicalIndex(0);
    auto memberOf = [&](const MObject& set) {
        MPlugArray dests;
        iog.connectedTo(dests, false, true);
        for (const MPlug& d : dests)
            if (d.node() == set) return true;
        return false;
    };
    int index = -1;
    ASSERT_TRUE(Ymaya::ConnectSet(path, red, index, nullptr));
    EXPECT_TRUE(memberOf(red));
    index = -1;
    ASSERT_TRUE(Ymaya::ConnectSet(path, loose, index, nullptr));
    index = -1;
    ASSERT_TRUE(Ymaya::ConnectSet(path, blue, index, nullptr));
    EXPECT_TRUE(memberOf(blue));
    EXPECT_FALSE(memberOf(red)) << "one set of a partition at a time";
    EXPECT_TRUE(memberOf(loose)) << "sets outside the partition keep the object";
    index = 9;
    ASSERT_TRUE(Ymaya::ConnectSet(path, blue, index, nullptr));
    EXPECT_EQ(index, 9) << "already a member: nothing is connected";
}
