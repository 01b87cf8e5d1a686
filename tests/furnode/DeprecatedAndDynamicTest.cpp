// Older scenes set attributes the node keeps only for them; the display-property command adds a dynamic
// attribute whose changes must reach the strand colours.
#include "FurNodeTestSupport.h"

#include <mayasim/Scripting.h>

#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MNodeMessage.h>

#include <set>

namespace furnodetest {
namespace {

class DeprecatedAndDynamicTest : public FurNodeTest {
protected:
    void SetUp() override {
        FurNodeTest::SetUp();
        node = createFurNode();
    }
    MPlug plug(const char* name) { return MFnDependencyNode(node).findPlug(MString(name), true); }
    MObject node;
};

// The lines an older scene file holds for its fur node run without error and the values are taken.
TEST_F(DeprecatedAndDynamicTest, SceneLinesSettingDeprecatedAttributesAreAccepted) {
    const char* lines[] = {
        "setAttr furShape.bakeFilePath -type \"string\" \"/shots/a/bake.abc\";",
        "setAttr furShape.bakeObjectPath -type \"string\" \"/root/fur\";",
        "setAttr furShape.useBakePackedCurves yes;",
        "setAttr furShape.patchLocked yes;",
        "setAttr furShape.patchEdgeCountMax 7000;",
        "setAttr furShape.memoryMode 1;",
        "setAttr furShape.superFibreWidth 0.5;",
        "setAttr furShape.lastSavedMavoVersion -type \"string\" \"3.2\";",
        "setAttr furShape.absorption -type \"float3\" 0.1 0.2 0.3;",
        "setAttr furShape.enabledFaces -type \"Int32Array\" 3 0 1 2;",
    };
    for (const char* line : lines) EXPECT_TRUE(mayasim::executeMel(line)) << line;
    EXPECT_EQ(std::string(plug("bakeFilePath").asString().asChar()), "/shots/a/bake.abc");
    EXPECT_EQ(std::string(plug("bakeObjectPath").asString().asChar()), "/root/fur");
    EXPECT_TRUE(plug("useBakePackedCurves").asBool());
    EXPECT_TRUE(plug("patchLocked").asBool());
    EXPECT_EQ(plug("patchEdgeCountMax").asInt(), 7000);
    EXPECT_EQ(plug("memoryMode").asShort(), 1);
    EXPECT_DOUBLE_EQ(plug("superFibreWidth").asDouble(), 0.5);
    EXPECT_NEAR(plug("absorption").child(1).asFloat(), 0.2f, 1e-6f);
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
}

// Setting a deprecated attribute changes nothing the node computes.
TEST_F(DeprecatedAndDynamicTest, DeprecatedAttributesDirtyNothing) {
    for (const auto& line : readAttributeTable()) {
        if (line.group != "deprecated") continue;
        MObjectArray affected;
        MFnDependencyNode(node).getAffectedAttributes(MFnDependencyNode(node).attribute(line.longName.c_str()),
                                                      affected);
        EXPECT_EQ(affected.length(), 0u) << line.longName;
    }
}

void collect(MObject&, MPlug& plug, void* data) {
    static_cast<std::set<std::string>*>(data)->insert(MFnAttribute(plug.attribute()).name().asChar());
}

TEST_F(DeprecatedAndDynamicTest, DisplayedPropertyDirtiesTheStrandColours) {
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln \"DisplayedProperty\" -at long furShape;"));
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln \"otherDynamic\" -at long furShape;"));
    // A new node's outputs settle over the first reads; after them the plug is clean.
    const MPlug colours = plug("updateStrandColours");
    for (int i = 0; i < 2; ++i) {
        MDataHandle settle = colours.asMDataHandle();
        colours.destructHandle(settle);
    }
    std::set<std::string> dirtied;
    MCallbackId id = MNodeMessage::addNodeDirtyPlugCallback(node, collect, &dirtied);
    ASSERT_TRUE(mayasim::executeMel("setAttr furShape.otherDynamic 3;"));
    EXPECT_EQ(dirtied.count("updateStrandColours"), 0u);
    ASSERT_TRUE(mayasim::executeMel("setAttr furShape.DisplayedProperty 2;"));
    EXPECT_EQ(dirtied.count("updateStrandColours"), 1u);
    MMessage::removeCallback(id);
}

}  // namespace
}  // namespace furnodetest
