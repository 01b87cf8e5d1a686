// The wire-pin tool through the host's event path and undo queue: its options, creating each wire node
// from a marquee or a click, brushing a deformer's influence and moving its wire, one undo step each.
#include "StrokeSupport.h"

#include <maya/MDGModifier.h>
#include <maya/MFileIO.h>
#include <maya/MFnTransform.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>
#include <mayasim/Interface.h>
#include <mayasim/Scripting.h>

#include "FurNodeStandInData.h"
#include "YMavoWire.h"
#include "YmMavoWireDeformerNode.h"
#include "YmMavoWirePinContext.h"
#include "YmMavoWirePinFullNode.h"
#include "YmMavoWirePinNode.h"
#include "YmMavoWirePinToolCommand.h"
#include "YmMavoNodeHelpers.h"

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tooltest {
namespace {

class WirePinToolTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        registerWireTools();
        ASSERT_TRUE(mayasim::executeMel("ymMavoWirePinContext wirePin1; setToolTo wirePin1"));
    }
    int queryInt(const char* flag) {
        MCommandResult result;
        EXPECT_TRUE(mayasim::executeMel(std::string("ymMavoWirePinContext -q ") + flag + " wirePin1", result));
        int value = -1;
        result.getResult(value);
        return value;
    }
    void edit(const std::string& flags) {
        ASSERT_TRUE(mayasim::executeMel("ymMavoWirePinContext -e " + flags + " wirePin1"));
    }
    std::vector<MObject> nodesOfType(const MString& type) {
        std::vector<MObject> out;
        for (MItDependencyNodes it; !it.isDone(); it.next())
            if (MFnDependencyNode(it.thisNode()).typeName() == type) out.push_back(it.thisNode());
        return out;
    }
    std::vector<unsigned char> colours() {
        const YMavoVertexBuffer& b = groom().vertexBuffer();
        std::vector<unsigned char> out;
        for (const auto& c : b.colours) out.insert(out.end(), {c.r, c.g, c.b});
        return out;
    }
    // A marquee over the whole view.
    MStatus marquee(int modifiers = 0) {
        return mayasim::stroke({{5, 5, MEvent::kLeftMouse, modifiers}, {100, 100, MEvent::kLeftMouse, modifiers},
                                {195, 195, MEvent::kLeftMouse, modifiers}});
    }
    // Saves the scene as `scene`, drops the session and opens the scene in a new one with the fur node and
    // the wire tools registered, the plug-in's callbacks on.
    void saveAndReopenInANewSession(const std::string& scene) {
        ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
        reopenInANewSession(scene);
    }
    void reopenInANewSession(const std::string& scene) {
        YmMavoFurNode::removePluginCallbacks();
        mayasim::redrawOnForcedRefresh(false);
        m_session.reset();
        m_session = std::make_unique<mayasim::Session>();
        ASSERT_TRUE(furnodetest::registerFurNodeType());
        registerWireTools();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
        ASSERT_TRUE(MFileIO::open(MString(scene.c_str()), nullptr, true));
        m_node = mayasim::findNode("furShape");
        m_fur = userNode(m_node);
        ASSERT_NE(m_fur, nullptr);
    }
    std::string furChangedSource(unsigned index) {
        MPlugArray sources;
        plug("furChanged").elementByLogicalIndex(index).connectedTo(sources, true, false);
        return sources.length() ? MFnDependencyNode(sources[0].node()).typeName().asChar() : std::string();
    }
};

// Every option has its flag, default and preference variable; -reset puts the defaults back; leaving the
// tool puts creation and painting back.
TEST_F(WirePinToolTest, OptionsHaveTheirFlagsDefaultsAndPreferences) {
    EXPECT_EQ(queryInt("-wireMode"), 0);
    EXPECT_EQ(queryInt("-degree"), 1);
    edit("-wireMode 1 -createMode 1 -selectionMode 1 -degree 3 -radius 0.25");
    EXPECT_EQ(queryInt("-wireMode"), 1);
    EXPECT_EQ(queryInt("-degree"), 3);
    int saved = 0;
    ASSERT_TRUE(MGlobal::executeCommand("optionVar -q YmMavoWirePinContextdegreeOptionVar", saved));
    EXPECT_EQ(saved, 3);
    edit("-reset");
    EXPECT_EQ(queryInt("-wireMode"), 0);
    EXPECT_EQ(queryInt("-degree"), 1);
    ASSERT_TRUE(MGlobal::executeCommand("optionVar -q YmMavoWirePinContextdegreeOptionVar", saved));
    EXPECT_EQ(saved, 1);
    ASSERT_TRUE(mayasim::movePointer({1, 1}));  // the tool sets up at its first event
    edit("-createMode 1 -selectionMode 1");
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    EXPECT_EQ(queryInt("-createMode"), 0);
    EXPECT_EQ(queryInt("-selectionMode"), 0);
}

// A marquee in creation makes the node of the wire mode for the strands under it, as one undo step, its
// change output in the first free element of the fur node's furChanged; undo removes it and leaves the groom
// bit for bit; redo makes it again.
TEST_F(WirePinToolTest, AMarqueeMakesTheWireNodeAsOneUndoStep) {
    struct Case {
        int wireMode;
        const char* type;
    };
    unsigned element = 0;
    for (const Case& c : {Case{1, "ymMavoWireDeformerNode"}, Case{0, "ymMavoWirePinFullNode"},
                          Case{2, "ymMavoWirePinNode"}}) {
        SCOPED_TRACE(c.type);
        edit("-createMode 0 -wireMode " + std::to_string(c.wireMode));
        const std::vector<Yvec3<float>> before = positions();
        const std::vector<unsigned char> coloursBefore = colours();
        const std::size_t steps = mayasim::undoQueueLength();
        ASSERT_TRUE(marquee());
        EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
        ASSERT_EQ(nodesOfType(c.type).size(), 1u);
        EXPECT_EQ(furChangedSource(element++), c.type);
        pull();
        ASSERT_TRUE(mayasim::undo());
        EXPECT_TRUE(nodesOfType(c.type).empty());
        pull();
        EXPECT_TRUE(bitEqual(positions(), before));
        EXPECT_EQ(colours(), coloursBefore);
        ASSERT_TRUE(mayasim::redo());
        EXPECT_EQ(nodesOfType(c.type).size(), 1u);
        pull();
    }
    // Each node feeds the fur node through its own element.
    EXPECT_EQ(furChangedSource(0), "ymMavoWireDeformerNode");
    EXPECT_EQ(furChangedSource(1), "ymMavoWirePinFullNode");
    EXPECT_EQ(furChangedSource(2), "ymMavoWirePinNode");

    // After a disconnection the array is sparse: the next node takes the first free element, not the count.
    MPlugArray sources;
    MPlug first = plug("furChanged").elementByLogicalIndex(0);
    ASSERT_TRUE(first.connectedTo(sources, true, false) && sources.length() == 1);
    MDGModifier unplug;
    ASSERT_TRUE(unplug.disconnect(sources[0], first));
    ASSERT_TRUE(unplug.doIt());
    // A new pin selects itself; the fur node is selected again for the next one.
    MSelectionList fur;
    fur.add(MFnDagNode(m_node).parent(0));
    ASSERT_TRUE(MGlobal::setActiveSelectionList(fur));
    edit("-createMode 0 -wireMode 2");
    ASSERT_TRUE(marquee());
    EXPECT_EQ(furChangedSource(0), "ymMavoWirePinNode");
    EXPECT_EQ(nodesOfType("ymMavoWirePinNode").size(), 2u);
}

// The property sheet's procedures, found on the script path, follow the selection: a fur node puts the tool
// and the sheet in creation (radio button 1, the creation controls enabled), a wire-pin or wire deformer node
// in manipulation (button 2), a full-control wire-pin node changes nothing; without the procedures nothing
// follows the selection. -reset fills the sheet with the defaults and leaving the tool puts it in creation.
TEST_F(WirePinToolTest, ThePropertySheetFollowsTheSelectionBetweenCreationAndManipulation) {
    mayasim::setScriptPath({});
    ASSERT_TRUE(mayasim::movePointer({1, 1}));  // the tool sets up at its first event
    MSelectionList fur;
    fur.add(MFnDagNode(m_node).parent(0));
    for (int wireMode : {0, 1, 2}) {
        ASSERT_TRUE(MGlobal::setActiveSelectionList(fur));
        edit("-createMode 0 -wireMode " + std::to_string(wireMode));
        ASSERT_TRUE(marquee());
    }
    const auto select = [&](const char* type) {
        MSelectionList selection;
        if (std::string(type) == "ymMavoFurNode") {
            selection = fur;
        } else {
            const std::vector<MObject> nodes = nodesOfType(type);
            ASSERT_EQ(nodes.size(), 1u) << type;
            selection.add(MFnDagNode(nodes[0]).parent(0));
        }
        ASSERT_TRUE(MGlobal::setActiveSelectionList(selection));
    };
    // No procedures: a wire deformer selected leaves the tool in creation.
    select("ymMavoWireDeformerNode");
    EXPECT_EQ(queryInt("-createMode"), 0);

    mayasim::setScriptPath({std::string(MAVO_SOURCE_TREE) + "/src/maya/module/scripts"});
    const char* const creationControls[] = {"ymMavoWirePinContextWireModeButton", "ymMavoWirePinContextDegreeButton",
                                            "ymMavoWirePinContextHighlightCheck"};
    const char* const manipControls[] = {"ymMavoWirePinContextSelectionModeButton",
                                         "ymMavoWirePinContextRadiusSlider", "ymMavoWirePinContextFallOffSlider"};
    mayasim::makeControl("radioButtonGrp", "ymMavoWirePinContextControlModeButton");
    mayasim::makeControl("radioButtonGrp", "ymMavoWirePinContextWireModeButton");
    mayasim::makeControl("radioButtonGrp", "ymMavoWirePinContextDegreeButton");
    mayasim::makeControl("checkBoxGrp", "ymMavoWirePinContextHighlightCheck");
    mayasim::makeControl("radioButtonGrp", "ymMavoWirePinContextSelectionModeButton");
    mayasim::makeControl("floatSliderGrp", "ymMavoWirePinContextRadiusSlider");
    mayasim::makeControl("floatSliderGrp", "ymMavoWirePinContextFallOffSlider");
    const auto value = [](const char* control, const char* flag) {
        const auto values = mayasim::controlValues(control);
        const auto found = values.find(flag);
        return found == values.end() ? std::string("unset") : found->second;
    };
    const auto expectMode = [&](int createMode) {
        EXPECT_EQ(queryInt("-createMode"), createMode);
        EXPECT_EQ(value("ymMavoWirePinContextControlModeButton", "-sl"), std::to_string(createMode + 1));
        for (const char* c : creationControls) EXPECT_EQ(value(c, "-enable"), createMode == 0 ? "1" : "0") << c;
        for (const char* c : manipControls) EXPECT_EQ(value(c, "-enable"), createMode == 1 ? "1" : "0") << c;
    };
    struct Row {
        const char* type;
        int createMode;  // what the tool and the sheet show afterwards
    };
    const Row rows[] = {{"ymMavoWirePinNode", 1},    {"ymMavoWirePinFullNode", 1}, {"ymMavoFurNode", 0},
                        {"ymMavoWirePinFullNode", 0}, {"ymMavoWireDeformerNode", 1}, {"ymMavoFurNode", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        if (row.createMode == 1) edit("-selectionMode 1");
        select(row.type);
        expectMode(row.createMode);
        // Creation always paints; a manipulation keeps the drag action it had.
        EXPECT_EQ(queryInt("-selectionMode"), row.createMode == 0 ? 0 : 1);
    }

    // The values procedure shows the options; -reset shows the defaults.
    edit("-wireMode 1 -degree 3 -radius 0.25 -fallOff 0.5 -highlight 0 -createMode 1 -selectionMode 1");
    ASSERT_TRUE(mayasim::executeMel("ymMavoWirePinContextValues(\"wirePin1\")"));
    EXPECT_EQ(value("ymMavoWirePinContextWireModeButton", "-sl"), "2");
    EXPECT_EQ(value("ymMavoWirePinContextDegreeButton", "-sl"), "2");
    EXPECT_EQ(value("ymMavoWirePinContextHighlightCheck", "-value1"), "0");
    EXPECT_EQ(value("ymMavoWirePinContextSelectionModeButton", "-sl"), "2");
    EXPECT_EQ(std::stod(value("ymMavoWirePinContextRadiusSlider", "-value")), 0.25);
    EXPECT_EQ(std::stod(value("ymMavoWirePinContextFallOffSlider", "-value")), 0.5);
    expectMode(1);
    mayasim::clearMessages();
    edit("-reset");
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
    EXPECT_EQ(value("ymMavoWirePinContextWireModeButton", "-sl"), "1");
    EXPECT_EQ(value("ymMavoWirePinContextDegreeButton", "-sl"), "1");
    EXPECT_EQ(value("ymMavoWirePinContextHighlightCheck", "-value1"), "1");
    EXPECT_EQ(value("ymMavoWirePinContextSelectionModeButton", "-sl"), "1");
    EXPECT_EQ(std::stod(value("ymMavoWirePinContextRadiusSlider", "-value")), 1.0);
    EXPECT_EQ(std::stod(value("ymMavoWirePinContextFallOffSlider", "-value")), 0.0);
    expectMode(0);

    // Leaving the tool from manipulation puts the sheet back in creation.
    select("ymMavoWirePinNode");
    expectMode(1);
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    for (const char* c : creationControls) EXPECT_EQ(value(c, "-enable"), "1") << c;
    for (const char* c : manipControls) EXPECT_EQ(value(c, "-enable"), "0") << c;
    EXPECT_EQ(queryInt("-createMode"), 0);
}

// The curve degree option reaches the curves it names; a degree the strands cannot carry is refused with a
// message before anything is made.
TEST_F(WirePinToolTest, TheDegreeOptionReachesTheCurves) {
    edit("-createMode 0 -wireMode 1 -degree 3");
    ASSERT_TRUE(marquee());
    const std::vector<MObject> curves = nodesOfType("nurbsCurve");
    ASSERT_FALSE(curves.empty());
    for (const MObject& c : curves) EXPECT_EQ(MFnNurbsCurve(c).degree(), 3);
    ASSERT_TRUE(mayasim::undo());
    edit("-degree 40");
    expectError("a curve of degree 40 cannot be made through strands of 12 vertices");
    ASSERT_FALSE(bool(marquee()) && !nodesOfType("ymMavoWireDeformerNode").empty());
    EXPECT_TRUE(nodesOfType("ymMavoWireDeformerNode").empty()) << "no node is left behind";
}

// Manipulation: with the deformer selected, a drag brushes strands in (Ctrl out) and a Shift drag lays the
// wire on the nearest strand; each stroke is one undo step that leaves the groom bit for bit.
TEST_F(WirePinToolTest, BrushingAndMovingADeformersWireUndoBitForBit) {
    edit("-createMode 0 -wireMode 1");
    ASSERT_TRUE(marquee());
    std::vector<MObject> deformers = nodesOfType("ymMavoWireDeformerNode");
    ASSERT_EQ(deformers.size(), 1u);
    pull();
    MSelectionList selection;
    selection.add(MFnDagNode(deformers[0]).parent(0));
    ASSERT_TRUE(MGlobal::setActiveSelectionList(selection));
    edit("-createMode 1 -selectionMode 0 -radius 0.2 -fallOff 0.1");
    auto* node = dynamic_cast<YmMavoWireDeformerNode*>(MFnDependencyNode(deformers[0]).userNode());
    ASSERT_NE(node, nullptr);
    YmMavoWireBindings bound;
    node->getStrandInfluenceData(bound);
    const std::size_t boundBefore = bound.size();
    ASSERT_GT(boundBefore, 0u);

    const std::vector<Yvec3<float>> before = positions();
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::stroke({{100, 100, MEvent::kLeftMouse, MEvent::controlKey},
                                 {102, 100, MEvent::kLeftMouse, MEvent::controlKey},
                                 {104, 100, MEvent::kLeftMouse, MEvent::controlKey}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    node->getStrandInfluenceData(bound);
    EXPECT_LT(bound.size(), boundBefore) << "Ctrl brushes strands out";
    ASSERT_TRUE(mayasim::undo());
    node->getStrandInfluenceData(bound);
    EXPECT_EQ(bound.size(), boundBefore);
    pull();
    EXPECT_TRUE(bitEqual(positions(), before));

    // A wire move: the wire is laid on the strand under the cursor, and undo puts wire and strands back.
    const MObject wire = nodesOfType("nurbsCurve").front();
    // World-space points need the curve's path.
    MDagPath wirePath;
    ASSERT_TRUE(MDagPath::getAPathTo(wire, wirePath));
    MPointArray cvsBefore;
    ASSERT_TRUE(MFnNurbsCurve(wirePath).getCVs(cvsBefore, MSpace::kWorld));
    ASSERT_GT(cvsBefore.length(), 0u);
    ASSERT_TRUE(mayasim::stroke({{60, 60, MEvent::kLeftMouse, MEvent::shiftKey},
                                 {61, 60, MEvent::kLeftMouse, MEvent::shiftKey},
                                 {62, 60, MEvent::kLeftMouse, MEvent::shiftKey}}));
    EXPECT_GE(node->wireStrandIndex(), 0);
    pull();
    ASSERT_TRUE(mayasim::undo());
    pull();
    MPointArray cvsAfter;
    ASSERT_TRUE(MFnNurbsCurve(wirePath).getCVs(cvsAfter, MSpace::kWorld));
    ASSERT_EQ(cvsAfter.length(), cvsBefore.length());
    for (unsigned i = 0; i < cvsBefore.length(); ++i) EXPECT_LT(cvsAfter[i].distanceTo(cvsBefore[i]), 1e-9) << i;
    EXPECT_TRUE(bitEqual(positions(), before));
}

// The wire-pin rows of the end-to-end table: creating a wire deformer, brushing strands out of it and moving
// its wire are one undo step each; undo leaves the groom bit for bit and the scene's nodes as before, redo
// gives each result again; saved with the scene, groom and bindings come back in a new session, where moving
// the wire still moves the bound strands.
TEST_F(WirePinToolTest, CreateBrushAndWireMoveAreStepsThatComeBackInANewSession) {
    ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
    const std::size_t nodesAtStart = nodesOfType("nurbsCurve").size();
    // Create.
    edit("-createMode 0 -wireMode 1");
    const std::vector<Yvec3<float>> grown = positions();
    std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(marquee());
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    pull();
    ASSERT_EQ(nodesOfType("ymMavoWireDeformerNode").size(), 1u);
    const std::size_t curvesMade = nodesOfType("nurbsCurve").size();
    EXPECT_GT(curvesMade, nodesAtStart);
    ASSERT_TRUE(mayasim::undo());
    pull();
    EXPECT_TRUE(nodesOfType("ymMavoWireDeformerNode").empty());
    EXPECT_EQ(nodesOfType("nurbsCurve").size(), nodesAtStart);
    EXPECT_TRUE(bitEqual(positions(), grown));
    ASSERT_TRUE(mayasim::redo());
    pull();
    std::vector<MObject> deformers = nodesOfType("ymMavoWireDeformerNode");
    ASSERT_EQ(deformers.size(), 1u);
    EXPECT_EQ(nodesOfType("nurbsCurve").size(), curvesMade);
    auto* node = dynamic_cast<YmMavoWireDeformerNode*>(MFnDependencyNode(deformers[0]).userNode());
    ASSERT_NE(node, nullptr);
    YmMavoWireBindings bound;
    node->getStrandInfluenceData(bound);
    const std::size_t boundAtCreate = bound.size();
    ASSERT_GT(boundAtCreate, 0u);
    EXPECT_TRUE(bitEqual(positions(), grown)) << "an unmoved wire leaves the strands at rest";

    // Brush out.
    MSelectionList selection;
    selection.add(MFnDagNode(deformers[0]).parent(0));
    ASSERT_TRUE(MGlobal::setActiveSelectionList(selection));
    edit("-createMode 1 -selectionMode 0 -radius 0.2 -fallOff 0.1");
    const std::vector<mayasim::PointerEvent> brush = {{100, 100, MEvent::kLeftMouse, MEvent::controlKey},
                                                      {102, 100, MEvent::kLeftMouse, MEvent::controlKey},
                                                      {104, 100, MEvent::kLeftMouse, MEvent::controlKey}};
    steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::stroke(brush));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    node->getStrandInfluenceData(bound);
    const std::size_t boundAfterBrush = bound.size();
    EXPECT_LT(boundAfterBrush, boundAtCreate);
    ASSERT_TRUE(mayasim::undo());
    node->getStrandInfluenceData(bound);
    EXPECT_EQ(bound.size(), boundAtCreate);
    ASSERT_TRUE(mayasim::redo());
    node->getStrandInfluenceData(bound);
    EXPECT_EQ(bound.size(), boundAfterBrush);
    pull();
    EXPECT_TRUE(bitEqual(positions(), grown));

    // Wire move: the wire and its rest curve are laid on the strand under the cursor, so the strands stay.
    const MObject wire = nodesOfType("nurbsCurve").front();
    MDagPath wirePath;
    ASSERT_TRUE(MDagPath::getAPathTo(wire, wirePath));
    const auto wireCvs = [&] {
        MPointArray cvs;
        EXPECT_TRUE(MFnNurbsCurve(wirePath).getCVs(cvs, MSpace::kWorld));
        std::vector<double> out;
        for (unsigned i = 0; i < cvs.length(); ++i) out.insert(out.end(), {cvs[i].x, cvs[i].y, cvs[i].z});
        return out;
    };
    const std::vector<double> cvsBefore = wireCvs();
    const std::vector<mayasim::PointerEvent> move = {{60, 60, MEvent::kLeftMouse, MEvent::shiftKey},
                                                     {61, 60, MEvent::kLeftMouse, MEvent::shiftKey},
                                                     {62, 60, MEvent::kLeftMouse, MEvent::shiftKey}};
    steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::stroke(move));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    pull();
    const std::vector<double> cvsMoved = wireCvs();
    EXPECT_NE(cvsMoved, cvsBefore);
    const std::vector<Yvec3<float>> moved = positions();
    ASSERT_TRUE(mayasim::undo());
    pull();
    EXPECT_EQ(wireCvs(), cvsBefore);
    EXPECT_TRUE(bitEqual(positions(), grown));
    ASSERT_TRUE(mayasim::redo());
    pull();
    EXPECT_EQ(wireCvs(), cvsMoved);
    EXPECT_TRUE(bitEqual(positions(), moved));
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));

    // Saved and opened in a new session.
    const std::string scene = sceneFile("wired.ma");
    saveAndReopenInANewSession(scene);
    ASSERT_FALSE(HasFatalFailure());
    pull();
    EXPECT_TRUE(bitEqual(positions(), moved));
    deformers = nodesOfType("ymMavoWireDeformerNode");
    ASSERT_EQ(deformers.size(), 1u);
    node = dynamic_cast<YmMavoWireDeformerNode*>(MFnDependencyNode(deformers[0]).userNode());
    ASSERT_NE(node, nullptr);
    node->getStrandInfluenceData(bound);
    EXPECT_EQ(bound.size(), boundAfterBrush);
    // The bindings hold: moving the wire's control points moves the bound strands again.
    MObject wireBack;
    for (const MObject& c : nodesOfType("nurbsCurve"))
        if (wireBack.isNull() && std::string(MFnDagNode(c).name().asChar()).find("reference") == std::string::npos)
            wireBack = c;
    ASSERT_FALSE(wireBack.isNull());
    MDagPath wireBackPath;
    ASSERT_TRUE(MDagPath::getAPathTo(wireBack, wireBackPath));
    MFnNurbsCurve curve(wireBackPath);
    MPointArray cvs;
    ASSERT_TRUE(curve.getCVs(cvs, MSpace::kWorld));
    std::vector<double> back;
    for (unsigned i = 0; i < cvs.length(); ++i) back.insert(back.end(), {cvs[i].x, cvs[i].y, cvs[i].z});
    EXPECT_EQ(back, cvsMoved);
    for (unsigned i = 0; i < cvs.length(); ++i) cvs[i] += MVector(0.0, 0.0, 0.05);
    ASSERT_TRUE(curve.setCVs(cvs, MSpace::kWorld));
    ASSERT_TRUE(curve.updateCurve());
    pull();
    EXPECT_FALSE(bitEqual(positions(), moved));
    YmMavoFurNode::removePluginCallbacks();
}

// A wire deformer made by a script alone (createNode, connectAttr, setAttr), with no reference curve: its
// first evaluation takes the wire as it is then as its rest, so that moving the Maya curve afterwards moves the
// strands the tool paints into it by the wire's displacement times each strand's influence, roots fixed. The
// paint stroke and a wire move are one undo step each, bit for bit both ways; the rest comes back with the
// scene, so that the bound strands keep following the curve in a new session.
// The tool sets the wire up with a hidden rest copy beside it: under the wire's transform, named after it,
// its own-space control points the wire's world-space ones, so the rest compares with the world-space wire.
TEST_F(WirePinToolTest, TheToolsWireSetUpKeepsAHiddenRestCopyUnderTheWire) {
    edit("-createMode 0 -wireMode 1");
    ASSERT_TRUE(marquee());
    pull();
    const std::vector<MObject> deformers = nodesOfType("ymMavoWireDeformerNode");
    ASSERT_EQ(deformers.size(), 1u);
    auto* node = dynamic_cast<YmMavoWireDeformerNode*>(MFnDependencyNode(deformers[0]).userNode());
    ASSERT_NE(node, nullptr);
    MPlugArray sources;
    ASSERT_TRUE(MFnDependencyNode(deformers[0]).findPlug("inputWireCurve", true).connectedTo(sources, true, false));
    ASSERT_EQ(sources.length(), 1u);
    MDagPath wirePath;
    ASSERT_TRUE(MDagPath::getAPathTo(sources[0].node(), wirePath));
    const MDagPath& restPath = node->wire().referenceCurvePath;
    ASSERT_TRUE(restPath.isValid());
    const MFnDagNode restTransform(restPath.transform());
    EXPECT_EQ(std::string(restTransform.name().asChar()),
              std::string(MFnDagNode(wirePath.transform()).name().asChar()) + "_reference");
    ASSERT_GT(restTransform.parentCount(), 0u);
    EXPECT_TRUE(restTransform.parent(0) == wirePath.transform());
    EXPECT_FALSE(restTransform.findPlug("visibility", true).asBool());
    MPointArray wireCvs, restCvs;
    ASSERT_TRUE(MFnNurbsCurve(wirePath).getCVs(wireCvs, MSpace::kWorld));
    ASSERT_TRUE(MFnNurbsCurve(restPath).getCVs(restCvs, MSpace::kObject));
    ASSERT_EQ(restCvs.length(), wireCvs.length());
    ASSERT_GT(wireCvs.length(), 1u);
    for (unsigned i = 0; i < wireCvs.length(); ++i) EXPECT_TRUE(restCvs[i] == wireCvs[i]) << i;
}

// The wire's displacement and the closest rest parameter, on a bent degree-1 wire whose answers follow in
// closed form: legs of length 2 (along x) and 6 (along y), knots 0, 1, 2, moved off the origin. Lifting its
// last control point by 4 in z displaces the point at arc length s by 4 (s − 2) / 6 in z past the bend and
// not at all before it; the rest keeps its shape, so the closest parameters are the unmoved wire's.
TEST_F(WirePinToolTest, TheWiresDisplacementAndClosestRestParameterFollowTheBentWireInClosedForm) {
    ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
    ASSERT_TRUE(mayasim::executeMel("curve -d 1 -p 0 0 0 -p 2 0 0 -p 2 6 0 -n bentWire; "
                                    "setAttr bentWire.translate 1 2 3"));
    MSelectionList list;
    MDagPath wireShape;
    ASSERT_TRUE(list.add("bentWire") && list.getDagPath(0, wireShape) && wireShape.extendToShape());
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n bentDeformer; "
                                    "createNode ymMavoWireDeformerNode -n bentDeformerShape -p bentDeformer; "
                                    "connectAttr " + std::string(wireShape.partialPathName().asChar()) +
                                    ".worldSpace[0] bentDeformerShape.inputWireCurve; "
                                    "connectAttr bentDeformerShape.wireChanged furShape.furChanged[0]; "
                                    "setAttr bentDeformerShape.draw 0"));
    const std::vector<MObject> deformers = nodesOfType("ymMavoWireDeformerNode");
    ASSERT_EQ(deformers.size(), 1u);
    auto* node = dynamic_cast<YmMavoWireDeformerNode*>(MFnDependencyNode(deformers[0]).userNode());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->correspondingParameter(MPoint(1.0, 2.0, 3.0), false), -1.0) << "no rest before an evaluation";
    pull();  // the wire as it stands becomes the rest
    MFnNurbsCurve curve(wireShape);
    ASSERT_TRUE(curve.setCV(2, MPoint(2.0, 6.0, 4.0), MSpace::kObject));
    ASSERT_TRUE(curve.updateCurve());
    pull();

    const MVector shift(1.0, 2.0, 3.0);
    struct Along { double fraction, dz; };
    for (const Along& c : {Along{0.0, 0.0}, Along{0.125, 0.0}, Along{0.25, 0.0}, Along{0.375, 4.0 / 6.0},
                           Along{0.5, 4.0 / 3.0}, Along{0.8, 4.0 * (6.4 - 2.0) / 6.0}, Along{1.0, 4.0}}) {
        const MVector d = node->wire().offset(c.fraction, false);
        EXPECT_NEAR(d.x, 0.0, 1e-9) << c.fraction;
        EXPECT_NEAR(d.y, 0.0, 1e-9) << c.fraction;
        EXPECT_NEAR(d.z, c.dz, 1e-9) << c.fraction;
        EXPECT_EQ(node->wire().offset(c.fraction, true), d) << "the second argument changes nothing";
    }
    struct Closest { MPoint local; double parameter; };
    for (const Closest& c : {Closest{MPoint(1.0, -1.0, 0.0), 0.5}, Closest{MPoint(3.0, 3.0, 0.0), 1.5},
                             Closest{MPoint(2.5, 5.0, 1.0), 1.0 + 5.0 / 6.0}, Closest{MPoint(5.0, 7.0, 0.0), 2.0},
                             Closest{MPoint(-1.0, -1.0, 5.0), 0.0}}) {
        EXPECT_NEAR(node->correspondingParameter(c.local + shift, true), c.parameter, 1e-4) << c.parameter;
    }
}

// The wire's rest is measured once for the shape it has: edits of the wire and of its hidden rest copy between
// evaluations, through MFnNurbsCurve and setAttr, give bit for bit the strands that a fresh deformer (the same
// scene opened in a new session) gives for the curves as they then stand.
TEST_F(WirePinToolTest, EditsOfTheWireAndItsRestBetweenEvaluationsGiveWhatAFreshDeformerGives) {
    ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
    edit("-createMode 0 -wireMode 1");
    ASSERT_TRUE(marquee());
    pull();
    MDagPath wirePath, restPath;
    for (const MObject& c : nodesOfType("nurbsCurve")) {
        MDagPath path;
        ASSERT_TRUE(MDagPath::getAPathTo(c, path));
        const bool rest = std::string(path.fullPathName().asChar()).find("_reference") != std::string::npos;
        (rest ? restPath : wirePath) = path;
    }
    ASSERT_TRUE(wirePath.isValid() && restPath.isValid());
    ASSERT_GE(MFnNurbsCurve(wirePath).numCVs(), 2);
    const int last = MFnNurbsCurve(wirePath).numCVs() - 1;
    const std::string wireTransform = MFnDagNode(wirePath.transform()).name().asChar();
    const auto moveCv = [](const MDagPath& curve, int index, const MVector& by) {
        MFnNurbsCurve fn(curve);
        MPoint p;
        EXPECT_TRUE(fn.getCV(index, p, MSpace::kObject));
        EXPECT_TRUE(fn.setCV(index, p + by, MSpace::kObject));
        EXPECT_TRUE(fn.updateCurve());
    };
    struct Edit {
        const char* what;
        std::function<void()> apply;
    };
    const auto moveWire = [&] {
        EXPECT_TRUE(mayasim::executeMel("setAttr " + wireTransform + ".translateZ 0.03"));
    };
    const std::vector<Edit> edits = {
        {"the wire's last CV lifted by MFnNurbsCurve", [&] { moveCv(wirePath, last, MVector(0, 0, 0.06)); }},
        {"the rest's last CV drawn back by MFnNurbsCurve", [&] { moveCv(restPath, last, MVector(-0.04, 0, 0)); }},
        {"the wire's transform moved by setAttr", moveWire},
        {"the rest's last CV pushed out by MFnNurbsCurve", [&] { moveCv(restPath, last, MVector(0.1, 0.05, 0)); }},
        {"the wire's last CV moved again by MFnNurbsCurve", [&] { moveCv(wirePath, last, MVector(0.03, 0, -0.02)); }},
    };
    std::vector<std::vector<Yvec3<float>>> seen;
    std::vector<std::string> scenes;
    std::vector<Yvec3<float>> previous = positions();
    for (const Edit& e : edits) {
        e.apply();
        pull();
        seen.push_back(positions());
        EXPECT_FALSE(bitEqual(seen.back(), previous)) << e.what << " moves the bound strands";
        previous = seen.back();
        scenes.push_back(sceneFile("wireEdit" + std::to_string(scenes.size()) + ".ma"));
        ASSERT_TRUE(MFileIO::saveAs(MString(scenes.back().c_str()))) << e.what;
    }
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    for (std::size_t k = 0; k < edits.size(); ++k) {
        reopenInANewSession(scenes[k]);
        ASSERT_FALSE(HasFatalFailure());
        pull();
        EXPECT_TRUE(bitEqual(positions(), seen[k])) << "after " << edits[k].what;
    }
    YmMavoFurNode::removePluginCallbacks();
}

TEST_F(WirePinToolTest, AWireDeformerMadeByAScriptMovesTheStrandsWithItsCurve) {
    ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
    const std::vector<Yvec3<float>> grown = positions();
    ASSERT_TRUE(mayasim::executeMel("curve -d 1 -p 0.5 0.5 0 -p 0.5 0.5 0.1 -p 0.5 0.5 0.2 -p 0.5 0.5 0.3 "
                                    "-n scriptWire"));
    const auto dagPath = [](const char* name) {
        MSelectionList list;
        MDagPath path;
        EXPECT_TRUE(list.add(name) && list.getDagPath(0, path)) << name;
        return path;
    };
    MDagPath wireShape = dagPath("scriptWire");
    ASSERT_TRUE(wireShape.extendToShape());
    const std::string wireShapeName = wireShape.partialPathName().asChar();
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n scriptDeformer; "
                                    "createNode ymMavoWireDeformerNode -n scriptDeformerShape -p scriptDeformer; "
                                    "connectAttr " + wireShapeName + ".worldSpace[0] scriptDeformerShape.inputWireCurve; "
                                    "connectAttr scriptDeformerShape.wireChanged furShape.furChanged[0]; "
                                    "setAttr scriptDeformerShape.draw 0"));
    const std::vector<MObject> deformers = nodesOfType("ymMavoWireDeformerNode");
    ASSERT_EQ(deformers.size(), 1u);
    auto* node = dynamic_cast<YmMavoWireDeformerNode*>(MFnDependencyNode(deformers[0]).userNode());
    ASSERT_NE(node, nullptr);
    pull();  // the first evaluation: the wire as it stands is the rest
    EXPECT_TRUE(bitEqual(positions(), grown));
    EXPECT_EQ(node->referencePoints().size(), 4u) << "the rest was taken without a reference curve";
    ASSERT_TRUE(mayasim::executeMel("setAttr scriptWire.translateZ 0.05"));
    pull();
    EXPECT_TRUE(bitEqual(positions(), grown)) << "no strand is bound yet";

    // The strands the tool's brush paints in follow the moved wire at once.
    ASSERT_TRUE(mayasim::executeMel("select -r scriptDeformer"));
    edit("-createMode 1 -wireMode 1 -selectionMode 0 -radius 0.2 -fallOff 0.1");
    std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {102, 100}, {104, 100}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    pull();
    YmMavoWireBindings bound;
    node->getStrandInfluenceData(bound);
    const std::size_t n = groom().numVerticesPerStrand();
    ASSERT_GT(bound.size(), 0u);
    ASSERT_LT(bound.size(), groom().numStrands());
    // Each bound strand's rest moved by the wire's displacement (along z) times its influence, its root fixed.
    const auto expectFollowing = [&](const std::vector<Yvec3<float>>& rest, double dz) {
        const std::vector<Yvec3<float>> now = positions();
        bool someMoved = false;
        for (std::size_t s = 0; s < groom().numStrands(); ++s) {
            const auto found = bound.find(s);
            for (std::size_t i = 0; i < n; ++i) {
                const Yvec3<float>& r = rest[s * n + i];
                const Yvec3<float>& p = now[s * n + i];
                const double shift = found == bound.end() || i == 0 ? 0.0 : found->second.influence * dz;
                EXPECT_EQ(p.x, r.x) << s << " " << i;
                EXPECT_EQ(p.y, r.y) << s << " " << i;
                EXPECT_NEAR(p.z, r.z + shift, 1e-6) << s << " " << i;
                someMoved = someMoved || shift > 1e-3;
            }
        }
        EXPECT_TRUE(someMoved);
    };
    expectFollowing(grown, 0.05);
    for (const auto& [index, binding] : bound) {
        EXPECT_GT(binding.influence, 0.0);
        EXPECT_LE(binding.influence, 1.0);
        EXPECT_LT(std::hypot(grown[index * n].x - 0.52, grown[index * n].y - 0.5), 0.2 + 0.1 + 0.03) << index;
    }
    const std::vector<Yvec3<float>> painted = positions();
    ASSERT_TRUE(mayasim::undo());
    pull();
    EXPECT_TRUE(bitEqual(positions(), grown));
    YmMavoWireBindings none;
    node->getStrandInfluenceData(none);
    EXPECT_TRUE(none.empty());
    ASSERT_TRUE(mayasim::redo());
    pull();
    EXPECT_TRUE(bitEqual(positions(), painted));

    // Moved further, the curve takes the strands further.
    ASSERT_TRUE(mayasim::executeMel("setAttr scriptWire.translateZ 0.1"));
    pull();
    expectFollowing(grown, 0.1);
    const std::vector<Yvec3<float>> followed = positions();

    // Saved and opened in a new session: the groom, the bindings and the rest come back.
    const std::string camera = m_camera.fullPathName().asChar();
    const std::string scene = sceneFile("scripted.ma");
    saveAndReopenInANewSession(scene);
    ASSERT_FALSE(HasFatalFailure());
    pull();
    EXPECT_TRUE(bitEqual(positions(), followed));
    // The rest is the one the first session took: back at 0.05 the strands are where they were then.
    ASSERT_TRUE(mayasim::executeMel("setAttr scriptWire.translateZ 0.05"));
    pull();
    EXPECT_TRUE(bitEqual(positions(), painted));
    ASSERT_TRUE(mayasim::executeMel("setAttr scriptWire.translateZ 0.1"));
    pull();
    EXPECT_TRUE(bitEqual(positions(), followed));

    // The tool in the new session, on the deformer opened with the scene, seen through the same camera.
    m_camera = dagPath(camera.c_str());
    ASSERT_TRUE(mayasim::setView(0, m_camera, kSize, kSize));
    mayasim::redrawOnForcedRefresh(true);
    ASSERT_TRUE(mayasim::executeMel("ymMavoWirePinContext wirePin1; setToolTo wirePin1; select -r scriptDeformer"));
    edit("-createMode 1 -wireMode 1 -selectionMode 0 -radius 0.2 -fallOff 0.1");
    wireShape = dagPath("scriptWire");
    ASSERT_TRUE(wireShape.extendToShape());
    // A wire move through the tool lays the wire on a strand and makes that its rest, so the bound strands
    // go back to rest; undo gives the wire and its displacement back, bit for bit; redo lays it again.
    const auto wireCvs = [&] {
        MPointArray cvs;
        EXPECT_TRUE(MFnNurbsCurve(wireShape).getCVs(cvs, MSpace::kWorld));
        std::vector<double> out;
        for (unsigned i = 0; i < cvs.length(); ++i) out.insert(out.end(), {cvs[i].x, cvs[i].y, cvs[i].z});
        return out;
    };
    const std::vector<double> cvsBefore = wireCvs();
    steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::stroke({{60, 60, MEvent::kLeftMouse, MEvent::shiftKey},
                                 {61, 60, MEvent::kLeftMouse, MEvent::shiftKey},
                                 {62, 60, MEvent::kLeftMouse, MEvent::shiftKey}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    pull();
    const std::vector<double> cvsLaid = wireCvs();
    EXPECT_NE(cvsLaid, cvsBefore);
    const std::vector<Yvec3<float>> laid = positions();
    EXPECT_FALSE(bitEqual(laid, followed));
    ASSERT_TRUE(mayasim::undo());
    pull();
    EXPECT_EQ(wireCvs(), cvsBefore);
    EXPECT_TRUE(bitEqual(positions(), followed));
    ASSERT_TRUE(mayasim::redo());
    pull();
    EXPECT_EQ(wireCvs(), cvsLaid);
    EXPECT_TRUE(bitEqual(positions(), laid));
    ASSERT_TRUE(mayasim::undo());
    pull();
    EXPECT_TRUE(bitEqual(positions(), followed));

    YmMavoFurNode::removePluginCallbacks();
}

// On a groom under a scale that is not the same along every axis (the roots' plane scaled by 0.6, the normal
// by 1.8), the wire-pin brush weighs each strand it finds by the world distance from its root to the brush, the
// space its search measured the radius in: the influences equal the weights of the unscaled groom with radius
// and fall-off divided by 0.6.
// (The fur node bakes its mesh's transformation into the surface while grooming, so a groom transformation
// with a scale, as a groom first built or read from a file may have, is given to the groom here.)
TEST_F(WirePinToolTest, PaintedInfluenceOnAScaledGroomIsTheUnscaledGroomsWithTheRadiusScaled) {
    Yhmat3<double> scaled;
    scaled.r_scale(Yvec3<double>(0.6, 0.6, 1.8));
    groom().surfaceMatrix() = scaled;
    ASSERT_TRUE(mayasim::executeMel(
        "createNode transform -n scriptWire; createNode nurbsCurve -n scriptWireShape -p scriptWire; "
        "curve -r -d 1 -p 0.3 0.3 0 -p 0.3 0.3 0.1 -p 0.3 0.3 0.2 scriptWireShape; "
        "createNode transform -n scriptDeformer; "
        "createNode ymMavoWireDeformerNode -n scriptDeformerShape -p scriptDeformer; "
        "connectAttr scriptWireShape.worldSpace[0] scriptDeformerShape.inputWireCurve; "
        "connectAttr scriptDeformerShape.wireChanged furShape.furChanged[0]; select -r scriptDeformer"));
    const std::vector<MObject> deformers = nodesOfType("ymMavoWireDeformerNode");
    ASSERT_EQ(deformers.size(), 1u);
    auto* node = dynamic_cast<YmMavoWireDeformerNode*>(MFnDependencyNode(deformers[0]).userNode());
    ASSERT_NE(node, nullptr);
    const double radius = 0.06, fallOff = 0.09, scale = 0.6;
    edit("-createMode 1 -wireMode 1 -selectionMode 0 -radius 0.06 -fallOff 0.09");
    // Every dab of the stroke lies where the press does.
    ASSERT_TRUE(mayasim::stroke({{80, 80}, {80, 80}, {80, 80}}));
    MPoint at;
    MVector normal;
    ASSERT_TRUE(YmMavoNodeHelpers::findPointOnFurMeshFrom2dScreenCoords(80, 80, at, normal, m_node,
                                                                        YmMavoNodeHelpers::kNoReflection));
    // The brush point in the groom's own space: the mesh's transform is the scale alone.
    const Yvec3<double> local(at.x / scale, at.y / scale, at.z / 1.8);
    YmMavoWireBindings bound;
    node->getStrandInfluenceData(bound);
    std::size_t partial = 0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        const Yvec3<double> root(groom().strand(s)->vertices()[0]);
        const double d = (root - local).length();
        // The unscaled groom's weight with the radius and fall-off scaled.
        const double r = radius / scale, f = fallOff / scale;
        const double expected = d <= r ? 1.0 : d < r + f ? 1.0 - (d - r) / f : 0.0;
        const auto found = bound.find(s);
        if (expected <= 1e-4) {
            EXPECT_TRUE(found == bound.end() || found->second.influence < 1e-3) << s;
            continue;
        }
        ASSERT_TRUE(found != bound.end()) << s << " at " << d;
        EXPECT_NEAR(found->second.influence, expected, 1e-5) << s << " at " << d;
        partial += expected < 0.99 ? 1 : 0;
    }
    EXPECT_GT(partial, 0u) << "some strands lie in the fall-off band";
    EXPECT_GT(bound.size(), 1u);
}

}  // namespace
}  // namespace tooltest
