// The clump tool through the host's event path and undo queue: its options and their preference
// variables, the brush sized by modifier drags, the tool command's argument check, and each action (a
// create press, a manipulate add and delete, a paint stroke) one undo step that undo takes back bit for
// bit and redo gives again, saved with the scene.
#include "StrokeSupport.h"

#include <maya/MCommandResult.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlugArray.h>
#include <maya/MFnPluginData.h>
#include <maya/MRampAttribute.h>
#include <mayasim/Interface.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FurNodeStandInData.h"
#include "YMavoStrandAttributes.h"
#include "YmMavoClumpAttribute.h"
#include "YmMavoClumpCurveSet.h"
#include "YmMavoClumpDataManager.h"
#include "YmMavoClumpToolCommand.h"
#include "YmMavoClumpToolContext.h"
#include "YmMavoClumpToolNode.h"
#include "YmMavoHelpers.h"

namespace tooltest {
namespace {

// The groom as the clump tool changes it: positions, colour bytes and the "ClumpID" values.
struct GroomPicture {
    std::vector<Yvec3<float>> positions;
    std::vector<unsigned char> colours;
    bool hasClumpIds = false;
    std::vector<int> clumpIds;
    bool operator==(const GroomPicture& o) const {
        return bitEqual(positions, o.positions) && colours == o.colours && hasClumpIds == o.hasClumpIds &&
               clumpIds == o.clumpIds;
    }
};

const char kPullTowardsCurves[] =
    "setAttr ymMavoClumpCurveSetShape1.splineWeights[0].splineWeights_FloatValue 1; "
    "setAttr ymMavoClumpCurveSetShape1.clumpWeights1[0].clumpWeights1_FloatValue 1; "
    "setAttr ymMavoClumpCurveSetShape1.clumpWeights1[1].clumpWeights1_Position 1; "
    "setAttr ymMavoClumpCurveSetShape1.clumpWeights1[1].clumpWeights1_FloatValue 0; "
    "setAttr ymMavoClumpCurveSetShape1.clumpWeights1[1].clumpWeights1_Interp 1";

class ClumpToolTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_TRUE(mayasim::executeMel("ymMavoClumpToolContext clump1; setToolTo clump1"));
        ASSERT_TRUE(mayasim::movePointer({1, 1}));  // the tool sets up at its first event
        edit("-majorRadius 0.3 -minorRadius 0.3 -clumpEffectRadius 0.3");
    }
    void edit(const std::string& flags) {
        ASSERT_TRUE(mayasim::executeMel("ymMavoClumpToolContext -e " + flags + " clump1"));
    }
    double queryDouble(const char* flag) {
        MCommandResult result;
        EXPECT_TRUE(mayasim::executeMel(std::string("ymMavoClumpToolContext -q ") + flag + " clump1", result));
        double value = -1;
        result.getResult(value);
        return value;
    }
    int queryInt(const char* flag) {
        MCommandResult result;
        EXPECT_TRUE(mayasim::executeMel(std::string("ymMavoClumpToolContext -q ") + flag + " clump1", result));
        int value = -1;
        result.getResult(value);
        return value;
    }
    std::vector<MObject> nodesOfType(const MString& type) {
        std::vector<MObject> out;
        for (MItDependencyNodes it; !it.isDone(); it.next())
            if (MFnDependencyNode(it.thisNode()).typeName() == type) out.push_back(it.thisNode());
        return out;
    }
    // Every node of the scene by name and type, with its connections: what undo must put back.
    std::vector<std::string> sceneNodes() {
        std::vector<std::string> out;
        for (MItDependencyNodes it; !it.isDone(); it.next()) {
            MFnDependencyNode fn(it.thisNode());
            std::string line = std::string(fn.name().asChar()) + ":" + fn.typeName().asChar();
            MPlugArray plugs;
            fn.getConnections(plugs);
            std::vector<std::string> links;
            for (unsigned i = 0; i < plugs.length(); ++i) {
                MPlugArray sources;
                plugs[i].connectedTo(sources, true, false);
                for (unsigned k = 0; k < sources.length(); ++k)
                    links.push_back(std::string(sources[k].name().asChar()) + ">" + plugs[i].name().asChar());
            }
            std::sort(links.begin(), links.end());
            for (const std::string& l : links) line += " " + l;
            out.push_back(line);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    GroomPicture picture() {
        GroomPicture p;
        p.positions = positions();
        for (const auto& c : groom().vertexBuffer().colours) p.colours.insert(p.colours.end(), {c.r, c.g, c.b});
        const auto* ids = groom().attributes().findAttributeAs<int>("ClumpID");
        p.hasClumpIds = ids != nullptr;
        if (ids) p.clumpIds.assign(ids->values().begin(), ids->values().end());
        return p;
    }
    YmMavoClumpToolNode* clumpTool() {
        const std::vector<MObject> nodes = nodesOfType(YmMavoClumpToolNode::typeName);
        if (nodes.size() != 1) return nullptr;
        return dynamic_cast<YmMavoClumpToolNode*>(MFnDependencyNode(nodes[0]).userNode());
    }
    void selectFur() {
        MSelectionList selection;
        selection.add(MFnDagNode(m_node).parent(0));
        ASSERT_TRUE(MGlobal::setActiveSelectionList(selection));
    }
    MObject setTransform() {
        const std::vector<MObject> sets = nodesOfType(YmMavoClumpCurveSet::typeName);
        return sets.size() == 1 ? MFnDagNode(sets[0]).parent(0) : MObject::kNullObj;
    }
    void selectSet() {
        const MObject transform = setTransform();
        ASSERT_FALSE(transform.isNull());
        MSelectionList selection;
        selection.add(transform);
        ASSERT_TRUE(MGlobal::setActiveSelectionList(selection));
    }
    // A press on the fur and Enter: the create and manipulate actions.
    void pressAndEnter(short x, short y) {
        ASSERT_TRUE(mayasim::stroke({{x, y}, {x, y}}));
        ASSERT_TRUE(mayasim::completeAction());
    }
    // The fur node evaluated after an action. The clump tool node brings its strand colours in line with
    // its colour attributes at the evaluation after the one that first bound it; that evaluation is made
    // here, so that each state compared is one that later evaluations keep.
    void settle() {
        pull();
        for (const MObject& node : nodesOfType(YmMavoClumpToolNode::typeName)) {
            MPlug colour = MFnDependencyNode(node).findPlug("color", true);
            ASSERT_TRUE(colour.setValue(colour.asShort()));
        }
        pull();
    }
    // A new set's weights and spline weights are 1 along the strands: its clumps keep each member's
    // offset from the curve. With the first weight profile falling from 1 at the root to 0 at the tip,
    // clumps pull their strands onto their curves towards the tips. The fur node is evaluated after the edit (one undo step of its own).
    void pullTowardsCurves() {
        ASSERT_TRUE(mayasim::executeMel(kPullTowardsCurves));
        settle();
    }
    // A clump made with a press at the pixel: the fur node evaluated after it.
    void createClumpAt(short x, short y) {
        selectFur();
        edit("-createMode 0");
        pressAndEnter(x, y);
        settle();
    }
    std::size_t membersOfClump(std::uint64_t id) {
        YmMavoClumpToolNode* t = clumpTool();
        if (!t || !t->dataManager) return 0;
        auto it = t->dataManager->clumpMap.find(id);
        return it == t->dataManager->clumpMap.end() ? 0 : it->second->members.size();
    }
    std::vector<MObject> clumpCurves() {
        std::vector<MObject> out;
        for (const MObject& c : nodesOfType("nurbsCurve")) {
            MPlugArray dst;
            MFnDependencyNode(c).findPlug("worldSpace", true).elementByLogicalIndex(0).connectedTo(dst, false, true);
            if (dst.length() && MFnDependencyNode(dst[0].node()).typeName() == YmMavoClumpToolNode::typeName)
                out.push_back(c);
        }
        return out;
    }
};

// Every option has its flag, default and preference variable; -reset brings the defaults back and saves them.
TEST_F(ClumpToolTest, OptionsHaveTheirFlagsDefaultsAndPreferencesAndResetBringsTheDefaultsBack) {
    edit("-createMode 2 -manipulateMode 1 -paintMode 1 -addMode 2 -majorRadius 3 -minorRadius 2 -radiusDirection 0.5 "
         "-clumpEffectRadius 4 -returnToOriginal false");
    EXPECT_EQ(queryInt("-createMode"), 2);
    EXPECT_EQ(queryInt("-manipulateMode"), 1);
    EXPECT_EQ(queryInt("-paintMode"), 1);
    EXPECT_EQ(queryInt("-addMode"), 2);
    EXPECT_EQ(queryDouble("-majorRadius"), 3.0);
    EXPECT_EQ(queryDouble("-minorRadius"), 2.0);
    EXPECT_EQ(queryDouble("-radiusDirection"), 0.5);
    EXPECT_EQ(queryDouble("-clumpEffectRadius"), 4.0);
    EXPECT_EQ(queryInt("-returnToOriginal"), 0);
    double saved = 0;
    ASSERT_TRUE(MGlobal::executeCommand("optionVar -q YmMavoClumpToolContextmajorRadiusOptionVar", saved));
    EXPECT_EQ(saved, 3.0);
    // The short flags name the same options.
    edit("-c 1 -ar 2.5 -ro true");
    EXPECT_EQ(queryInt("-createMode"), 1);
    EXPECT_EQ(queryDouble("-majorRadius"), 2.5);
    edit("-reset");
    EXPECT_EQ(queryInt("-createMode"), 0);
    EXPECT_EQ(queryInt("-manipulateMode"), 0);
    EXPECT_EQ(queryInt("-paintMode"), 0);
    EXPECT_EQ(queryInt("-addMode"), 0);
    EXPECT_EQ(queryDouble("-majorRadius"), 1.0);
    EXPECT_EQ(queryDouble("-minorRadius"), 1.0);
    EXPECT_EQ(queryDouble("-radiusDirection"), 0.0);
    EXPECT_EQ(queryDouble("-clumpEffectRadius"), 1.0);
    EXPECT_EQ(queryInt("-returnToOriginal"), 1);
    for (const char* var : {"createMode", "manipulateMode", "paintMode", "addMode", "radiusDirection"}) {
        double value = -1;
        ASSERT_TRUE(MGlobal::executeCommand(MString("optionVar -q YmMavoClumpToolContext") + var + "OptionVar", value));
        EXPECT_EQ(value, 0.0) << var;
    }
    for (const char* var : {"majorRadius", "minorRadius", "clumpEffectRadius", "returnToOriginal"}) {
        double value = -1;
        ASSERT_TRUE(MGlobal::executeCommand(MString("optionVar -q YmMavoClumpToolContext") + var + "OptionVar", value));
        EXPECT_EQ(value, 1.0) << var;
    }
}

// The tool command wants exactly six arguments: five are refused with the count in the message and
// change nothing.
TEST_F(ClumpToolTest, FiveArgumentsAreRefusedWithTheCountAndChangeNothing) {
    selectFur();
    const std::vector<std::string> nodes = sceneNodes();
    const GroomPicture before = picture();
    const std::size_t steps = mayasim::undoQueueLength();
    expectError("YmMavoClumpToolCommand::redoIt() wrong number of args. got 5, wanted 6");
    EXPECT_FALSE(mayasim::executeMel("ymMavoClumpToolCommand 100 100 0 0 0"));
    EXPECT_EQ(mayasim::undoQueueLength(), steps);
    EXPECT_EQ(sceneNodes(), nodes);
    EXPECT_TRUE(picture() == before);
    // Six arguments, with the current context's options, and tool mode 3: success and no change.
    EXPECT_TRUE(mayasim::executeMel("ymMavoClumpToolCommand 100 100 3 0 0 0"));
    EXPECT_EQ(sceneNodes(), nodes);
    // Manipulate or paint with only a fur node selected: no clump tool node, failure.
    EXPECT_FALSE(mayasim::executeMel("ymMavoClumpToolCommand 100 100 1 0 0 0"));
    EXPECT_FALSE(mayasim::executeMel("ymMavoClumpToolCommand 100 100 2 0 0 0"));
    EXPECT_EQ(sceneNodes(), nodes);
}

// Ctrl, Shift or both with the left button size and turn the ellipse by 0.05 per pixel (right grows, up
// shrinks); in paint mode both radii move together and no command runs.
TEST_F(ClumpToolTest, ModifierDragsSizeAndTurnTheBrushAndRunNoCommand) {
    edit("-reset");
    selectFur();
    const std::size_t steps = mayasim::undoQueueLength();
    const int ctrl = MEvent::controlKey, shift = MEvent::shiftKey;
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {120, 100, MEvent::kLeftMouse, ctrl}, {120, 100}}));
    EXPECT_DOUBLE_EQ(queryDouble("-majorRadius"), 2.0);
    EXPECT_DOUBLE_EQ(queryDouble("-minorRadius"), 1.0);
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {100, 120, MEvent::kLeftMouse, ctrl}, {100, 120}}));
    EXPECT_DOUBLE_EQ(queryDouble("-majorRadius"), 1.0);
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {110, 100, MEvent::kLeftMouse, shift}, {110, 100}}));
    EXPECT_DOUBLE_EQ(queryDouble("-minorRadius"), 1.5);
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {104, 100, MEvent::kLeftMouse, ctrl | shift}, {104, 100}}));
    EXPECT_NEAR(queryDouble("-radiusDirection"), 0.2, 1e-6);
    EXPECT_DOUBLE_EQ(queryDouble("-majorRadius"), 1.0);
    // Never below 0.
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {20, 100, MEvent::kLeftMouse, ctrl}, {20, 100}}));
    EXPECT_EQ(queryDouble("-majorRadius"), 0.0);
    // The middle button adjusts nothing.
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {140, 100, MEvent::kMiddleMouse, shift}, {140, 100}}));
    EXPECT_DOUBLE_EQ(queryDouble("-minorRadius"), 1.5);
    // Paint mode: the brush stays a circle, from the major radius.
    edit("-createMode 2 -majorRadius 1 -minorRadius 0.5");
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {110, 100, MEvent::kLeftMouse, shift}, {110, 100}}));
    EXPECT_DOUBLE_EQ(queryDouble("-majorRadius"), 1.5);
    EXPECT_DOUBLE_EQ(queryDouble("-minorRadius"), 1.5);
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {120, 100, MEvent::kLeftMouse, ctrl}, {120, 100}}));
    EXPECT_DOUBLE_EQ(queryDouble("-majorRadius"), 2.5);
    EXPECT_DOUBLE_EQ(queryDouble("-minorRadius"), 2.5);
    EXPECT_EQ(mayasim::undoQueueLength(), steps) << "no adjustment runs a command";
    double saved = 0;
    ASSERT_TRUE(MGlobal::executeCommand("optionVar -q YmMavoClumpToolContextminorRadiusOptionVar", saved));
    EXPECT_DOUBLE_EQ(saved, 2.5);
}

// Enter before any press on the fur only warns; a press with nothing suitable selected fails.
TEST_F(ClumpToolTest, EnterWithoutAFurWarnsAndAPressWithoutAFurFails) {
    MGlobal::clearSelectionList();
    mayasim::clearMessages();
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::completeAction());
    EXPECT_EQ(mayasim::undoQueueLength(), steps);
    expectError("YmMavoClumpContext doPress- no fur object found");
    EXPECT_FALSE(mayasim::press({100, 100}));
    mayasim::release({100, 100});
    EXPECT_EQ(mayasim::undoQueueLength(), steps);
    EXPECT_TRUE(nodesOfType(YmMavoClumpToolNode::typeName).empty());
}

// The selection drives the settings panel's mode groups when they exist, and leaves the modes alone
// when the panel is closed.
TEST_F(ClumpToolTest, TheSelectionSwitchesTheModesThroughThePanelsGroups) {
    createClumpAt(100, 100);
    YmMavoClumpToolContext* context = YmMavoClumpToolContext::activeContext;
    ASSERT_NE(context, nullptr);
    context->createMode = 2;
    selectFur();
    EXPECT_EQ(context->createMode, 2) << "no panel, no change";
    mayasim::makeControl("radioButtonGrp", "ymMavoClumpToolModeButton");
    mayasim::makeControl("radioButtonGrp", "ymMavoClumpToolManipulateModeButton");
    selectFur();
    EXPECT_EQ(context->createMode, 0);
    EXPECT_EQ(mayasim::controlValues("ymMavoClumpToolManipulateModeButton")["-en"], "false");
    MSelectionList curve;
    curve.add(MFnDagNode(clumpCurves().at(0)).parent(0));
    ASSERT_TRUE(MGlobal::setActiveSelectionList(curve));
    EXPECT_EQ(context->createMode, 1);
    context->manipulateMode = 2;
    selectSet();
    EXPECT_EQ(context->createMode, 1);
    EXPECT_EQ(context->manipulateMode, 0);
    EXPECT_EQ(mayasim::controlValues("ymMavoClumpToolManipulateModeButton")["-en"], "true");
}

// A create press with Enter makes the clump network with the strands about the press as one undo step;
// undo takes every node, connection and the groom back bit for bit; redo brings the same result.
TEST_F(ClumpToolTest, ACreatePressIsOneUndoStepThatUndoesAndRedoesBitForBit) {
    selectFur();
    edit("-createMode 0");
    pull();
    const std::vector<std::string> nodes = sceneNodes();
    const GroomPicture before = picture();
    const std::size_t steps = mayasim::undoQueueLength();
    // A press that misses the mesh makes nothing.
    pressAndEnter(5, 195);
    EXPECT_TRUE(nodesOfType(YmMavoClumpToolNode::typeName).empty());
    const std::size_t afterMiss = mayasim::undoQueueLength();
    pressAndEnter(100, 100);
    EXPECT_EQ(mayasim::undoQueueLength(), afterMiss + 1);
    ASSERT_NE(clumpTool(), nullptr);
    // The new set's transform is selected.
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    ASSERT_EQ(selection.length(), 1u);
    MObject selected;
    selection.getDependNode(0, selected);
    EXPECT_TRUE(selected == setTransform());
    settle();
    const std::vector<std::string> madeNodes = sceneNodes();
    const GroomPicture made = picture();
    EXPECT_FALSE(made == before);
    EXPECT_FALSE(bitEqual(made.positions, before.positions)) << "a new set's weights clump its strands at once";
    EXPECT_GT(membersOfClump(0), 0u);
    EXPECT_LT(membersOfClump(0), groom().numStrands());

    ASSERT_TRUE(mayasim::undo());
    pull();
    EXPECT_EQ(sceneNodes(), nodes);
    EXPECT_TRUE(picture() == before);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(picture() == made) << "right after redo";
    pull();
    EXPECT_EQ(sceneNodes(), madeNodes);
    EXPECT_TRUE(picture() == made);
    // Later evaluations keep it.
    m_fur->fur(true);
    EXPECT_TRUE(picture() == made);
    // The redone clump still follows its set's weights.
    pullTowardsCurves();
    EXPECT_FALSE(bitEqual(picture().positions, made.positions)) << "the weights pull the clump's strands";
    (void)steps;
}

// A create press makes its set through the clump command: the set's four weight ramps start with one key
// of 1 at the root (spline), on the node and in the parameters the set keeps for its id, so that its clumps
// keep their members' offsets from the curve.
TEST_F(ClumpToolTest, ANewSetsWeightRampsStartAtOneOnTheNodeAndInItsStoredParameters) {
    createClumpAt(100, 100);
    const std::vector<MObject> sets = nodesOfType(YmMavoClumpCurveSet::typeName);
    ASSERT_EQ(sets.size(), 1u);
    const MObject set = sets[0];
    const int active = MFnDependencyNode(set).findPlug("activeIds", true).asInt();
    EXPECT_EQ(active, 0);
    const MObject stored =
        MFnDependencyNode(set).findPlug("clumpAttributes", true).elementByLogicalIndex(unsigned(active)).asMObject();
    MStatus status;
    MFnPluginData fn(stored, &status);
    ASSERT_TRUE(status);
    const auto* value = dynamic_cast<YmMavoClumpAttribute*>(fn.data());
    ASSERT_NE(value, nullptr);
    ASSERT_NE(value->data(), nullptr);
    const YMavoClumpAttrData::Ramp one = {{0.0f, {1.0f, YsplineAttr::Spline}}};
    struct Row {
        const char* name;
        const MObject* attribute;
        YMavoClumpAttrData::Ramp YMavoClumpAttrData::*field;
    };
    const Row rows[] = {
        {"clumpWeights1", &YmMavoClumpCurveSet::ia_clumpWeight, &YMavoClumpAttrData::clumpWeights1},
        {"clumpWeights2", &YmMavoClumpCurveSet::ia_clumpWeight2, &YMavoClumpAttrData::clumpWeights2},
        {"splineWeights", &YmMavoClumpCurveSet::ia_splineWeight, &YMavoClumpAttrData::splineWeights},
        {"EccentricityOpacity", &YmMavoClumpCurveSet::ia_opacity, &YMavoClumpAttrData::EccentricityOpacity},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MRampAttribute ramp(set, *row.attribute, &status);
        ASSERT_TRUE(status);
        MIntArray indexes, interps;
        MFloatArray positions, values;
        ramp.getEntries(indexes, positions, values, interps, &status);
        ASSERT_TRUE(status);
        ASSERT_EQ(positions.length(), 1u);
        EXPECT_EQ(positions[0], 0.0f);
        EXPECT_EQ(values[0], 1.0f);
        EXPECT_EQ(interps[0], int(MRampAttribute::kSpline));
        EXPECT_EQ((*value->data()).*row.field, one);
    }
}

// In manipulate mode a press and Enter adds a clump curve to the active set at the strand under the
// press, and a delete with curves selected takes them and their clumps away; each is one undo step put
// back bit for bit, and redo gives it again. A delete with a refused curve names it.
TEST_F(ClumpToolTest, AManipulateAddAndDeleteAreEachOneUndoStep) {
    createClumpAt(60, 60);
    pullTowardsCurves();
    ASSERT_EQ(clumpCurves().size(), 1u);
    selectSet();
    edit("-createMode 1 -manipulateMode 0");
    const std::vector<std::string> nodes = sceneNodes();
    const GroomPicture before = picture();
    const std::size_t steps = mayasim::undoQueueLength();
    pressAndEnter(140, 140);
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    pull();
    ASSERT_EQ(clumpCurves().size(), 2u);
    EXPECT_GT(membersOfClump(1), 0u);
    const std::vector<std::string> added = sceneNodes();
    const GroomPicture addedGroom = picture();
    EXPECT_FALSE(addedGroom == before);
    EXPECT_FALSE(bitEqual(addedGroom.positions, before.positions)) << "the new clump pulled its strands";
    ASSERT_TRUE(mayasim::undo());
    pull();
    EXPECT_EQ(sceneNodes(), nodes);
    EXPECT_TRUE(picture() == before);
    ASSERT_TRUE(mayasim::redo());
    pull();
    EXPECT_EQ(sceneNodes(), added);
    EXPECT_TRUE(picture() == addedGroom);

    // Delete the second clump: its curve is selected, with a curve that is no clump curve.
    const MObject second = clumpCurves().at(1);
    MObject stray, strayShape;
    ASSERT_TRUE(YmMavoHelpers::createNurbsCurveFromStrand(*groom().strand(0), "stray", stray, strayShape, 3, 0));
    const std::string strayName = MFnDependencyNode(strayShape).name().asChar();
    MSelectionList selection;
    selection.add(MFnDagNode(second).parent(0));
    selection.add(stray);
    ASSERT_TRUE(MGlobal::setActiveSelectionList(selection));
    edit("-manipulateMode 2");
    const std::vector<std::string> beforeDelete = sceneNodes();
    const GroomPicture groomBeforeDelete = picture();
    const std::size_t deleteSteps = mayasim::undoQueueLength();
    testing::internal::CaptureStdout();
    pressAndEnter(140, 140);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(" selected curve: " + strayName + " is not a valid clump curve! "), std::string::npos) << out;
    EXPECT_EQ(mayasim::undoQueueLength(), deleteSteps + 1);
    pull();
    EXPECT_EQ(clumpCurves().size(), 1u);
    EXPECT_EQ(membersOfClump(1), 0u);
    const std::vector<std::string> deleted = sceneNodes();
    const GroomPicture groomDeleted = picture();
    EXPECT_FALSE(bitEqual(groomDeleted.positions, groomBeforeDelete.positions)) << "the freed strands went back";
    ASSERT_TRUE(mayasim::undo());
    pull();
    EXPECT_EQ(sceneNodes(), beforeDelete);
    EXPECT_TRUE(picture() == groomBeforeDelete);
    EXPECT_EQ(clumpCurves().size(), 2u);
    ASSERT_TRUE(mayasim::redo());
    pull();
    EXPECT_EQ(sceneNodes(), deleted);
    EXPECT_TRUE(picture() == groomDeleted);
}

// In manipulate mode an edit press and Enter with a clump curve selected makes the clump's members exactly
// the strands within the brush about the clump's root; the strands it lets go find no other clump within
// the effect radius, leave their clump and, with return to original on, take back the shapes they had
// before they were clumped. One undo step, put back bit for bit, and redo gives it again.
TEST_F(ClumpToolTest, AnEditPressGivesTheClumpTheStrandsWithinTheBrushAboutItsRoot) {
    const std::vector<Yvec3<float>> unclumped = positions();
    createClumpAt(100, 100);
    pullTowardsCurves();
    ASSERT_EQ(clumpCurves().size(), 1u);
    const std::size_t before = membersOfClump(0);
    ASSERT_GT(before, 4u);
    std::set<std::size_t> was;
    for (const auto& m : clumpTool()->dataManager->clumpMap.at(0)->members) was.insert(m->first);
    MSelectionList curve;
    curve.add(MFnDagNode(clumpCurves().at(0)).parent(0));
    ASSERT_TRUE(MGlobal::setActiveSelectionList(curve));
    edit("-createMode 1 -manipulateMode 1 -majorRadius 0.12 -minorRadius 0.12 -clumpEffectRadius 0.01 "
         "-returnToOriginal true");
    const GroomPicture groomBefore = picture();
    const std::size_t steps = mayasim::undoQueueLength();
    pressAndEnter(100, 100);
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    pull();
    YmMavoClumpToolNode* tool = clumpTool();
    ASSERT_NE(tool, nullptr);
    const YMavoSingleClump& clump = *tool->dataManager->clumpMap.at(0);
    const Yvec3<float> root(float(clump.rootPoint.x), float(clump.rootPoint.y), float(clump.rootPoint.z));
    std::set<std::size_t> members;
    for (const auto& m : clump.members) members.insert(m->first);
    EXPECT_GT(members.size(), 0u);
    EXPECT_LT(members.size(), before) << "the smaller brush lets strands go";
    const std::size_t n = groom().numVerticesPerStrand();
    const std::vector<Yvec3<float>> edited = positions();
    std::size_t letGo = 0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        const float d = (groom().strand(s)->vertices()[0] - root).length();
        if (d < 0.12f - 1e-4f) {
            EXPECT_EQ(members.count(s), 1u) << "strand " << s << " at " << d;
        }
        if (d > 0.12f + 1e-4f) {
            EXPECT_EQ(members.count(s), 0u) << "strand " << s << " at " << d;
        }
        if (!was.count(s) || members.count(s)) continue;
        // Let go: unclumped, and back as before the clump.
        ++letGo;
        const auto record = tool->dataManager->strandMap.find(s);
        ASSERT_NE(record, tool->dataManager->strandMap.end());
        EXPECT_EQ(record->second->clumpId, YMavoClumpedStrand::kNone) << "strand " << s;
        EXPECT_EQ(std::memcmp(&edited[s * n], &unclumped[s * n], n * sizeof(Yvec3<float>)), 0) << "strand " << s;
    }
    EXPECT_GT(letGo, 0u);
    const GroomPicture groomEdited = picture();
    EXPECT_FALSE(groomEdited == groomBefore);
    ASSERT_TRUE(mayasim::undo());
    pull();
    EXPECT_TRUE(picture() == groomBefore);
    EXPECT_EQ(membersOfClump(0), before);
    ASSERT_TRUE(mayasim::redo());
    pull();
    EXPECT_TRUE(picture() == groomEdited);
    EXPECT_EQ(membersOfClump(0), members.size());
}

// An elliptic brush turned by -radiusDirection: an edit press gives the clump the strands whose roots lie in
// the ellipse as the tool draws it, its major axis at that angle from the groom's x axis, counter-clockwise
// as the camera looks down the grid's normal; a quarter turn cannot tell the two senses apart, an eighth
// does. The tool draws the ellipse in world units about the world point under the press; on a groom whose
// surface transformation scales its roots' plane (by 0.6 here, its normal by 1.8, as ScaledGroomBrushTest's)
// the members are those inside the drawn ellipse all the same, measured in the world.
class ClumpToolEllipseTest : public ClumpToolTest, public ::testing::WithParamInterface<double> {};

TEST_P(ClumpToolEllipseTest, AnEditPressWithATurnedEllipseGivesTheClumpTheStrandsInsideItAsDrawn) {
    const double scale = GetParam();
    regrowBent(600.0, 1, 0.03f, 0.7f);
    Yhmat3<double> scaled;
    scaled.r_scale(Yvec3<double>(scale, scale, 1.8));
    if (scale != 1.0) groom().surfaceMatrix() = scaled;
    ASSERT_NO_FATAL_FAILURE(frameScaledGroom(scale));
    createClumpAt(100, 100);
    ASSERT_EQ(clumpCurves().size(), 1u);
    MSelectionList curve;
    curve.add(MFnDagNode(clumpCurves().at(0)).parent(0));
    ASSERT_TRUE(MGlobal::setActiveSelectionList(curve));
    const double major = 0.25, minor = 0.06, turn = M_PI / 4.0;
    std::ostringstream flags;
    flags.precision(17);
    flags << "-createMode 1 -manipulateMode 1 -majorRadius " << major << " -minorRadius " << minor
          << " -radiusDirection " << turn << " -clumpEffectRadius 0.01";
    edit(flags.str());
    pressAndEnter(100, 100);
    pull();
    ASSERT_EQ(groom().surfaceMatrix()(0, 0), scale) << "the groom kept its transformation";
    YmMavoClumpToolNode* tool = clumpTool();
    ASSERT_NE(tool, nullptr);
    const YMavoSingleClump& clump = *tool->dataManager->clumpMap.at(0);
    std::set<std::size_t> members;
    for (const auto& m : clump.members) members.insert(m->first);
    // The clump's root is kept in the groom's space; the ellipse about it is measured in the world's.
    const double cx = clump.rootPoint.x * scale, cy = clump.rootPoint.y * scale;
    const double ux = std::cos(turn), uy = std::sin(turn);
    std::size_t inside = 0, outsideNearby = 0, pastGroomUnits = 0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        const Yvec3<float> root = groom().strand(s)->vertices()[0];
        const double dx = double(root.x) * scale - cx, dy = double(root.y) * scale - cy;
        const double along = dx * ux + dy * uy, across = -dx * uy + dy * ux;
        const double f = along * along / (major * major) + across * across / (minor * minor);
        if (f < 0.98) {
            ++inside;
            // Inside the drawn ellipse but outside the same ellipse in groom units.
            pastGroomUnits += f / (scale * scale) > 1.02 ? 1 : 0;
            EXPECT_EQ(members.count(s), 1u) << "strand " << s << " inside the drawn ellipse (" << f << ")";
        } else if (f > 1.02) {
            outsideNearby += std::hypot(dx, dy) < major;
            EXPECT_EQ(members.count(s), 0u) << "strand " << s << " outside the drawn ellipse (" << f << ")";
        }
    }
    EXPECT_GT(inside, 4u);
    EXPECT_GT(outsideNearby, 4u) << "strands within the major radius but off the turned axis";
    if (scale != 1.0) {
        EXPECT_GT(pastGroomUnits, 4u) << "strands the world ellipse holds past the groom-unit one";
    }
}

INSTANTIATE_TEST_SUITE_P(GroomScales, ClumpToolEllipseTest, ::testing::Values(1.0, 0.6),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return info.param == 1.0 ? std::string("Unscaled") : std::string("ScaledGroom");
                         });

// A paint stroke takes strands out of their clumps (paint mode 1) at every drag, as one undo step; undo
// restores the memberships and shapes recorded before it rather than painting the opposite operation, and
// redo gives the stroke's result.
TEST_F(ClumpToolTest, APaintStrokeIsOneUndoStepThatRestoresTheMemberships) {
    edit("-majorRadius 0.3 -minorRadius 0.3");
    createClumpAt(100, 100);
    pullTowardsCurves();
    const std::size_t members = membersOfClump(0);
    ASSERT_GT(members, 3u);
    selectSet();
    edit("-createMode 2 -paintMode 1 -majorRadius 0.15 -minorRadius 0.15 -returnToOriginal true");
    const GroomPicture before = picture();
    const std::vector<std::string> nodes = sceneNodes();
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::stroke({{90, 100}, {95, 100}, {100, 100}, {105, 100}, {110, 100}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1) << "the stroke is one step";
    pull();
    const std::size_t left = membersOfClump(0);
    EXPECT_LT(left, members);
    const GroomPicture painted = picture();
    EXPECT_FALSE(bitEqual(painted.positions, before.positions)) << "the strands taken out got their shapes back";
    // The options change before undo: undo does not paint with them.
    edit("-paintMode 0 -majorRadius 1 -minorRadius 1");
    ASSERT_TRUE(mayasim::undo());
    pull();
    EXPECT_EQ(membersOfClump(0), members);
    EXPECT_TRUE(picture() == before);
    EXPECT_EQ(sceneNodes(), nodes);
    ASSERT_TRUE(mayasim::redo());
    pull();
    EXPECT_EQ(membersOfClump(0), left);
    EXPECT_TRUE(picture() == painted);
}

// -clumpCurveSet_useMap switches the paint map of the selected set: true makes the map of its active set
// on the mesh and sets useMap, false only clears useMap; without a selected set it is refused with the
// message and the option flags still apply; the query answers the set's useMap (false without one).
TEST_F(ClumpToolTest, UseMapSwitchesThePaintMapOfTheSelectedSet) {
    createClumpAt(100, 100);
    selectSet();
    MCommandResult result;
    ASSERT_TRUE(mayasim::executeMel("ymMavoClumpToolContext -q -clumpCurveSet_useMap clump1", result));
    int value = -1;
    result.getResult(value);
    EXPECT_EQ(value, 0);
    edit("-clumpCurveSet_useMap true");
    const MObject setNode = nodesOfType(YmMavoClumpCurveSet::typeName).at(0);
    EXPECT_TRUE(MFnDependencyNode(setNode).findPlug("useMap", true).asBool());
    const MString mapName = MFnDependencyNode(setNode).name() + "_map0";
    MFnDependencyNode mesh(m_meshShape.node());
    ASSERT_TRUE(mesh.hasAttribute(mapName));
    MFnDoubleArrayData map(mesh.findPlug(mapName, true).asMObject());
    EXPECT_EQ(map.length(), MFnMesh(m_meshShape).numVertices());
    ASSERT_TRUE(mayasim::executeMel("ymMavoClumpToolContext -q -um clump1", result));
    result.getResult(value);
    EXPECT_EQ(value, 1);
    edit("-um false");
    EXPECT_FALSE(MFnDependencyNode(setNode).findPlug("useMap", true).asBool());
    EXPECT_TRUE(mesh.hasAttribute(mapName));
    // Without a set selected: the message, and the other flags still apply.
    selectFur();
    expectError("YmMavoClumpToolContextCommand::SetUseMapOnSelectedClumpCurveSet() - No clump curve set node is "
                "selected.");
    edit("-um true -majorRadius 0.7");
    EXPECT_EQ(queryDouble("-majorRadius"), 0.7);
    ASSERT_TRUE(mayasim::executeMel("ymMavoClumpToolContext -q -um clump1", result));
    result.getResult(value);
    EXPECT_EQ(value, 0);
}

// Each action's result is saved with the scene and comes back in a new session: the same memberships
// and the groom bit for bit.
TEST_F(ClumpToolTest, TheClumpedGroomIsSavedWithTheSceneAndComesBackInANewSession) {
    ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
    createClumpAt(60, 60);
    pullTowardsCurves();
    selectSet();
    edit("-createMode 1 -manipulateMode 0");
    pressAndEnter(140, 140);
    pull();
    selectSet();
    edit("-createMode 2 -paintMode 1 -majorRadius 0.15 -minorRadius 0.15");
    ASSERT_TRUE(mayasim::stroke({{135, 140}, {140, 140}, {145, 140}}));
    pull();
    const GroomPicture saved = picture();
    std::vector<std::vector<std::uint64_t>> memberships;
    for (auto& entry : clumpTool()->dataManager->clumpMap) {
        std::vector<std::uint64_t> m;
        for (auto* member : entry.second->members) m.push_back(member->first);
        std::sort(m.begin(), m.end());
        memberships.push_back(m);
    }
    ASSERT_EQ(memberships.size(), 2u);
    const std::string scene = sceneFile("clumped.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));

    YmMavoFurNode::removePluginCallbacks();
    mayasim::redrawOnForcedRefresh(false);
    m_session.reset();
    m_session = std::make_unique<mayasim::Session>();
    ASSERT_TRUE(furnodetest::registerFurNodeType());
    registerClumpTool();
    ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
    const bool opened = bool(MFileIO::open(MString(scene.c_str()), nullptr, true));
    if (!opened) {
        for (const std::string& e : mayasim::messageTexts(mayasim::MessageKind::Error)) ADD_FAILURE() << e;
    }
    ASSERT_TRUE(opened);
    m_node = mayasim::findNode("furShape");
    m_fur = userNode(m_node);
    ASSERT_NE(m_fur, nullptr);
    m_fur->fur(true);
    m_fur->fur(true);
    YmMavoClumpToolNode* tool = clumpTool();
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(tool->dataManager, nullptr);
    std::vector<std::vector<std::uint64_t>> read;
    for (auto& entry : tool->dataManager->clumpMap) {
        std::vector<std::uint64_t> m;
        for (auto* member : entry.second->members) m.push_back(member->first);
        std::sort(m.begin(), m.end());
        read.push_back(m);
    }
    EXPECT_EQ(read, memberships);
    EXPECT_TRUE(bitEqual(positions(), saved.positions));
    YmMavoFurNode::removePluginCallbacks();
}

}  // namespace
}  // namespace tooltest
