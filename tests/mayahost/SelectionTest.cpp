// Selection lists: names, paths, components and plugs, merging, the strings the host gives back, the
// iterator's filter, and the active selection with its change message.
#include <gtest/gtest.h>
#include <maya/MEventMessage.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MGlobal.h>
#include <maya/MHWGeometryUtilities.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MItSelectionList.h>
#include <maya/MModelMessage.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <mayasim/Session.h>

#include <fnmatch.h>

#include <set>
#include <string>
#include <vector>

#include "DagFixtures.h"

using namespace mayahosttest;

namespace {

std::vector<std::string> strings(const MSelectionList& list) {
    MStringArray s;
    list.getSelectionStrings(s);
    std::vector<std::string> out;
    for (const MString& m : s) out.push_back(m.asChar());
    return out;
}

class SelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        cube = makeCube();
        MFnDependencyNode(cube).setName("pCube1");
        shape = pathOf(cube);
        ASSERT_TRUE(shape.extendToShape());
        MFnDependencyNode(shape.node()).setName("pCubeShape1");
    }
    mayasim::Session session;
    MObject cube;
    MDagPath shape;
};

// The names of the nodes a pattern selects; none when the list refuses it.
std::set<std::string> selectedNames(const std::string& pattern) {
    MSelectionList list;
    std::set<std::string> names;
    if (!list.add(pattern.c_str())) return names;
    for (unsigned i = 0; i < list.length(); ++i) {
        MObject node;
        if (list.getDependNode(i, node)) names.insert(MFnDependencyNode(node).name().asChar());
    }
    return names;
}

void countChanges(void* data) {
    ++*static_cast<int*>(data);
}

}  // namespace

TEST_F(SelectionTest, NamesFindNodesPathsComponentsAndPlugs) {
    MSelectionList list;
    ASSERT_TRUE(list.add("pCube1"));
    ASSERT_TRUE(list.add(":initialShadingGroup")) << "the root namespace prefix is ignored";
    ASSERT_TRUE(list.add("pCube1.vtx[0:2]"));
    ASSERT_TRUE(list.add("pCubeShape1.f[5]"));
    ASSERT_TRUE(list.add("time1.outTime"));
    ASSERT_TRUE(list.add("|pCube1|pCubeShape1"));
    EXPECT_EQ(list.length(), 6u);
    EXPECT_EQ(strings(list), (std::vector<std::string>{"pCube1", "initialShadingGroup", "pCube1.vtx[0:2]",
                                                       "pCube1.f[5]", "time1.outTime", "pCubeShape1"}));
    MDagPath path;
    MObject comp;
    ASSERT_TRUE(list.getDagPath(2, path, comp));
    EXPECT_TRUE(path.node() == shape.node()) << "components belong to the shape";
    EXPECT_EQ(MFnSingleIndexedComponent(comp).elementCount(), 3);
    EXPECT_FALSE(list.getDagPath(1, path)) << "a set is not a DAG item";
    MObject node;
    ASSERT_TRUE(list.getDependNode(1, node));
    EXPECT_TRUE(node.hasFn(MFn::kSet));
    MPlug plug;
    ASSERT_TRUE(list.getPlug(4, plug));
    EXPECT_EQ(plug.name(), MString("time1.outTime"));
    // Misses and ambiguous names are refused; wildcards take every match.
    MSelectionList other;
    EXPECT_EQ(other.add("noSuchNode"), MStatus::kInvalidParameter);
    EXPECT_FALSE(other.add("pCube1.vtx[9:2]"));
    EXPECT_FALSE(other.add("pCube1.noSuchAttr"));
    ASSERT_TRUE(other.add("*Shape"));
    EXPECT_EQ(strings(other),
              (std::vector<std::string>{"perspShape", "topShape", "frontShape", "sideShape"}));
    MObject g1 = MFnDagNode().create("transform", "g1");
    MObject g2 = MFnDagNode().create("transform", "g2");
    MFnDagNode().create("transform", "twin", g1);
    MObject second = MFnDagNode().create("transform", "x", g2);
    MFnDependencyNode(second).setName("twin");
    EXPECT_EQ(other.add("twin"), MStatus::kInvalidParameter) << "two paths end in twin";
    ASSERT_TRUE(other.add("g2|twin"));
}

TEST_F(SelectionTest, WildcardsSelectWhatTheCLibraryMatches) {
    const std::string many(40, 'a');
    for (const char* name : {"abab", "aab", "ba", "hair_1", "hairShape12", "a"})
        MFnDagNode().create("transform", name);
    MFnDagNode().create("transform", many.c_str());
    std::vector<std::string> all;
    for (MItDependencyNodes it; !it.isDone(); it.next()) all.push_back(MFnDependencyNode(it.thisNode()).name().asChar());
    // Star and question mark only: fnmatch(3) reads them the same way.
    for (const char* pattern : {"a*", "*b", "a?b", "*a*b*", "??", "*", "h*_?", "hair*Shape*2", "a*a*a*b", "**b",
                                "*Shape", "p*sp*", "?*?*?", "ab*ab", "x*"}) {
        std::set<std::string> expected;
        for (const std::string& n : all)
            if (fnmatch(pattern, n.c_str(), 0) == 0) expected.insert(n);
        EXPECT_EQ(selectedNames(pattern), expected) << pattern;
    }
    // Many stars against a long name that fits all but the last letter: a matcher that returns to
    // every star in turn takes time exponential in their number here.
    std::string stars, starsThenB;
    for (int i = 0; i < 20; ++i) stars += "*a";
    starsThenB = stars + "*b";
    EXPECT_EQ(selectedNames(starsThenB), std::set<std::string>{});
    EXPECT_EQ(selectedNames(stars), std::set<std::string>{many});
}

TEST_F(SelectionTest, RepeatedItemsMergeButTransformAndShapeStayApart) {
    MSelectionList list;
    ASSERT_TRUE(list.add(cube));
    ASSERT_TRUE(list.add(pathOf(cube)));
    EXPECT_EQ(list.length(), 1u);
    ASSERT_TRUE(list.add(shape));
    EXPECT_EQ(list.length(), 2u);
    EXPECT_TRUE(list.hasItem(cube));
    EXPECT_TRUE(list.hasItem(shape));
    // Components: merging joins elements, otherwise a different set is a new item.
    MFnSingleIndexedComponent fn;
    MObject a = fn.create(MFn::kMeshVertComponent);
    fn.addElement(1);
    fn.addElement(2);
    MFnSingleIndexedComponent fnb;
    MObject b = fnb.create(MFn::kMeshVertComponent);
    fnb.addElement(4);
    ASSERT_TRUE(list.add(shape, a));
    ASSERT_TRUE(list.add(shape, b, true));
    EXPECT_EQ(list.length(), 3u);
    MStringArray last;
    list.getSelectionStrings(2, last);
    ASSERT_EQ(last.length(), 2u);
    EXPECT_EQ(last[1], MString("pCube1.vtx[4]"));
    EXPECT_TRUE(list.hasItem(shape, b));
    MFnSingleIndexedComponent fnc;
    MObject c = fnc.create(MFn::kMeshVertComponent);
    fnc.addElement(2);
    fnc.addElement(7);
    EXPECT_FALSE(list.hasItem(shape, c));
    EXPECT_TRUE(list.hasItemPartly(shape, c));
    // Merge strategies.
    MSelectionList other;
    other.add(cube);
    other.add("time1");
    list.merge(other, MSelectionList::kXORWithList);
    EXPECT_FALSE(list.hasItem(cube));
    EXPECT_TRUE(list.hasItem(mayasim::findNode("time1")));
    list.merge(other, MSelectionList::kRemoveFromList);
    EXPECT_FALSE(list.hasItem(mayasim::findNode("time1")));
}

TEST_F(SelectionTest, IteratorFiltersByKind) {
    MSelectionList list;
    list.add("pCube1");
    list.add("time1");
    list.add("pCubeShape1");
    list.add("pCube1.vtx[3]");
    std::vector<std::string> meshes;
    for (MItSelectionList it(list, MFn::kMesh); !it.isDone(); it.next()) {
        MStringArray s;
        it.getStrings(s);
        meshes.push_back(s[0].asChar());
    }
    EXPECT_EQ(meshes, (std::vector<std::string>{"pCubeShape1", "pCube1.vtx[3]"}));
    MItSelectionList all(list);
    EXPECT_EQ(all.itemType(), MItSelectionList::kDagSelectionItem);
    all.next();
    EXPECT_EQ(all.itemType(), MItSelectionList::kDNselectionItem);
    all.next();
    all.next();
    EXPECT_TRUE(all.hasComponents());
    MItSelectionList verts(list, MFn::kMeshVertComponent);
    ASSERT_FALSE(verts.isDone());
    EXPECT_TRUE(verts.hasComponents());
}

TEST_F(SelectionTest, ActiveListChangesAreAnnouncedAndDropDeletedObjects) {
    int changes = 0;
    MCallbackId id = MModelMessage::addCallback(MModelMessage::kActiveListModified, countChanges, &changes);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(MGlobal::selectByName("pCube1", MGlobal::kReplaceList));
    ASSERT_TRUE(MGlobal::selectByName("time1"));
    EXPECT_EQ(MGlobal::selectByName("nothingHere"), MStatus::kInvalidParameter);
    EXPECT_EQ(changes, 2);
    MSelectionList active;
    MGlobal::getActiveSelectionList(active);
    EXPECT_EQ(strings(active), (std::vector<std::string>{"pCube1", "time1"}));
    EXPECT_TRUE(MGlobal::isSelected(cube));
    EXPECT_EQ(MHWRender::MGeometryUtilities::displayStatus(pathOf(cube)), MHWRender::kActive);
    MObject other = MFnDagNode().create("transform", "lead");
    MGlobal::select(other);
    EXPECT_EQ(MHWRender::MGeometryUtilities::displayStatus(pathOf(other)), MHWRender::kLead) << "the last selected object leads";
    EXPECT_EQ(MHWRender::MGeometryUtilities::displayStatus(shape), MHWRender::kActive) << "a shape under a selected transform";
    // Deleted objects leave the active list.
    MGlobal::deleteNode(cube);
    MGlobal::getActiveSelectionList(active);
    EXPECT_EQ(strings(active), (std::vector<std::string>{"time1", "lead"}));
    // Restoring a saved list; clearing.
    MSelectionList saved;
    MGlobal::getSelectionListByName("time1", saved);
    MGlobal::setActiveSelectionList(saved);
    MGlobal::getActiveSelectionList(active);
    EXPECT_EQ(strings(active), (std::vector<std::string>{"time1"}));
    MGlobal::clearSelectionList();
    MGlobal::getActiveSelectionList(active);
    EXPECT_TRUE(active.isEmpty());
    EXPECT_EQ(changes, 6);
    MMessage::removeCallback(id);
}

TEST_F(SelectionTest, RemovedFromTheModelComesBackWithAddToModel) {
    ASSERT_TRUE(MGlobal::removeFromModel(cube));
    EXPECT_TRUE(mayasim::findNode("pCube1").isNull());
    EXPECT_FALSE(cube.isNull()) << "the node still exists";
    ASSERT_TRUE(MGlobal::addToModel(cube));
    EXPECT_EQ(pathOf(shape.node()).fullPathName(), MString("|pCube1|pCubeShape1"));
}

TEST_F(SelectionTest, SelectionChangedEventFollowsTheActiveList) {
    MStringArray names;
    MEventMessage::getEventNames(names);
    ASSERT_EQ(names.length(), 1u);
    EXPECT_STREQ(names[0].asChar(), "SelectionChanged");

    MStatus status;
    EXPECT_EQ(MEventMessage::addEventCallback("NoSuchEvent", countChanges, nullptr, &status), 0u);
    EXPECT_EQ(status, MStatus::kInvalidParameter);

    int events = 0, models = 0;
    const MCallbackId eventId =
        MEventMessage::addEventCallback("SelectionChanged", countChanges, &events, &status);
    ASSERT_NE(eventId, 0u);
    EXPECT_EQ(status, MStatus::kSuccess);
    const MCallbackId modelId =
        MModelMessage::addCallback(MModelMessage::kActiveListModified, countChanges, &models);
    ASSERT_TRUE(MGlobal::selectByName("pCube1", MGlobal::kReplaceList));
    EXPECT_EQ(MGlobal::selectByName("nothingHere"), MStatus::kInvalidParameter);
    MGlobal::clearSelectionList();
    EXPECT_EQ(events, 2) << "one event per change of the active list, none for a failed select";
    EXPECT_EQ(events, models);

    MMessage::removeCallback(eventId);
    ASSERT_TRUE(MGlobal::selectByName("time1"));
    EXPECT_EQ(events, 2) << "a removed callback hears nothing";
    EXPECT_EQ(models, 3);
    MMessage::removeCallback(modelId);
}
