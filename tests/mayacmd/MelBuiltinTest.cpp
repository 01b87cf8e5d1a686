// The built-in commands on dependency nodes, with their undo.
#include <maya/MAngle.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>
#include <maya/MSelectionList.h>

#include <cmath>

#include "CommandTestSupport.h"

namespace {

using mayacmdtest::SessionTest;

// A node with one attribute of each kind scripts set, and result = value + count.
class KindsNode : public MPxNode {
public:
    static void* creator() { return new KindsNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        value = n.create("value", "v", MFnNumericData::kDouble, 0.0);
        count = n.create("count", "c", MFnNumericData::kInt, 0);
        flag = n.create("flag", "f", MFnNumericData::kBoolean, false);
        offset = n.create("offset", "off", MFnNumericData::k3Double, 0.0);
        list = n.create("list", "ls", MFnNumericData::kDouble, 0.0);
        n.setArray(true);
        result = n.create("result", "r", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        MFnEnumAttribute e;
        mode = e.create("mode", "m", 0);
        e.addField("off", 0);
        e.addField("on", 1);
        e.addField("auto", 2);
        MFnTypedAttribute t;
        label = t.create("label", "lb", MFnData::kString);
        weights = t.create("weights", "w", MFnData::kDoubleArray);
        names = t.create("names", "nm", MFnData::kStringArray);
        MFnUnitAttribute u;
        turn = u.create("turn", "tu", MFnUnitAttribute::kAngle, 0.0);
        for (MObject* a :
             {&value, &count, &flag, &offset, &list, &result, &mode, &label, &weights, &names, &turn})
            addAttribute(*a);
        attributeAffects(value, result);
        attributeAffects(count, result);
        return MStatus::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug != result) return MStatus::kUnknownParameter;
        block.outputValue(result).set(block.inputValue(value).asDouble() + block.inputValue(count).asInt());
        block.setClean(plug);
        return MStatus::kSuccess;
    }
    static MObject value, count, flag, offset, list, result, mode, label, weights, names, turn;
};
MObject KindsNode::value, KindsNode::count, KindsNode::flag, KindsNode::offset, KindsNode::list,
    KindsNode::result, KindsNode::mode, KindsNode::label, KindsNode::weights, KindsNode::names,
    KindsNode::turn;

class BuiltinTest : public SessionTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("kindsNode", MTypeId(0x0007F100), KindsNode::creator,
                                          KindsNode::initialize));
        run("createNode kindsNode -n a; createNode kindsNode -n b");
        mayasim::flushUndo();
    }
};

TEST_F(BuiltinTest, SetAttrAndGetAttrCoverEveryKind) {
    struct Case {
        const char* set;
        const char* get;
        const char* expected;  // getAttr's answer as text
    };
    const Case cases[] = {
        {"setAttr a.value 2.5", "getAttr a.value", "2.5"},
        {"setAttr a.c 7", "getAttr a.count", "7"},
        {"setAttr a.flag true", "getAttr a.flag", "1"},
        {"setAttr a.flag off", "getAttr a.flag", "0"},
        {"setAttr a.mode 2", "getAttr a.mode", "2"},
        {"setAttr a.offset 1 2 3.5", "getAttr a.offset", "1 2 3.5"},
        {"setAttr a.offset1 -4", "getAttr a.offset", "1 -4 3.5"},
        {"setAttr -type \"string\" a.label \"two words\"", "getAttr a.label", "two words"},
        {"setAttr -type doubleArray a.weights 3 0.5 1 2", "getAttr a.weights", "0.5 1 2"},
        {"setAttr -type stringArray a.names 2 x \"y z\"", "getAttr a.names", "x y z"},
        {"setAttr a.turn 90", "getAttr a.turn", "90"},
        {"setAttr a.list[3] 4.5", "getAttr a.list[3]", "4.5"},
        {"setAttr a.value 1; setAttr a.count 2", "getAttr a.result", "3"},
    };
    for (const Case& c : cases) {
        run(c.set);
        EXPECT_EQ(MGlobal::executeCommandStringResult(c.get), MString(c.expected)) << c.set;
    }
    EXPECT_DOUBLE_EQ(plug("a.turn").asMAngle().asRadians(), M_PI / 2) << "angles are given in the UI unit";
    EXPECT_DOUBLE_EQ(plug("a.offset").child(2).asDouble(), 3.5);
    EXPECT_EQ(runInt("getAttr -size a.list"), 1);
    EXPECT_EQ(runString("getAttr -type a.weights"), "doubleArray");
    int flag = -1;
    ASSERT_TRUE(MGlobal::executeCommand("getAttr a.flag", flag));
    EXPECT_EQ(flag, 0);
}

TEST_F(BuiltinTest, SetAttrRefusalsAreHostErrors) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"setAttr nope.value 1", "line 1: No object matches name: nope.value"},
        {"setAttr a.nope 1", "line 1: No object matches name: a.nope"},
        {"setAttr a.list[x] 1", "line 1: No object matches name: a.list[x]"},
        {"setAttr a.offset 1 2", "line 1: Error reading data element number 3 for a.offset"},
        {"setAttr a.value 1 2", "line 1: Too many values for a.value"},
        {"setAttr a.value high", "line 1: Error reading data element number 1: high"},
        {"setAttr a.flag maybe", "line 1: Invalid boolean value: maybe"},
        {"setAttr a.list 1", "line 1: Cannot set the whole array a.list; give an element."},
    };
    for (const Case& c : cases) EXPECT_EQ(runFailing(c.text), std::vector<std::string>{c.error}) << c.text;
    run("setAttr -lock true a.value");
    EXPECT_EQ(runFailing("setAttr a.value 3"),
              std::vector<std::string>{
                  "line 1: The attribute 'a.value' is locked or connected and cannot be modified."});
    EXPECT_TRUE(plug("a.value").isLocked());
    run("undo");
    EXPECT_FALSE(plug("a.value").isLocked()) << "the lock is undone";
    run("connectAttr b.result a.value");
    EXPECT_EQ(runFailing("setAttr a.value 3").size(), 1u);
    // A selected node whose name holds a dot cannot own a ".attr" name (one named "." once named
    // itself without end and overflowed the stack).
    run("createNode kindsNode -n \".\"");
    EXPECT_EQ(runFailing("setAttr \".value\" 1"), std::vector<std::string>{"line 1: No object matches name: .value"});
}

TEST_F(BuiltinTest, SetAttrIsUndoneStepByStep) {
    run("setAttr a.value 1");
    run("setAttr a.value 2; setAttr a.count 5");
    mayasim::undo();
    EXPECT_DOUBLE_EQ(plug("a.value").asDouble(), 1.0);
    EXPECT_EQ(plug("a.count").asInt(), 0);
    mayasim::undo();
    EXPECT_DOUBLE_EQ(plug("a.value").asDouble(), 0.0);
    mayasim::redo();
    mayasim::redo();
    EXPECT_DOUBLE_EQ(runDouble("getAttr a.result"), 7.0);
}

TEST_F(BuiltinTest, ConnectionsWithForceAndUndo) {
    EXPECT_EQ(runString("connectAttr a.result b.value"), "Connected a.result to b.value.");
    run("setAttr a.value 4");
    EXPECT_DOUBLE_EQ(runDouble("getAttr b.value"), 4.0);
    run("createNode kindsNode -n c");
    EXPECT_EQ(
        runFailing("connectAttr c.result b.value"),
        std::vector<std::string>{"line 1: The destination attribute 'b.value' is already connected from "
                                 "'a.result'."});
    run("connectAttr -f c.result b.value");
    MPlugArray sources;
    plug("b.value").connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_EQ(sources[0].name(), MString("c.result"));
    mayasim::undo();
    plug("b.value").connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_EQ(sources[0].name(), MString("a.result")) << "undoing a forced connection restores the old one";
    EXPECT_EQ(runString("disconnectAttr a.result b.value"), "Disconnected a.result b.value.");
    EXPECT_FALSE(plug("b.value").isConnected());
    EXPECT_EQ(runFailing("disconnectAttr a.result b.value"),
              std::vector<std::string>{
                  "line 1: There is no connection from 'a.result' to 'b.value' to disconnect"});
    mayasim::undo();
    EXPECT_TRUE(plug("b.value").isConnected());
    run("connectAttr time1.outTime a.value");
    EXPECT_DOUBLE_EQ(runDouble("getAttr a.value"), 1.0) << "time reads in frames";
}

TEST_F(BuiltinTest, RemoveMultiInstanceTakesAnElementAndBreaksItsConnectionsOnlyWhenAsked) {
    run("setAttr a.list[3] 1.5; setAttr a.list[5] 2.5; connectAttr b.result a.list[5]");
    EXPECT_EQ(runInt("removeMultiInstance a.list[3]"), 1);
    EXPECT_EQ(runInt("getAttr -size a.list"), 1);
    // A connected element stays unless its connections may be broken.
    EXPECT_EQ(runInt("removeMultiInstance a.list[5]"), 0);
    EXPECT_EQ(runInt("removeMultiInstance -b false a.list[5]"), 0);
    EXPECT_TRUE(plug("a.list[5]").isConnected());
    EXPECT_EQ(runInt("removeMultiInstance -b true a.list[5]"), 1);
    EXPECT_EQ(runInt("getAttr -size a.list"), 0);
    EXPECT_EQ(runInt("connectionInfo -id a.list[5]"), 0);
    mayasim::undo();
    EXPECT_EQ(runString("connectionInfo -sfd a.list[5]"), "b.result") << "undo brings the element and its source back";
    mayasim::undo();
    EXPECT_DOUBLE_EQ(runDouble("getAttr a.list[3]"), 1.5);
    EXPECT_EQ(runFailing("removeMultiInstance a.value"),
              std::vector<std::string>{"line 1: removeMultiInstance: 'a.value' is not an element of an array"});
}

TEST_F(BuiltinTest, ConnectionInfoGivesAPlugsSourceAndDestinations) {
    run("createNode kindsNode -n c; connectAttr a.result b.value; connectAttr a.result c.value");
    EXPECT_EQ(runString("connectionInfo -sfd b.value"), "a.result");
    EXPECT_EQ(runString("connectionInfo -sourceFromDestination a.value"), "");
    EXPECT_EQ(runStrings("connectionInfo -dfs a.result"), (std::vector<std::string>{"b.value", "c.value"}));
    EXPECT_TRUE(runStrings("connectionInfo -destinationFromSource b.result").empty());
    EXPECT_EQ(runInt("connectionInfo -id b.value"), 1);
    EXPECT_EQ(runInt("connectionInfo -isDestination a.value"), 0);
    EXPECT_EQ(runInt("connectionInfo -is a.result"), 1);
    EXPECT_EQ(runInt("connectionInfo -isSource b.result"), 0);
    EXPECT_FALSE(runFailing("connectionInfo -sfd a.nosuch").empty());
    EXPECT_FALSE(runFailing("connectionInfo a.value").empty());
}

TEST_F(BuiltinTest, AddAttrBuildsCompoundsFromChildrenOnTheSelection) {
    run("select -r b");
    run("addAttr -ln pivotOffset -at double3;");
    EXPECT_EQ(runInt("objExists b.pivotOffset"), 0) << "the compound waits for its children";
    for (const char* axis : {"X", "Y", "Z"})
        run(std::string("addAttr -ln pivotOffset") + axis + " -at double -parent pivotOffset;");
    run("setAttr b.pivotOffset 1 2 3");
    EXPECT_EQ(MGlobal::executeCommandStringResult("getAttr b.pivotOffsetY"), MString("2"));
    MFnDependencyNode fn(plug("b.value").node());
    EXPECT_TRUE(fn.hasAttribute("pivotOffsetZ"));
    run("addAttr -ln tag -dt \"string\" b");
    run("addAttr -ln level -at enum -en \"low:mid:high=5\" b");
    run("setAttr b.level 5");
    EXPECT_EQ(runInt("getAttr b.level"), 5);
    EXPECT_EQ(runFailing("addAttr -ln tag -dt \"string\" b"),
              std::vector<std::string>{"line 1: Found an attribute named tag already on b."});
    mayasim::undo();
    mayasim::undo();
    EXPECT_FALSE(fn.hasAttribute("level"));
    EXPECT_TRUE(fn.hasAttribute("tag"));
}

TEST_F(BuiltinTest, RenameDeleteAndTheirUndo) {
    run("connectAttr a.result b.value");
    EXPECT_EQ(runString("rename a first"), "first");
    run("select -r first");
    EXPECT_EQ(runString("rename b"), "b1") << "the selected node takes the name, made unique";
    run("delete b1");
    EXPECT_EQ(runInt("objExists b1"), 0);
    mayasim::undo();
    EXPECT_EQ(runInt("objExists b1"), 1);
    EXPECT_TRUE(plug("b.value").isConnected()) << "undo restores the deleted node's connections";
    for (int k = 0; k < 3; ++k) mayasim::undo();
    EXPECT_EQ(runStrings("ls -type kindsNode"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(BuiltinTest, DeleteHistoryRemovesTheUpstreamNodesAndKeepsTheValue) {
    run("setAttr a.value 3; connectAttr a.result b.value; createNode kindsNode -n c; connectAttr c.result "
        "a.count");
    run("setAttr c.value 2");
    run("delete -ch b");
    EXPECT_EQ(runStrings("ls -type kindsNode"), std::vector<std::string>{"b"});
    EXPECT_DOUBLE_EQ(plug("b.value").asDouble(), 5.0) << "the input keeps the value its history gave it";
    mayasim::undo();
    EXPECT_EQ(runStrings("ls -type kindsNode").size(), 3u);
}

TEST_F(BuiltinTest, QueriesAndSets) {
    EXPECT_EQ(runStrings("ls a"), std::vector<std::string>{"a"});
    EXPECT_TRUE(runStrings("ls nothing").empty());
    EXPECT_EQ(runStrings("ls -type kindsNode \"?\""), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(runString("nodeType a"), "kindsNode");
    EXPECT_EQ(runInt("objExists a.flag") + runInt("objExists a.nothing"), 1);
    run("sets -e -forceElement initialShadingGroup a b");
    run("sets -e -forceElement otherGroup b");
    EXPECT_EQ(runStrings("sets -q initialShadingGroup"), std::vector<std::string>{"a"})
        << "a forced element leaves its other set";
    mayasim::undo();
    EXPECT_EQ(runStrings("sets -q initialShadingGroup"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(BuiltinTest, SelectionCommandsAndTheirUndo) {
    run("select -r a b");
    run("select -add time1");
    run("select -d a");
    EXPECT_EQ(activeSelection(), (std::vector<std::string>{"b", "time1"}));
    run("select -clear");
    EXPECT_TRUE(activeSelection().empty());
    mayasim::undo();
    mayasim::undo();
    EXPECT_EQ(activeSelection(), (std::vector<std::string>{"a", "b", "time1"}));
    EXPECT_EQ(runFailing("select -r zz"), std::vector<std::string>{"line 1: No object matches name: zz"});
}

TEST_F(BuiltinTest, ConditionsPaintRegistrationContextsAndBatchUserInterface) {
    run("condition -state false ymMavoConditionDebug");
    EXPECT_EQ(runInt("condition -q -state ymMavoConditionDebug"), 0);
    run("condition -delete ymMavoConditionDebug");
    EXPECT_EQ(runFailing("condition -delete ymMavoConditionDebug"),
              std::vector<std::string>{"line 1: Condition 'ymMavoConditionDebug' does not exist."});
    const std::string block =
        "{\n  int $ns[1] = makePaintable(\"-q\",\"nurbsSurface\",\"ymVertCopySrc\");\n"
        "  if (!$ns[0]) makePaintable(\"-at\",\"doubleArray\",\"nurbsSurface\",\"ymVertCopySrc\");\n}";
    run(block);
    EXPECT_EQ(runString("makePaintable -q -attrType nurbsSurface ymVertCopySrc"), "doubleArray");
    run("makePaintable -attrType \"doubleArray\" -ui \"Clip Mask\" \"mesh\" \"VertexClipMask\";");
    EXPECT_EQ(runString("makePaintable -q -ui mesh VertexClipMask"), "Clip Mask");
    run("makePaintable -rm  mesh \"VertexClipMask\";");
    MIntArray registered;
    ASSERT_TRUE(MGlobal::executeCommand("makePaintable -q mesh VertexClipMask", registered));
    EXPECT_EQ(registered[0], 0);
    EXPECT_EQ(runString("string $c = `currentCtx`; $c"), "selectSuperContext");
    EXPECT_EQ(runInt("intSliderGrp -ex ymMavoBrushRadius"), 0);
    EXPECT_EQ(runInt(" radioButtonGrp -q -ex  ymMavoMode"), 0);
    EXPECT_EQ(runFailing("floatSliderGrp -edit -value 4 ymMavoBrushStrength"),
              std::vector<std::string>{"line 1: floatSliderGrp: Object 'ymMavoBrushStrength' not found."});
    EXPECT_EQ(runString("confirmDialog -message \"Sure?\" -button Yes -button No -dismissString No"), "No");
    run("showHelp -a \"https://example.com/help\";");
}

}  // namespace
