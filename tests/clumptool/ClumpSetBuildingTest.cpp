// Building clump curve sets in a batch session: set ids from the set groups, the membership and group
// of a new set, the parameters copied onto the set node and the ramps written onto its attributes.
#include <gtest/gtest.h>

#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnPluginData.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MRampAttribute.h>
#include <maya/MSelectionList.h>
#include <mayasim/Session.h>

#include <string>
#include <vector>

#include "YmMavoClumpAttribute.h"
#include "YmMavoClumpCurveSet.h"
#include "YmMavoClumpHelpers.h"
#include "YmMavoClumpToolNode.h"
#include "mavotest/FdCapture.h"

namespace {

class ClumpSetBuildingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerData(YmMavoClumpAttribute::typeName, YmMavoClumpAttribute::id,
                                          YmMavoClumpAttribute::creator));
        ASSERT_TRUE(mayasim::registerNode(YmMavoClumpCurveSet::typeName, YmMavoClumpCurveSet::id,
                                          YmMavoClumpCurveSet::creator, YmMavoClumpCurveSet::initialize,
                                          MPxNode::kLocatorNode));
        ASSERT_TRUE(mayasim::registerNode(YmMavoClumpToolNode::typeName, YmMavoClumpToolNode::id,
                                          YmMavoClumpToolNode::creator, YmMavoClumpToolNode::initialize,
                                          MPxNode::kLocatorNode));
        setNode = mayasim::createNode(YmMavoClumpCurveSet::typeName, "clump_set_Shape");
        toolNode = mayasim::createNode(YmMavoClumpToolNode::typeName, "clumpTool");
        MDGModifier m;
        ASSERT_TRUE(m.connect(plug(setNode, "clumpAttributeChanged"), plug(toolNode, "attrChanged")));
        ASSERT_TRUE(m.doIt());
    }
    void TearDown() override {
        mayasim::deregisterNode(YmMavoClumpToolNode::id);
        mayasim::deregisterNode(YmMavoClumpCurveSet::id);
        mayasim::deregisterData(YmMavoClumpAttribute::id);
    }
    static MPlug plug(const MObject& n, const char* name) { return MFnDependencyNode(n).findPlug(name, true); }
    MDagPath addCurve(double x) {
        MPointArray cvs;
        cvs.append(MPoint(x, 0, 0));
        cvs.append(MPoint(x, 1, 0));
        MDoubleArray knots;
        knots.append(0), knots.append(1);
        MFnNurbsCurve fn;
        fn.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj);
        return MDagPath::getAPathTo(fn.object());
    }
    // A set group under the set node's transform holding `id`.
    void addGroup(int id) {
        MFnDagNode dag;
        MObject transform = MFnDagNode(setNode).parent(0);
        const MObject group = dag.create("transform", MString("group") + id, transform);
        YmMavoClumpHelpers::addSetDynamicAttrToClumpCurve(group, MObject::kNullObj);
        plug(group, "setID").setInt(id);
    }

    mayasim::Session session;
    MObject setNode, toolNode;
};

TEST_F(ClumpSetBuildingTest, NewSetIdsFillTheFirstGapAmongTheGroups) {
    EXPECT_EQ(YmMavoClumpHelpers::getNewValidSetId(setNode), 0);
    EXPECT_EQ(YmMavoClumpHelpers::getNewValidSetId(toolNode), -1);
    addGroup(1);
    addGroup(2);
    EXPECT_EQ(YmMavoClumpHelpers::getNewValidSetId(setNode), 0);
    addGroup(0);
    addGroup(4);
    EXPECT_EQ(YmMavoClumpHelpers::getNewValidSetId(setNode), 3);
}

TEST_F(ClumpSetBuildingTest, ANewSetGroupsItsCurvesUnderTheSetAndBecomesActive) {
    const MDagPath a = addCurve(0), b = addCurve(1);
    MDagPathArray curves;
    curves.append(a);
    curves.append(b);
    const MObject shapes[] = {a.node(), b.node()};
    const MObject transforms[] = {a.transform(), b.transform()};
    MSelectionList selection;
    selection.add(MDagPath::getAPathTo(toolNode));
    MGlobal::setActiveSelectionList(selection);
    YmMavoClumpHelpers::createNewSet(toolNode, setNode, curves, -1, true);
    EXPECT_TRUE(dynamic_cast<YmMavoClumpToolNode*>(MFnDependencyNode(toolNode).userNode())->skipNextClumping);
    EXPECT_EQ(plug(setNode, "activeIds").asInt(), 0);
    EXPECT_EQ(plug(setNode, "setIDs").elementByLogicalIndex(0).asInt(), 0);
    EXPECT_FALSE(plug(setNode, "clumpAttributes").elementByLogicalIndex(0).asMObject().isNull());
    // The curves are members of set 0, in the group named after the set's transform, which is locked.
    const MObject setTransform = MFnDagNode(setNode).parent(0);
    const std::string groupName = std::string(MFnDagNode(setTransform).name().asChar()) + "_clumpSet0";
    MSelectionList byName;
    ASSERT_TRUE(byName.add(groupName.c_str()));
    MObject group;
    ASSERT_TRUE(byName.getDependNode(0, group));
    EXPECT_TRUE(MFnDagNode(group).parent(0) == setTransform);
    EXPECT_TRUE(plug(group, "translate").isLocked());
    EXPECT_EQ(plug(group, "setID").asInt(), 0);
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(YmMavoClumpHelpers::clumpCurveBelongsToActiveSet(shapes[k]));
        EXPECT_TRUE(MFnDependencyNode(transforms[k]).isLocked());
        EXPECT_TRUE(MFnDagNode(transforms[k]).parent(0) == group);
    }
    EXPECT_EQ(YmMavoClumpHelpers::getNewValidSetId(setNode), 1);
    // The selection is as it was.
    MSelectionList now;
    MGlobal::getActiveSelectionList(now);
    ASSERT_EQ(now.length(), 1u);
    MDagPath selected;
    now.getDagPath(0, selected);
    selected.extendToShape();
    EXPECT_TRUE(selected.node() == toolNode);

    // Nothing for an empty list or a missing node.
    YmMavoClumpHelpers::createNewSet(MObject::kNullObj, setNode, curves, -1, false);
    YmMavoClumpHelpers::createNewSet(toolNode, setNode, MDagPathArray(), -1, false);
    EXPECT_EQ(YmMavoClumpHelpers::getNewValidSetId(setNode), 1);
}

TEST_F(ClumpSetBuildingTest, MembershipWithoutASetIdFailsAndAddsNoElement) {
    ASSERT_TRUE(plug(setNode, "useMap").setBool(true));
    MDagPathArray curves;
    curves.append(addCurve(0));
    mavotest::FdCapture err(2);
    EXPECT_FALSE(YmMavoClumpHelpers::createNewSetMembership(curves, setNode, -1));
    EXPECT_NE(err.finish().find("YmMavoClumpHelpers: not able to find valid set id! "), std::string::npos);
    EXPECT_FALSE(plug(setNode, "useMap").asBool());
    EXPECT_EQ(plug(setNode, "clumpAttributes").numElements(), 0u);
}

TEST_F(ClumpSetBuildingTest, RampsAreWrittenKeyByKeyAndInitialisedOnlyWhenEmpty) {
    const MObject ramp = MFnDependencyNode(setNode).attribute("clumpWeights2");
    MRampAttribute fn(setNode, ramp);
    MFloatArray positions, values;
    MIntArray interps;
    for (float p : {0.25f, 0.5f}) positions.append(p), values.append(p), interps.append(MRampAttribute::kLinear);
    fn.addEntries(positions, values, interps);
    ASSERT_EQ(fn.getNumEntries(), 3u);
    const YMavoClumpAttrData::Ramp keys = {{0.1f, {0.7f, YsplineAttr::interpType(1)}},
                                           {0.9f, {0.2f, YsplineAttr::interpType(3)}}};
    ASSERT_TRUE(YmMavoClumpHelpers::copyRampDataToNodeAttribute(keys, setNode, ramp));
    MIntArray indexes;
    fn.getEntries(indexes, positions, values, interps);
    ASSERT_EQ(indexes.length(), 2u);
    EXPECT_EQ(indexes[0], 0);
    EXPECT_EQ(indexes[1], 1);
    EXPECT_EQ(positions[0], 0.1f);
    EXPECT_EQ(values[1], 0.2f);
    EXPECT_EQ(interps[0], int(MRampAttribute::kNone));
    EXPECT_EQ(interps[1], int(MRampAttribute::kSmooth));

    // A ramp with entries is left alone; one holding only the host's default entry gets (0, 1, spline).
    ASSERT_TRUE(YmMavoClumpHelpers::initializeRampAttribute(setNode, ramp));
    EXPECT_EQ(fn.getNumEntries(), 2u);
    const MObject fresh = MFnDependencyNode(setNode).attribute("splineWeights");
    ASSERT_TRUE(YmMavoClumpHelpers::initializeRampAttribute(setNode, fresh));
    MRampAttribute freshFn(setNode, fresh);
    freshFn.getEntries(indexes, positions, values, interps);
    ASSERT_EQ(indexes.length(), 1u);
    EXPECT_EQ(positions[0], 0.0f);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(interps[0], int(MRampAttribute::kSpline));
}

TEST_F(ClumpSetBuildingTest, StoredParametersGoOntoTheSetNodesAttributes) {
    MFnPluginData fn;
    const MObject holder = fn.create(YmMavoClumpAttribute::id);
    auto* value = dynamic_cast<YmMavoClumpAttribute*>(fn.data());
    ASSERT_NE(value, nullptr);
    YMavoClumpAttrData& d = *value->data();
    d.twist = 33;
    d.randomTwistSeed = 4;
    d.trim = true;
    d.useMap = true;
    d.clumpRandomThreshold = 0.4;
    d.splineWeights = {{0.5f, {0.75f, YsplineAttr::interpType(2)}}};
    YmMavoClumpHelpers::updateSetAttributeByClumpData(setNode, value);
    EXPECT_EQ(plug(setNode, "twist").asDouble(), 33);
    EXPECT_EQ(plug(setNode, "randomTwistSeed").asInt(), 4);
    EXPECT_TRUE(plug(setNode, "trim").asBool());
    EXPECT_TRUE(plug(setNode, "useMap").asBool());
    EXPECT_EQ(plug(setNode, "clumpRandomThreshold").asDouble(), 0.4);
    MRampAttribute ramp(setNode, MFnDependencyNode(setNode).attribute("splineWeights"));
    EXPECT_EQ(ramp.getNumEntries(), 1u);
    // The node then assembles the same values (its first request gives the defaults).
    plug(setNode, "clumpAttributeChanged").asMObject();
    plug(setNode, "twist").setDouble(33);
    const MObject shown = plug(setNode, "clumpAttributeChanged").asMObject();
    const auto* assembled = dynamic_cast<YmMavoClumpAttribute*>(MFnPluginData(shown).data());
    ASSERT_NE(assembled, nullptr);
    EXPECT_EQ(assembled->data()->twist, 33);
    EXPECT_EQ(assembled->data()->splineWeights, d.splineWeights);
}

}  // namespace

namespace {

// Sets 0 and 1 built from curves: each set's group by id, the active set's first child without a shape, a
// node's own path, and a curve's stored parameters through the clump tool node it feeds.
TEST_F(ClumpSetBuildingTest, GroupsByIdTheActiveCentralGroupAndACurvesStoredParametersAreFound) {
    MDagPathArray first, second;
    first.append(addCurve(0));
    first.append(addCurve(1));
    second.append(addCurve(2));
    const MObject aShape = first[0].node(), aTransform = first[0].transform();
    const MObject cShape = second[0].node(), cTransform = second[0].transform();
    YmMavoClumpHelpers::createNewSet(toolNode, setNode, first, -1, true);
    YmMavoClumpHelpers::createNewSet(toolNode, setNode, second, -1, true);
    // Set 0 keeps a twist of 10, the active set 1 the twist shown on the set node, 20.
    {
        MFnPluginData fn;
        MStatus made;
        const MObject kept = fn.create(YmMavoClumpAttribute::id, &made);
        ASSERT_TRUE(made);
        auto* value = dynamic_cast<YmMavoClumpAttribute*>(fn.data());
        ASSERT_TRUE(value && value->data());
        value->data()->twist = 10.0;
        ASSERT_TRUE(plug(setNode, "clumpAttributes").elementByLogicalIndex(0).setMObject(kept));
        ASSERT_TRUE(plug(setNode, "twist").setDouble(20.0));
        // The set node stores the parameters it shows into the active set's element as it evaluates.
        EXPECT_FALSE(plug(setNode, "clumpAttributeChanged").asMObject().isNull());
    }
    // The curves' paths as they are now, below their groups.
    const MDagPath a = MDagPath::getAPathTo(aShape), c = MDagPath::getAPathTo(cShape);
    ASSERT_EQ(plug(setNode, "activeIds").asInt(), 1);

    MObject groups[2];
    for (int id = 0; id < 2; ++id) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(YmMavoClumpHelpers::getSetGroupNodeById(setNode, id, groups[id]));
        EXPECT_EQ(MFnDependencyNode(groups[id]).typeName(), MString("transform"));
        EXPECT_EQ(plug(groups[id], "setID").asInt(), id);
        EXPECT_TRUE(MFnDagNode(groups[id]).parent(0) == MFnDagNode(setNode).parent(0));
    }
    EXPECT_TRUE(MFnDagNode(aTransform).parent(0) == groups[0]);
    EXPECT_TRUE(MFnDagNode(cTransform).parent(0) == groups[1]);
    // No set 2, no negative id, no set node: failure and the output as it was.
    MObject untouched = toolNode;
    EXPECT_FALSE(YmMavoClumpHelpers::getSetGroupNodeById(setNode, 2, untouched));
    EXPECT_FALSE(YmMavoClumpHelpers::getSetGroupNodeById(setNode, -1, untouched));
    EXPECT_FALSE(YmMavoClumpHelpers::getSetGroupNodeById(toolNode, 0, untouched));
    EXPECT_TRUE(untouched == toolNode);

    // The active set's group holds only a curve's transform: no child without a shape, until one is added.
    MObject central = toolNode;
    EXPECT_FALSE(YmMavoClumpHelpers::getActiveCentralCurveGroupNode(setNode, central));
    EXPECT_TRUE(central == toolNode);
    MFnDagNode dag;
    const MObject inner = dag.create("transform", "centralCurves", groups[1]);
    ASSERT_TRUE(YmMavoClumpHelpers::getActiveCentralCurveGroupNode(setNode, central));
    EXPECT_TRUE(central == inner);
    EXPECT_FALSE(YmMavoClumpHelpers::getActiveCentralCurveGroupNode(toolNode, central));

    // A node's own path, never extended to its shape.
    MDagPath path;
    ASSERT_TRUE(YmMavoClumpHelpers::getShapeNodeDagPath(aTransform, path));
    EXPECT_TRUE(path.node() == aTransform);
    ASSERT_TRUE(YmMavoClumpHelpers::getShapeNodeDagPath(aShape, path));
    EXPECT_TRUE(path.node() == aShape);
    EXPECT_FALSE(YmMavoClumpHelpers::getShapeNodeDagPath(MObject::kNullObj, path));

    // A curve's parameters: those its set node keeps for the curve's set, found through the clump tool node.
    std::shared_ptr<YMavoClumpAttrData> value;
    YmMavoClumpHelpers::getAssociatedClumpAttribute(a, value);
    EXPECT_EQ(value, nullptr) << "a curve that feeds nothing";
    MDGModifier wires;
    ASSERT_TRUE(wires.connect(plug(aShape, "worldSpace").elementByLogicalIndex(0),
                              plug(toolNode, "inputClumpCurve").elementByLogicalIndex(0)));
    ASSERT_TRUE(wires.connect(plug(cShape, "worldSpace").elementByLogicalIndex(0),
                              plug(toolNode, "inputClumpCurve").elementByLogicalIndex(1)));
    ASSERT_TRUE(wires.doIt());
    YmMavoClumpHelpers::getAssociatedClumpAttribute(a, value);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->twist, 10.0);
    YmMavoClumpHelpers::getAssociatedClumpAttribute(c, value);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->twist, 20.0);
    // Without the set node behind the clump tool node nothing is found.
    MDGModifier cut;
    ASSERT_TRUE(cut.disconnect(plug(setNode, "clumpAttributeChanged"), plug(toolNode, "attrChanged")));
    ASSERT_TRUE(cut.doIt());
    const std::shared_ptr<YMavoClumpAttrData> before = value;
    YmMavoClumpHelpers::getAssociatedClumpAttribute(a, value);
    EXPECT_EQ(value, before);
}

}  // namespace
